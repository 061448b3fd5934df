/*
 * Turns a parsed book document into a list of papers in memory. CVXBok::readXML makes one
 * CBOKPaper for each matching child of the root and passes it that element; the paper then sorts
 * its own children by tag into paper settings, template objects and variables. A record is held by
 * a unique_ptr while it is being filled and is handed to the owning list afterwards. No list is
 * emptied before reading, so a second read adds to the first.
 */
#include "model/VXReport/VXBok/CVXBok.h"

#include "model/CVXPaper.h"
#include "xmlUtils.h"

#include <QDomDocument>
#include <QDomElement>
#include <QtDebug>

#include <memory>
#include <new>

// Allocated here and not while reading, so readXML can use the pointer without a null check, and a
// paper without a "VXPaper" element still has a settings object.
CBOKPaper::CBOKPaper() : m_pVXPaper(new CVXPaper)
{
}

CBOKPaper::~CBOKPaper()
{
    // The base destructor calls removeAll again after this body, so the call has to tolerate a
    // list that is already empty.
    removeAll();
    delete m_pVXPaper;
    m_pVXPaper = nullptr;
    m_Variants.removeAll();
}

GlobalVariant* CBOKPaper::getVariant(const QString& strName) const
{
    // readVariants accepts repeated names: after "a=1;A=2" both records exist, and a lookup of "A"
    // finds the one holding 1.
    return FindVariant(m_Variants, strName);
}

bool CBOKPaper::readXML(QDomElement& element)
{
    if (element.isNull())
        return false;
    // The three elements may come in any order and may repeat; other tags are ignored. The result
    // is true even if none of them is present.
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        qDebug().noquote() << "\r\nstart reading child";
        const QString strTag = child.tagName();
        if (strTag == QLatin1String("VXPaper"))
            m_pVXPaper->readXML(child);
        else if (strTag == QLatin1String("Os"))
            readObjects(child);
        else if (strTag == QLatin1String("Report"))
            readReport(child);
    }
    return true;
}

void CBOKPaper::readObjects(const QDomElement& element)
{
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        qDebug().noquote() << "\r\nstart reading childObject";
        if (child.tagName() != QLatin1String("O"))
            continue;
        // If readXML throws, the unique_ptr frees the half-read object, and the objects appended
        // before it stay in the list.
        std::unique_ptr<CVXObject> pObject(new CVXObject);
        pObject->readXML(child);
        m_Items.append(pObject.release());
    }
}

void CBOKPaper::readReport(const QDomElement& element)
{
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        qDebug().noquote() << "\r\nstart reading childReport";
        if (child.tagName() == QLatin1String("Variants"))
            readVariants(child);
    }
}

void CBOKPaper::readVariants(const QDomElement& element)
{
    // A second "Variants" element replaces this text, but its records are added to those of the
    // first.
    m_strVariantsText = CXmlUtils::ElementText(element);
    if (m_strVariantsText.isEmpty())
        return;
    // Names and values are taken as they stand: no trimming, no unescaping.
    const QStringList parts = m_strVariantsText.split(QLatin1Char(';'));
    for (const QString& strPart : parts) {
        // The first "=" separates name from value, so later ones belong to the value.
        // "A=1;B=x=y;=3;C" gives A with "1" and B with "x=y"; "=3" has the sign at 0 and "C" has
        // none (-1), so both are skipped. A value cannot contain ";", because the split has
        // already happened.
        const int nEqual = strPart.indexOf(QLatin1Char('='));
        if (nEqual <= 0)
            continue;
        std::unique_ptr<GlobalVariant> pVariant(new GlobalVariant);
        const QString strName = strPart.left(nEqual);
        pVariant->setName(strName);
        pVariant->setTitle(strName);
        // The value stays text; "A=1" stores the string "1", not a number.
        pVariant->setValue(QVariant(strPart.mid(nEqual + 1)));
        m_Variants.m_Items.append(pVariant.release());
    }
}

bool CVXBok::readXML(QDomDocument& doc)
{
    const QDomElement root = doc.documentElement();
    if (root.isNull() || root.tagName() != QLatin1String("Papers"))
        return false;
    try {
        for (QDomElement child = root.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            qDebug().noquote() << "\r\nstart reading child";
            if (child.tagName() != QLatin1String("Paper"))
                continue;
            std::unique_ptr<CBOKPaper> pPaper(new CBOKPaper);
            // Its result only says whether the element was null, which it is not here.
            pPaper->readXML(child);
            m_Items.append(pPaper.release());
        }
    } catch (const std::bad_alloc&) {
        // Papers read so far stay; the caller reports the template as unreadable.
        qWarning() << "book template reading stopped: out of memory";
        return false;
    }
    // The whole list is tested, not just this read: papers from an earlier read also make the
    // result true.
    return !m_Items.isEmpty();
}
