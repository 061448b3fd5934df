#pragma once
// Root of a finished result: options, results with their sheets, styles, the
// resource manager and the print-time record.

#include "CExcelReportOption.h"
#include "CExcelRptSheet.h"
#include "ExcelRptTypes.h"
#include "OwnedList.h"
#include "StyleLists.h"
#include "model/CVXPaper.h"

#include <QString>

#include <string>

class CExcelRptMeta;
class CMetaStructResMgr;

// A server report run; only its root pointer is ever set here.
class CReportExcute
{
public:
    void SetExcelRptMeta(CExcelRptMeta* pMeta) { m_pMeta = pMeta; }

private:
    std::string m_strServer;
    long long m_nPort = 80;
    std::string m_strServlet;
    std::string m_strServletParams;
    std::string m_strServerVersion;
    bool m_bBreakReport = false;
    bool m_bReportNotReady = false;
    std::string m_strCacheId;
    std::string m_strRunId;
    std::string m_strReportName;
    std::string m_strReportAlias;
    std::string m_strTargetVolume;
    std::string m_strVariants;
    std::string m_strExtraInfo;
    std::string m_strAuthId;
    CExcelRptMeta* m_pMeta = nullptr;   // not owned
    bool m_bCustomServlet = false;
    std::string m_strContextPath{"vogServer"};
    std::string m_strScheme{"http"};
};

class CExcelRptResult
{
public:
    explicit CExcelRptResult(CExcelRptMeta* pMeta);
    virtual ~CExcelRptResult();
    CExcelRptResult(const CExcelRptResult&) = delete;
    CExcelRptResult& operator=(const CExcelRptResult&) = delete;

    CExcelRptSheets* GetSheets();
    // The first sheet named exactly so, or null.
    CExcelRptSheet* GetSheet(const std::string& strName) const;
    void SetPagingType(const QjPagingType& eType) { m_ePagingType = eType; }
    QjPagingType GetPagingType() const { return m_ePagingType; }
    void SetHaveDetailHeaderFooter(bool bHave) { m_bHaveDetailHeaderFooter = bHave; }
    bool GetHaveDetailHeaderFooter() const { return m_bHaveDetailHeaderFooter; }
    // Paging type 1 selects the client's pages, any other value the server's.
    CExcelRptSheetPages* GetSheetPages(const QjPagingType& eType);
    CExcelRptSheetPages* GetSheetPagesCombined();

private:
    CExcelRptSheets* m_pSheets;             // owned
    CExcelRptPages* m_pOldPages;            // owned; nothing fills it
    CExcelRptSheet* m_pCombinedSheet;       // owned; nothing fills it
    QjPagingType m_ePagingType = QjPagingByHeight;
    CExcelRptMeta* m_pMeta;                 // not owned
    CExcleRptHtmls* m_pHtmls;               // owned
    CExcelRptSheetPages* m_pServerPages = nullptr;     // owned, made on first use
    CExcelRptSheetPages* m_pClientPages = nullptr;     // owned, made on first use
    CExcelRptSheetPages* m_pCombinedPages = nullptr;   // owned, made on first use
    bool m_bHaveDetailHeaderFooter = false;
};

class CExcelRptResults : public OwnedList<CExcelRptResult>
{
};

class CExcelRptMeta
{
public:
    CExcelRptMeta();
    ~CExcelRptMeta();
    CExcelRptMeta(const CExcelRptMeta&) = delete;
    CExcelRptMeta& operator=(const CExcelRptMeta&) = delete;

    CExcelRptResults* GetReports();
    CExcelRptResult* GetCurReportResult();   // never null
    CExcelReportOption* GetExcelReportOption() const { return m_pOption; }
    CellStyles* getCellStyles() const { return m_pCellStyles; }
    RowStyles* getRowStyles() const { return m_pRowStyles; }
    SheetStyles* getSheetStyles() const { return m_pSheetStyles; }
    // The first style with exactly this ID, or null; no default is substituted.
    CStyle* getCellStyle(const std::string& strId) const { return m_pCellStyles->FindById(strId); }
    RowStyle* getRowStyle(const std::string& strId) const { return m_pRowStyles->FindById(strId); }
    CStyle* getSheetStyle(const std::string& strId) const { return m_pSheetStyles->FindById(strId); }
    CMetaStructResMgr* GetMetaStructSrcMgr() const { return m_pResMgr; }
    double GetDefaultRowHeight() const { return m_pOption ? m_pOption->GetDefaultRowHeight() : 30.0; }

    TimeOfExecution* getTimeOfExecution() { return &m_timeOfExecution; }
    void setTimeOfExecution(const TimeOfExecution& record) { m_timeOfExecution = record; }
    void SetContentRangeType(const QjContentRangeType& eType) { m_eContentRange = eType; }
    QjContentRangeType GetContentRangeType() const { return m_eContentRange; }
    void SetVOGPrintPreview(bool bPreview) { m_bPrintPreview = bPreview; }
    bool IsVOGPrintPreview() const { return m_bPrintPreview; }
    void SetHostPath(const std::string& strPath) { m_strHostPath = strPath; }
    std::string GetHostPath() const { return m_strHostPath; }   // UTF-8, ends with "/" when set
    void SetAuthId(const QString& strId) { m_strAuthId = strId; }
    QString GetAuthId() const { return m_strAuthId; }
    void setMetaSturct(const QString& strText) { m_strMetaStruct = strText; }
    QString getMetaSturct() const { return m_strMetaStruct; }

private:
    QString m_strAuthId;
    CExcelReportOption* m_pOption;
    CExcelRptResults* m_pResults;
    CReportExcute* m_pExcute;
    std::string m_strHostPath;
    CellStyles* m_pCellStyles;
    RowStyles* m_pRowStyles;
    SheetStyles* m_pSheetStyles;
    CMetaStructResMgr* m_pResMgr;
    TimeOfExecution m_timeOfExecution;
    QjContentRangeType m_eContentRange = QjContentActiveSheet;
    bool m_bPrintPreview = false;
    QString m_strMetaStruct;   // the result text, kept for export
};
