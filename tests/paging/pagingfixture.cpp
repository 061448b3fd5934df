/*
 * Builds small report results in memory, runs the pager over them and turns the resulting pages
 * into short strings that tests can compare. A sheet has to exist before its sections, since each
 * row takes its number of cells from the sheet's column count, and merging comes after the section
 * it changes. Once the pager is prepared, PageSheets fills the result's page list for the chosen
 * paging type, and the describing functions read that list without changing it.
 */
#include "pagingfixture.h"

namespace PagingTest {

CExcelRptSheet* AddSheet(CExcelRptMeta& meta, const std::string& name, const QVector<double>& colWidths)
{
    auto* sheet = new CExcelRptSheet(&meta);
    sheet->SetName(name);
    // AddSection reads this count to decide how many cells a row gets.
    sheet->SetMaxCols(colWidths.size());
    for (int i = 0; i < colWidths.size(); ++i) {
        auto* col = new CExcelRptCol;
        // Columns, like rows and cells further down, are numbered from 1 while the vectors count
        // from 0.
        col->SetIndex(i + 1);
        col->SetWidth(colWidths[i]);
        sheet->GetCols()->append(col);
    }
    meta.GetCurReportResult()->GetSheets()->append(sheet);
    return sheet;
}

CExcelRptSection* AddSection(CExcelRptSheet* sheet, QjSectionType type, const QVector<double>& rowHeights)
{
    auto* section = new CExcelRptSection;
    section->SetSectionType(type);
    section->SetRowCount(rowHeights.size());
    for (int r = 0; r < rowHeights.size(); ++r) {
        auto* row = new CExcelRptRow;
        row->SetRow(r + 1);
        row->SetHeightOriginal(rowHeights[r]);
        // Each row gets a full set of cells, so a later GetCell finds one for every column,
        // including those a merge covers.
        for (long long c = 1; c <= sheet->GetMaxCols(); ++c) {
            auto* cell = new CExcelRptCell;
            cell->SetCol(c);
            cell->setRow(r + 1);
            cell->SetSpanRows(1);
            cell->SetSpanCols(1);
            row->GetCells()->append(cell);
        }
        section->GetRows()->Add(row);
    }
    sheet->GetSections()->append(section);
    return section;
}

QVector<double> Repeat(double value, int count)
{
    // QVector takes the size first and the value second, the reverse of this function's
    // parameters.
    return QVector<double>(count, value);
}

// The region must lie inside the section, as the cells found are used unchecked. For Merge(body,
// 9, 7, 3, 3) the cell at (9, 7) gets the spans 3 x 3 and the other eight get 0 x 0.
void Merge(CExcelRptSection* section, int row, int col, int rowSpan, int colSpan)
{
    for (int r = row; r < row + rowSpan; ++r) {
        for (int c = col; c < col + colSpan; ++c) {
            CExcelRptCellBase1* cell = section->GetRow(r)->GetCell(c);
            const bool origin = r == row && c == col;
            cell->SetSpanRows(origin ? rowSpan : 0);
            cell->SetSpanCols(origin ? colSpan : 0);
        }
    }
}

// The pager keeps plain pointers into meta, so meta must outlive it. Other settings are not
// touched; tests set them between this call and PageSheets.
void Prepare(VogMetaStructPaging& pager, CExcelRptMeta& meta, long long width, long long height)
{
    pager.meta = &meta;
    pager.result = meta.GetCurReportResult();
    pager.availableWidth = width;
    pager.availableHeight = height;
}

void PageSheets(VogMetaStructPaging& pager)
{
    CExcelRptSheetPages* pages = pager.result->GetSheetPages(static_cast<QjPagingType>(pager.pagingType));
    int height = 0;
    // Only paging by height starts from an empty list. For other types the pages already there are
    // kept and worked on, so a test can put its own in beforehand.
    if (pager.pagingType == QjPagingByHeight) {
        pages->RemoveAll();
        // Drops the pointer to a page of the list just emptied; with batchPrint one new page is
        // then shared as the starting point for all sheets.
        pager.currentSheetPage = nullptr;
        if (pager.batchPrint) {
            pager.currentSheetPage = new CExcelRptSheetPage;
            pages->append(pager.currentSheetPage);
        }
    }
    for (CExcelRptSheet* sheet : *pager.result->GetSheets()) {
        if (pager.pagingType == QjPagingByHeight && !pager.batchPrint) {
            pager.currentSheetPage = new CExcelRptSheetPage;
            pages->append(pager.currentSheetPage);
            height = 0;
        }
        // The order matters: rows are divided into pages first, those pages are then divided into
        // column bands, and only when both limits are known can merged cells be cut into pieces.
        pager.calcVPageing(sheet, height);
        pager.calcHPageing(sheet);
        pager.clacCrossPageCell(sheet);
    }
}

namespace {

// Page headers and footers are named without rows; the other known types carry their row range. An
// unlisted type shows as "T" and its number, so it stands out in a failed comparison instead of
// vanishing.
QString SectionName(const CExcelRptSheetPageSection* section)
{
    switch (section->GetSectionType()) {
    case QjSectionPageHeader:
        return QStringLiteral("PH");
    case QjSectionPageFooter:
        return QStringLiteral("PF");
    case QjSectionReportHeader:
        return QStringLiteral("RH%1-%2").arg(section->GetStartRow()).arg(section->GetEndRow());
    case QjSectionReportFooter:
        return QStringLiteral("RF%1-%2").arg(section->GetStartRow()).arg(section->GetEndRow());
    case QjSectionBody:
        return QStringLiteral("B%1-%2").arg(section->GetStartRow()).arg(section->GetEndRow());
    default:
        return QStringLiteral("T%1").arg(section->GetSectionType());
    }
}

}  // namespace

QStringList Describe(CExcelRptSheetPages* pages, bool withCols)
{
    QStringList lines;
    for (CExcelRptSheetPage* page : *pages) {
        QStringList parts;
        for (const CExcelRptSheetPageSection* section : *page->GetSheetPageSections()) {
            QString text = QString::fromStdString(section->GetSheetName()) + ":" + SectionName(section);
            if (withCols)
                text += QStringLiteral("[%1-%2]").arg(section->GetStartCol()).arg(section->GetEndCol());
            parts << text;
        }
        // A band copy of sheet S then reads "*S:B1-49[5-8]".
        lines << (page->isBandCopy ? QStringLiteral("*") : QString()) + parts.join(' ');
    }
    return lines;
}

QStringList DescribePieces(CExcelRptSheetPages* pages)
{
    QStringList lines;
    for (int p = 0; p < pages->size(); ++p) {
        const CExcelRptSheetPageSections* sections = pages->at(p)->GetSheetPageSections();
        for (int s = 0; s < sections->size(); ++s) {
            for (const _SpanCellsRow* row : sections->at(s)->GetSpanCellArray()) {
                for (const _SpanCell* piece : row->cells) {
                    // Pages and sections are counted from 1. "3.1@11,2<-8,2 2x1 c" is a piece on
                    // page 3, section 1, at row 11, column 2, that continues the cell at row 8,
                    // column 2 over two rows. Sections without pieces add no line.
                    lines << QStringLiteral("%1.%2@%3,%4<-%5,%6 %7x%8 %9")
                                 .arg(p + 1)
                                 .arg(s + 1)
                                 .arg(row->row)
                                 .arg(piece->col)
                                 .arg(piece->sourceRow)
                                 .arg(piece->sourceCol)
                                 .arg(piece->rowSpan)
                                 .arg(piece->colSpan)
                                 .arg(piece->isOrigin ? 'o' : 'c');
                }
            }
        }
    }
    return lines;
}

CExcelRptCombinedPage* AddCombinedPage(CExcelRptSheet* master)
{
    auto* combined = new CExcelRptCombinedPage;
    // Each slot refers to its sheet by name only, so a test has to add sheets with exactly these
    // names for the slots to find.
    const auto slot = [](const char* name) {
        auto* s = new CExcelRptCombinedPageSection;
        s->SetSheetName(name);
        return s;
    };
    combined->SetReportHeader(slot("R"));
    combined->SetPageHeader(slot("H"));
    combined->SetDetail(slot("D"));
    combined->SetPageFooter(slot("F"));
    combined->SetReportFooter(slot("E"));
    master->GetExcelRptCombinedPages()->append(combined);
    return combined;
}

}  // namespace PagingTest
