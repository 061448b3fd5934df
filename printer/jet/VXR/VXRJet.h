#pragma once
// The report engine as the print client's controller sees it: one CVXRJet per
// print task. The controller sets the flags, calls Run on its own thread and
// learns everything else from the VxEvents signals that the run emits.

#include "VogConstants.h"
#include "jet/VXR/VXRJetInfo.h"
#include "jet/script/LuaSandbox.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class CRemoteReqConf;
class CSqliteMemoryDB;
class CVXBok;
class CVXRCache;
class CVXRDatasource;
class CVXRJetWorkThread;
class CVXRReport;
class CVXRScriptParser;
class CVXObject;
class CVXObjects;
struct BatchField;
class CVXRSection;
class VXPTable;
class GlobalVariant;
class QDomDocument;
class QObject;
class VXPPage;

// The arguments of one JET_Main call, as the worker hands them over.
struct ThreadParameters
{
    QString strSqlParas;
    QString strCustomVariants;
    QString strSql;
    bool bSilence = true;
    QString strErrText;
    bool bReportErr = false;
    CVXRJetInfo* pJetInfo = nullptr;   // not owned
    bool m_bFirstRun = true;
};

// Threads: every engine keeps one worker thread for all its runs, because Qt
// lets a database connection be used only by the thread that made it. The
// models, the run state, the Lua state and the in-memory database are made,
// used and destroyed on that thread only. Run (any other thread) only checks
// its arguments and queues the run; a Run while a run is active is refused.
//
// Every run that Run accepted ends with exactly one ending event:
// UpdatePageByVXPaper (the paper must be chosen first) or FirstPageComplete
// (1 report laid out, 2 book laid out, 8 failed, 9 failed unexpectedly).
class CVXRJet
{
public:
    CVXRJet();
    ~CVXRJet();
    CVXRJet(const CVXRJet&) = delete;
    CVXRJet& operator=(const CVXRJet&) = delete;

    // ---- Controller side (its own thread), never while a run is active.
    void setArbitrary(bool bArbitrary) { m_bArbitrary = bArbitrary; }
    void setRemake(bool bRemake) { m_bRemake = bRemake; }
    void setReloadData(bool bReloadData) { m_bReloadData = bReloadData; }
    void setDataSet(const QString& strDataSet) { m_strDataSet = strDataSet; }
    QString getDataSet() const { return m_strDataSet; }
    void SetRemoteReqConf(CRemoteReqConf* pRemoteReqConf) { m_pRemoteReqConf = pRemoteReqConf; }
    bool getSilence() const { return m_bSilence; }
    void setSilence(bool bSilence) { m_bSilence = bSilence; }
    bool getArbitrary() const { return m_bArbitrary; }
    bool getRemake() const { return m_bRemake; }
    bool getReloadData() const { return m_bReloadData; }
    // The loaded models; read them only between runs.
    const CVXRReport* getVXRReport() const { return m_pVXRReport; }
    const CVXBok* getVXBok() const { return m_pVXBok; }
    const CVXRJetInfo* getJetInfo() const { return m_pJetInfo; }

    // True when the run was handed to the worker (bOk then true too). False
    // without a cache, while another run is active, for an empty template
    // place on a fresh run (event 8 already sent) and when the worker cannot
    // start. strExtra is not read.
    bool Run(CVXRCache* pCache, EM_FileSourceType eTemplateSource, const QString& strTemplateFile,
             EM_FileSourceType eDataSource, const QString& strData, long lFormatType, long lPageWidth,
             long lPageHeight, const QString& strCustomVariants, const QString& strExtra, bool bTemplatePost,
             bool bDataPost, bool& bOk);

    // Any thread. Stops a download at once and running scripts soon after;
    // the run then ends with FirstPageComplete 8 and "run cancelled".
    void Cancel();
    bool IsCancelled() const { return m_bCancel.load(); }
    // Worker side: true when SQL running for the run must stop (a cancel, or
    // the time limit of the evaluation the SQL runs for).
    bool ShouldStopSql() const;
    // Longest time one expression or script evaluation may run; longer ones
    // fail like any failing evaluation, so a run with nobody to cancel ends.
    // Applies from the next fresh run.
    void setScriptTimeLimit(int nMs) { m_nScriptTimeLimitMs = nMs; }
    int getScriptTimeLimit() const { return m_nScriptTimeLimitMs; }
    bool IsRunActive() const { return m_bRunActive.load(); }

    // ---- Events. Ending events (FirstPageComplete, UpdatePageByVXPaper) end
    // the run; a second ending event of the same run is logged and dropped.
    bool Fire_FinishPage(CVXRCache* pCache, long lCode, const QString& strText);
    bool Fire_NewPage(CVXRCache* pCache, long lPage);
    bool Fire_ReadyVXPaper(CVXRCache* pCache, EmPrintDataSourceType eFamily);

    // ---- Worker side: everything below runs on the worker thread.
    int makeReport(ThreadParameters* pParameters);

    short JET_Main(CVXRJetInfo* pJetInfo, bool& bFirstRun, const QString& strSqlParas,
                   const QString& strCustomVariants, const QString& strSql, bool bSilence, bool bReportErr,
                   QString& strErrText);
    long JET_ConfigPageNumber(CVXRJetInfo* pJetInfo);
    short JET_Set_GlobalVariants(CVXRJetInfo* pJetInfo, long& lPage);
    short JET_EventFire_Section(CVXRJetInfo* pJetInfo, JETSectionLayout* pLayout, long& lPage,
                                const QString& strScript);
    void JET_RegisterObjects();
    short VARIANTS_Custom(CVXRJetInfo* pJetInfo, long& lPage, const QString& strCustomVariants);
    short SCRIPT_Set(CVXRJetInfo* pJetInfo, long& lPage, bool bFirstRun);
    short JET_Functions_CALL(CVXRJetInfo* pJetInfo, long& lPage);

    // Loading (VXRJetLoad.cpp). Each fills strError when it returns false.
    bool LoadUrlData(const QString& strUrl, QByteArray& reply, QString& strError, bool bPost);
    bool ParseJson(const QByteArray& reply, QString& strContent, QString& strError);
    bool LoadVXRXmlDoc(CVXRJetInfo* pJetInfo, EM_FileSourceType eSource, const QString& strTemplateFile,
                       QString& strError);
    bool LoadBokXmlDoc(CVXRJetInfo* pJetInfo, EM_FileSourceType eSource, const QString& strTemplateFile,
                       QString& strError);
    bool LoadData(CVXRJetInfo* pJetInfo, EM_FileSourceType eSource, const QString& strData, QString& strError);

    // The error report page (VXRJetErrReport.cpp): raises lPage by one and
    // caches a page with the heading and strMessage.
    void ErrReport(CVXRJetInfo* pJetInfo, long& lPage, const QString& strMessage);

    // Hands a finished page to the run's cache and announces it with
    // NewPageComplete and the number of pages the cache now holds (lPageNo is
    // the page's display number only). When the cache refuses the page
    // (cancelled) the page is deleted and the result is false.
    bool CacheReportPage(CVXRJetInfo* pJetInfo, long lPageNo, VXPPage* pPage);
    // Pages the run's cache holds.
    long CachedPages(CVXRJetInfo* pJetInfo) const;

    // ---- Layout steps of the report road (VXRJetSection, VXRJetQuery,
    // VXRJetPage*, VXRJetDetail*; the group steps in VXRJetGroup*.cpp). A step that
    // fails after its error report page returns 8 or 9; a step that wants the
    // layout to go on but the run to end as failed (a query that cannot open)
    // calls CVXRJetInfo::NoteFailure and returns 0. Long steps check IsCancelled.
    void ForceModifyDBAbdSQL();
    short DB_Ref(CVXRJetInfo* pJetInfo, long& lPage, const QString& strSql, bool bSilence);
    short DB_ParseSQLParas(CVXRJetInfo* pJetInfo, long& lPage, CVXDb* pDb, const QString& strSqlParas);
    short FillInfo_Sections(CVXRJetInfo* pJetInfo, long& lPage);
    short FillInfo_Groups(CVXRJetInfo* pJetInfo, long& lPage);
    short DB_Sort(CVXRJetInfo* pJetInfo, long& lPage);
    short DB_Open(CVXRJetInfo* pJetInfo, long& lPage);
    void JET_Detail_NewPage(CVXRJetInfo* pJetInfo);
    short JET_Detail(CVXRJetInfo* pJetInfo, long& lPage);
    short JET_Making_ReportHeader(CVXRJetInfo* pJetInfo, long& lPage);
    short JET_Making_Detail(CVXRJetInfo* pJetInfo, long& lPage, long& lDetailTop, VXPObjectList& pageList);
    short JET_Making_ReportFooter(CVXRJetInfo* pJetInfo, long& lPage, long& lDetailTop, VXPObjectList& pageList);

    // Section preparation (VXRJetSection.cpp).
    void FillInfo_Section(CVXRJetInfo* pJetInfo, long& lPage, JETSectionLayout* pLayout, CVXRSection* pSection,
                          bool bMakeCopies);
    void FillInfo_Section_PageBreak(CVXRJetInfo* pJetInfo, long& lPage, JETSectionLayout* pLayout);
    void JET_Making_Detail_WriteExtraBks(CVXRJetInfo* pJetInfo, long& lPage, long long lY, bool bBlank);

    // Report query helpers (VXRJetQuery.cpp): hands the aggregate calls of a
    // band's objects to the script parser.
    void BatchSQL_Making_Section(CVXRJetInfo* pJetInfo, CVXObjects* pObjects);

    // Page making (VXRJetPage.cpp, VXRJetPageReport.cpp). Page kinds: 0 body
    // page, 1 report-header page, 2 report-footer page.
    short JET_Making_NewPage(CVXRJetInfo* pJetInfo, int nKind, long& lPage, long& lDetailTop, long& lColumnOffset);
    // A page close after which no record moves on whole (a break after a
    // record, a record's slices and continued texts, the report's blank rows):
    // the per-page minimum then counts only the records begun on the page, and
    // unless the record continues the next page starts with no record counted.
    short JET_Making_NewPage_NoMove(CVXRJetInfo* pJetInfo, long& lPage, long& lDetailTop, long& lColumnOffset,
                                    bool bRecordContinues);
    void JET_Making_NewPage_MakeContent(CVXRJetInfo* pJetInfo, int nKind, long& lPage, VXPObjectList& pageList,
                                        long lDetailTop, bool bNoFooter);
    void JET_Making_NewPage_MakeContent_TableInfo(CVXRJetInfo* pJetInfo, long& lPage, VXPObjectList& pageList,
                                                  VXPTable* pTable);
    void JET_Making_NewPage_MakeContent_TableHeader(CVXRJetInfo* pJetInfo, long& lPage,
                                                    VXPObjectList& headerContent, VXPTable* pTable);
    void JET_Making_NewPage_MakeContent_PageFooter(CVXRJetInfo* pJetInfo, int nKind, VXPObjectList& pageList,
                                                   long lDetailTop, bool bOnlyFixed, long lFooterTop);
    short JET_Making_ReportFooter_Remainder(CVXRJetInfo* pJetInfo, long& lPage, long& lDetailTop,
                                            VXPObjectList& pageList);

    // Detail band (VXRJetDetail.cpp, VXRJetDetailRecord.cpp, VXRJetDetailLimits.cpp).
    short JET_Making_Detail_PageBreaks(CVXRJetInfo* pJetInfo, long& lPage, long& lDetailTop, long& lColumnOffset,
                                       long& lRowHeight, bool& bLast, short nCross);
    short JET_Making_Detail_PageBreaks_One(CVXRJetInfo* pJetInfo, long& lPage, long& lDetailTop,
                                           long& lColumnOffset, long& lRowHeight, long lSliceTop,
                                           long lSliceBottom, bool bSliced);
    bool JET_DeferToNextPage(CVXRJetInfo* pJetInfo, long& lPage, long lDetailTop, long lColumnOffset);
    void JET_Making_Detail_Field_ModifyRect(CVXRJetInfo* pJetInfo, CVXObject* pObject, long lDetailTop,
                                            long lColumnOffset, long lIndex);
    short JET_Process_PageMaxRecords(CVXRJetInfo* pJetInfo, long& lPage, long& lDetailTop, long& lColumnOffset);
    short JET_Process_PageMinRecords(CVXRJetInfo* pJetInfo, long& lPage, long& lDetailTop, long& lColumnOffset,
                                     bool bFinal);
    void MakeArtificialRows(CVXRJetInfo* pJetInfo, long& lPage, long& lDetailTop, long& lColumnOffset,
                            long lFirstRow, long lLastRow, bool bCheckPage);
    short JET_Making_Detail_NoDB(CVXRJetInfo* pJetInfo, long& lPage, long& lDetailTop, VXPObjectList& pageList);
    void ClearBlock(CVXRJetInfo* pJetInfo, long& lPage);
    short GetCrosstabInfo(CVXRJetInfo* pJetInfo, long& lPage);
    short JET_Making_Detail_PageBreaks_Cross(CVXRJetInfo* pJetInfo, long& lPage, long& lDetailTop,
                                             long& lColumnOffset, bool& bLast, int nCross);

    // Group headers and footers (groups): the detail band's hooks.
    short JET_Making_CheckGroup(CVXRJetInfo* pJetInfo, long& lPage, long& lDetailTop, long& lColumnOffset,
                                bool& bBandPlaced, bool bEndOfData);
    short JET_Making_CheckGroup_Repeat(CVXRJetInfo* pJetInfo, long& lPage, long& lDetailTop, long& lColumnOffset,
                                       bool bNoBreak);
    // The group steps behind them (VXRJetGroupBand.cpp; the group queries are
    // in VXRJetGroupQuery.cpp).
    short JET_Making_CheckGroupFooter(CVXRJetInfo* pJetInfo, long& lPage, long& lDetailTop, long& lColumnOffset,
                                      bool& bBandPlaced, bool bEndOfData);
    short JET_Making_CheckGroupHeader(CVXRJetInfo* pJetInfo, long& lPage, long& lDetailTop, long& lColumnOffset,
                                      bool& bBandPlaced, bool bNoBreak, long nLevel);
    void JET_Making_CheckGroup_AddGroup(CVXRJetInfo* pJetInfo, long& lPage, long nLevel, JETSectionLayout* pLayout,
                                        long& lDetailTop, long& lColumnOffset, bool bNoBreak, bool bEventFlag);
    void JET_Making_CheckGroupHeader_Repeat(CVXRJetInfo* pJetInfo, long& lPage, long& lDetailTop,
                                            long& lColumnOffset, bool bNoBreak);
    void JET_Making_CheckGroupHeader_UseGroupBatchSQL(CVXRJetInfo* pJetInfo, long nLevel);
    bool BatchSQL_Making_Group(CVXRJetInfo* pJetInfo, int nLevel);
    // The aggregate requests of a group level's header and footer objects;
    // the caller frees the list.
    BatchField* CollectGroupRequests(CVXRJetInfo* pJetInfo, int nLevel);

    // ---- Book road (VXRJetBook.cpp): makes the page of one data row.
    bool ADV_MakeBOK(CVXRJetInfo* pJetInfo, int nRow, bool bSilence, bool bReportErr, QString& strErrText);

private:
    enum class Preparation { Fresh, Remake, Continue };

    // What Run hands to the worker.
    struct RunRequest
    {
        Preparation ePreparation = Preparation::Fresh;
        CVXRCache* pCache = nullptr;
        EM_FileSourceType eTemplateSource = FileSourceUrl;
        QString strTemplateFile;
        EM_FileSourceType eDataSource = FileSourceUrl;
        QString strData;
        long lFormatType = 0;
        long lPageWidth = 0;
        long lPageHeight = 0;
        bool bTemplatePost = false;
        bool bDataPost = false;
        QString strCustomVariants;
        bool bDefaultPageSize = true;   // the report road: a size of 0 becomes the default page
    };

    void Init();
    void Init2();
    bool RunXML(const RunRequest& request, bool& bOk);
    bool RunXML_adv(const RunRequest& request);
    bool StartWorker(const RunRequest& request);
    void ExecuteRun(const RunRequest& request, unsigned nSerial);
    void FillRunState(const RunRequest& request);
    // The run's models, info and script host; DeleteRunObjects also drops the
    // in-memory database.
    void DeleteModels();
    void DeleteRunObjects();
    // False when the current run has already sent its ending event.
    bool MarkRunEnded();

    // Pipeline parts (VXRJetMain.cpp).
    short JET_Main_Report(CVXRJetInfo* pJetInfo, bool& bFirstRun, const QString& strSqlParas,
                          const QString& strCustomVariants, const QString& strSql, bool bSilence, bool bReportErr,
                          QString& strErrText);
    short JET_Main_Book(CVXRJetInfo* pJetInfo, bool& bFirstRun, const QString& strSqlParas,
                        const QString& strCustomVariants, const QString& strSql, bool bSilence, bool bReportErr,
                        QString& strErrText);
    short JET_Main_BookPages(CVXRJetInfo* pJetInfo, bool bSilence, bool bReportErr, QString& strErrText);
    short JET_LayoutPhase(CVXRJetInfo* pJetInfo, bool& bFirstRun, const QString& strSqlParas,
                          const QString& strCustomVariants, const QString& strSql, bool bSilence, bool bReportErr,
                          const QString& strErrText);
    void JET_LayoutSteps(CVXRJetInfo* pJetInfo, bool& bFirstRun, long& lPage, const QString& strSqlParas,
                          const QString& strCustomVariants, const QString& strSql, bool bSilence,
                          long& lCarry, VXPObjectList& carry, QString& strProgress);
    void ReleaseBatchObjects(CVXRJetInfo* pJetInfo);
    // Ends a run that failed before or outside the layout: event 8 with the
    // text, or with "run cancelled" when the run was cancelled.
    void FailRun(CVXRJetInfo* pJetInfo, const QString& strMessage);
    // Lets ShouldStopSql interrupt SQL on the run's connection (VXRJetInterrupt.cpp).
    void InstallQueryInterrupt();
    void ApplyRequestParameters(CObjectArray<GlobalVariant*>& variants);

    // Loading helpers (VXRJetLoad.cpp).
    bool ReadTemplateText(EM_FileSourceType eSource, const QString& strTemplateFile, bool bPost, bool bReport,
                          const std::function<bool(QDomDocument&)>& read, QString& strError);

    CVXRReport* m_pVXRReport = nullptr;           // owned
    CVXBok* m_pVXBok = nullptr;                   // owned
    CVXRDatasource* m_pDatasource = nullptr;      // owned
    CVXRScriptParser* m_pScriptParser = nullptr;  // owned
    bool m_bSilence = true;
    QString m_strRunId;
    CVXRJetInfo* m_pJetInfo = nullptr;            // owned
    // Written by the controller between runs and by the worker during one;
    // atomic so that each side sees the other's last write.
    std::atomic<bool> m_bArbitrary{false};
    std::atomic<bool> m_bReloadData{false};
    std::atomic<bool> m_bRemake{false};
    QString m_strDataSet;
    CRemoteReqConf* m_pRemoteReqConf = nullptr;   // not owned
    CSqliteMemoryDB* m_pMemoryDB;                 // owned

    std::atomic<bool> m_bRunActive{false};   // from an accepted Run to its ending event
    std::atomic<unsigned> m_nRunSerial{0};   // number of the latest run
    std::atomic<unsigned> m_nEndedSerial{0}; // number of the latest run that sent its ending event
    std::atomic<bool> m_bCancel{false};
    std::atomic<int> m_nScriptTimeLimitMs{CLuaSandbox::DefaultTimeLimitMs};
    std::unique_ptr<CVXRJetWorkThread> m_pWorkThread;   // made by the first Run
    QObject* m_pWorkContext = nullptr;       // lives on the worker; receives the queued runs
};
