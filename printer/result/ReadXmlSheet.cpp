// The "Sheets" element: sheets, their options, columns, sections and rows.

#include "ReadXml.h"

#include "ResultDataChunks.h"
#include "ResultRowReader.h"
#include "XmlElementName.h"

#include "model/CVXPaper.h"

#include <QDebug>
#include <QXmlStreamReader>

#include <vector>

namespace {

// Values read directly, without a log line.
QString DirectText(QXmlStreamReader& reader)
{
    // A child element inside the value raises an error on the reader, which ends the reading
    // loops. An empty element gives an empty text, which the callers' number conversions turn into
    // 0.
    return reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
}

}  // namespace

bool ReadXml::ReadSheets(QXmlStreamReader& reader, CExcelRptSheets* pSheets)
{
    if (reader.name() != QLatin1String("Sheets"))
        return false;
    while (reader.readNextStartElement()) {
        // Only "Sheet" makes a sheet; anything else is passed over whole.
        if (!IsElement(reader, "Sheet")) {
            reader.skipCurrentElement();
            continue;
        }
        // The sheet joins the list only after it has been read, so code called by ReadSheet does
        // not find it in pSheets yet.
        auto* pSheet = new CExcelRptSheet(m_pMeta);
        ReadSheet(reader, pSheet);
        pSheets->append(pSheet);
    }
    return true;
}

// Handles the children in document order, and some depend on earlier ones: "Option" sets the
// column count and makes the columns that "Column", "Pages" and the row data need. Each branch
// must leave the reader at the end tag of its element, or the loop would lose its place.
bool ReadXml::ReadSheet(QXmlStreamReader& reader, CExcelRptSheet* pSheet)
{
    if (reader.name() != QLatin1String("Sheet"))
        return false;
    pSheet->GetVXPaper()->initMetaStruct();
    pSheet->SetName(ReadAttributteFormString(reader, QStringLiteral("Name"), QString()).toStdString());
    while (reader.readNextStartElement()) {
        // A copy, because the text behind reader.name() does not outlast the next token.
        const QString strName = reader.name().toString();
        qInfo().noquote() << "读取 " + strName;
        if (IsElement(reader, "Type")) {
            pSheet->SetType(static_cast<QjSheetType>(DirectText(reader).toInt()));
        } else if (IsElement(reader, "Option")) {
            // Columns are made only after an accepted option and only into an empty list. A column
            // count of 5 gives columns 1 to 5, and a second "Option" adds none.
            if (ReadSheetOption(reader, pSheet) && pSheet->GetCols()->isEmpty()) {
                for (long long i = 1; i <= pSheet->GetMaxCols(); ++i) {
                    auto* pCol = new CExcelRptCol;
                    pCol->SetIndex(i);
                    pSheet->GetCols()->append(pCol);
                }
            }
        } else if (IsElement(reader, "Paper")) {
            ReadSheetPaper(reader, pSheet);
        } else if (IsElement(reader, "Pages")) {
            ReadSheetPages(reader, pSheet, pSheet->GetMaxCols());
        } else if (IsElement(reader, "CRegions")) {
            ReadSheetCRegions(reader, pSheet);
        } else if (IsElement(reader, "CPages")) {
            ReadSheetCPages(reader, pSheet);
        } else if (IsElement(reader, "Column")) {
            ReadSheetColumn(reader, pSheet->GetCols());
        } else if (IsElement(reader, "ReportHeader")) {
            ReadSectionInto(reader, pSheet, QjSectionReportHeader);
        } else if (IsElement(reader, "PageHeader")) {
            ReadSectionInto(reader, pSheet, QjSectionPageHeader);
        } else if (IsElement(reader, "PageFooter")) {
            ReadSectionInto(reader, pSheet, QjSectionPageFooter);
        } else if (IsElement(reader, "ReportFooter")) {
            ReadSectionInto(reader, pSheet, QjSectionReportFooter);
        } else if (IsElement(reader, "DetailHeader") || IsElement(reader, "DetailFooter")) {
            // At this level a detail header or footer only sets a flag on the first result, and
            // its content is skipped. The rows are taken from the elements of the same names
            // inside "Pages", by ReadPageDetailSection.
            CExcelRptResults* pResults = m_pMeta->GetReports();
            if (!pResults->isEmpty() && pResults->first())
                pResults->first()->SetHaveDetailHeaderFooter(true);
            reader.skipCurrentElement();
        } else if (IsElement(reader, "Body")) {
            ReadSheetBody(reader, pSheet->GetSections());
        } else if (IsElement(reader, "StyleId")) {
            // The same property can also come from "Option", through ReadSheetOption; whichever is
            // read later wins.
            pSheet->SetStyleId(ReadNodeFormString(reader, strName, std::string()));
        } else if (IsElement(reader, "TabStyleId")) {
            pSheet->SetTabStyleId(ReadNodeFormString(reader, strName, std::string()));
        } else if (IsElement(reader, "FloatElements")) {
            ReadSheetFloatElements(reader, pSheet);
        } else {
            reader.skipCurrentElement();
        }
    }
    return true;
}

// Returns false for a null sheet, another element, a reader error or a refused column count. The
// caller then makes no columns, and m_nColCount keeps its earlier value.
bool ReadXml::ReadSheetOption(QXmlStreamReader& reader, CExcelRptSheet* pSheet)
{
    if (!pSheet || reader.name() != QLatin1String("Option"))
        return false;
    while (reader.readNextStartElement()) {
        const QString strName = reader.name().toString();
        if (IsElement(reader, "RunState"))
            pSheet->SetRuned(ReadNodeFormLong(reader, strName, 0) != 0);
        else if (IsElement(reader, "ExpandedColumnCount"))
            pSheet->SetMaxCols(ReadNodeFormLong(reader, strName, 0));
        else if (IsElement(reader, "TableLockedCols"))
            pSheet->SetLockCol(ReadNodeFormLong(reader, strName, 0));
        else if (IsElement(reader, "TableLockedRows"))
            pSheet->SetLockRow(ReadNodeFormLong(reader, strName, 0));
        else if (IsElement(reader, "Hide"))
            pSheet->SetHide(ReadNodeFormBoolean(reader, strName, false));
        else if (IsElement(reader, "Writeable"))
            pSheet->SetWirteable(ReadNodeFormBoolean(reader, strName, false));
        else if (IsElement(reader, "ShowColRowHeader"))
            pSheet->SetShowColRowHeader(ReadNodeFormBoolean(reader, strName, false));
        else if (IsElement(reader, "StyleId"))
            pSheet->SetStyleId(ReadNodeFormString(reader, strName, std::string()));
        else if (IsElement(reader, "TabStyleId"))
            pSheet->SetTabStyleId(ReadNodeFormString(reader, strName, std::string()));
        else if (IsElement(reader, "ExportBg"))
            pSheet->SetExportBg(ReadNodeFormBoolean(reader, strName, true));
        else if (IsElement(reader, "PrintBg"))
            pSheet->SetPrintBg(ReadNodeFormBoolean(reader, strName, true));
        else
            reader.skipCurrentElement();
    }
    if (reader.hasError() || !CheckColumnLimit(reader, pSheet->GetMaxCols()))
        return false;
    // CompleteRow fills rows up to this count, so it has to be set before the sheet's sections are
    // read. The narrowing cast comes after the limit check for that reason too.
    m_nColCount = static_cast<int>(pSheet->GetMaxCols());
    return true;
}

bool ReadXml::ReadSheetPaper(QXmlStreamReader& reader, CExcelRptSheet* pSheet)
{
    pSheet->GetVXPaper()->readXML_vogPlugin(reader);
    return true;
}

// Changes a column that already exists and creates none. An index without a column makes it skip
// the element and return false, which ReadSheet ignores. A missing "Index" reads as 0, while the
// columns ReadSheet makes are numbered from 1.
bool ReadXml::ReadSheetColumn(QXmlStreamReader& reader, CExcelRptCols* pCols)
{
    const int nIndex = ReadAttributteFormInt(reader, QStringLiteral("Index"), 0);
    CExcelRptCol* pCol = nullptr;
    for (CExcelRptCol* p : *pCols) {
        if (p && p->GetIndex() == nIndex) {
            pCol = p;
            break;
        }
    }
    if (!pCol) {
        reader.skipCurrentElement();
        return false;
    }
    while (reader.readNextStartElement()) {
        const QString strName = reader.name().toString();
        if (IsElement(reader, "Width"))
            pCol->SetWidth(ReadNodeFormInt(reader, strName, 0));
        else if (IsElement(reader, "MinWidth"))
            pCol->SetMinWidth(ReadNodeFormInt(reader, strName, 0));
        else if (IsElement(reader, "MaxWidth"))
            pCol->SetMaxWidth(ReadNodeFormInt(reader, strName, 0));
        else if (IsElement(reader, "Hide"))
            pCol->SetHide(ReadNodeFormBoolean(reader, strName, false));
        else if (IsElement(reader, "IsExport"))
            pCol->SetIsExport(ReadNodeFormBoolean(reader, strName, true));
        else if (IsElement(reader, "AdaptiveWidth"))
            pCol->SetAdaptiveWidth(ReadNodeFormBoolean(reader, strName, false));
        else if (IsElement(reader, "PrintHide"))
            pCol->SetPrintHide(ReadNodeFormBoolean(reader, strName, false));
        else
            reader.skipCurrentElement();
    }
    return true;
}

// The section's type and meta are set before reading, because ReadSheetData already reports its
// progress with the section's type. The section is appended even when the element turns out to be
// empty.
void ReadXml::ReadSectionInto(QXmlStreamReader& reader, CExcelRptSheet* pSheet, QjSectionType eType)
{
    auto* pSection = new CExcelRptSection;
    pSection->SetExcelRptMeta(m_pMeta);
    pSection->SetSectionType(eType);
    ReadSheetMetaSection(reader, pSection);
    pSheet->GetSections()->append(pSection);
}

bool ReadXml::ReadSheetBody(QXmlStreamReader& reader, CExcelRptSections* pSections)
{
    // The children's names are not checked: each one becomes a body section, in document order.
    while (reader.readNextStartElement()) {
        auto* pSection = new CExcelRptSection;
        pSection->SetExcelRptMeta(m_pMeta);
        pSection->SetSectionType(QjSectionBody);
        ReadSheetMetaSection(reader, pSection);
        pSections->append(pSection);
    }
    return true;
}

// "RowCount" has to come before "Data", as ReadSheetData makes its rows from the count known at
// that moment. "Visible" is read as an unsigned number, so text that is not one, such as "true",
// converts to 0 and hides the section.
bool ReadXml::ReadSheetMetaSection(QXmlStreamReader& reader, CExcelRptSection* pSection)
{
    while (reader.readNextStartElement()) {
        if (IsElement(reader, "RowCount"))
            pSection->SetRowCount(DirectText(reader).toLongLong());
        else if (IsElement(reader, "Visible"))
            pSection->SetVisible(DirectText(reader).toUInt() != 0);
        else if (IsElement(reader, "Data"))
            ReadSheetData(reader, pSection);
        else
            reader.skipCurrentElement();
    }
    return true;
}

// Makes the rows first and fills them afterwards, either from rows read ahead or from the "Row"
// elements. It returns true even when it stops early, so failures must be looked for in the
// reader's error state and not in the result.
bool ReadXml::ReadSheetData(QXmlStreamReader& reader, CExcelRptSection* pSection)
{
    const long long nRowCount = pSection->GetRowCount();
    if (!CheckRowBudget(reader, nRowCount))
        return true;
    CExcelRptRows* pRows = pSection->GetRows();
    // One row object is made per number up front, so a row that the data leaves out still exists,
    // without cells. A second "Data" element adds as many again: with a count of 3, the list then
    // holds 6 rows numbered 1, 2, 3, 1, 2, 3.
    for (long long i = 1; i <= nRowCount; ++i) {
        auto* pRow = new CExcelRptRow;
        pRow->SetRow(i);
        pRows->Add(pRow);
    }
    // Rows read ahead are placed; the element's content is blank then.
    if (m_pChunks) {
        std::vector<ResultChunkRow>* pRead = nullptr;
        // The character offset identifies this element, so it must be asked for before the reader
        // moves on. The size goes along so that rows read ahead for another row count are refused
        // with a reader error. Without rows for this place pRead stays null, and the loop below
        // reads them.
        if (!m_pChunks->TakeRowsAt(reader.characterOffset(), pRows->size(), pRead)) {
            reader.raiseError(QStringLiteral("提前读取的行数据不是为 %1 行读取的").arg(pRows->size()));
            return true;
        }
        if (pRead)
            PlaceRows(*pRead, pSection);
    }
    while (reader.readNextStartElement()) {
        if (!IsElement(reader, "Row")) {
            reader.skipCurrentElement();
            continue;
        }
        const long long nIndex = ReadAttributteFormLong(reader, QStringLiteral("Index"), 0);
        // Keeps the index within the list, because ReadSheetRow and the at call below use nIndex -
        // 1 as a position without checking. A missing "Index" gives 0 and is skipped.
        if (nIndex < 1 || nIndex > pRows->size()) {
            reader.skipCurrentElement();
            continue;
        }
        SendRowPace(pSection->GetSectionType(), nRowCount, nIndex);
        ReadSheetRow(reader, pRows);
        // Follows the reading, as only then is it known which columns are missing. Rows that the
        // data does not name do not come through here and get no gap cells.
        CompleteRow(pRows->at(static_cast<int>(nIndex - 1)));
    }
    return true;
}

// Does for rows read ahead what ReadSheetData and ReadSheetRow do for rows read in place: report
// progress, set the heights, add the barcode addresses and complete the cells. A change to one
// path usually belongs in the other as well.
void ReadXml::PlaceRows(std::vector<ResultChunkRow>& rows, CExcelRptSection* pSection)
{
    CExcelRptRows* pRows = pSection->GetRows();
    // Each row's number lies within the section's rows: the chunks kept no other.
    for (ResultChunkRow& read : rows) {
        SendRowPace(pSection->GetSectionType(), pSection->GetRowCount(), read.nIndex);
        // A reference to the list's own entry, so the assignment below puts the new row into the
        // list and leaves no pointer to the deleted one.
        CExcelRptRow*& pSlot = (*pRows)[static_cast<int>(read.nIndex - 1)];
        // A row read in order keeps the number of the row made for it, which
        // in a section's second data element counts from 1 again.
        const long long nRow = pSlot->GetRow();
        delete pSlot;
        // release gives up ownership, so clearing the vector at the end does not delete a row that
        // the list now holds.
        pSlot = read.pRow.release();
        pSlot->SetRow(nRow);
        pSlot->SetHeight(m_pMeta->GetDefaultRowHeight());
        pSlot->SetHeightOriginal(m_pMeta->GetDefaultRowHeight());
        SetBarcodeAddresses(pSlot);
        CompleteRow(pSlot);
    }
    rows.clear();
}

// Adds a gap cell for each column from 1 to m_nColCount that the row lacks. A row with exactly
// that many cells is taken as complete without looking at their columns, and without a column
// count nothing is added.
void ReadXml::CompleteRow(CExcelRptRow* pRow) const
{
    CExcelRptCells* pCells = pRow->GetCells();
    if (m_nColCount <= 0 || m_nColCount == pCells->size())
        return;
    // One entry more than there are columns, so a column number serves directly as the index and
    // entry 0 stays unused.
    std::vector<char> present(static_cast<size_t>(m_nColCount) + 1, 0);
    for (const CExcelRptCellBase1* pCell : *pCells) {
        if (pCell && pCell->GetCol() >= 1 && pCell->GetCol() <= m_nColCount)
            present[static_cast<size_t>(pCell->GetCol())] = 1;
    }
    // With 5 columns and cells in 1 and 3, gap cells for 2, 4 and 5 are appended. The list is then
    // ordered 1, 3, 2, 4, 5, so a cell's position does not tell its column.
    for (int nCol = 1; nCol <= m_nColCount; ++nCol) {
        if (!present[static_cast<size_t>(nCol)])
            pCells->append(ResultRowReader::MakeGapCell(nCol, pRow->GetRow()));
    }
}

// The caller must have checked that "Index" lies between 1 and the number of rows. The default
// heights are set before ReadRow, so that they do not overwrite what it sets.
bool ReadXml::ReadSheetRow(QXmlStreamReader& reader, CExcelRptRows* pRows)
{
    const long long nIndex = ReadAttributteFormLong(reader, QStringLiteral("Index"), 0);
    CExcelRptRow* pRow = pRows->at(static_cast<int>(nIndex - 1));
    pRow->SetHeight(m_pMeta->GetDefaultRowHeight());
    pRow->SetHeightOriginal(m_pMeta->GetDefaultRowHeight());
    RowReader().ReadRow(reader, nIndex, pRow);
    // BarcodeAddress looks up the font through the cell's style in m_pMeta, so the styles have to
    // be read before the rows. Otherwise the default font ends up in the address.
    SetBarcodeAddresses(pRow);
    return true;
}

bool ReadXml::ReadSheetFloatElements(QXmlStreamReader& reader, CExcelRptSheet* pSheet)
{
    // Each child becomes a float element whatever its name; unknown content inside it is skipped
    // by ReadFloatElement.
    while (reader.readNextStartElement()) {
        auto* pElement = new CFloatElement;
        ReadFloatElement(reader, pElement);
        pSheet->GetFloatElements()->append(pElement);
    }
    return true;
}

void ReadXml::ReadFloatElement(QXmlStreamReader& reader, CFloatElement* pElement)
{
    while (reader.readNextStartElement()) {
        const QString strName = reader.name().toString();
        if (IsElement(reader, "Location")) {
            while (reader.readNextStartElement()) {
                const QString strChild = reader.name().toString();
                if (IsElement(reader, "RelativeCell"))
                    pElement->SetRelativeCell(ReadNodeFormString(reader, strChild, std::string()));
                else if (IsElement(reader, "Left"))
                    pElement->SetLeft(ReadNodeFormLong(reader, strChild, 0));
                else if (IsElement(reader, "Top"))
                    pElement->SetTop(ReadNodeFormLong(reader, strChild, 0));
                else
                    reader.skipCurrentElement();
            }
        } else if (IsElement(reader, "Width")) {
            pElement->SetWidth(ReadNodeFormLong(reader, strName, 100));
        } else if (IsElement(reader, "Height")) {
            pElement->SetHeight(ReadNodeFormLong(reader, strName, 100));
        } else if (IsElement(reader, "ImageObject")) {
            CImageObject* pImage = pElement->GetImageObject();
            // The "Url" is put behind the host path without a test for a full address, unlike the
            // "Path" of a style picture in ReadPicture.
            while (reader.readNextStartElement()) {
                const QString strChild = reader.name().toString();
                if (IsElement(reader, "Url"))
                    pImage->setPath(QString::fromStdString(m_pMeta->GetHostPath())
                                    + ReadNodeFormQString(reader, strChild, QString()));
                else if (IsElement(reader, "AllowBigView"))
                    pImage->setAllowBigView(ReadNodeFormBoolean(reader, strChild, true));
                else
                    reader.skipCurrentElement();
            }
        } else {
            reader.skipCurrentElement();
        }
    }
}
