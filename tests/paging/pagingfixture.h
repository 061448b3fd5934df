#pragma once
// Small result models built in code for the pager tests, and a readable form
// of the sheet pages the pager makes.

#include "result/CExcelRptMeta.h"
#include "result/paging/VogMetaStructPaging.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace PagingTest {

// Appends a sheet with columns 1..n of the given widths (and that many columns).
CExcelRptSheet* AddSheet(CExcelRptMeta& meta, const std::string& name, const QVector<double>& colWidths);
// Appends a section whose rows have these heights, each with one 1 x 1 cell per column.
CExcelRptSection* AddSection(CExcelRptSheet* sheet, QjSectionType type, const QVector<double>& rowHeights);
QVector<double> Repeat(double value, int count);
// Makes the cell at (row, col) the origin of a region and the other cells it covers gap cells.
void Merge(CExcelRptSection* section, int row, int col, int rowSpan, int colSpan);
// A combined page on the master sheet whose five slots take the sheets
// "R", "H", "D", "F" and "E" (report header, page header, detail, page footer, report footer).
CExcelRptCombinedPage* AddCombinedPage(CExcelRptSheet* master);

// A pager over meta's first result with the given printable size.
void Prepare(VogMetaStructPaging& pager, CExcelRptMeta& meta, long long width, long long height);
// Pages every sheet as a paging run does: a new page per sheet unless batchPrint.
void PageSheets(VogMetaStructPaging& pager);

// One line per page: sections as "PH", "PF", "RH1-3", "B1-49", "RF1-2"
// (plus "[c1-c2]" with withCols, and "*" before a band copy's line).
QStringList Describe(CExcelRptSheetPages* pages, bool withCols = false);
// The pieces of every page section, "page.section@row,col<-srcRow,srcCol rowsxcols o|c".
QStringList DescribePieces(CExcelRptSheetPages* pages);

}  // namespace PagingTest
