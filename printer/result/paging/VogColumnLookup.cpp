#include "VogColumnLookup.h"

namespace {

// Indexes read from a result may be far beyond the column count: those are
// looked up by a scan instead of widening the table.
constexpr int kSpareIndexes = 1024;

}  // namespace

VogColumnLookup::VogColumnLookup(const CExcelRptSheet& sheet) : m_sheet(sheet)
{
    const CExcelRptCols* cols = sheet.GetCols();
    const int nLimit = cols->size() + kSpareIndexes;
    for (CExcelRptCol* col : *cols) {
        if (!col || col->GetIndex() < 1 || col->GetIndex() > nLimit)
            continue;
        const auto nAt = static_cast<size_t>(col->GetIndex() - 1);
        if (nAt >= m_byIndex.size())
            m_byIndex.resize(nAt + 1, nullptr);
        if (!m_byIndex[nAt])
            m_byIndex[nAt] = col;
    }
}

CExcelRptCol* VogColumnLookup::At(int nIndex) const
{
    if (nIndex >= 1 && static_cast<size_t>(nIndex) <= m_byIndex.size())
        return m_byIndex[static_cast<size_t>(nIndex - 1)];
    // Outside the table (below 1 or past the spare indexes) the columns are scanned.
    return m_sheet.GetCol(nIndex);
}
