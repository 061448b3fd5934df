/*
 * Fills a paper's settings from two XML forms and copies the physical part of them to another
 * paper. A template paper comes from attributes. A result sheet's paper comes from child elements,
 * through a stream reader or a DOM reader, and both take the same three steps: reset to the sheet
 * defaults, overwrite with what is present, then apply the column report rule. The two differ in
 * tolerance, as the stream reader takes children in any order while the DOM reader walks them with
 * one cursor.
 */
#include "model/CVXPaper.h"

#include "xmlUtils.h"

#include <QDomElement>
#include <QDomNode>
#include <QXmlStreamReader>

// A new paper has size code 9 (A4) but zero width, height and margins, so its dimensions mean
// nothing until a reader or the setters fill them. This differs from initMetaStruct(), which sets
// 21.0 by 29.7 cm with real margins.
CVXPaper::CVXPaper()
    : m_nOrientation(1),
      m_nPaperSize(9),
      m_fPaperWidth(0.0f),
      m_fPaperHeight(0.0f),
      m_fMarginLeft(0.0f),
      m_fMarginRight(0.0f),
      m_fMarginTop(0.0f),
      m_fMarginBottom(0.0f),
      m_bArbitrary(false),
      m_bHCenter(false),
      m_bVCenter(false),
      m_bHPaging(false),
      m_ePrintOrderType(QjPrintOrderPageThenColumns),
      m_ePagingType(QjPagingByHeight),
      m_bColRptEnabled(false)
{
}

void CVXPaper::readXML(QDomNode& node)
{
    const QDomElement element = node.toElement();
    if (element.isNull())
        return;
    // The fallbacks here are the constructor's constants, not the current members and not the
    // result sheet defaults.
    m_nPaperSize = CXmlUtils::getAttributteShort(element, QStringLiteral("PaperSize"), 9);
    m_nOrientation = CXmlUtils::getAttributteShort(element, QStringLiteral("Orientation"), 1);
    m_fPaperWidth = CXmlUtils::getAttributteFloat(element, QStringLiteral("PaperWidth"), 0.0f);
    m_fPaperHeight = CXmlUtils::getAttributteFloat(element, QStringLiteral("PaperHeight"), 0.0f);
    m_fMarginLeft = CXmlUtils::getAttributteFloat(element, QStringLiteral("MarginLeft"), 0.0f);
    m_fMarginRight = CXmlUtils::getAttributteFloat(element, QStringLiteral("MarginRight"), 0.0f);
    m_fMarginTop = CXmlUtils::getAttributteFloat(element, QStringLiteral("MarginTop"), 0.0f);
    m_fMarginBottom = CXmlUtils::getAttributteFloat(element, QStringLiteral("MarginBottom"), 0.0f);
    m_bArbitrary = CXmlUtils::getAttributteBool(element, QStringLiteral("Arbitrary"), false);
    m_bHCenter = CXmlUtils::getAttributteBool(element, QStringLiteral("HCenter"), false);
    m_bVCenter = CXmlUtils::getAttributteBool(element, QStringLiteral("VCenter"), false);
    m_strDriverName = CXmlUtils::getAttributteString(element, QStringLiteral("DriverName"), QString());
    m_strPrinterName = CXmlUtils::getAttributteString(element, QStringLiteral("PrinterName"), QString());
}

// Assigns every member, so a paper object that is read again carries nothing over from the
// previous sheet. Whatever is set here is the value a result sheet gets for a child element it
// lacks.
void CVXPaper::initMetaStruct()
{
    m_nOrientation = 1;
    m_nPaperSize = 9;
    m_fPaperWidth = 21.0f;
    m_fPaperHeight = 29.7f;
    m_fMarginLeft = 1.8f;
    m_fMarginRight = 1.8f;
    m_fMarginTop = 1.9f;
    m_fMarginBottom = 1.9f;
    m_bArbitrary = true;
    m_bHCenter = false;
    m_bVCenter = false;
    // These are literal words, not empty strings: a stream without the two name elements leaves
    // them in place, whereas the DOM reader clears them before it reads.
    m_strDriverName = QStringLiteral("DriverName");
    m_strPrinterName = QStringLiteral("PrinterName");
    m_bHPaging = false;
    m_ePrintOrderType = QjPrintOrderPageThenColumns;
    m_ePagingType = QjPagingByHeight;
    m_bColRptEnabled = false;
}

// Works in one direction only: HPaging 1, PagingType 1 and ColRptEnabled 1 end as false and
// QjPagingByServer, but a false flag changes nothing. It needs all three values in their final
// state, so both readers call it last. The setters do not call it.
void CVXPaper::applyColumnReportRule()
{
    if (m_bColRptEnabled) {
        m_bHPaging = false;
        m_ePagingType = QjPagingByServer;
    }
}

namespace {

// Failed conversions give 0, so a boolean child holding "true" reads false.
int StreamInt(QXmlStreamReader& reader)
{
    // Reading the text moves the stream to this element's end tag, nested elements included, which
    // is what the caller's loop relies on. "12" gives 12; "1.5" and empty text give 0.
    bool bOk = false;
    const int nValue = reader.readElementText(QXmlStreamReader::IncludeChildElements).toInt(&bOk, 10);
    return bOk ? nValue : 0;
}

short StreamShort(QXmlStreamReader& reader)
{
    // A number outside the range of short fails to convert instead of wrapping, so a PaperSize of
    // 70000 becomes 0, not 4464 and not the default 9.
    bool bOk = false;
    const short nValue = reader.readElementText(QXmlStreamReader::IncludeChildElements).toShort(&bOk, 10);
    return bOk ? nValue : 0;
}

float StreamFloat(QXmlStreamReader& reader)
{
    bool bOk = false;
    const float fValue = reader.readElementText(QXmlStreamReader::IncludeChildElements).toFloat(&bOk);
    // Qt converts "inf" and "nan" successfully, so the finite test is needed to keep them out of
    // the layout dimensions. Unreadable text also replaces the default: a MarginLeft of "abc"
    // gives 0, not 1.8.
    return (bOk && qIsFinite(fValue)) ? fValue : 0.0f;
}

// Enumerations are stored as read, without a range test.
QjPrintOrderType ToPrintOrder(int nValue)
{
    // A stored 7 stays 7, so code that branches on the order must expect values other than the two
    // enumerators; the same holds for the paging type below.
    return static_cast<QjPrintOrderType>(nValue);
}

QjPagingType ToPagingType(int nValue)
{
    return static_cast<QjPagingType>(nValue);
}

}  // namespace

// When a child occurs twice, the later one wins. If the XML breaks off, the values read so far
// stay, the others keep their defaults, and the error is left in the reader for the caller to
// check.
void CVXPaper::readXML_vogPlugin(QXmlStreamReader& reader)
{
    initMetaStruct();
    // readNextStartElement() stops at the paper element's end (or at an error),
    // and every child is consumed whole, so the loop ends on any input.
    while (reader.readNextStartElement()) {
        // The name refers to the reader's own storage and is valid only until the reader advances,
        // so it must not be used after a branch has read its element.
        const QStringRef name = reader.name();
        if (name == QLatin1String("Arbitrary"))
            m_bArbitrary = StreamInt(reader) != 0;
        else if (name == QLatin1String("MarginBottom"))
            m_fMarginBottom = StreamFloat(reader);
        else if (name == QLatin1String("MarginLeft"))
            m_fMarginLeft = StreamFloat(reader);
        else if (name == QLatin1String("MarginRight"))
            m_fMarginRight = StreamFloat(reader);
        else if (name == QLatin1String("MarginTop"))
            m_fMarginTop = StreamFloat(reader);
        else if (name == QLatin1String("Orientation"))
            m_nOrientation = StreamShort(reader);
        else if (name == QLatin1String("PaperHeight"))
            m_fPaperHeight = StreamFloat(reader);
        else if (name == QLatin1String("PaperSize"))
            m_nPaperSize = StreamShort(reader);
        else if (name == QLatin1String("PaperWidth"))
            m_fPaperWidth = StreamFloat(reader);
        else if (name == QLatin1String("HCenter"))
            m_bHCenter = StreamInt(reader) != 0;
        else if (name == QLatin1String("VCenter"))
            m_bVCenter = StreamInt(reader) != 0;
        else if (name == QLatin1String("DriverName"))
            m_strDriverName = reader.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (name == QLatin1String("PrinterName"))
            m_strPrinterName = reader.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (name == QLatin1String("HPaging"))
            m_bHPaging = StreamInt(reader) != 0;
        else if (name == QLatin1String("Order"))
            m_ePrintOrderType = ToPrintOrder(StreamInt(reader));
        else if (name == QLatin1String("PagingType"))
            m_ePagingType = ToPagingType(StreamInt(reader));
        else if (name == QLatin1String("ColRptEnabled"))
            m_bColRptEnabled = StreamInt(reader) != 0;
        else
            reader.skipCurrentElement();
    }
    // Has to wait for the loop to end, because ColRptEnabled may come before the HPaging and
    // PagingType it overrides.
    applyColumnReportRule();
}

void CVXPaper::readXML_vogPlugin(const QDomElement& element)
{
    initMetaStruct();
    // Without this, the placeholder words from the defaults would be passed on as the fallbacks
    // for the two names below.
    m_strDriverName.clear();
    m_strPrinterName.clear();
    // Cursor readers in the fixed order: a child out of order is not read.
    QDomNode node = element.firstChild();
    // All calls share the cursor node, so their order is part of the format: a new child must be
    // read at the position it has in the document. Each call passes the member's present value,
    // the default just set, as its fallback.
    m_bArbitrary = CXmlUtils::ReadNodeFormBoolean(node, QStringLiteral("Arbitrary"), m_bArbitrary);
    m_fMarginBottom = CXmlUtils::ReadNodeFormFloat(node, QStringLiteral("MarginBottom"), m_fMarginBottom);
    m_fMarginLeft = CXmlUtils::ReadNodeFormFloat(node, QStringLiteral("MarginLeft"), m_fMarginLeft);
    m_fMarginRight = CXmlUtils::ReadNodeFormFloat(node, QStringLiteral("MarginRight"), m_fMarginRight);
    m_fMarginTop = CXmlUtils::ReadNodeFormFloat(node, QStringLiteral("MarginTop"), m_fMarginTop);
    m_nOrientation = CXmlUtils::ReadNodeFormShort(node, QStringLiteral("Orientation"), m_nOrientation);
    m_fPaperHeight = CXmlUtils::ReadNodeFormFloat(node, QStringLiteral("PaperHeight"), m_fPaperHeight);
    m_nPaperSize = CXmlUtils::ReadNodeFormShort(node, QStringLiteral("PaperSize"), m_nPaperSize);
    m_fPaperWidth = CXmlUtils::ReadNodeFormFloat(node, QStringLiteral("PaperWidth"), m_fPaperWidth);
    m_bHCenter = CXmlUtils::ReadNodeFormBoolean(node, QStringLiteral("HCenter"), m_bHCenter);
    m_bVCenter = CXmlUtils::ReadNodeFormBoolean(node, QStringLiteral("VCenter"), m_bVCenter);
    m_strDriverName = CXmlUtils::ReadNodeFormQString(node, QStringLiteral("DriverName"), m_strDriverName);
    m_strPrinterName = CXmlUtils::ReadNodeFormQString(node, QStringLiteral("PrinterName"), m_strPrinterName);
    m_bHPaging = CXmlUtils::ReadNodeFormBoolean(node, QStringLiteral("HPaging"), m_bHPaging);
    m_ePrintOrderType = ToPrintOrder(CXmlUtils::ReadNodeFormInt(node, QStringLiteral("Order"), m_ePrintOrderType));
    m_ePagingType = ToPagingType(CXmlUtils::ReadNodeFormInt(node, QStringLiteral("PagingType"), m_ePagingType));
    m_bColRptEnabled = CXmlUtils::ReadNodeFormBoolean(node, QStringLiteral("ColRptEnabled"), m_bColRptEnabled);
    applyColumnReportRule();
}

// Copies field by field, so a new setting has to be added here by hand. Plain assignment would
// also overwrite the paging options. Since the target keeps its column report flag, HPaging and
// paging type together, a target that met the column report rule before still meets it afterwards.
void CVXPaper::copy(CVXPaper& target) const
{
    target.m_nPaperSize = m_nPaperSize;
    target.m_nOrientation = m_nOrientation;
    target.m_fPaperWidth = m_fPaperWidth;
    target.m_fPaperHeight = m_fPaperHeight;
    target.m_fMarginLeft = m_fMarginLeft;
    target.m_fMarginTop = m_fMarginTop;
    target.m_fMarginRight = m_fMarginRight;
    target.m_fMarginBottom = m_fMarginBottom;
    target.m_bArbitrary = m_bArbitrary;
    target.m_bHCenter = m_bHCenter;
    target.m_bVCenter = m_bVCenter;
    target.m_strDriverName = m_strDriverName;
    target.m_strPrinterName = m_strPrinterName;
}
