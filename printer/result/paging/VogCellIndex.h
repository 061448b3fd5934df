#pragma once
// Look-ups the pager makes many times per page section: a row's cell by column
// and the origin of the merged region that covers a cell. Built once per
// section, so paging stays near linear in the number of cells. It keeps
// little of its own: rows whose cells stand in column order are read in
// place, and the covered positions sit in one sorted array.

#include "result/CExcelRptSheet.h"

#include <utility>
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
    // Whether the row's k-th cell stands in column k + 1 for every k.
    static bool InColumnOrder(const CExcelRptCells& cells);
    // The row's cells by column, the first cell of a column winning.
    static std::vector<std::pair<long long, const CExcelRptCellBase1*>> ByColumn(const CExcelRptCells& cells);

    const CExcelRptRows* m_pRows = nullptr;
    std::vector<bool> m_inOrder;                     // per row
    std::vector<std::pair<long long, Origin>> m_covered;   // covered position -> origin, by position
};
