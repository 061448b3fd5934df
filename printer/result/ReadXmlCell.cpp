// Cells of a row read one at a time, and the server image address of barcode cells.

#include "ReadXml.h"

#include "ResultRowReader.h"

#include <QXmlStreamReader>

namespace {

// Percent-encoded twice, as the barcode servlet decodes its parameters twice.
QString TwiceEncoded(const std::string& strText)
{
    // The first pass leaves only ASCII, so fromLatin1 loses nothing. The second escapes the
    // percent signs of the first, so a space becomes %20 and then %2520.
    const QByteArray once = QByteArray::fromStdString(strText).toPercentEncoding();
    return QString::fromLatin1(once.toPercentEncoding());
}

}  // namespace

// The cell is filled first, because BarcodeAddress builds the address from its fields. eType must
// match the real class of pCell, as the cast is not checked.
bool ReadXml::ReadSheetCell(QXmlStreamReader& reader, const QjCellType& eType, CExcelRptCellBase1* pCell)
{
    RowReader().ReadCell(reader, eType, pCell);
    if (eType == QjCellBarcode) {
        auto* pBarcode = static_cast<CExcelRptCellBarcode*>(pCell);
        pBarcode->SetPicPath(BarcodeAddress(*pBarcode));
    }
    return true;
}

void ReadXml::SetBarcodeAddresses(CExcelRptRow* pRow) const
{
    for (CExcelRptCellBase1* pCell : *pRow->GetCells()) {
        if (pCell->GetCellType() == QjCellBarcode) {
            auto* pBarcode = static_cast<CExcelRptCellBarcode*>(pCell);
            pBarcode->SetPicPath(BarcodeAddress(*pBarcode));
        }
    }
}

// Made on first use and then kept, so m_pMeta must be set by then.
ResultRowReader& ReadXml::RowReader()
{
    if (!m_pRowReader)
        m_pRowReader = std::make_unique<ResultRowReader>(m_pMeta->GetHostPath());
    return *m_pRowReader;
}

std::string ReadXml::BarcodeAddress(const CExcelRptCellBarcode& barcode) const
{
    const QString strHost = QString::fromStdString(m_pMeta->GetHostPath());
    if (barcode.getBarType() == QLatin1String("qrcode")) {
        // One arg call with several strings replaces the markers in a single pass, so a %25 inside
        // an encoded value is not taken for a marker. The numbers give the argument's position,
        // not the order in the address: msg is %5, the last argument.
        return QStringLiteral("%1CreateBarcodeServlet?type=%2&msg=%5&size=%3&errorCorrect=%4")
            .arg(strHost, barcode.getBarType(), QString::number(barcode.getSize()), barcode.getErrorCorrect(),
                 TwiceEncoded(barcode.GetValue()))
            .toStdString();
    }
    // A barcode whose style is missing is drawn in the default font.
    const StyleFont defaultFont;
    const CStyle* pStyle = m_pMeta->getCellStyle(barcode.GetStyleId());
    // font may refer to defaultFont, which therefore has to live until the address is built.
    const StyleFont& font = pStyle ? *pStyle->getFont() : defaultFont;
    return QStringLiteral(
               "%1CreateBarcodeServlet?type=%2&orientation=%3&showText=%4&msg=%9&height=%5&moduleWidth=%6"
               "&fontName=%8&fontSize=%7")
        .arg(strHost, barcode.getBarType(), QString::number(barcode.getOrientation()),
             barcode.isShowText() ? QStringLiteral("true") : QStringLiteral("false"),
             QString::number(barcode.getHeight()), QString::number(barcode.getModuleWidth(), 'g', 6),
             QStringLiteral("%1pt").arg(font.getSize()), TwiceEncoded(font.getName()),
             TwiceEncoded(barcode.GetValue()))
        .toStdString();
}
