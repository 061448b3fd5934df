// Row elements of a section's data: the row's settings and its cells.

#include "ResultRowReader.h"

#include "DayLog.h"
#include "GlobalData.h"
#include "ReadXml.h"
#include "XmlElementName.h"

#include <QXmlStreamReader>

namespace {

// The element's name for the value's log line; made only when the line is written.
QString LogName(const QXmlStreamReader& reader)
{
    return DetailLogOn() ? reader.name().toString() : QString();
}

long long ReadCellColor(QXmlStreamReader& reader)
{
    // The value passes through a float, which holds whole numbers exactly up to 16777216.
    const float fValue = ReadXml::ReadNodeFormFloat(reader, LogName(reader), 0.0f);
    return ReadXml::WebColorToModel(ReadXml::CutToLong(fValue));
}

// The cell made for a cell element of a row, or null for another element.
CExcelRptCellBase1* MakeCell(const QXmlStreamReader& reader, QjCellType& eType)
{
    // The type and the class made here must agree: ReadCell and ReadCellKindValue cast the cell by
    // eType alone. The caller owns the new cell; when null is returned, eType is left as it was.
    if (IsElement(reader, "Cell")) {
        eType = QjCellNormal;
        return new CExcelRptCell;
    }
    if (IsElement(reader, "Pict")) {
        eType = QjCellPicture;
        return new CExcelRptCellPic;
    }
    if (IsElement(reader, "Bias")) {
        eType = QjCellBias;
        return new CExcelRptCellBias;
    }
    if (IsElement(reader, "Chart")) {
        eType = QjCellChart;
        return new CExcelRptCellChart;
    }
    if (IsElement(reader, "Barcode")) {
        eType = QjCellBarcode;
        return new CExcelRptCellBarcode;
    }
    if (IsElement(reader, "Html")) {
        eType = QjCellHtml;
        return new CExcelRptCellHtml;
    }
    return nullptr;
}

}  // namespace

bool ResultRowReader::CheckColumnLimit(QXmlStreamReader& reader, long long nCols)
{
    // A column equal to the limit is still accepted. Beyond it the error is raised on the reader
    // itself, so that its further reads fail and the caller's loops end.
    if (nCols <= globalData.resultMaxCols)
        return true;
    reader.raiseError(QStringLiteral("结果的列数超过上限 %1").arg(globalData.resultMaxCols));
    return false;
}

CExcelRptCellBase1* ResultRowReader::MakeGapCell(long long nCol, long long nRow)
{
    // Gets a position and nothing else: the defaults that ReadCell sets are not applied to a gap
    // cell.
    auto* pCell = new CExcelRptCell;
    pCell->SetCol(nCol);
    pCell->setRow(nRow);
    return pCell;
}

void ResultRowReader::ReadRow(QXmlStreamReader& reader, long long nIndex, CExcelRptRow* pRow)
{
    // The column expected next. Cells with indexes 2 and 5 give gap cell 1, cell 2, gap cells 3
    // and 4, then cell 5, so the list has an entry for each column. An index below the expected
    // one fills no gap, and its cell is simply appended.
    long long nNext = 1;
    while (reader.readNextStartElement()) {
        // Taken before the value is read, since reading it moves the reader off the start tag that
        // has the name.
        const QString strName = LogName(reader);
        QjCellType eType = QjCellNormal;
        if (IsElement(reader, "Hide")) {
            pRow->SetHide(ReadXml::ReadNodeFormBoolean(reader, strName, false));
        } else if (IsElement(reader, "AdaptiveHeight")) {
            pRow->SetAdaptiveHeight(ReadXml::ReadNodeFormBoolean(reader, strName, false));
        } else if (IsElement(reader, "MaxHeight")) {
            pRow->SetMaxHeight(ReadXml::ReadNodeFormLong(reader, strName, 0));
        } else if (IsElement(reader, "PageBreak")) {
            pRow->SetPageBreak(static_cast<QjPageBreak>(ReadXml::ReadNodeFormInt(reader, strName, 0)));
        } else if (IsElement(reader, "PrintHide")) {
            pRow->SetPrintHide(ReadXml::ReadNodeFormBoolean(reader, strName, false));
        } else if (IsElement(reader, "HasBottom")) {
            pRow->SetHasBottom(ReadXml::ReadNodeFormBoolean(reader, strName, false));
        } else if (IsElement(reader, "StyleId")) {
            pRow->SetStyleId(ReadXml::ReadNodeFormString(reader, strName, std::string()));
        } else if (CExcelRptCellBase1* pCell = MakeCell(reader, eType)) {
            // The attribute belongs to the start tag the reader is on, so it must be read before
            // ReadCell moves on to the children.
            const int nCol = ReadXml::ReadAttributteFormInt(reader, QStringLiteral("Index"), 0);
            // Checked before the gaps are filled, otherwise a single huge index would make a cell
            // for each column up to it.
            if (!CheckColumnLimit(reader, nCol)) {
                // The row has not taken the cell yet, so it is freed here.
                delete pCell;
                break;
            }
            // Columns start at 1: a cell with a lower index must not make the
            // next cell fill gaps from far below.
            for (nNext = qMax(nNext, 1LL); nNext < nCol; ++nNext)
                pRow->GetCells()->append(MakeGapCell(nNext, nIndex));
            pCell->SetCol(nCol);
            pCell->setRow(nIndex);
            // Has to leave the reader at the cell's end tag, so that the loop continues with the
            // next child of the row.
            ReadCell(reader, eType, pCell);
            pRow->GetCells()->append(pCell);
            // Widened before the addition, so that the largest int plus 1 does not overflow. After
            // an index of -3 this is -2, which the qMax above raises to 1 for the next cell.
            nNext = static_cast<long long>(nCol) + 1;
        } else {
            // Without the skip, the loop would go into the unknown element and take its children
            // for settings of the row.
            reader.skipCurrentElement();
        }
    }
}


QByteArray ResultRowReader::SharedStyleId(const QString& strId)
{
    // The lookup inserts a null entry for an id not met before, and null is the sign to convert
    // it. Later calls with that id return a QByteArray sharing the same bytes, so many cells of
    // one style need a single conversion.
    QByteArray& shared = m_styleIds[strId];
    if (shared.isNull())
        shared = strId.toUtf8();
    return shared;
}

void ResultRowReader::ReadCell(QXmlStreamReader& reader, const QjCellType& eType, CExcelRptCellBase1* pCell)
{
    pCell->SetCellType(eType);
    // Must come before the loop, whose first step leaves the cell's start tag and its attributes.
    pCell->SetName(ReadXml::ReadAttributteFormString(reader, QStringLiteral("Name"), QString()).toStdString());
    // These defaults hold for a cell without the matching child element. The fallbacks passed when
    // reading those elements below are the same, 1 for spans and true for the two flags, and
    // should be changed together with them.
    pCell->SetSpanRows(1);
    pCell->SetSpanCols(1);
    pCell->SetEnableCrossPage(true);
    pCell->SetPrintBg(true);
    while (reader.readNextStartElement()) {
        const QString strName = LogName(reader);
        if (IsElement(reader, "Text")) {
            pCell->SetText(ReadXml::ReadNodeFormString(reader, strName, std::string()));
        } else if (IsElement(reader, "HasText")) {
            pCell->SetHasText(ReadXml::ReadNodeFormBoolean(reader, strName, false));
        } else if (IsElement(reader, "Value")) {
            pCell->SetValue(ReadXml::ReadNodeFormString(reader, strName, std::string()));
        } else if (IsElement(reader, "SpanRows")) {
            pCell->SetSpanRows(ReadXml::ReadNodeFormInt(reader, strName, 1));
        } else if (IsElement(reader, "SpanCols")) {
            pCell->SetSpanCols(ReadXml::ReadNodeFormInt(reader, strName, 1));
        } else if (IsElement(reader, "EnableCrossPage")) {
            pCell->SetEnableCrossPage(ReadXml::ReadNodeFormBoolean(reader, strName, true));
        } else if (IsElement(reader, "StyleId")) {
            // Goes through the table of ids, unlike the row's own style id, because the same few
            // ids tend to recur from cell to cell.
            pCell->ShareStyleId(SharedStyleId(ReadXml::ReadNodeFormQString(reader, strName, QString())));
        } else if (IsElement(reader, "SectionAlign")) {
            pCell->SetSectionAlignType(static_cast<QjSectionAlignType>(ReadXml::ReadNodeFormInt(reader, strName, 0)));
        } else if (IsElement(reader, "Hide")) {
            pCell->SetHide(ReadXml::ReadNodeFormBoolean(reader, strName, false));
        } else if (IsElement(reader, "PrintHide")) {
            pCell->SetPrintHide(ReadXml::ReadNodeFormBoolean(reader, strName, false));
        } else if (IsElement(reader, "PrintAutoZoom")) {
            pCell->SetPrintAutoZoom(ReadXml::ReadNodeFormBoolean(reader, strName, false));
        } else if (IsElement(reader, "ContentDisplayMode")) {
            pCell->SetContentDisplayMode(static_cast<QjCellContentDisplayMode>(ReadXml::ReadNodeFormInt(reader, strName, 0)));
        } else if (IsElement(reader, "PrintBg")) {
            pCell->SetPrintBg(ReadXml::ReadNodeFormBoolean(reader, strName, true));
        } else if (IsElement(reader, "Progressbar")) {
            // The cast is valid only for QjCellNormal, the type MakeCell pairs with CExcelRptCell.
            // In other kinds of cell the element is passed over with its content.
            if (eType == QjCellNormal)
                ReadProgressbar(reader, static_cast<CExcelRptCell*>(pCell));
            else
                reader.skipCurrentElement();
        } else if (!ReadCellKindValue(reader, eType, pCell)) {
            // The kind's own elements are tried last, so a name handled above never reaches them.
            // False means the element is still unread and must be skipped here; after true it is
            // already consumed, and a skip would lose what follows.
            reader.skipCurrentElement();
        }
    }
}

void ResultRowReader::ReadProgressbar(QXmlStreamReader& reader, CExcelRptCell* pCell)
{
    // Settings without an element stay as the cell has them; the values passed below, such as 100
    // for the maximum, are fallbacks for an element that is present. Each branch must consume its
    // element whole, or the loop would take its children for settings.
    while (reader.readNextStartElement()) {
        const QString strName = LogName(reader);
        if (IsElement(reader, "MaxValue"))
            pCell->setProgressbarMaxValue(ReadXml::ReadNodeFormFloat(reader, strName, 100.0f));
        else if (IsElement(reader, "MinValue"))
            pCell->setProgressbarMinValue(ReadXml::ReadNodeFormFloat(reader, strName, 0.0f));
        else if (IsElement(reader, "UnitValue"))
            pCell->setProgressbarUnitValue(ReadXml::ReadNodeFormFloat(reader, strName, 1.0f));
        else if (IsElement(reader, "BgColor"))
            pCell->setProgressbarBgColor(static_cast<unsigned long long>(ReadCellColor(reader)));
        else if (IsElement(reader, "Color"))
            pCell->setProgressbarColor(static_cast<unsigned long long>(ReadCellColor(reader)));
        else if (IsElement(reader, "PlaceType"))
            pCell->setProgressbarPlaceType(static_cast<int>(ReadXml::ReadNodeFormLong(reader, strName, 0)));
        else if (IsElement(reader, "Width"))
            pCell->setProgressbarWidth(static_cast<int>(ReadXml::ReadNodeFormLong(reader, strName, 15)));
        else if (IsElement(reader, "Height"))
            pCell->setProgressbarHeight(static_cast<int>(ReadXml::ReadNodeFormLong(reader, strName, 15)));
        else if (IsElement(reader, "ShowLabel"))
            pCell->setProgressbarShowLabel(ReadXml::ReadNodeFormBoolean(reader, strName, true));
        else if (IsElement(reader, "FillType"))
            pCell->setProgressbarFillType(static_cast<int>(ReadXml::ReadNodeFormLong(reader, strName, 0)));
        else if (IsElement(reader, "BorderRadius"))
            pCell->setProgressbarBorderRadius(static_cast<int>(ReadXml::ReadNodeFormLong(reader, strName, 0)));
        else
            reader.skipCurrentElement();
    }
}

// Reads a child that belongs to the cell's kind; false leaves the element unread.
bool ResultRowReader::ReadCellKindValue(QXmlStreamReader& reader, const QjCellType& eType, CExcelRptCellBase1* pCell)
{
    const QString strName = LogName(reader);
    // Pictures and charts name their image path differently but store it through the common base
    // CExcelRptCellPicBase, so the cast below is valid for just these two types. A "Path" in a
    // chart is not matched here and ends as unread further down.
    const bool bPathElement =
        (eType == QjCellPicture && IsElement(reader, "Path")) || (eType == QjCellChart && IsElement(reader, "PicPath"));
    if (bPathElement) {
        const QString strPath = ReadXml::ReadNodeFormQString(reader, strName, QString());
        // An empty path leaves the cell's path untouched, yet the element counts as read.
        if (!strPath.isEmpty()) {
            const QString strHost = QString::fromStdString(m_strHostPath);
            // The scheme is looked for anywhere in the path, and in lower case only. Other paths
            // get the host text put in front with no separator added: "base/" and "img/a.png" give
            // "base/img/a.png", so the slash must come from one of the two.
            const bool bAbsolute = strPath.contains(QLatin1String("http://")) || strPath.contains(QLatin1String("https://"));
            static_cast<CExcelRptCellPicBase*>(pCell)->SetPicPath(
                (bAbsolute || strHost.isEmpty() ? strPath : strHost + strPath).toStdString());
        }
        return true;
    }
    if (eType == QjCellBias) {
        auto* pBias = static_cast<CExcelRptCellBias*>(pCell);
        // In this chain and the two like it, the final else returns before anything is read, so
        // the true after the chain stands for a consumed element.
        if (IsElement(reader, "Items"))
            pBias->SetItems(ReadXml::ReadNodeFormString(reader, strName, std::string()));
        else if (IsElement(reader, "BarData"))
            pBias->SetBarData(ReadXml::ReadNodeFormString(reader, strName, std::string()));
        else if (IsElement(reader, "Direction"))
            pBias->SetDirection(ReadXml::ReadNodeFormInt(reader, strName, 0));
        else if (IsElement(reader, "Width"))
            pBias->SetWidth(static_cast<int>(ReadXml::CutToLong(ReadXml::ReadNodeFormDouble(reader, strName, 0.0))));
        else if (IsElement(reader, "Height"))
            pBias->SetHeight(static_cast<int>(ReadXml::CutToLong(ReadXml::ReadNodeFormDouble(reader, strName, 0.0))));
        else
            return false;
        return true;
    }
    if (eType == QjCellChart) {
        auto* pChart = static_cast<CExcelRptCellChart*>(pCell);
        if (IsElement(reader, "ChartID"))
            pChart->SetChartID(ReadXml::ReadNodeFormString(reader, strName, std::string()));
        else if (IsElement(reader, "ChartData"))
            pChart->SetChartData(ReadXml::ReadNodeFormString(reader, strName, std::string()));
        else
            return false;   // "Key" included: skipped with its content
        return true;
    }
    if (eType == QjCellBarcode) {
        auto* pBarcode = static_cast<CExcelRptCellBarcode*>(pCell);
        // The height is read as a double, so a fraction is accepted, and then reduced to an int.
        // The module width stays a double, since a fallback like 0.21 would be lost in a whole
        // number.
        if (IsElement(reader, "Height"))
            pBarcode->setHeight(static_cast<int>(ReadXml::CutToLong(ReadXml::ReadNodeFormDouble(reader, strName, 15.0))));
        else if (IsElement(reader, "ModuleWidth"))
            pBarcode->setModuleWidth(ReadXml::ReadNodeFormDouble(reader, strName, 0.21));
        else if (IsElement(reader, "Orientation"))
            pBarcode->setOrientation(ReadXml::ReadNodeFormLong(reader, strName, 0));
        else if (IsElement(reader, "ErrorCorrect"))
            pBarcode->setErrorCorrect(ReadXml::ReadNodeFormQString(reader, strName, QString()));
        else if (IsElement(reader, "Size"))
            pBarcode->setSize(ReadXml::ReadNodeFormLong(reader, strName, 100));
        else if (IsElement(reader, "ShowText"))
            pBarcode->setShowText(ReadXml::ReadNodeFormBoolean(reader, strName, true));
        else if (IsElement(reader, "BarType"))
            pBarcode->setBarType(ReadXml::ReadNodeFormQString(reader, strName, QString()));
        else
            return false;
        return true;
    }
    // Reached by normal and Html cells, which have no elements of their own here, and by pictures
    // for anything but "Path".
    return false;
}
