/*
 * Turns the paper settings of a template or sheet into oriented centimetres, saves and restores
 * them as "paper" XML, and derives the pixel sizes for paging and painting. setVXPaper fills the
 * fields and ends with Write, which keeps the raw XML in step; Read fills fields from such text
 * but leaves the raw XML alone. The pixel methods compute from the fields at each call, so they
 * follow a setter at once. The print margins travel neither in the XML nor through setVXPaper;
 * they come from their setters.
 */
#include "PrintObject/Paper.h"

#include "GlobalData.h"
#include "PrintObject/XmlText.h"
#include "xmlUtils.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QSize>
#include <QSizeF>
#include <QXmlStreamWriter>

#include <map>

namespace {

// Written to the XML as paperSizeName, so a change here also changes what Write stores.
const QString kCustomSizeName = QStringLiteral("用户定义大小");

// Centimetres to pixels at PRINT_DPI: the product with 10 in float, the rest
// in double, as the pager and the renderer expect to the last bit.
float CmToPixels(float fCm)
{
    // 21 cm becomes 210 mm, then 210 / 25.4 inches, times PRINT_DPI; the result keeps its
    // fraction, as nothing rounds it to whole pixels.
    const float fMillimetres = fCm * 10.0f;
    return static_cast<float>(static_cast<double>(fMillimetres) / 25.4 * PRINT_DPI);
}

// Shortest form with 6 significant digits: 21, 29.7, 1.905.
QString FloatText(float fValue)
{
    // Six digits hide the float's binary error: 29.7f widens to about 29.7000008 and still prints
    // as 29.7. QString::number ignores the locale, so the decimal mark in the XML is a point
    // everywhere.
    return QString::number(static_cast<double>(fValue), 'g', 6);
}

QString BoolText(bool bValue)
{
    return bValue ? QStringLiteral("1") : QStringLiteral("0");
}

// Stored settings may carry any number; an identifier Qt does not know would
// index past its page size table.
QPageSize::PageSizeId PageSizeFromInt(int nId)
{
    // LastPageSize is itself a valid identifier, hence > and not >=. Custom lies inside the range
    // and passes through.
    if (nId < 0 || nId > QPageSize::LastPageSize)
        return QPageSize::A4;
    return static_cast<QPageSize::PageSizeId>(nId);
}

// One direction of the printable size; centred, the margins do not count.
float PrintableLength(float fPaperPixels, bool bCentred, float fMarginA, float fMarginB)
{
    // With 2 cm on each side, 21 cm of paper leaves 17 cm, or the full 21 cm when centred.
    const float fA = bCentred ? 0.0f : CmToPixels(fMarginA);
    const float fB = bCentred ? 0.0f : CmToPixels(fMarginB);
    return fPaperPixels - fA - fB;
}

}  // namespace

// Codes missing from the table, such as 17 or 24, come out as Custom, which makes setVXPaper take
// the size from the sheet instead of from Qt.
QPageSize::PageSizeId Paper::ConvertPaperSize(int nPaperCode)
{
    static const std::map<int, QPageSize::PageSizeId> kSizes = {
        {1, QPageSize::Letter}, {2, QPageSize::LetterSmall}, {3, QPageSize::Tabloid},
        {4, QPageSize::Ledger}, {5, QPageSize::Legal}, {6, QPageSize::Statement},
        {7, QPageSize::Executive}, {8, QPageSize::A3}, {9, QPageSize::A4},
        {10, QPageSize::A4Small}, {11, QPageSize::A5}, {12, QPageSize::B4},
        {13, QPageSize::B5}, {14, QPageSize::Folio}, {15, QPageSize::Quarto},
        {16, QPageSize::Imperial10x14}, {18, QPageSize::Note}, {19, QPageSize::Envelope9},
        {20, QPageSize::Comm10E}, {21, QPageSize::Envelope11}, {22, QPageSize::Envelope12},
        {23, QPageSize::Envelope14}, {27, QPageSize::DLE}, {28, QPageSize::C5E},
        {29, QPageSize::EnvelopeC3}, {30, QPageSize::EnvelopeC4}, {31, QPageSize::EnvelopeC6},
        {32, QPageSize::EnvelopeC65}, {33, QPageSize::EnvelopeB4}, {34, QPageSize::EnvelopeB5},
        {35, QPageSize::EnvelopeB6}, {37, QPageSize::EnvelopeMonarch}, {38, QPageSize::EnvelopePersonal},
        {44, QPageSize::Imperial9x11}, {45, QPageSize::Imperial10x11}, {46, QPageSize::Imperial15x11},
        {47, QPageSize::EnvelopeInvite}, {50, QPageSize::LetterExtra}, {51, QPageSize::LegalExtra},
        {52, QPageSize::TabloidExtra}, {53, QPageSize::A4Extra}, {59, QPageSize::LetterPlus},
        {60, QPageSize::A4Plus}, {63, QPageSize::A3Extra}, {64, QPageSize::A5Extra},
        {65, QPageSize::B5Extra}, {66, QPageSize::A2}, {70, QPageSize::A6},
    };
    qDebug() << "size=" << nPaperCode;
    const auto it = kSizes.find(nPaperCode);
    return it == kSizes.end() ? QPageSize::Custom : it->second;
}

// Size code and orientation come first, since they decide where width and height are taken from
// and in which order. The arbitrary flag, the display printer name and the print margins are not
// set here and keep their earlier values.
void Paper::setVXPaper(CVXPaper& vxPaper)
{
    m_ePaperSize = ConvertPaperSize(vxPaper.getPaperSize());
    m_nOrientation = vxPaper.getOrientation();
    const bool bPortrait = m_nOrientation == 1;
    if (m_ePaperSize == QPageSize::Custom) {
        // Landscape swaps the two: a sheet giving 10 by 20 cm with orientation 2 is stored as 20
        // wide and 10 high.
        m_fPaperWidth = bPortrait ? vxPaper.getPaperWidth() : vxPaper.getPaperHeight();
        m_fPaperHeight = bPortrait ? vxPaper.getPaperHeight() : vxPaper.getPaperWidth();
        m_strPaperSizeName = kCustomSizeName;
    } else {
        // Qt gives A4 as 210 by 297 mm, stored as 21 by 29.7 cm in portrait and 29.7 by 21 in
        // landscape.
        const QSizeF sizeMm = QPageSize::size(m_ePaperSize, QPageSize::Millimeter);
        const float fShort = static_cast<float>(sizeMm.width() / 10);
        const float fLong = static_cast<float>(sizeMm.height() / 10);
        m_fPaperWidth = bPortrait ? fShort : fLong;
        m_fPaperHeight = bPortrait ? fLong : fShort;
        m_strPaperSizeName = QPageSize::key(m_ePaperSize);
    }
    m_fMarginTop = vxPaper.getMarginTop();
    m_fMarginLeft = vxPaper.getMarginLeft();
    m_fMarginRight = vxPaper.getMarginRight();
    m_fMarginBottom = vxPaper.getMarginBottom();
    m_bHCenter = vxPaper.getHCenter();
    m_bVCenter = vxPaper.getVCenter();
    m_strPrinterName = vxPaper.getDriverName();
    m_ePagingType = vxPaper.getPagingType();
    m_bHPaging = vxPaper.getHPaging();
    m_ePrintOrderType = vxPaper.getPrintOrderType();
    // Has to stay last: the XML records the fields set above, and an earlier call would store
    // values of the previous paper. Write does not read m_strRawXml, so it can be the target
    // itself.
    Write(m_strRawXml, true);
}

// The attribute names have to match those Read asks for, since an attribute Read does not find
// falls back to its default without an error.
bool Paper::Write(QString& strXml, bool bWithPrinter)
{
    if (m_strPaperSizeName.isEmpty())
        m_strPaperSizeName = QStringLiteral("A4");

    // The stream writer appends to its string, so old text would stay in front of the new
    // document.
    strXml.clear();
    QXmlStreamWriter writer(&strXml);
    StartIndentedDocument(writer);
    writer.writeStartElement(QStringLiteral("paper"));
    writer.writeAttribute(QStringLiteral("orientation"), QString::number(m_nOrientation));
    // Qt's page size identifier, not the Windows code that ConvertPaperSize takes.
    writer.writeAttribute(QStringLiteral("paperSize"), QString::number(static_cast<int>(m_ePaperSize)));
    writer.writeAttribute(QStringLiteral("paperSizeName"), m_strPaperSizeName);
    writer.writeAttribute(QStringLiteral("paperWidth"), FloatText(m_fPaperWidth));
    writer.writeAttribute(QStringLiteral("paperHeight"), FloatText(m_fPaperHeight));
    writer.writeAttribute(QStringLiteral("marginLeft"), FloatText(m_fMarginLeft));
    writer.writeAttribute(QStringLiteral("marginRight"), FloatText(m_fMarginRight));
    writer.writeAttribute(QStringLiteral("marginTop"), FloatText(m_fMarginTop));
    writer.writeAttribute(QStringLiteral("marginBottom"), FloatText(m_fMarginBottom));
    writer.writeAttribute(QStringLiteral("arbitrary"), BoolText(m_bArbitrary));
    writer.writeAttribute(QStringLiteral("hCenter"), BoolText(m_bHCenter));
    writer.writeAttribute(QStringLiteral("vCenter"), BoolText(m_bVCenter));
    if (bWithPrinter) {
        writer.writeAttribute(QStringLiteral("printerName"), m_strPrinterName);
        writer.writeAttribute(QStringLiteral("displayPrinterName"), m_strDisplayPrinterName);
    }
    writer.writeAttribute(QStringLiteral("hPaging"), BoolText(m_bHPaging));
    // Enum values go out as plain numbers, so renumbering QjPrintOrderType or QjPagingType would
    // change the meaning of stored settings.
    writer.writeAttribute(QStringLiteral("order"), QString::number(static_cast<int>(m_ePrintOrderType)));
    writer.writeAttribute(QStringLiteral("pagingType"), QString::number(static_cast<int>(m_ePagingType)));
    writer.writeEndElement();
    writer.writeEndDocument();
    qDebug().noquote() << strXml;
    return true;
}

// Parses into a local document first, so text that fails to parse returns before a field is
// touched. On success getRawXml still gives the paper last taken by setVXPaper.
bool Paper::Read(const QString& strXml, bool bWithPrinter)
{
    QDomDocument doc;
    QString strError;
    if (!CXmlUtils::ParseDocument(strXml, doc, strError))
        return false;

    const QDomElement root = doc.documentElement();
    m_nOrientation = static_cast<short>(CXmlUtils::getAttributteInt(root, QStringLiteral("orientation"), 1));
    m_ePaperSize = PageSizeFromInt(CXmlUtils::getAttributteInt(root, QStringLiteral("paperSize"), 0));
    m_strPaperSizeName = CXmlUtils::getAttributteString(root, QStringLiteral("paperSizeName"), QString());
    if (m_strPaperSizeName.isEmpty())
        m_strPaperSizeName = QStringLiteral("A4");
    // Taken as stored, already oriented, so nothing is swapped here. For the printable size the
    // default 0 matters only with Custom, as other sizes come from Qt.
    m_fPaperWidth = CXmlUtils::getAttributteFloat(root, QStringLiteral("paperWidth"), 0);
    m_fPaperHeight = CXmlUtils::getAttributteFloat(root, QStringLiteral("paperHeight"), 0);
    m_fMarginLeft = CXmlUtils::getAttributteFloat(root, QStringLiteral("marginLeft"), 0);
    m_fMarginRight = CXmlUtils::getAttributteFloat(root, QStringLiteral("marginRight"), 0);
    m_fMarginTop = CXmlUtils::getAttributteFloat(root, QStringLiteral("marginTop"), 0);
    m_fMarginBottom = CXmlUtils::getAttributteFloat(root, QStringLiteral("marginBottom"), 0);
    m_bArbitrary = CXmlUtils::getAttributteBool(root, QStringLiteral("arbitrary"), false);
    m_bHCenter = CXmlUtils::getAttributteBool(root, QStringLiteral("hCenter"), false);
    m_bVCenter = CXmlUtils::getAttributteBool(root, QStringLiteral("vCenter"), false);
    // Without the flag the current printer names stay, so settings can be loaded without changing
    // the printer.
    if (bWithPrinter) {
        m_strPrinterName = CXmlUtils::getAttributteString(root, QStringLiteral("printerName"), QString());
        m_strDisplayPrinterName = CXmlUtils::getAttributteString(root, QStringLiteral("displayPrinterName"), QString());
    }
    m_bHPaging = CXmlUtils::getAttributteBool(root, QStringLiteral("hPaging"), false);
    m_ePrintOrderType = static_cast<QjPrintOrderType>(CXmlUtils::getAttributteInt(root, QStringLiteral("order"), 0));
    m_ePagingType = static_cast<QjPagingType>(CXmlUtils::getAttributteInt(root, QStringLiteral("pagingType"), 1));
    return true;
}

// Works from the stored centimetres for every page size, so setPaperSize alone does not change the
// result. availableWidth asks Qt for named sizes in whole pixels and can therefore differ by a
// fraction.
float Paper::getPaperWidthPixel() const
{
    return CmToPixels(m_fPaperWidth);
}

float Paper::getPaperHeightPixel() const
{
    return CmToPixels(m_fPaperHeight);
}

// Uses the print margin, not m_fMarginLeft: setMarginLeft has no effect here, and the result is 0
// until setPrintMarginLeft gives a value.
float Paper::getMarginLeftWidthPixel() const
{
    return CmToPixels(m_fPrintMarginLeft);
}

float Paper::getMarginTopWidthPixel() const
{
    return CmToPixels(m_fPrintMarginTop);
}

float Paper::availableWidth() const
{
    return PrintableLength(paperPixels(true), m_bHCenter, m_fMarginLeft, m_fMarginRight);
}

float Paper::availableHeight() const
{
    return PrintableLength(paperPixels(false), m_bVCenter, m_fMarginTop, m_fMarginBottom);
}

float Paper::paperPixels(bool bAcross) const
{
    // The centimetres of a custom size are already oriented; Qt's sizes are portrait.
    if (m_ePaperSize == QPageSize::Custom)
        return bAcross ? getPaperWidthPixel() : getPaperHeightPixel();
    const QSize size = QPageSize::sizePixels(m_ePaperSize, PRINT_DPI);
    // Portrait across and landscape down take Qt's width, the other two its height. For landscape
    // A4 across, false == true is false, so the 297 mm side is used.
    const bool bQtWidth = (m_nOrientation == 1) == bAcross;
    return bQtWidth ? size.width() : size.height();
}
