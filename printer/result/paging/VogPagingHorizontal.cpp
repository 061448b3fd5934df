// Horizontal paging into column bands, and the pieces of merged cells that
// the row and column limits of a page section cut.

#include "VogCellIndex.h"
#include "VogMetaStructPaging.h"

#include <memory>
#include <unordered_map>

namespace {

// Sets the column limits on the sections of the named sheet alone, since a page can also hold
// sections of other sheets with bands of their own.
void SetBand(CExcelRptSheetPage* page, const std::string& name, const VogMetaStructPaging::Band& band)
{
    for (CExcelRptSheetPageSection* p : *page->GetSheetPageSections()) {
        if (p && p->GetSheetName() == name) {
            p->SetStartCol(band.first);
            p->SetEndCol(band.second);
        }
    }
}

// A copy of the sheet's sections of a page for a further band; sections of
// other sheets on a shared page stay on the original only.
CExcelRptSheetPage* BandCopy(CExcelRptSheetPage* page, const std::string& name, const VogMetaStructPaging::Band& band)
{
    // The caller must put the returned page into a page list, which is then the only holder of it.
    auto* copy = new CExcelRptSheetPage;
    for (const CExcelRptSheetPageSection* p : *page->GetSheetPageSections()) {
        if (!p || p->GetSheetName() != name)
            continue;
        auto* section = new CExcelRptSheetPageSection;
        section->Copy(*p);
        // The limits are set after Copy, so that the band's columns replace whatever limits came
        // with the source section.
        section->SetStartCol(band.first);
        section->SetEndCol(band.second);
        copy->GetSheetPageSections()->append(section);
    }
    // The mark lets a later pass tell this page from an original: DeleteBandCopies removes only
    // marked pages, and calcHPageing steps over them when it looks for an insert position.
    copy->isBandCopy = true;
    return copy;
}

// Deletes the band copies that match, from the last page to the first.
template <typename Pred>
void DeleteBandCopies(CExcelRptSheetPages* pages, Pred matches)
{
    // Going backwards keeps the positions still to be visited valid, because a removal shifts only
    // the pages behind it.
    for (int k = pages->size() - 1; k >= 0; --k) {
        CExcelRptSheetPage* page = pages->at(k);
        if (page && page->isBandCopy && matches(page)) {
            pages->remove(k);
            delete page;
        }
    }
}

}  // namespace

// Cuts the printed columns into bands that fit availableWidth. It reads lockCol, so useSheet must
// have run for this sheet. With an available width of 100, three columns of 40 and no locked
// column, the third would reach 120, so the bands are 1 to 2 and 3 to 3.
std::vector<VogMetaStructPaging::Band> VogMetaStructPaging::calcColumnBands(const CExcelRptSheet* sheet) const
{
    const auto prints = [](const CExcelRptCol* col) { return col && !col->GetHide() && !col->GetPrintHide(); };
    double lockedWidth = 0.0;
    if (lockCol > 0) {
        for (const CExcelRptCol* col : *sheet->GetCols()) {
            // Stopping here relies on the columns being listed in ascending index order.
            if (col && col->GetIndex() > lockCol)
                break;
            if (prints(col))
                lockedWidth += col->GetWidth();
        }
    }
    std::vector<Band> bands;
    // An end before the start marks a band that holds no column yet. The first band starts at
    // column 1 even when that column does not print.
    Band band{1, 0};
    double used = 0.0;
    for (const CExcelRptCol* col : *sheet->GetCols()) {
        if (!prints(col))
            continue;
        // A band that holds no column yet takes the column whatever its
        // width, so that no band is empty.
        if (used + col->GetWidth() > static_cast<double>(availableWidth) && band.second >= band.first) {
            bands.push_back(band);
            band.first = col->GetIndex();
            // Every band after the first repeats the locked columns, so their width is used up
            // before its own first column is added. With 100 available and a locked column of 40,
            // such a band has 60 left.
            used = lockedWidth;
        }
        used += col->GetWidth();
        band.second = col->GetIndex();
    }
    // A sheet without printed columns still yields the one empty band 1 to 0, because calcHPageing
    // takes bands.front() without a check.
    if (band.second >= band.first || bands.empty())
        bands.push_back(band);
    return bands;
}

// Gives the sheet's sections the full column range again, which undoes bands that an earlier
// horizontal paging left on pages that were kept.
void VogMetaStructPaging::restoreColumns(CExcelRptSheet* sheet, CExcelRptSheetPages* pages)
{
    for (CExcelRptSheetPage* page : *pages) {
        if (page)
            SetBand(page, sheet->GetName(), Band{1, sheet->GetMaxCols()});
    }
}

// Expects the sheet's vertical pages to be in the list already: it narrows each of them to the
// first band and adds one copy for each further band. Copies of an earlier pass go first, so that
// repeating the call does not multiply pages.
void VogMetaStructPaging::calcHPageing(CExcelRptSheet* sheet)
{
    CExcelRptSheetPages* pages = pagesOfType();
    if (!sheet || !pages)
        return;
    useSheet(sheet);
    const std::string name = sheet->GetName();
    if (!horizontalPaging) {
        DeleteBandCopies(pages, [](CExcelRptSheetPage*) { return true; });
        restoreColumns(sheet, pages);
        return;
    }
    const std::vector<Band> bands = calcColumnBands(sheet);
    // Only copies holding this sheet are dropped; those made for sheets paged before it must stay.
    DeleteBandCopies(pages, [&name](CExcelRptSheetPage* page) { return page->HoldsSheet(name); });

    // Collected after the deletion and before any insertion, as both would shift the positions.
    std::vector<int> own;   // positions of the sheet's pages
    for (int k = 0; k < pages->size(); ++k) {
        CExcelRptSheetPage* page = pages->at(k);
        if (page && page->HoldsSheet(name)) {
            SetBand(page, name, bands.front());
            own.push_back(k);
        }
    }
    if (printOrderType == QjPrintOrderPageThenColumns) {
        // From the last page to the first, so that earlier positions stay valid;
        // copies follow their page and any copies an earlier sheet made of it.
        for (auto it = own.rbegin(); it != own.rend(); ++it) {
            CExcelRptSheetPage* page = pages->at(*it);
            int at = *it + 1;
            while (at < pages->size() && pages->at(at) && pages->at(at)->isBandCopy)
                ++at;
            // Raising the position with each insert keeps the bands in ascending order behind
            // their page. Pages P and Q with two bands become P1, P2, Q1, Q2.
            for (size_t b = 1; b < bands.size(); ++b)
                pages->insert(at++, BandCopy(page, name, bands[b]));
        }
        return;
    }
    // The other order finishes a band over all pages before the next one starts: P1, Q1, P2, Q2.
    // Appending leaves the positions in own valid.
    for (size_t b = 1; b < bands.size(); ++b) {
        for (int k : own)
            pages->append(BandCopy(pages->at(k), name, bands[b]));
    }
}

// Records the pieces of merged cells on each page section of the sheet. It must run after vertical
// and horizontal paging, since the row and column limits set there decide where a region is cut.
void VogMetaStructPaging::clacCrossPageCell(CExcelRptSheet* sheet)
{
    CExcelRptSheetPages* pages = pagesOfType();
    if (!sheet || !pages)
        return;
    useSheet(sheet);
    const std::string name = sheet->GetName();
    std::unordered_map<const CExcelRptSection*, std::unique_ptr<VogCellIndex>> indexes;
    for (CExcelRptSheetPage* page : *pages) {
        if (!page)
            continue;
        for (CExcelRptSheetPageSection* pageSection : *page->GetSheetPageSections()) {
            if (!pageSection || pageSection->GetSheetName() != name)
                continue;
            const QjSectionType type = pageSection->GetSectionType();
            const CExcelRptSection* section = sheet->GetSection(type);
            if (!section || type == QjSectionPageHeader || type == QjSectionPageFooter)
                continue;
            // Several page sections can show the same section, so its cell index is built once and
            // reused for the rest of this call.
            std::unique_ptr<VogCellIndex>& index = indexes[section];
            if (!index)
                index = std::make_unique<VogCellIndex>(section);
            const int a = static_cast<int>(pageSection->GetStartRow());
            const int b = static_cast<int>(pageSection->GetEndRow());
            const int c = static_cast<int>(pageSection->GetStartCol());
            const int d = static_cast<int>(pageSection->GetEndCol());
            // Locked rows are examined for each page section, also when they lie outside its own
            // rows a to b.
            for (int i = 1; i <= lockRow; ++i) {
                if (!section->GetRow(i))
                    continue;
                for (int j = c; j <= d; ++j)
                    clacCrossPageOneCell(*index, pageSection, section, a, b, c, d, i, j);
            }
            // A page section without rows of its own has had its locked rows handled above and
            // needs nothing more.
            if (a > b)
                continue;
            for (int i = a; i <= b; ++i) {
                if (!section->GetRow(i))
                    continue;
                // Locked columns are examined apart, because a later band's range c to d does not
                // include them.
                for (int j = 1; j <= lockCol; ++j)
                    clacCrossPageOneCell(*index, pageSection, section, a, b, c, d, i, j);
                for (int j = c; j <= d; ++j)
                    clacCrossPageOneCell(*index, pageSection, section, a, b, c, d, i, j);
            }
        }
    }
}

// Decides whether the cell at row i and column j starts a piece of a merged region, and how large
// the piece is. Rows a to b and columns c to d are the inclusive limits of the page section.
void VogMetaStructPaging::clacCrossPageOneCell(VogCellIndex& index, CExcelRptSheetPageSection* pageSection,
                                               const CExcelRptSection* section, int a, int b, int c, int d, int i,
                                               int j)
{
    const QjSectionType type = section->GetSectionType();
    const CExcelRptCellBase1* cell = index.Cell(i, j);
    if (type == QjSectionPageHeader || type == QjSectionPageFooter || !cell)
        return;
    const long long rowSpan = cell->GetSpanRows();
    const long long colSpan = cell->GetSpanCols();
    long long sourceRow = i;
    long long sourceCol = j;
    long long rows = 0;
    long long cols = 0;
    bool origin = false;
    if (rowSpan > 1 || colSpan > 1) {
        const long long lastRow = i + rowSpan - 1;
        const long long lastCol = j + colSpan - 1;
        if (lastRow > b) {
            // Both limits are inclusive, hence the added 1. A region from row 8 over 5 rows ends
            // at row 12; with b at 10 this piece gets 10 - 8 + 1 = 3 rows.
            rows = b - i + 1;
            cols = lastCol > d ? d - j + 1 : colSpan;
        } else if (lastCol > d) {
            rows = rowSpan;
            cols = d - j + 1;
        } else {
            return;   // the region lies within the page section
        }
        // Zero spans belong to a cell covered by a merged region. The test for the first row or
        // column of the page section spares the other covered cells the index lookup.
        origin = true;
    } else if (rowSpan == 0 && colSpan == 0 && (i == a || j == c) && i >= 1) {
        // Only the top-left visible cell of a region cut by the page section
        // takes the piece, and only a region that contains the cell.
        const VogCellIndex::Origin* found = index.CoveringOrigin(i, j);
        if (!found)
            return;
        const long long r = i - found->row;
        const long long s = j - found->col;
        // The three cases are a region entering from the left, one entering from above, and one
        // whose origin lies both above and to the left. Each accepts a single cell, so a region is
        // not recorded twice on a page section.
        const bool placed = (r == 0 && found->col < c && j == c) || (r > 0 && s == 0 && found->row < a && i == a) ||
                            (r > 0 && s > 0 && i == a && j == c);
        if (!placed)
            return;
        sourceRow = found->row;
        sourceCol = found->col;
        // The rows already passed are taken off the span. For the region from row 8 over 5 rows, a
        // page section starting at row 11 has r = 3 and gets the remaining 2 rows.
        rows = found->cell->GetSpanRows() - r;
        if (rows > b - i)
            rows = b - i + 1;
        cols = found->cell->GetSpanCols() - s;
        if (cols > d - j)
            cols = d - j + 1;
    } else {
        return;
    }
    _SpanCell* piece = pageSection->FindOrAddSpanCell(i, j);
    // A continuation piece names the region's top-left cell as its source, while i and j say where
    // the piece itself begins.
    piece->sourceCol = sourceCol;
    piece->sourceRow = sourceRow;
    piece->rowSpan = rows;
    piece->colSpan = cols;
    piece->isOrigin = origin;
    piece->reservedFlag = false;
    piece->fromServer = 0;
}
