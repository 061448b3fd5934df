/*
 * Answers which cell stands at a position and which merged region covers it. The constructor walks
 * the section once, notes for each row whether its cells can be reached by position, and spreads
 * every merged region into a sorted array. Cell then reads the rows in place and CoveringOrigin
 * searches the array. Nothing is refreshed later, so the section must outlive the index and keep
 * its cells unchanged.
 */
#include "VogCellIndex.h"

#include <algorithm>

// Columns 1, 2, 3 pass; 1, 3 or a null cell fails. An empty row passes, and Cell then finds every
// column past its end.
bool VogCellIndex::InColumnOrder(const CExcelRptCells& cells)
{
    long long nCol = 1;
    for (const CExcelRptCellBase1* pCell : cells) {
        if (!pCell || pCell->GetCol() != nCol)
            return false;
        ++nCol;
    }
    return true;
}

// Null cells and columns below 1 are dropped. Cells in columns 3, 1, 3 come back as 1, 3, with the
// earlier of the two cells for column 3.
std::vector<std::pair<long long, const CExcelRptCellBase1*>> VogCellIndex::ByColumn(const CExcelRptCells& cells)
{
    std::vector<std::pair<long long, const CExcelRptCellBase1*>> byColumn;
    for (const CExcelRptCellBase1* pCell : cells) {
        if (pCell && pCell->GetCol() >= 1)
            byColumn.emplace_back(pCell->GetCol(), pCell);
    }
    // Stable: among cells of one column the first keeps its place and wins.
    std::stable_sort(byColumn.begin(), byColumn.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    byColumn.erase(std::unique(byColumn.begin(), byColumn.end(),
                               [](const auto& a, const auto& b) { return a.first == b.first; }),
                   byColumn.end());
    return byColumn;
}

VogCellIndex::VogCellIndex(const CExcelRptSection* pSection)
{
    // Without a section or rows the index stays empty, and both look-ups return null.
    m_pRows = pSection ? pSection->GetRows() : nullptr;
    if (!m_pRows)
        return;
    const int nRowCount = m_pRows->size();
    // Every row starts as not in order; null rows keep that value.
    m_inOrder.resize(static_cast<size_t>(nRowCount));
    // One pass over the cells finds the widest row and the origins of
    // regions, in row, then column order; the few origins are then spread
    // over the positions they cover.
    long long nColCount = 0;
    std::vector<Origin> origins;
    auto keepOrigin = [&origins](long long nRow, long long nCol, const CExcelRptCellBase1* pCell) {
        // A span below 1 in either direction covers nothing. Dropping it here also keeps two
        // negative spans from multiplying to a positive count below.
        if (pCell->GetSpanRows() < 1 || pCell->GetSpanCols() < 1)
            return;
        if (pCell->GetSpanRows() > 1 || pCell->GetSpanCols() > 1)
            origins.push_back(Origin{nRow, nCol, pCell});
    };
    for (int r = 0; r < nRowCount; ++r) {
        const CExcelRptRow* pRow = m_pRows->at(r);
        if (!pRow)
            continue;
        const CExcelRptCells& cells = *pRow->GetCells();
        const bool bInOrder = InColumnOrder(cells);
        m_inOrder[static_cast<size_t>(r)] = bInOrder;
        if (bInOrder) {
            // In an ordered row the number of cells is also its highest column.
            nColCount = std::max(nColCount, static_cast<long long>(cells.size()));
            for (const CExcelRptCellBase1* pCell : cells)
                keepOrigin(r + 1, pCell->GetCol(), pCell);
            continue;
        }
        for (const CExcelRptCellBase1* pCell : cells) {
            if (pCell)
                nColCount = std::max(nColCount, pCell->GetCol());
        }
        for (const auto& [nCol, pCell] : ByColumn(cells))
            keepOrigin(r + 1, nCol, pCell);
    }
    // Regions are clipped to the section (a span read from a result may be
    // far too large); a position inside two regions keeps the origin met
    // first in row, then column order.
    auto rowsOf = [&](const Origin& origin) {
        // With 5 rows, an origin in row 3 that spans 10 is cut to min(10, 5 - 3 + 1) = 3 rows.
        return std::min(origin.cell->GetSpanRows(), static_cast<long long>(nRowCount) - origin.row + 1);
    };
    auto colsOf = [&](const Origin& origin) {
        return std::min(origin.cell->GetSpanCols(), nColCount - origin.col + 1);
    };
    size_t nCovered = 0;
    // Counts each region less its origin cell. Overlapping regions are counted twice, so this is
    // an upper limit that spares the array from growing.
    for (const Origin& origin : origins)
        nCovered += static_cast<size_t>(std::max(0LL, rowsOf(origin) * colsOf(origin) - 1));
    m_covered.reserve(nCovered);
    for (const Origin& origin : origins) {
        const long long nRows = rowsOf(origin);
        const long long nCols = colsOf(origin);
        for (long long i = 0; i < nRows; ++i) {
            for (long long j = 0; j < nCols; ++j) {
                // The origin itself is left out, so CoveringOrigin gives null for it unless
                // another region covers it.
                if (i != 0 || j != 0)
                    m_covered.emplace_back(Key(origin.row + i, origin.col + j), origin);
            }
        }
    }
    // Keys put the row in the high bits, so this orders by row, then column. Stability keeps equal
    // positions in the order of their origins, and the erase below then keeps the first.
    std::stable_sort(m_covered.begin(), m_covered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    m_covered.erase(std::unique(m_covered.begin(), m_covered.end(),
                                [](const auto& a, const auto& b) { return a.first == b.first; }),
                    m_covered.end());
}

const CExcelRptCellBase1* VogCellIndex::Cell(long long nRow, long long nCol) const
{
    if (!m_pRows || nRow < 1 || nCol < 1 || nRow > m_pRows->size())
        return nullptr;
    const CExcelRptRow* pRow = m_pRows->at(static_cast<int>(nRow - 1));
    if (!pRow)
        return nullptr;
    const CExcelRptCells& cells = *pRow->GetCells();
    // Column n stands at place n - 1 here; other rows leave the search to the row.
    if (m_inOrder[static_cast<size_t>(nRow - 1)])
        return nCol <= cells.size() ? cells.at(static_cast<int>(nCol - 1)) : nullptr;
    return pRow->GetCell(nCol);
}

// A binary search over the covered positions. The pointer leads into the index and is valid as
// long as the index lives.
const VogCellIndex::Origin* VogCellIndex::CoveringOrigin(long long nRow, long long nCol) const
{
    const long long nKey = Key(nRow, nCol);
    const auto it = std::lower_bound(m_covered.begin(), m_covered.end(), nKey,
                                     [](const auto& entry, long long key) { return entry.first < key; });
    return it == m_covered.end() || it->first != nKey ? nullptr : &it->second;
}
