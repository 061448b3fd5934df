// Vertical paging by the paper's height, page header and footer markers on
// server pages, and the pages of a combined report.

#include "VogMetaStructPaging.h"

#include <algorithm>

namespace {

// Whether a row of a report header, body or report footer already lies on the page.
bool HoldsRows(CExcelRptSheetPage* page)
{
    for (const CExcelRptSheetPageSection* p : *page->GetSheetPageSections()) {
        const QjSectionType type = p ? p->GetSectionType() : QjSectionPageHeader;
        const bool rowSection =
            type == QjSectionReportHeader || type == QjSectionReportFooter || type == QjSectionBody;
        // A range that ends before it starts, such as 1 to 0 for a section without rows, does not
        // make the page count as occupied.
        if (rowSection && p->GetEndRow() >= p->GetStartRow())
            return true;
    }
    return false;
}

// Takes the sections off the page's list and frees them, so the pointers in part, and any copies
// of them, are dead once this returns.
void RemoveSections(CExcelRptSheetPage* page, const std::vector<CExcelRptSheetPageSection*>& part)
{
    CExcelRptSheetPageSections* sections = page->GetSheetPageSections();
    for (CExcelRptSheetPageSection* p : part) {
        sections->removeOne(p);
        delete p;
    }
}

}  // namespace

// height carries the used height of the current page in and out, so each section continues where
// the one before it ended. Only paging by height splits rows over pages; otherwise the sheet's
// existing pages get header and footer markers, and a sheet that has none gets one page of its
// own.
void VogMetaStructPaging::calcVPageing(CExcelRptSheet* sheet, int& height)
{
    CExcelRptSheetPages* pages = pagesOfType();
    if (!sheet || !pages)
        return;
    useSheet(sheet);
    if (pagingType == QjPagingByHeight) {
        // Page header and footer sections are left out here, as calcSectionPageing places them
        // around the body parts; null entries drop out the same way.
        for (const CExcelRptSection* section : *sheet->GetSections()) {
            const QjSectionType type = section ? section->GetSectionType() : QjSectionPageHeader;
            if (type == QjSectionBody || type == QjSectionReportHeader || type == QjSectionReportFooter)
                calcSectionPageing(sheet, pages, section, height);
        }
        return;
    }
    const std::string name = sheet->GetName();
    const bool hasPages = std::any_of(pages->begin(), pages->end(),
                                      [&name](CExcelRptSheetPage* p) { return p && p->HoldsSheet(name); });
    if (hasPages)
        addPageHeaderFooterMarkers(sheet, pages);
    else
        addWholeSheetPage(sheet, pages);
}

// Every page of the sheet's server pages carries the sheet's own page header and footer.
void VogMetaStructPaging::addPageHeaderFooterMarkers(CExcelRptSheet* sheet, CExcelRptSheetPages* pages)
{
    const CExcelRptSection* header = sheet->GetSection(QjSectionPageHeader);
    const CExcelRptSection* footer = sheet->GetSection(QjSectionPageFooter);
    for (CExcelRptSheetPage* page : *pages) {
        if (!page || !page->HoldsSheet(sheet->GetName()))
            continue;
        if (header && !page->GetSheetPageSection(QjSectionPageHeader))
            appendSection(sheet, page, QjSectionPageHeader, 1, header->GetRowCount());
        if (footer && !page->GetSheetPageSection(QjSectionPageFooter))
            appendSection(sheet, page, QjSectionPageFooter, 1, footer->GetRowCount());
    }
}

void VogMetaStructPaging::addWholeSheetPage(CExcelRptSheet* sheet, CExcelRptSheetPages* pages)
{
    auto* page = new CExcelRptSheetPage;
    for (const CExcelRptSection* section : *sheet->GetSections()) {
        if (section)
            appendSection(sheet, page, section->GetSectionType(), 1, section->GetRowCount());
    }
    pages->append(page);
}

// The outer loop opens one part of the section per page, and the inner loop places rows until a
// break closes that part. With availableHeight 810, space is 800; a header of 30 and a footer of
// 20 start height at 50, seven body rows of 100 bring it to 750, and the eighth would reach 850,
// so it opens the next page. The page and height left at the end are where the next section goes
// on.
void VogMetaStructPaging::calcSectionPageing(CExcelRptSheet* sheet, CExcelRptSheetPages* pages,
                                             const CExcelRptSection* section, int& height)
{
    if (!sheet || !pages || !section)
        return;
    if (!currentSheetPage)
        newSheetPage(pages);
    const double space = static_cast<double>(availableHeight - 10);
    const CExcelRptSection* header = sheet->GetSection(QjSectionPageHeader);
    const CExcelRptSection* footer = sheet->GetSection(QjSectionPageFooter);
    const QjSectionType type = section->GetSectionType();
    const bool body = type == QjSectionBody;
    const long long rowCount = section->GetRowCount();
    // The cast drops the fraction after every row, not once at the end: three rows of 10.5 bring a
    // height of 0 to 30.
    const auto addRows = [&height](const CExcelRptSection* band) {
        for (long long r = 1; r <= band->GetRowCount(); ++r)
            height = static_cast<int>(height + band->GetRowHeight(r));
    };
    // The finished page's footer marker has to go in before newSheetPage, after which
    // currentSheetPage is the next page.
    const auto closePage = [&](bool moreToCome) {
        if (body && footer)
            appendSection(sheet, currentSheetPage, QjSectionPageFooter, 1, footer->GetRowCount());
        height = 0;
        newSheetPage(pages);
        if (body && footer && moreToCome)
            appendSection(sheet, currentSheetPage, QjSectionPageFooter, 1, footer->GetRowCount());
    };

    long long start = 1;
    long long i = 1;
    while (true) {
        // Open a part of the section on the current page.
        bool pageEmpty = !HoldsRows(currentSheetPage);
        std::vector<CExcelRptSheetPageSection*> part;
        if (body && header) {
            part.push_back(appendSection(sheet, currentSheetPage, QjSectionPageHeader, 1, header->GetRowCount()));
            addRows(header);
        }
        // The part first reaches to the section's last row, and SetEndRow shortens it at a break.
        // As it would make HoldsRows true, pageEmpty has to be read before it is appended.
        CExcelRptSheetPageSection* open = appendSection(sheet, currentSheetPage, type, start, rowCount);
        part.push_back(open);
        // The footer's height is reserved as soon as the part opens, although its marker follows
        // at the end, so the row test needs no extra term for it.
        if (body && footer)
            addRows(footer);

        bool reopen = false;
        while (i <= rowCount && !reopen) {
            const double rowHeight = section->GetRowHeight(i);
            const CExcelRptRow* row = section->GetRow(i);
            const QjPageBreak pageBreak = row ? row->GetPageBreak() : QjPageBreakNone;
            // An empty page does not break: a row taller than space is placed there anyway, since
            // moving it on would repeat for ever, and a break before the first row makes no blank
            // page.
            const bool breakBefore = !pageEmpty && (pageBreak == QjPageBreakBefore ||
                                                    (height != 0 && height + rowHeight > space));
            if (breakBefore) {
                if (i == start) {
                    // Nothing of this part lies on the page yet: take the part
                    // off it and open it again on a new page.
                    RemoveSections(currentSheetPage, part);
                    height = 0;
                    newSheetPage(pages);
                } else {
                    open->SetEndRow(i - 1);
                    closePage(true);
                }
                // i stays on the row that caused the break; on the new page pageEmpty is true, so
                // the row is placed there.
                start = i;
                reopen = true;
                continue;
            }
            pageEmpty = false;
            if (pageBreak == QjPageBreakAfter) {
                open->SetEndRow(i);
                closePage(true);
                // The row with the break belongs to the page just closed, so the next part starts
                // one row later. Its height is not added, as closePage has already set height to
                // 0.
                start = ++i;
                if (i > rowCount)
                    return;   // the new page keeps its footer marker; a following section continues on it
                reopen = true;
                continue;
            }
            height = static_cast<int>(height + rowHeight);
            ++i;
        }
        if (!reopen)
            break;
    }
    if (body && footer)
        appendSection(sheet, currentSheetPage, QjSectionPageFooter, 1, footer->GetRowCount());
}

// Rebuilds the combined pages, one per non-null entry, from the first sheet's regions. The order
// of the place calls is the order of the sections on the page.
void VogMetaStructPaging::calcCombinedVPageing()
{
    CExcelRptSheets* sheets = result ? result->GetSheets() : nullptr;
    if (!sheets || sheets->isEmpty() || !sheets->first())
        return;
    CExcelRptSheet* first = sheets->first();
    const CExcelRptCombinedRegions* regions = first->GetExcelRptCombinedRegions();
    CExcelRptSheetPages* pages = result->GetSheetPagesCombined();
    pages->RemoveAll();
    const auto place = [&](CExcelRptCombinedPageSection* slot, QjRegionType regionType) {
        const CExcelRptCombinedRegion* region = regions->GetRegion(regionType);
        if (slot && region)
            CombinedSheetPaging(result->GetSheet(region->GetSheetName()), slot);
    };
    for (const CExcelRptCombinedPage* combined : *first->GetExcelRptCombinedPages()) {
        if (!combined)
            continue;
        // Sets currentSheetPage, to which CombinedSheetPaging appends, so it has to run before the
        // place calls.
        newSheetPage(pages);
        const bool detail = combined->GetDetail() != nullptr;
        place(combined->GetReportHeader(), QjRegionReportHeader);
        if (detail) {
            place(combined->GetPageHeader(), QjRegionPageHeader);
            place(combined->GetDetail(), QjRegionDetail);
            // With pageFooterAfterReportFooter set, the last page with detail gets no footer here.
            // If the report footer stands on that page, the page footer follows it below; if it
            // stands on a page of its own, the page footer goes there.
            if (!pageFooterAfterReportFooter || !combined->GetLastPageWithDetailArea())
                place(combined->GetPageFooter(), QjRegionPageFooter);
        }
        place(combined->GetReportFooter(), QjRegionReportFooter);
        if (combined->GetReportFooter() && pageFooterAfterReportFooter)
            place(combined->GetPageFooter(), QjRegionPageFooter);
    }
}

// A slot with a matching sheet name and a valid page number gets copies of that server page's
// sections; otherwise the sheet's report header, body and report footer go in with all their rows.
// Page numbers count from 1, so page 3 is at index 2. Each body section is framed by page header
// and footer markers of one row.
void VogMetaStructPaging::CombinedSheetPaging(CExcelRptSheet* sheet, CExcelRptCombinedPageSection* slot)
{
    if (!sheet || !slot || !currentSheetPage)
        return;
    CExcelRptSheetPages* serverPages = sheet->GetSheetPages();
    const long long pageNo = slot->GetSheetPageNO();
    CExcelRptSheetPageSections* target = currentSheetPage->GetSheetPageSections();
    const auto marker = [&](QjSectionType type) { appendSection(sheet, currentSheetPage, type, 1, 1); };
    if (slot->GetSheetName() == sheet->GetName() && pageNo >= 1 && pageNo <= serverPages->size() &&
        serverPages->at(static_cast<int>(pageNo - 1))) {
        for (const CExcelRptSheetPageSection* source :
             *serverPages->at(static_cast<int>(pageNo - 1))->GetSheetPageSections()) {
            if (!source)
                continue;
            const bool body = source->GetSectionType() == QjSectionBody;
            if (body)
                marker(QjSectionPageHeader);
            auto* copy = new CExcelRptSheetPageSection;
            copy->Copy(*source);
            target->append(copy);
            if (body)
                marker(QjSectionPageFooter);
        }
        return;
    }
    for (const CExcelRptSection* section : *sheet->GetSections()) {
        const QjSectionType type = section ? section->GetSectionType() : QjSectionPageHeader;
        if (type != QjSectionBody && type != QjSectionReportHeader && type != QjSectionReportFooter)
            continue;
        if (type == QjSectionBody)
            marker(QjSectionPageHeader);
        appendSection(sheet, currentSheetPage, type, 1, section->GetRowCount());
        if (type == QjSectionBody)
            marker(QjSectionPageFooter);
    }
}
