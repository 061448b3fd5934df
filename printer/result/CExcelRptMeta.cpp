/*
 * Builds and tears down the object tree of a finished result and hands out its parts. The meta
 * object creates its option, style and result lists at once and starts with one result, which gets
 * a pointer back to it; page lists wait until they are asked for. Getters return owned objects,
 * which callers must not delete.
 */
#include "CExcelRptMeta.h"

#include "Manager/CMetaStructResMgr.h"

CExcelRptResult::CExcelRptResult(CExcelRptMeta* pMeta)
    : m_pSheets(new CExcelRptSheets),
      m_pOldPages(new CExcelRptPages(pMeta)),
      m_pCombinedSheet(new CExcelRptSheet(pMeta)),
      m_pMeta(pMeta),
      m_pHtmls(new CExcleRptHtmls)
{
}

CExcelRptResult::~CExcelRptResult()
{
    delete m_pSheets;
    delete m_pOldPages;
    delete m_pCombinedSheet;
    delete m_pHtmls;
    delete m_pServerPages;
    delete m_pClientPages;
    delete m_pCombinedPages;
}

CExcelRptSheets* CExcelRptResult::GetSheets()
{
    if (!m_pSheets)
        m_pSheets = new CExcelRptSheets;
    return m_pSheets;
}

CExcelRptSheet* CExcelRptResult::GetSheet(const std::string& strName) const
{
    if (!m_pSheets)
        return nullptr;
    for (CExcelRptSheet* p : *m_pSheets) {
        if (p && p->GetName() == strName)
            return p;
    }
    return nullptr;
}

CExcelRptSheetPages* CExcelRptResult::GetSheetPages(const QjPagingType& eType)
{
    // A reference to the chosen member, so the new list is stored in the object and the destructor
    // finds it. A plain pointer copy would leave the member null and make another list on each
    // call.
    CExcelRptSheetPages*& pPages = eType == QjPagingByHeight ? m_pClientPages : m_pServerPages;
    if (!pPages)
        pPages = new CExcelRptSheetPages;
    return pPages;
}

CExcelRptSheetPages* CExcelRptResult::GetSheetPagesCombined()
{
    if (!m_pCombinedPages)
        m_pCombinedPages = new CExcelRptSheetPages;
    return m_pCombinedPages;
}

CExcelRptMeta::CExcelRptMeta()
    : m_pResMgr(new CMetaStructResMgr)
{
    m_pOption = new CExcelReportOption;
    m_pResults = new CExcelRptResults;
    m_pExcute = new CReportExcute;
    m_pCellStyles = new CellStyles;
    m_pRowStyles = new RowStyles;
    m_pSheetStyles = new SheetStyles;
    // The result receives this object before its constructor has finished; it only stores the
    // pointer and passes it on, and has to keep to that.
    m_pResults->append(new CExcelRptResult(this));
    m_pExcute->SetExcelRptMeta(this);
}

CExcelRptMeta::~CExcelRptMeta()
{
    // Results go first, while the styles, options and resource manager reachable through their
    // meta pointer still exist.
    delete m_pResults;
    delete m_pExcute;
    delete m_pCellStyles;
    delete m_pRowStyles;
    delete m_pSheetStyles;
    delete m_pOption;
    delete m_pResMgr;
}

CExcelRptResults* CExcelRptMeta::GetReports()
{
    if (!m_pResults)
        m_pResults = new CExcelRptResults;
    return m_pResults;
}

CExcelRptResult* CExcelRptMeta::GetCurReportResult()
{
    CExcelRptResults* pResults = GetReports();
    // An empty list gets a new entry, but a null first entry is replaced in place: appending
    // behind it would leave first() null.
    if (pResults->isEmpty() || !pResults->first()) {
        if (pResults->isEmpty())
            pResults->append(new CExcelRptResult(this));
        else
            pResults->first() = new CExcelRptResult(this);
    }
    return pResults->first();
}
