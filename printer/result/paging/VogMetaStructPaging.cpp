/*
 * Keeps the per-sheet settings of the pager and builds the page structure of the result. useSheet
 * copies the cached metrics of a sheet into the members that cell emission reads, such as the
 * zoom, so it has to run before cells of that sheet are added. New pages and sections are appended
 * to their parent as soon as they are created.
 */
#include "VogMetaStructPaging.h"

#include "model/pages/VXPPage.h"
#include "model/pages/VXPPicture.h"

VogMetaStructPaging::VogMetaStructPaging(QObject* parent) : QObject(parent) {}

// Reads a sheet once and then returns the cached entry. A change made through the reference
// reaches the current members only with the next useSheet.
VogMetaStructPaging::SheetMetrics& VogMetaStructPaging::sheetMetrics(const CExcelRptSheet* sheet)
{
    auto it = m_sheetMetrics.find(sheet);
    if (it == m_sheetMetrics.end()) {
        SheetMetrics metrics;
        // A null sheet gets an entry too, with default metrics.
        if (sheet) {
            metrics.lockCol = static_cast<int>(sheet->GetLockCol());
            metrics.lockRow = static_cast<int>(sheet->GetLockRow());
            metrics.printBackground = sheet->GetPrintBg();
        }
        it = m_sheetMetrics.insert(sheet, metrics);
    }
    return it.value();
}

void VogMetaStructPaging::useSheet(const CExcelRptSheet* sheet)
{
    const SheetMetrics& metrics = sheetMetrics(sheet);
    zoom = metrics.zoom;
    lockCol = metrics.lockCol;
    lockRow = metrics.lockRow;
    sheetPrintBackground = metrics.printBackground;
}

CExcelRptSheetPages* VogMetaStructPaging::pagesOfType() const
{
    return result ? result->GetSheetPages(static_cast<QjPagingType>(pagingType)) : nullptr;
}

CExcelRptSheetPage* VogMetaStructPaging::newSheetPage(CExcelRptSheetPages* pages)
{
    auto* page = new CExcelRptSheetPage;
    pages->append(page);
    currentSheetPage = page;
    return page;
}

CExcelRptSheetPageSection* VogMetaStructPaging::appendSection(CExcelRptSheet* sheet, CExcelRptSheetPage* page,
                                                              QjSectionType type, long long startRow,
                                                              long long endRow) const
{
    auto* section = new CExcelRptSheetPageSection;
    section->SetSectionType(type);
    section->SetStartRow(startRow);
    section->SetEndRow(endRow);
    // A section spans all columns of the sheet; only its rows are chosen by the caller.
    section->SetStartCol(1);
    section->SetEndCol(sheet->GetMaxCols());
    section->SetSheetName(sheet->GetName());
    page->GetSheetPageSections()->append(section);
    return section;
}
