/*
 * Copies, searches and frees the pages a result is cut into. A page copy runs from CloneTo through
 * the page's Copy into the Copy of its sections, which duplicates the span rows and their cells.
 * Rows and cells are held by raw owning pointers, so the copied ones are new objects and share
 * nothing with the source. Lookups by type scan from the front and return a borrowed pointer or
 * null, while FindOrAddSpanCell creates what it does not find.
 */
#include "CExcelRptSheetPage.h"

#include <algorithm>

_SpanCellsRow::~_SpanCellsRow()
{
    for (_SpanCell* p : cells)
        delete p;
}

CExcelRptSheetPageSection::~CExcelRptSheetPageSection()
{
    DeleteSpanCells();
}

void CExcelRptSheetPageSection::DeleteSpanCells()
{
    for (_SpanCellsRow* p : m_spanCells)
        delete p;
    // Without this the vector would keep pointers to freed rows, and Copy would append behind
    // them.
    m_spanCells.clear();
}

void CExcelRptSheetPageSection::Copy(const CExcelRptSheetPageSection& source)
{
    // Copying a section onto itself would free its rows before the loop below reads them.
    if (&source == this)
        return;
    m_strSheetName = source.m_strSheetName;
    m_eSectionType = source.m_eSectionType;
    m_nStartRow = source.m_nStartRow;
    m_nEndRow = source.m_nEndRow;
    m_nStartCol = source.m_nStartCol;
    m_nEndCol = source.m_nEndCol;
    DeleteSpanCells();
    for (const _SpanCellsRow* pRow : source.m_spanCells) {
        if (!pRow)
            continue;
        auto* pCopy = new _SpanCellsRow;
        pCopy->row = pRow->row;
        for (const _SpanCell* pCell : pRow->cells) {
            if (pCell)
                pCopy->cells.push_back(new _SpanCell(*pCell));
        }
        m_spanCells.push_back(pCopy);
    }
}

// With no entry yet, (5, 2) adds a row entry 5 holding a cell with col 2; a second call returns
// that same cell. Entries stay in order of first request, not sorted. The pointer survives later
// additions, but not Copy or the section's destruction.
_SpanCell* CExcelRptSheetPageSection::FindOrAddSpanCell(long long nRow, long long nCol)
{
    _SpanCellsRow* pRow = nullptr;
    for (_SpanCellsRow* p : m_spanCells) {
        if (p && p->row == nRow) {
            pRow = p;
            break;
        }
    }
    if (!pRow) {
        pRow = new _SpanCellsRow;
        pRow->row = nRow;
        m_spanCells.push_back(pRow);
    }
    for (_SpanCell* p : pRow->cells) {
        if (p && p->col == nCol)
            return p;
    }
    auto* pCell = new _SpanCell;
    pCell->col = nCol;
    pRow->cells.push_back(pCell);
    return pCell;
}

void CExcelRptSheetPage::CloneTo(void** ppPage) const
{
    if (!ppPage)
        return;
    // The untyped pointer must be null or point to a CExcelRptSheetPage, as nothing here checks
    // its type.
    auto*& pTarget = reinterpret_cast<CExcelRptSheetPage*&>(*ppPage);
    if (!pTarget)
        pTarget = new CExcelRptSheetPage;
    pTarget->Copy(*this);
}

bool CExcelRptSheetPage::HoldsSheet(const std::string& strName)
{
    const CExcelRptSheetPageSections* pSections = GetSheetPageSections();
    return std::any_of(pSections->begin(), pSections->end(),
                       [&strName](const CExcelRptSheetPageSection* p) { return p && p->GetSheetName() == strName; });
}

CExcelRptSheetPageSections* CExcelRptSheetPage::GetSheetPageSections()
{
    if (!m_pSections)
        m_pSections = new CExcelRptSheetPageSections;
    return m_pSections;
}

CExcelRptSheetPageSection* CExcelRptSheetPage::GetSheetPageSection(const QjSectionType& eType) const
{
    if (!m_pSections)
        return nullptr;
    for (CExcelRptSheetPageSection* p : *m_pSections) {
        if (p && p->GetSectionType() == eType)
            return p;
    }
    return nullptr;
}

void CExcelRptSheetPage::Copy(const CExcelRptSheetPage& source)
{
    // Keeps a page from emptying the very list it is about to copy from.
    if (&source == this)
        return;
    CExcelRptSheetPageSections* pSections = GetSheetPageSections();
    pSections->DeleteAll();
    if (!source.m_pSections)
        return;
    for (const CExcelRptSheetPageSection* p : *source.m_pSections) {
        if (!p)
            continue;
        auto* pCopy = new CExcelRptSheetPageSection;
        pCopy->Copy(*p);
        pSections->append(pCopy);
    }
}

CExcelRptCombinedPage::~CExcelRptCombinedPage()
{
    delete m_pReportHeader;
    delete m_pPageHeader;
    delete m_pDetail;
    delete m_pPageFooter;
    delete m_pReportFooter;
}

void CExcelRptCombinedPage::Replace(CExcelRptCombinedPageSection*& pSlot, CExcelRptCombinedPageSection* pNew)
{
    // Setting the object already held must not delete it, or the slot would dangle. Passing null
    // empties the slot.
    if (pSlot != pNew)
        delete pSlot;
    pSlot = pNew;
}

CExcelRptCombinedRegion* CExcelRptCombinedRegions::GetRegion(const QjRegionType& eType) const
{
    for (CExcelRptCombinedRegion* p : *this) {
        if (p && p->GetRegionType() == eType)
            return p;
    }
    return nullptr;
}
