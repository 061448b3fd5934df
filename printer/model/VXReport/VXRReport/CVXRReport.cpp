/*
 * Loads a report template from a parsed XML document into the report model. readXML checks the
 * root, takes the scalar settings from its attributes, and then sends each child element by tag to
 * a reader that fills an owned sub-object or appends records to an owning list. Elements the model
 * has no use for are recognised and passed over. Reading again replaces the scalar settings, but
 * sections, groups, variants and functions are added to those already there.
 */
#include "model/VXReport/VXRReport/CVXRReport.h"

#include "db/CVXDb.h"
#include "model/CVXPaper.h"
#include "xmlUtils.h"

#include <QDomDocument>
#include <QDomElement>
#include <QtDebug>

#include <memory>
#include <new>

// The three helper objects exist from construction on, so readXML uses VXPaper and Crosstab
// without a null check, also for a template that never mentions them.
CVXRReport::CVXRReport()
    : Db(new CVXDb),
      VXPaper(new CVXPaper),
      Crosstab(new CVXRCrosstab)
{
}

CVXRReport::~CVXRReport()
{
    // These are plain owning pointers: code that puts another object in one of them must delete
    // the old one first, and must not delete the new one itself.
    delete Db;
    Db = nullptr;
    delete VXPaper;
    VXPaper = nullptr;
    delete Crosstab;
    Crosstab = nullptr;
    Groups.removeAll();
    Sections.removeAll();
    Variants.removeAll();
    Functions.removeAll();
}

GlobalVariant* CVXRReport::getVariant(const QString& strName) const
{
    // The same lookup that CBOKPaper uses: the first record whose name matches ignoring case, or
    // null. Names are not checked for duplicates on reading, so a later record with the same name
    // is not reached this way.
    return FindVariant(Variants, strName);
}

// Each field is assigned on every call, from its attribute or from the default given here, so no
// setting of a previously read template survives.
void CVXRReport::readReportAttributes(const QDomElement& root)
{
    using X = CXmlUtils;
    m_bIsCell = X::getAttributteBool(root, QStringLiteral("IsCell"), false);
    m_nScriptLanguage = X::getAttributteInt(root, QStringLiteral("ScriptLanguage"), 0);
    m_nContainerWidth = X::getAttributteInt(root, QStringLiteral("ContainerWidth"), 32000);
    m_nLayoutWidth = X::getAttributteInt(root, QStringLiteral("LayoutWidth"), 0);
    m_nMaxRecords = X::getAttributteInt(root, QStringLiteral("MaxRecords"), 0);
    m_nMinRecords = X::getAttributteInt(root, QStringLiteral("MinRecords"), 0);
    m_nPageMaxRecords = X::getAttributteInt(root, QStringLiteral("PageMaxRecords"), 0);
    m_nPageMinRecords = X::getAttributteInt(root, QStringLiteral("PageMinRecords"), 0);
    m_nGroupMaxRecords = X::getAttributteInt(root, QStringLiteral("GroupMaxRecords"), 0);
    m_nGroupMinRecords = X::getAttributteInt(root, QStringLiteral("GroupMinRecords"), 0);
    m_nMinDetailHeight = X::getAttributteInt(root, QStringLiteral("MinDetailHeight"), 0);
    m_nSQLOption = X::getAttributteInt(root, QStringLiteral("SQLOption"), 0);
    // NestSQL and TableGridLine are on when their attribute is missing; the other flags read here
    // are then off.
    m_bNestSQL = X::getAttributteBool(root, QStringLiteral("NestSQL"), true);
    m_nFormulaPagesSubtract = X::getAttributteInt(root, QStringLiteral("FormulaPagesSubtract"), 0);
    m_nPageStart = X::getAttributteInt(root, QStringLiteral("PageStart"), 1);
    // Read as a number and compared with 0, so "2" or "-1" also switches it on.
    m_bFixedPageFooter = X::getAttributteInt(root, QStringLiteral("FixedPageFooter"), 0) != 0;
    m_nDisplayPageHeader = X::getAttributteInt(root, QStringLiteral("DisplayPageHeader"), 0);
    m_nDisplayPageFooter = X::getAttributteInt(root, QStringLiteral("DisplayPageFooter"), 0);
    m_bHideZero = X::getAttributteBool(root, QStringLiteral("HideZero"), false);
    m_bTable3D = X::getAttributteBool(root, QStringLiteral("Table3D"), false);
    m_bTableGridLine = X::getAttributteBool(root, QStringLiteral("TableGridLine"), true);
    m_nTableGridWidth = X::getAttributteInt(root, QStringLiteral("TableGridWidth"), 10);
    m_nTableGridColor = X::getAttributteLong(root, QStringLiteral("TableGridColor"), 0);
    m_nTablePagination = X::getAttributteInt(root, QStringLiteral("TablePagination"), 0);
    m_nTableFixedCols = X::getAttributteInt(root, QStringLiteral("TableFixedCols"), 0);
    m_strTableHeaderCustom = X::getAttributteString(root, QStringLiteral("TableHeaderCustom"), QString());
    // Kept as text, default included, while the footer heights below are numbers; code that uses
    // this height has to convert it.
    m_strTableHeaderHeight = X::getAttributteString(root, QStringLiteral("TableHeaderHeight"), QStringLiteral("500"));
    m_nTableFooterHeight = X::getAttributteInt(root, QStringLiteral("TableFooterHeight"), 0);
    m_nTableReportFooterHeight = X::getAttributteInt(root, QStringLiteral("TableReportFooterHeight"), 0);
    m_nReportGridExtent = X::getAttributteInt(root, QStringLiteral("ReportGridExtent"), 0);
    // The two event texts are only stored here; loading a template does not run them.
    m_strOnBeforeInit = X::getAttributteString(root, QStringLiteral("OnBeforeInit"), QString());
    m_strOnInit = X::getAttributteString(root, QStringLiteral("OnInit"), QString());
}

bool CVXRReport::readXML(QDomDocument& doc)
{
    QDomElement root = doc.documentElement();
    // A wrong or missing root is refused before any field is changed, so the report keeps its
    // previous content.
    if (root.isNull() || root.tagName() != QLatin1String("Report"))
        return false;

    // The block also covers the attributes, so an allocation failure there ends in false as well.
    // Exceptions of other types pass through to the caller.
    try {
        readReportAttributes(root);
        // child is both the loop position and the object handed to the readers by reference or
        // pointer. A reader that assigned another element to it would make the loop continue from
        // there and skip siblings, so the readers in this file walk with a variable of their own.
        for (QDomElement child = root.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            qDebug().noquote() << "\r\nstart reading child";
            const QString strTag = child.tagName();
            // Tags are compared with case: "sections" matches no branch and is ignored like any
            // unknown element.
            if (strTag == QLatin1String("VXDb")) {
                // The engine configures the data-access object, not the template.
            } else if (strTag == QLatin1String("VXPaper")) {
                VXPaper->readXML(child);
            } else if (strTag == QLatin1String("VXCrosstab")) {
                Crosstab->readXML(&child);
            } else if (strTag == QLatin1String("CellCols")) {
                readXMLCellCols(child);
            } else if (strTag == QLatin1String("CellRows")) {
                // Row data of the cell grid: nothing reads it, and feeding it
                // into the column default would only corrupt that value.
            } else if (strTag == QLatin1String("Sections")) {
                readXMLSections(child);
            } else if (strTag == QLatin1String("Groups")) {
                readXMLGroups(child);
            } else if (strTag == QLatin1String("BDS")) {
                readXMLBdsDataSocket(child);
            } else if (strTag == QLatin1String("FileProperty")) {
                readXMLFileProperty(child);
            } else if (strTag == QLatin1String("Variants")) {
                readXMLVariants(child);
            } else if (strTag == QLatin1String("Functions")) {
                readXMLFunctions(child);
            } else if (strTag == QLatin1String("ConvertObjects")) {
                readXMLConvertObjects(child);
            } else if (strTag == QLatin1String("Papers")) {
                // Kept as one string; no CVXBok is built from it here. If the element occurs
                // twice, the last text wins.
                m_strWrapBok = CXmlUtils::ElementText(child);
            } else if (strTag == QLatin1String("Creators")) {
                readXMLCreators(child);
            }
        }
    } catch (const std::bad_alloc&) {
        // What was read stays; the caller fails the template load.
        qWarning() << "report template reading stopped: out of memory";
        return false;
    }
    return true;
}

void CVXRReport::readXMLCellCols(QDomElement& element)
{
    if (element.isNull())
        return;
    bool bOk = false;
    // Only a whole decimal number is accepted: "1200" gives a default width of 1200, while "12.5",
    // "abc" or an empty text makes the conversion fail and gives 0.
    const int nWidth = CXmlUtils::ElementText(element).toInt(&bOk, 10);
    CellCols.setDefaultWidth(bOk ? nWidth : 0);
}

void CVXRReport::readXMLSections(QDomElement& element)
{
    if (element.isNull())
        return;
    // Item names are not examined: every element child is one section.
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        // If reading throws, this section is freed and the exception goes on to the handler in
        // readXML; earlier sections stay, in document order.
        std::unique_ptr<CVXRSection> pSection(new CVXRSection);
        pSection->readXML(child);
        Sections.m_Items.append(pSection.release());
    }
}

// False means a null element or lack of memory. An element without children gives true, so true
// does not say that any group exists.
bool CVXRReport::readXMLGroups(QDomElement& element)
{
    if (element.isNull())
        return false;
    try {
        for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            std::unique_ptr<CVXRGroup> pGroup(new CVXRGroup);
            pGroup->readXML(child);
            Groups.m_Items.append(pGroup.release());
        }
    } catch (const std::bad_alloc&) {
        // The groups appended so far stay; the one being read is discarded,
        // and the template's other elements are still read.
        qWarning() << "report template groups reading stopped: out of memory";
        return false;
    }
    return true;
}

void CVXRReport::readXMLBdsDataSocket(QDomElement&)
{
    // The template's data-source socket: the engine supplies the data itself.
}

void CVXRReport::readXMLFileProperty(QDomElement& element)
{
    if (element.isNull())
        return;
    // Both values are taken as text without checking their form; the date is not parsed. A missing
    // attribute clears the earlier value.
    Guid = CXmlUtils::getAttributteString(element, QStringLiteral("Guid"), QString());
    CreateDate = CXmlUtils::getAttributteString(element, QStringLiteral("CreateDate"), QString());
}

void CVXRReport::readXMLVariants(QDomElement& element)
{
    if (element.isNull())
        return;
    using X = CXmlUtils;
    // The date format belongs to the list element, so one format is held for the whole report, not
    // one per variant.
    m_strVariantDateFormat = X::getAttributteString(element, QStringLiteral("DateFormat"), QString());
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        // Child tag names are not examined, and a child without a Name attribute still becomes a
        // record.
        std::unique_ptr<GlobalVariant> pVariant(new GlobalVariant);
        pVariant->setName(X::getAttributteString(child, QStringLiteral("Name"), QString()));
        // The low 16 bits, as the record keeps them.
        const int nType = X::getAttributteInt(child, QStringLiteral("Type"), 0);
        // The mask and the cast to short wrap large numbers and do not clamp them: 65537 becomes
        // 1, and 40000 becomes 40000 - 65536 = -25536. A value from 0 to 32767 is unchanged.
        pVariant->setType(static_cast<short>(static_cast<quint16>(nType & 0xFFFF)));
        // Always a text variant, also when the attribute is missing.
        pVariant->setValue(QVariant(X::getAttributteString(child, QStringLiteral("Value"), QString(""))));
        // A missing title stays empty here, whereas CBOKPaper::readVariants uses the name as the
        // title.
        pVariant->setTitle(X::getAttributteString(child, QStringLiteral("Title"), QString()));
        Variants.m_Items.append(pVariant.release());
    }
}

void CVXRReport::readXMLFunctions(QDomElement& element)
{
    if (element.isNull())
        return;
    // As with the variants, each element child becomes a record whatever its tag, in document
    // order and with repeated names kept.
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        std::unique_ptr<GlobalFunction> pFunction(new GlobalFunction);
        pFunction->setName(CXmlUtils::getAttributteString(child, QStringLiteral("Name"), QString()));
        // The function body is stored as plain text; nothing here parses or runs it.
        pFunction->setContent(CXmlUtils::getAttributteString(child, QStringLiteral("Content"), QString()));
        Functions.m_Items.append(pFunction.release());
    }
}

void CVXRReport::readXMLConvertObjects(QDomElement&)
{
    // Conversion objects describe the designer's data sources; the model keeps
    // no trace of them, so there is nothing to read.
}

void CVXRReport::readXMLCreators(QDomElement&)
{
    // Authoring history; nothing in the model holds it.
}

bool CVXRReport::readXMLObjects(QDomElement& element)
{
    return element.isNull();
}

// The variant is passed by reference but stays unchanged, as neither argument is used.
void CVXRReport::readXMLVariantLinkers(QDomElement&, GlobalVariant&)
{
    // Links between variables and designer data sources; kept nowhere.
}
