// Cell elements of a row, and the server image address of barcode cells.

#include "ReadXml.h"

#include <QXmlStreamReader>

namespace {

bool Is(const QXmlStreamReader& reader, const char* pszName)
{
    return reader.name() == QLatin1String(pszName);
}

// Percent-encoded twice, as the barcode servlet decodes its parameters twice.
QString TwiceEncoded(const std::string& strText)
{
    const QByteArray once = QByteArray::fromStdString(strText).toPercentEncoding();
    return QString::fromLatin1(once.toPercentEncoding());
}

long long ReadCellColor(QXmlStreamReader& reader)
{
    const float fValue = ReadXml::ReadNodeFormFloat(reader, reader.name().toString(), 0.0f);
    return ReadXml::WebColorToModel(ReadXml::CutToLong(fValue));
}

}  // namespace

QByteArray ReadXml::SharedStyleId(const QString& strId)
{
    QByteArray& shared = m_styleIds[strId];
    if (shared.isNull())
        shared = strId.toUtf8();
    return shared;
}

bool ReadXml::ReadSheetCell(QXmlStreamReader& reader, const QjCellType& eType, CExcelRptCellBase1* pCell)
{
    pCell->SetCellType(eType);
    pCell->SetName(ReadAttributteFormString(reader, QStringLiteral("Name"), QString()).toStdString());
    pCell->SetSpanRows(1);
    pCell->SetSpanCols(1);
    pCell->SetEnableCrossPage(true);
    pCell->SetPrintBg(true);
    while (reader.readNextStartElement()) {
        const QString strName = reader.name().toString();
        if (Is(reader, "Text")) {
            pCell->SetText(ReadNodeFormString(reader, strName, std::string()));
        } else if (Is(reader, "HasText")) {
            pCell->SetHasText(ReadNodeFormBoolean(reader, strName, false));
        } else if (Is(reader, "Value")) {
            pCell->SetValue(ReadNodeFormString(reader, strName, std::string()));
        } else if (Is(reader, "SpanRows")) {
            pCell->SetSpanRows(ReadNodeFormInt(reader, strName, 1));
        } else if (Is(reader, "SpanCols")) {
            pCell->SetSpanCols(ReadNodeFormInt(reader, strName, 1));
        } else if (Is(reader, "EnableCrossPage")) {
            pCell->SetEnableCrossPage(ReadNodeFormBoolean(reader, strName, true));
        } else if (Is(reader, "StyleId")) {
            pCell->ShareStyleId(SharedStyleId(ReadNodeFormQString(reader, strName, QString())));
        } else if (Is(reader, "SectionAlign")) {
            pCell->SetSectionAlignType(static_cast<QjSectionAlignType>(ReadNodeFormInt(reader, strName, 0)));
        } else if (Is(reader, "Hide")) {
            pCell->SetHide(ReadNodeFormBoolean(reader, strName, false));
        } else if (Is(reader, "PrintHide")) {
            pCell->SetPrintHide(ReadNodeFormBoolean(reader, strName, false));
        } else if (Is(reader, "PrintAutoZoom")) {
            pCell->SetPrintAutoZoom(ReadNodeFormBoolean(reader, strName, false));
        } else if (Is(reader, "ContentDisplayMode")) {
            pCell->SetContentDisplayMode(static_cast<QjCellContentDisplayMode>(ReadNodeFormInt(reader, strName, 0)));
        } else if (Is(reader, "PrintBg")) {
            pCell->SetPrintBg(ReadNodeFormBoolean(reader, strName, true));
        } else if (Is(reader, "Progressbar")) {
            if (eType == QjCellNormal)
                ReadProgressbar(reader, static_cast<CExcelRptCell*>(pCell));
            else
                reader.skipCurrentElement();
        } else if (!ReadCellKindValue(reader, eType, pCell)) {
            reader.skipCurrentElement();
        }
    }
    if (eType == QjCellBarcode) {
        auto* pBarcode = static_cast<CExcelRptCellBarcode*>(pCell);
        pBarcode->SetPicPath(BarcodeAddress(*pBarcode));
    }
    return true;
}

void ReadXml::ReadProgressbar(QXmlStreamReader& reader, CExcelRptCell* pCell)
{
    while (reader.readNextStartElement()) {
        const QString strName = reader.name().toString();
        if (Is(reader, "MaxValue"))
            pCell->setProgressbarMaxValue(ReadNodeFormFloat(reader, strName, 100.0f));
        else if (Is(reader, "MinValue"))
            pCell->setProgressbarMinValue(ReadNodeFormFloat(reader, strName, 0.0f));
        else if (Is(reader, "UnitValue"))
            pCell->setProgressbarUnitValue(ReadNodeFormFloat(reader, strName, 1.0f));
        else if (Is(reader, "BgColor"))
            pCell->setProgressbarBgColor(static_cast<unsigned long long>(ReadCellColor(reader)));
        else if (Is(reader, "Color"))
            pCell->setProgressbarColor(static_cast<unsigned long long>(ReadCellColor(reader)));
        else if (Is(reader, "PlaceType"))
            pCell->setProgressbarPlaceType(static_cast<int>(ReadNodeFormLong(reader, strName, 0)));
        else if (Is(reader, "Width"))
            pCell->setProgressbarWidth(static_cast<int>(ReadNodeFormLong(reader, strName, 15)));
        else if (Is(reader, "Height"))
            pCell->setProgressbarHeight(static_cast<int>(ReadNodeFormLong(reader, strName, 15)));
        else if (Is(reader, "ShowLabel"))
            pCell->setProgressbarShowLabel(ReadNodeFormBoolean(reader, strName, true));
        else if (Is(reader, "FillType"))
            pCell->setProgressbarFillType(static_cast<int>(ReadNodeFormLong(reader, strName, 0)));
        else if (Is(reader, "BorderRadius"))
            pCell->setProgressbarBorderRadius(static_cast<int>(ReadNodeFormLong(reader, strName, 0)));
        else
            reader.skipCurrentElement();
    }
}

// Reads a child that belongs to the cell's kind; false leaves the element unread.
bool ReadXml::ReadCellKindValue(QXmlStreamReader& reader, const QjCellType& eType, CExcelRptCellBase1* pCell)
{
    const QString strName = reader.name().toString();
    const bool bPathElement = (eType == QjCellPicture && Is(reader, "Path")) || (eType == QjCellChart && Is(reader, "PicPath"));
    if (bPathElement) {
        const QString strPath = ReadNodeFormQString(reader, strName, QString());
        if (!strPath.isEmpty()) {
            const QString strHost = QString::fromStdString(m_pMeta->GetHostPath());
            const bool bAbsolute = strPath.contains(QLatin1String("http://")) || strPath.contains(QLatin1String("https://"));
            static_cast<CExcelRptCellPicBase*>(pCell)->SetPicPath(
                (bAbsolute || strHost.isEmpty() ? strPath : strHost + strPath).toStdString());
        }
        return true;
    }
    if (eType == QjCellBias) {
        auto* pBias = static_cast<CExcelRptCellBias*>(pCell);
        if (Is(reader, "Items"))
            pBias->SetItems(ReadNodeFormString(reader, strName, std::string()));
        else if (Is(reader, "BarData"))
            pBias->SetBarData(ReadNodeFormString(reader, strName, std::string()));
        else if (Is(reader, "Direction"))
            pBias->SetDirection(ReadNodeFormInt(reader, strName, 0));
        else if (Is(reader, "Width"))
            pBias->SetWidth(static_cast<int>(CutToLong(ReadNodeFormDouble(reader, strName, 0.0))));
        else if (Is(reader, "Height"))
            pBias->SetHeight(static_cast<int>(CutToLong(ReadNodeFormDouble(reader, strName, 0.0))));
        else
            return false;
        return true;
    }
    if (eType == QjCellChart) {
        auto* pChart = static_cast<CExcelRptCellChart*>(pCell);
        if (Is(reader, "ChartID"))
            pChart->SetChartID(ReadNodeFormString(reader, strName, std::string()));
        else if (Is(reader, "ChartData"))
            pChart->SetChartData(ReadNodeFormString(reader, strName, std::string()));
        else
            return false;   // "Key" included: skipped with its content
        return true;
    }
    if (eType == QjCellBarcode) {
        auto* pBarcode = static_cast<CExcelRptCellBarcode*>(pCell);
        if (Is(reader, "Height"))
            pBarcode->setHeight(static_cast<int>(CutToLong(ReadNodeFormDouble(reader, strName, 15.0))));
        else if (Is(reader, "ModuleWidth"))
            pBarcode->setModuleWidth(ReadNodeFormDouble(reader, strName, 0.21));
        else if (Is(reader, "Orientation"))
            pBarcode->setOrientation(ReadNodeFormLong(reader, strName, 0));
        else if (Is(reader, "ErrorCorrect"))
            pBarcode->setErrorCorrect(ReadNodeFormQString(reader, strName, QString()));
        else if (Is(reader, "Size"))
            pBarcode->setSize(ReadNodeFormLong(reader, strName, 100));
        else if (Is(reader, "ShowText"))
            pBarcode->setShowText(ReadNodeFormBoolean(reader, strName, true));
        else if (Is(reader, "BarType"))
            pBarcode->setBarType(ReadNodeFormQString(reader, strName, QString()));
        else
            return false;
        return true;
    }
    return false;
}

std::string ReadXml::BarcodeAddress(const CExcelRptCellBarcode& barcode) const
{
    const QString strHost = QString::fromStdString(m_pMeta->GetHostPath());
    if (barcode.getBarType() == QLatin1String("qrcode")) {
        return QStringLiteral("%1CreateBarcodeServlet?type=%2&msg=%5&size=%3&errorCorrect=%4")
            .arg(strHost, barcode.getBarType(), QString::number(barcode.getSize()), barcode.getErrorCorrect(),
                 TwiceEncoded(barcode.GetValue()))
            .toStdString();
    }
    // A barcode whose style is missing is drawn in the default font.
    const StyleFont defaultFont;
    const CStyle* pStyle = m_pMeta->getCellStyle(barcode.GetStyleId());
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
