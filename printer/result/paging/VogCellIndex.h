#pragma once
// Look-ups the pager makes many times per page section: a row's cell by column
// and the origin of the merged region that covers a cell. Built once per
// section, so paging stays near linear in the number of cells.

#include "result/CExcelRptSheet.h"

#include <unordered_map>
#include <vector>

class VogCellIndex
{
public:
    struct Origin
    {
        long long row = 0;   // 1-based row of the origin cell in the section
        long long col = 0;
        const CExcelRptCellBase1* cell = nullptr;
    };

    explicit VogCellIndex(const CExcelRptSection* pSection);

    // The first cell of row nRow at column nCol, or null.
    const CExcelRptCellBase1* Cell(long long nRow, long long nCol) const;
    // The origin of the merged region that covers (nRow, nCol) without
    // starting there, or null when no region covers it.
    const Origin* CoveringOrigin(long long nRow, long long nCol) const;

private:
    static long long Key(long long nRow, long long nCol) { return (nRow << 32) ^ nCol; }

    std::vector<std::vector<const CExcelRptCellBase1*>> m_cells;   // [row - 1][col - 1]
    std::unordered_map<long long, Origin> m_covered;               // covered position -> origin
};
