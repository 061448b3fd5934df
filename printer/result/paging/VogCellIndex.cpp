#include "VogCellIndex.h"

#include <algorithm>

VogCellIndex::VogCellIndex(const CExcelRptSection* pSection)
{
    const CExcelRptRows* pRows = pSection ? pSection->GetRows() : nullptr;
    if (!pRows)
        return;
    m_cells.resize(static_cast<size_t>(pRows->size()));
    for (int r = 0; r < pRows->size(); ++r) {
        const CExcelRptRow* pRow = pRows->at(r);
        if (!pRow)
            continue;
        std::vector<const CExcelRptCellBase1*>& row = m_cells[static_cast<size_t>(r)];
        for (const CExcelRptCellBase1* pCell : *pRow->GetCells()) {
            if (!pCell || pCell->GetCol() < 1)
                continue;
            const size_t nAt = static_cast<size_t>(pCell->GetCol() - 1);
            if (nAt >= row.size())
                row.resize(nAt + 1, nullptr);
            if (!row[nAt])
                row[nAt] = pCell;   // the first cell of a column wins, as a scan would find it
        }
    }
    size_t nWidth = 0;
    for (const auto& row : m_cells)
        nWidth = std::max(nWidth, row.size());
    // Regions are recorded from their origins, clipped to the section (a
    // span read from a result may be far too large); a position inside two
    // regions keeps the origin met first in row, then column order.
    const long long nRowCount = static_cast<long long>(m_cells.size());
    const long long nColCount = static_cast<long long>(nWidth);
    for (size_t r = 0; r < m_cells.size(); ++r) {
        for (size_t c = 0; c < m_cells[r].size(); ++c) {
            const CExcelRptCellBase1* pCell = m_cells[r][c];
            if (!pCell || pCell->GetSpanRows() < 1 || pCell->GetSpanCols() < 1)
                continue;
            if (pCell->GetSpanRows() == 1 && pCell->GetSpanCols() == 1)
                continue;
            const Origin origin{static_cast<long long>(r) + 1, static_cast<long long>(c) + 1, pCell};
            const long long nRows = std::min(pCell->GetSpanRows(), nRowCount - origin.row + 1);
            const long long nCols = std::min(pCell->GetSpanCols(), nColCount - origin.col + 1);
            for (long long i = 0; i < nRows; ++i) {
                for (long long j = 0; j < nCols; ++j) {
                    if (i == 0 && j == 0)
                        continue;
                    m_covered.emplace(Key(origin.row + i, origin.col + j), origin);
                }
            }
        }
    }
}

const CExcelRptCellBase1* VogCellIndex::Cell(long long nRow, long long nCol) const
{
    if (nRow < 1 || nCol < 1 || nRow > static_cast<long long>(m_cells.size()))
        return nullptr;
    const std::vector<const CExcelRptCellBase1*>& row = m_cells[static_cast<size_t>(nRow - 1)];
    return nCol > static_cast<long long>(row.size()) ? nullptr : row[static_cast<size_t>(nCol - 1)];
}

const VogCellIndex::Origin* VogCellIndex::CoveringOrigin(long long nRow, long long nCol) const
{
    const auto it = m_covered.find(Key(nRow, nCol));
    return it == m_covered.end() ? nullptr : &it->second;
}
