/*
 * Fills sections and groups from their template elements. Both readers first copy the attributes,
 * each with its own fallback value, and then walk the child elements by tag name. A section passes
 * each "Os" child on, and each element in it becomes one object owned by the section. A group
 * builds up to one header and one footer section and lets the section reader fill them. Tags that
 * match nothing are skipped.
 */
#include "model/VXReport/VXRReport/CVXRSection.h"

#include "xmlUtils.h"

#include <QDomElement>
#include <QtDebug>

#include <memory>

void CVXRSection::readXML(QDomElement& element)
{
    // A null element leaves all fields and objects as they were; nothing is reset.
    if (element.isNull())
        return;
    using X = CXmlUtils;
    // The last argument is the fallback. It can differ from the member's initial value: Enabled
    // starts false in the class but falls back to true here.
    m_strName = X::getAttributteString(element, QStringLiteral("Name"), QString());
    m_nType = X::getAttributteInt(element, QStringLiteral("Type"), 9);
    m_nHeight = X::getAttributteInt(element, QStringLiteral("Height"), 0);
    m_strFontName = X::getAttributteString(element, QStringLiteral("FontName"), QString());
    m_nFontSize = X::getAttributteInt(element, QStringLiteral("FontSize"), 9);
    m_bFontBold = X::getAttributteBool(element, QStringLiteral("FontBold"), false);
    m_bFontItalic = X::getAttributteBool(element, QStringLiteral("FontItalic"), false);
    m_bFontUnderline = X::getAttributteBool(element, QStringLiteral("FontUnderline"), false);
    m_bFontStrikethrough = X::getAttributteBool(element, QStringLiteral("FontStrikethrough"), false);
    m_nBackStyle = X::getAttributteShort(element, QStringLiteral("BackStyle"), 0);
    m_nBackColor = X::getAttributteLong(element, QStringLiteral("BackColor"), 0);
    m_nPageBreak = X::getAttributteInt(element, QStringLiteral("PageBreak"), 0);
    m_nDesignAlign = X::getAttributteInt(element, QStringLiteral("DesignAlign"), 1);
    m_strOnFormat = X::getAttributteString(element, QStringLiteral("OnFormat"), QString());
    m_bVisible = X::getAttributteBool(element, QStringLiteral("Visible"), true);
    m_bEnabled = X::getAttributteBool(element, QStringLiteral("Enabled"), true);

    // Several "Os" children all add to the same Objects list, one after the other.
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        qDebug().noquote() << "\r\nstart reading Section child";
        if (child.tagName() == QLatin1String("Os"))
            readXMLVXObjects(child);
    }
}

void CVXRSection::readXMLVXObjects(QDomElement& element)
{
    // Item names are not examined: every element child is one object.
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        // The smart pointer frees the object should its reader throw before the list takes over.
        std::unique_ptr<CVXObject> pObject(new CVXObject);
        pObject->readXML(child);
        Objects.m_Items.append(pObject.release());
    }
}

CVXRGroup::~CVXRGroup()
{
    // Covers sections created by the reader as well as those handed in through the setters.
    // Deleting null does nothing, so a group without either section needs no test.
    delete m_pSectionFooter;
    m_pSectionFooter = nullptr;
    delete m_pSectionHeader;
    m_pSectionHeader = nullptr;
}

void CVXRGroup::readXML(QDomElement& element)
{
    if (element.isNull())
        return;
    using X = CXmlUtils;
    m_strGroupBy = X::getAttributteString(element, QStringLiteral("GroupBy"), QString());
    m_strOrderBy = X::getAttributteString(element, QStringLiteral("OrderBy"), QString());
    // A missing Sort means ascending.
    m_nSort = X::getAttributteInt(element, QStringLiteral("Sort"), 1);
    m_bEnabled = X::getAttributteBool(element, QStringLiteral("Enabled"), true);
    m_bRepeat = X::getAttributteBool(element, QStringLiteral("Repeat"), false);

    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString strTag = child.tagName();
        // A later header or footer replaces (and frees) an earlier one.
        if (strTag == QLatin1String("SectionHeader")) {
            delete m_pSectionHeader;
            m_pSectionHeader = new CVXRSection;
            m_pSectionHeader->readXML(child);
        } else if (strTag == QLatin1String("SectionFooter")) {
            delete m_pSectionFooter;
            m_pSectionFooter = new CVXRSection;
            m_pSectionFooter->readXML(child);
        }
    }
}
