/*
 * Looks up and measures the parts of a sheet. Cells, columns and sections are found by scanning
 * for a stored number or type, while rows, heights and widths go by 1-based list position, turned
 * into an index by subtracting 1. The scans skip null entries, and a failed lookup gives null or
 * 0.0.
 */
#include "CExcelRptSheet.h"

#include "CExcelRptMeta.h"
#include "model/CVXPaper.h"

CExcelRptRow::~CExcelRptRow()
{
    delete m_pCells;
    delete m_pSpanCells;
}

CExcelRptCellBase1* CExcelRptRow::GetCell(long long nCol) const
{
    for (CExcelRptCellBase1* p : *m_pCells) {
        if (p && p->GetCol() == nCol)
            return p;
    }
    return nullptr;
}

double CExcelRptRows::GetCellHeight(long long nFirst, long long nCount) const
{
    if (nCount < 1 || nFirst < 1 || nFirst > size())
        return 0.0;
    const bool bClientPaging = m_pMeta && m_pMeta->GetCurReportResult()->GetPagingType() == QjPagingByHeight;
    // Cuts a span that runs past the end: with 10 rows, nFirst 8 and nCount 5, min(5, 3) is 3 and
    // nLast is 10. Subtracting from size() instead of adding nFirst and nCount avoids overflow for
    // a huge count.
    const long long nLast = nFirst - 1 + qMin<long long>(nCount, size() - nFirst + 1);
    double dHeight = 0.0;
    for (long long nRow = nFirst; nRow <= nLast; ++nRow) {
        const CExcelRptRow* pRow = at(static_cast<int>(nRow - 1));
        if (!pRow || pRow->GetHide() || (bClientPaging && pRow->GetPrintHide()))
            continue;
        dHeight += pRow->GetHeight();
    }
    return dHeight;
}

void CExcelRptSection::SetExcelRptMeta(CExcelRptMeta* pMeta)
{
    m_pMeta = pMeta;
    // The rows read the paging type through their own pointer; without this call GetCellHeight()
    // would count print-hidden rows.
    m_pRows->SetExcelRptMeta(pMeta);
}

CExcelRptRow* CExcelRptSection::GetRow(long long nRow) const
{
    if (nRow < 1 || nRow > m_pRows->size())
        return nullptr;
    return m_pRows->at(static_cast<int>(nRow - 1));
}

double CExcelRptSection::GetRowHeight(long long nRow) const
{
    const CExcelRptRow* pRow = GetRow(nRow);
    // Hidden rows still report their height here, unlike in GetCellHeight().
    return pRow ? pRow->GetHeight() : 0.0;
}

CExcelRptSection* CExcelRptSections::GetSection(const QjSectionType& eType) const
{
    for (CExcelRptSection* p : *this) {
        if (p && p->GetSectionType() == eType)
            return p;
    }
    return nullptr;
}

CExcelRptSheet::CExcelRptSheet(CExcelRptMeta* pMeta)
    : m_pSections(new CExcelRptSections),
      m_pCols(new CExcelRptCols),
      m_pFloatElements(new CFloatElements),
      m_pOldPages(new CExcelRptPages(pMeta)),
      m_pMeta(pMeta),
      m_pPaper(new CVXPaper)
{
}

CExcelRptSheet::~CExcelRptSheet()
{
    delete m_pOldPages;
    delete m_pSections;
    delete m_pPaper;
    delete m_pCols;
    delete m_pFloatElements;
    delete m_pSheetPages;
    delete m_pCombinedPages;
    delete m_pCombinedRegions;
}

CExcelRptCol* CExcelRptSheet::GetCol(int nIndex) const
{
    for (CExcelRptCol* p : *m_pCols) {
        if (p && p->GetIndex() == nIndex)
            return p;
    }
    return nullptr;
}

double CExcelRptSheet::GetCellWidth(long long nFirst, long long nCount) const
{
    const long long nCols = m_pCols->size();
    // Unlike the row sum, a span that is too long gives 0.0 and is not cut: 10 columns, nFirst 8,
    // nCount 5 fails because 5 > 3.
    if (nFirst < 1 || nCount < 1 || nFirst > nCols || nCount > nCols - nFirst + 1)
        return 0.0;
    double dWidth = 0.0;
    // Zero-based and inclusive: nFirst 2 with nCount 3 visits indexes 1, 2 and 3.
    for (long long i = nFirst - 1; i <= nFirst + nCount - 2; ++i) {
        const CExcelRptCol* pCol = m_pCols->at(static_cast<int>(i));
        if (pCol && !pCol->GetHide())
            dWidth += pCol->GetWidth();
    }
    return dWidth;
}

CExcelRptSheetPages* CExcelRptSheet::GetSheetPages()
{
    if (!m_pSheetPages)
        m_pSheetPages = new CExcelRptSheetPages(m_pMeta);
    return m_pSheetPages;
}

CExcelRptCombinedPages* CExcelRptSheet::GetExcelRptCombinedPages()
{
    if (!m_pCombinedPages)
        m_pCombinedPages = new CExcelRptCombinedPages;
    return m_pCombinedPages;
}

CExcelRptCombinedRegions* CExcelRptSheet::GetExcelRptCombinedRegions()
{
    if (!m_pCombinedRegions)
        m_pCombinedRegions = new CExcelRptCombinedRegions;
    return m_pCombinedRegions;
}
