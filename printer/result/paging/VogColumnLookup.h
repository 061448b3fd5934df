#pragma once
// A sheet's columns by their index, as CExcelRptSheet::GetCol finds them (the
// first column of an index wins), without a scan of the columns per cell.

#include "result/CExcelRptSheet.h"

#include <vector>

class VogColumnLookup
{
public:
    explicit VogColumnLookup(const CExcelRptSheet& sheet);

    // The column of index nIndex, or null.
    CExcelRptCol* At(int nIndex) const;

private:
    const CExcelRptSheet& m_sheet;
    std::vector<CExcelRptCol*> m_byIndex;   // [index - 1]
};
