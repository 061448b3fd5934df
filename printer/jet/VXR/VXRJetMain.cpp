// The run pipeline: loading, the memory table, the paper stop and the layout
// phase with its fixed order of steps, plus the pipeline's own small steps.

#include "jet/VXR/VXRJet.h"

#include "Service/remotereqconf.h"
#include "db/CVOGSqlite.h"
#include "db/CVXDb.h"
#include "db/memoryDB/CSqliteMemoryDB.h"
#include "jet/VXR/script/VXRScriptParser.h"
#include "model/CVXPaper.h"
#include "model/VXReport/VXBok/CVXBok.h"
#include "model/VXReport/VXRReport/CVXRReport.h"
#include "model/VXReport/VXRReport/data/CVXRDatasource.h"
#include "model/pages/CVXRCache.h"
#include "timerUtils.h"

#include <QtDebug>

namespace {

// Two texts for one failure: this one goes into the ending event through NoteFailure, while
// kInvalidFormatText is handed back to the caller and printed on the error page.
const QString kInvalidFormatEvent = QStringLiteral("错误的模板类型");
const QString kInvalidFormatText = QStringLiteral("invalid FormatType.");
const QString kReportTemplateFailed = QStringLiteral("加载模板文件失败。\r\n错误信息：%1\r\n请求地址:%2");
const QString kBookTemplateFailed = QStringLiteral("加载模板文件失败，错误信息：%1\r\n请求地址:%2");
const QString kTableFailed = QStringLiteral("创建内存数据表失败");
const QString kFillFailed = QStringLiteral("数据填充到数据表失败");
const QString kBookNoRows = QStringLiteral("数据中没有记录。");
const QString kBookPageFailed = QStringLiteral("make book page %1 failed.");
const QString kRunCancelled = QStringLiteral("run cancelled");
const QString kUnexpectedMain = QStringLiteral("JET_ERR_UNEXPECTED in JET_Main");
const QString kUnexpectedIn = QStringLiteral("JET_ERR_UNEXPECTED in ");
const QString kPageRefusedIn = QStringLiteral("%1 failed: the page cache refused a page.");

// Names under which scripts reach the report's sections. The order is a contract with
// Sections.m_Items: JET_RegisterObjects pairs name i with section i, so reordering either side
// binds scripts to the wrong section.
const char* const kSectionNames[5] = {"Detail", "ReportHeader", "ReportFooter", "PageHeader", "PageFooter"};

}  // namespace

// Picks the pipeline by format type: 0 lays out a report, 9 makes a book, and other values produce
// an error page. A return of 0 means that the outcome has already been announced by an event, not
// that the run succeeded.
short CVXRJet::JET_Main(CVXRJetInfo* pJetInfo, bool& bFirstRun, const QString& strSqlParas,
                        const QString& strCustomVariants, const QString& strSql, bool bSilence, bool bReportErr,
                        QString& strErrText)
{
    qDebug().noquote() << QString::asprintf("JET_Main... %d", static_cast<int>(CTimeUtils::GetTickCount()));
    // FailRun and the layout phase both dereference the page cache, so without one no event can be
    // fired from here and the status is all the caller gets.
    if (!pJetInfo || !pJetInfo->m_pCache) {
        qCritical().noquote() << "\r\nJET_Main: no run state or no page cache";
        return 8;   // the worker sends the ending event
    }
    // A failure left over from an earlier run would make JET_LayoutPhase end this one with the old
    // code and text, so it is cleared before any path is chosen.
    pJetInfo->ClearFailure();

    if (pJetInfo->m_lFormatType == 0)
        return JET_Main_Report(pJetInfo, bFirstRun, strSqlParas, strCustomVariants, strSql, bSilence, bReportErr,
                               strErrText);
    if (pJetInfo->m_lFormatType == 9)
        return JET_Main_Book(pJetInfo, bFirstRun, strSqlParas, strCustomVariants, strSql, bSilence, bReportErr,
                             strErrText);

    // The error page first, then one ending event that says the run failed.
    strErrText = kInvalidFormatText;
    qCritical().noquote() << "\r\n" << "invalid FormatType, type:" << pJetInfo->m_lFormatType;
    // Noted before the layout phase starts. The phase then draws the error page, finds the failure
    // and fires code 8 with this text in place of the success code 1.
    pJetInfo->NoteFailure(8, kInvalidFormatEvent);
    JET_LayoutPhase(pJetInfo, bFirstRun, strSqlParas, strCustomVariants, strSql, bSilence, true, strErrText);
    return 0;
}

// Ends a run with code 8. If a cancel is pending, the caller's message is replaced by the cancel
// text, because the failure may only be a result of the cancel. The cache must not be null.
void CVXRJet::FailRun(CVXRJetInfo* pJetInfo, const QString& strMessage)
{
    Fire_FinishPage(pJetInfo->m_pCache, 8, IsCancelled() ? kRunCancelled : strMessage);
}

// Can take two calls for one report. If the template's paper is arbitrary, the first call loads
// the template, announces the paper and returns without layout. The next call finds m_bArbitrary
// set, skips the template and goes on to the data. Other papers go through in a single call.
short CVXRJet::JET_Main_Report(CVXRJetInfo* pJetInfo, bool& bFirstRun, const QString& strSqlParas,
                               const QString& strCustomVariants, const QString& strSql, bool bSilence,
                               bool bReportErr, QString& strErrText)
{
    // A relayout without new data reuses the loaded template and the memory table filled earlier,
    // so it goes straight to layout. It is also the one path here that passes the caller's
    // bReportErr on.
    if (m_bRemake && !m_bReloadData)
        return JET_LayoutPhase(pJetInfo, bFirstRun, strSqlParas, strCustomVariants, strSql, bSilence, bReportErr,
                               strErrText);

    if (!m_bArbitrary) {
        QString strError;
        if (!LoadVXRXmlDoc(pJetInfo, pJetInfo->m_eTemplateSource, pJetInfo->m_strTemplateFile, strError)) {
            // The two-argument arg replaces %1 and %2 in one pass. Chaining two calls would let a
            // percent marker inside the error text swallow the path.
            const QString strMessage = kReportTemplateFailed.arg(strError, pJetInfo->m_strTemplateFile);
            strErrText = strMessage;
            FailRun(pJetInfo, strMessage);
            qCritical().noquote() << " Load template failed. " << strError << " File Type: "
                                  << pJetInfo->m_eTemplateSource << " File Path: " << pJetInfo->m_strTemplateFile;
            return 8;
        }
        // The OnInit script is the loaded template's, not that of the empty
        // model the run state was filled from.
        pJetInfo->m_strOnInit = m_pVXRReport->getOnInit();
        CVXPaper* pPaper = m_pVXRReport->getVXPaper();
        if (pPaper) {
            pPaper->copy(pJetInfo->m_pCache->m_VXPaper);
            // Returning 0 here is a pause and not an end: only the ready-paper event is fired, no
            // ending event. The flag must be set before the event so that the following call
            // continues instead of stopping here again.
            if (pPaper->getArbitrary() && !m_bArbitrary) {
                m_bArbitrary = true;
                pPaper->copy(pJetInfo->m_pCache->m_VXPaper);
                Fire_ReadyVXPaper(pJetInfo->m_pCache, PrintDataSourceReport);
                return 0;
            }
        }
    }

    // Catches a cancel that arrived while the template was loading, before the data load begins.
    if (IsCancelled()) {
        FailRun(pJetInfo, kRunCancelled);
        return 8;
    }
    QString strError;
    if (!LoadData(pJetInfo, pJetInfo->m_eDataSource, pJetInfo->m_strData, strError)) {
        const QString strMessage = QStringLiteral("加载数据失败！\r\n错误信息：") + strError
                                   + QStringLiteral("\r\n请求地址:") + pJetInfo->m_strData;
        FailRun(pJetInfo, strMessage);
        strErrText = QStringLiteral("load data failed.");
        qCritical().noquote() << "\r\n" << "load data failed, type:" << pJetInfo->m_eDataSource
                              << ", strData : " << pJetInfo->m_strData << "error : " << strError;
        return 8;
    }

    // Has to follow the template load, because the section pointers handed to the parser belong to
    // the loaded report model.
    JET_RegisterObjects();
    qDebug().noquote() << "ready memory db start...";
    // The old database goes first, so that createTable does not meet the table of an earlier run.
    // The short circuit keeps createTable from running without a connection, and both failures
    // share one message.
    m_pMemoryDB->RemoveDatabase();
    if (!m_pMemoryDB->Connect() || !m_pMemoryDB->createTable(m_pDatasource->getFields())) {
        FailRun(pJetInfo, kTableFailed);
        strErrText = QStringLiteral("createTable failed.");
        qCritical().noquote() << "createTable failed";
        return 8;
    }
    InstallQueryInterrupt();
    if (!m_pMemoryDB->pushDataIntoTable(m_pDatasource)) {
        FailRun(pJetInfo, kFillFailed);
        strErrText = QStringLiteral("filldata failed.");
        qCritical().noquote() << "\r\n" << "pushDataIntoTable failed";
        return 8;
    }
    // From here the report reads its rows from the table only (a relayout
    // without new data too): the loaded copy would double the data's memory
    // for the whole layout.
    m_pDatasource->dropRows();
    qDebug().noquote() << "ready memory db finished...";
    ForceModifyDBAbdSQL();
    // Hands the filled memory table to the report's own database object. A report without one
    // skips this and still goes to layout.
    if (m_pVXRReport->Db && m_pVXRReport->Db->Sqlite)
        m_pVXRReport->Db->Sqlite->setMomeryDb(m_pMemoryDB);
    // With template and data loaded, the error page is ruled out by passing false, whatever
    // bReportErr the caller gave.
    return JET_LayoutPhase(pJetInfo, bFirstRun, strSqlParas, strCustomVariants, strSql, bSilence, false, strErrText);
}

// Works in two calls like the report path, but the pause does not depend on the paper being
// arbitrary: it happens whenever the first book item has a paper. Without such a paper the same
// call goes on to load data and make pages.
short CVXRJet::JET_Main_Book(CVXRJetInfo* pJetInfo, bool& /*bFirstRun*/, const QString& /*strSqlParas*/,
                             const QString& /*strCustomVariants*/, const QString& /*strSql*/, bool bSilence,
                             bool bReportErr, QString& strErrText)
{
    // A relayout of a book makes its pages again from the loaded book and data.
    if (m_bRemake && !m_bReloadData)
        return JET_Main_BookPages(pJetInfo, bSilence, bReportErr, strErrText);

    if (!m_bArbitrary) {
        QString strError;
        if (!LoadBokXmlDoc(pJetInfo, pJetInfo->m_eTemplateSource, pJetInfo->m_strTemplateFile, strError)) {
            const QString strMessage = kBookTemplateFailed.arg(strError, pJetInfo->m_strTemplateFile);
            strErrText = strMessage;
            FailRun(pJetInfo, strMessage);
            qCritical().noquote() << " Load template failed. " << strError << " File Type: "
                                  << pJetInfo->m_eTemplateSource << " File Path: " << pJetInfo->m_strTemplateFile;
            return 8;
        }
        CBOKPaper* pFirst = m_pVXBok->m_Items.isEmpty() ? nullptr : m_pVXBok->m_Items.first();
        if (pFirst && pFirst->getVXPaper()) {
            pFirst->getVXPaper()->copy(pJetInfo->m_pCache->m_VXPaper);
            // Here the flag just records that the template is loaded and its paper announced, so
            // that the next call starts with the data.
            m_bArbitrary = true;
            pFirst->getVXPaper()->copy(pJetInfo->m_pCache->m_VXPaper);
            Fire_ReadyVXPaper(pJetInfo->m_pCache, PrintDataSourceBook);
            return 0;
        }
    }
    bReportErr = false;

    // The inline data set comes with an empty place text.
    if (!pJetInfo->m_strData.isEmpty() || pJetInfo->m_eDataSource == FileSourceDataSet) {
        QString strError;
        if (!LoadData(pJetInfo, pJetInfo->m_eDataSource, pJetInfo->m_strData, strError)) {
            const QString strMessage = QStringLiteral("加载数据失败！\r\n错误信息：\r\n") + strError
                                       + QStringLiteral("\r\n请求地址:\r\n") + pJetInfo->m_strData;
            FailRun(pJetInfo, strMessage);
            qWarning().noquote() << "\r\n" << "load data failed, type:" << pJetInfo->m_eDataSource
                                 << ", strData : " << pJetInfo->m_strData << "error : " << strError;
            return 8;
        }
    }
    return JET_Main_BookPages(pJetInfo, bSilence, bReportErr, strErrText);
}

// Makes the book once per data row and finishes the cache after each. With three rows, rows 1 and
// 2 each fire a new-page event and row 3 fires the ending event with code 2. Zero rows count as a
// failure.
short CVXRJet::JET_Main_BookPages(CVXRJetInfo* pJetInfo, bool bSilence, bool bReportErr, QString& strErrText)
{
    // Must be cleared before pages are made, because JET_Set_GlobalVariants and
    // JET_EventFire_Section do nothing while it is set.
    m_bRemake = false;
    const int nRows = m_pDatasource ? m_pDatasource->getDatas()->m_Items.size() : 0;
    if (nRows == 0) {
        FailRun(pJetInfo, kBookNoRows);
        return 8;
    }
    for (int i = 0; i < nRows; ++i) {
        // The cancel test comes first, so no further row is started after a cancel. Pages already
        // made are still counted in the cache before the event goes out. A failure at index 1
        // reads "make book page 2 failed.", unless FailRun swaps in the cancel text.
        if (IsCancelled() || !ADV_MakeBOK(pJetInfo, i, bSilence, bReportErr, strErrText)) {
            pJetInfo->m_pCache->FinishCache(CachedPages(pJetInfo));
            FailRun(pJetInfo, kBookPageFailed.arg(i + 1));
            return 8;
        }
        const long lCached = CachedPages(pJetInfo);
        pJetInfo->m_pCache->FinishCache(lCached);
        if (i == nRows - 1) {
            Fire_FinishPage(pJetInfo->m_pCache, 2, QString());
            return 0;
        }
        Fire_NewPage(pJetInfo->m_pCache, lCached);
    }
    return 0;
}

// Runs either the error page or the layout steps, then settles the ending event in a fixed order:
// cancel, noted failure, success. It returns 9 for unexpected errors and 0 otherwise, so a refused
// page gives an event with code 8 but a return of 0.
short CVXRJet::JET_LayoutPhase(CVXRJetInfo* pJetInfo, bool& bFirstRun, const QString& strSqlParas,
                               const QString& strCustomVariants, const QString& strSql, bool bSilence,
                               bool bReportErr, const QString& strErrText)
{
    bFirstRun = true;
    // A provisional number, used by error pages made before JET_ConfigPageNumber sets the real
    // one.
    long lPage = 1;
    JET_Detail_NewPage(pJetInfo);

    VXPObjectList carry;   // owning: what the detail hands to the report footer
    long lCarry = 0;
    // Declared outside the try block so that the catch branch can still log which steps had
    // finished before the exception.
    QString strProgress;
    try {
        if (bReportErr) {
            qInfo().noquote() << "bReportErr";
            ErrReport(pJetInfo, lPage, strErrText);
        } else {
            JET_LayoutSteps(pJetInfo, bFirstRun, lPage, strSqlParas, strCustomVariants, strSql, bSilence, lCarry,
                            carry, strProgress);
        }
        // Runs whether the steps finished, failed or were cut short, since JET_LayoutSteps returns
        // normally in those cases. Exceptions have their own call in the catch branch.
        ReleaseBatchObjects(pJetInfo);

        // The cache is told how many pages it really holds; the page counter
        // starts at the first page number and is for display only.
        pJetInfo->m_pCache->FinishCache(CachedPages(pJetInfo));
        // A cancel outranks whatever failure it caused or came after.
        if (IsCancelled()) {
            FailRun(pJetInfo, kRunCancelled);
            return 0;
        }
        if (pJetInfo->HasFailure()) {
            Fire_FinishPage(pJetInfo->m_pCache, pJetInfo->FailureCode(), pJetInfo->FailureText());
            return pJetInfo->FailureCode() == 9 ? 9 : 0;
        }
        Fire_FinishPage(pJetInfo->m_pCache, 1, QString());
        return 0;
    } catch (...) {
        // Drawing the error page can itself throw. The inner try keeps that from skipping the
        // cache count and the ending event below.
        try {
            ErrReport(pJetInfo, lPage, kUnexpectedMain);
            ReleaseBatchObjects(pJetInfo);
        } catch (...) {
            qCritical().noquote() << "\r\nJET_Main: the error report page could not be made";
        }
        qCritical().noquote() << kUnexpectedMain;
        pJetInfo->m_pCache->FinishCache(CachedPages(pJetInfo));
        // A cancel also wins over an exception in the event, which then carries code 8, although
        // the return value stays 9.
        if (IsCancelled())
            FailRun(pJetInfo, kRunCancelled);
        else
            Fire_FinishPage(pJetInfo->m_pCache, 9, kUnexpectedMain);
        qCritical().noquote() << kUnexpectedMain + strProgress;
        return 9;
    }
}

// Runs the steps in order and stops at the first that does not pass. It returns no status: the
// caller learns the outcome from the failure noted in pJetInfo, from IsCancelled, or from an
// exception.
void CVXRJet::JET_LayoutSteps(CVXRJetInfo* pJetInfo, bool& bFirstRun, long& lPage, const QString& strSqlParas,
                               const QString& strCustomVariants, const QString& strSql, bool bSilence,
                               long& lCarry, VXPObjectList& carry, QString& strProgress)
{
    pJetInfo->m_Blocks.removeAll();

    // One step's outcome: on success its progress line is kept; the first
    // failure (or a cancel) ends the steps and decides the ending event.
    auto passed = [&](short nStatus, const char* szStep, const char* szProgress) {
        // A cancelled step fails as the cancel made it (the cache refuses pages).
        if (IsCancelled())
            return false;
        // Status 8 means the page cache refused a page and keeps its code. Any other nonzero
        // status becomes 9, so a 2 from DB_Open ends as code 9 with "JET_ERR_UNEXPECTED in
        // DB_Open".
        if (nStatus != 0) {
            if (nStatus == 8)
                pJetInfo->NoteFailure(8, kPageRefusedIn.arg(QLatin1String(szStep)));
            else
                pJetInfo->NoteFailure(9, kUnexpectedIn + QLatin1String(szStep));
            return false;
        }
        if (szProgress)
            strProgress += QLatin1String(szProgress);
        return true;
    };

    // The step is an argument of passed, so it has already run when the cancel is tested. A cancel
    // during a step therefore takes effect before the next one, and that step's progress line is
    // not added.
    if (!passed(VARIANTS_Custom(pJetInfo, lPage, strCustomVariants), "VARIANTS_Custom", "\r\nVARIANTS_Custom OK!"))
        return;
    // Comes before the OnInit script, so that the script sees the request's parameter values and
    // not the template's defaults.
    if (!passed(JET_Set_GlobalVariants(pJetInfo, lPage), "JET_Set_GlobalVariants", "\r\nJET_Set_GlobalVariants OK!"))
        return;
    if (!passed(SCRIPT_Set(pJetInfo, lPage, bFirstRun), "SCRIPT_Set", "\r\nSCRIPT_Set OK!"))
        return;
    JET_Functions_CALL(pJetInfo, lPage);   // a hook whose status says nothing
    // OnInit belongs to the whole report, hence the null section layout, which also bypasses the
    // enabled test.
    if (!passed(JET_EventFire_Section(pJetInfo, nullptr, lPage, pJetInfo->m_strOnInit), "JET_EventFire_Section",
                "\r\nJET_EventFire_Section OK!"))
        return;

    // From here on lPage is the displayed page number and no longer the provisional 1.
    lPage = JET_ConfigPageNumber(pJetInfo);
    bFirstRun = false;
    qDebug().noquote() << "数据库 in JET_Main";

    if (!passed(DB_Ref(pJetInfo, lPage, strSql, bSilence), "DB_Ref", "\r\nDB_Ref OK!"))
        return;
    qDebug().noquote() << "解析SQL中可能的参数变量 in JET_Main";
    if (!passed(DB_ParseSQLParas(pJetInfo, lPage, pJetInfo->m_pDb, strSqlParas), "DB_ParseSQLParas",
                "\r\nDB_ParseSQLParas OK!"))
        return;
    // The flag has to survive until here, since the global variants and OnInit steps above use it
    // to skip their work on a relayout. Cleared any later, it would also silence event scripts
    // fired through JET_EventFire_Section during page making.
    m_bRemake = false;
    qDebug().noquote() << "填充 Sections 信息 in JET_Main";
    if (!passed(FillInfo_Sections(pJetInfo, lPage), "FillInfo_Sections", "\r\nFillInfo_Sections OK!"))
        return;
    qDebug().noquote() << "填充 Groups 信息 in JET_Main";
    if (!passed(FillInfo_Groups(pJetInfo, lPage), "FillInfo_Groups", "\r\nFillInfo_Groups OK!"))
        return;
    qDebug().noquote() << "根据分组来进行强制的排序 in JET_Main";
    // Sorting is forced by the groups, so it needs the group information filled just before, and
    // it must be settled before DB_Open opens the data.
    if (!passed(DB_Sort(pJetInfo, lPage), "DB_Sort", "\r\nDB_Sort OK!"))
        return;
    qDebug().noquote() << "连接并打开数据库 in JET_Main";
    if (!passed(DB_Open(pJetInfo, lPage), "DB_Open", "\r\nDB_Open OK!"))
        return;
    qDebug().noquote() << "SCRIPT_Set in JET_Main";
    if (!passed(SCRIPT_Set(pJetInfo, lPage, bFirstRun), "SCRIPT_Set", "\r\nSCRIPT_Set OK!"))
        return;
    qDebug().noquote() << "JET_Functions_CALL in JET_Main";
    JET_Functions_CALL(pJetInfo, lPage);
    pJetInfo->m_pPageLayout->m_PageHeader.CopyObjects();
    pJetInfo->m_pPageLayout->m_PageFooter.CopyObjects();
    qDebug().noquote() << "JET_Detail in JET_Main";
    if (!passed(JET_Detail(pJetInfo, lPage), "JET_Detail", "\r\nJET_Detail OK!"))
        return;
    qDebug().noquote() << "JET_Making_ReportHeader in JET_Main";
    if (!passed(JET_Making_ReportHeader(pJetInfo, lPage), "JET_Making_ReportHeader",
                "\r\nJET_Making_ReportHeader OK!"))
        return;
    // Reset before the detail step, which fills lCarry and carry together. The report footer then
    // takes both, so these two steps must stay adjacent and in this order.
    lCarry = 0;
    if (!passed(JET_Making_Detail(pJetInfo, lPage, lCarry, carry), "JET_Making_Detail", "\r\nJET_Making_Detail OK!"))
        return;
    if (!passed(JET_Making_ReportFooter(pJetInfo, lPage, lCarry, carry), "JET_Making_ReportFooter",
                "\r\nJET_Making_ReportFooter OK!"))
        return;
}

// Deletes the groups' batch objects and clears the pointers to them. It may run twice in one run,
// when something after the normal call throws. The second pass then finds null pointers and
// deletes nothing.
void CVXRJet::ReleaseBatchObjects(CVXRJetInfo* pJetInfo)
{
    // An exception in the loop is only logged, so that the parser's pointer is still reset below.
    try {
        for (JETGroupLayout* pGroup : pJetInfo->m_Groups.m_Items) {
            if (pGroup && pGroup->m_pBatchDb) {
                delete pGroup->m_pBatchDb;
                pGroup->m_pBatchDb = nullptr;
            }
        }
    } catch (...) {
        qDebug().noquote() << "Exception Handling: deleting the groups' batch objects failed";
    }
    // The parser must not keep pointing at a deleted batch object into the next run.
    if (pJetInfo->m_pScriptParser) {
        pJetInfo->m_pScriptParser->m_pBatchDb = nullptr;
        pJetInfo->m_pScriptParser->m_bBatchRowValid = false;
    }
}

// Adds the report's start page to the pages already cached: a start of 5 gives 5 on an empty cache
// and 8 with three pages in it. Without a report the start is 1. The parser gets the same number,
// so scripts and layout agree.
long CVXRJet::JET_ConfigPageNumber(CVXRJetInfo* pJetInfo)
{
    const short nPageStart = m_pVXRReport ? static_cast<short>(m_pVXRReport->getPageStart()) : 1;
    const long lPage = nPageStart + CachedPages(pJetInfo);
    if (m_pScriptParser)
        m_pScriptParser->setPage(lPage);
    return lPage;
}

// Lays the request's parameters over the template's variables: a known name gets the new value, an
// unknown one becomes a new variable, and a nameless parameter is skipped. The changes are made in
// the model's own list, so they outlast this call.
void CVXRJet::ApplyRequestParameters(CObjectArray<GlobalVariant*>& variants)
{
    if (!m_pRemoteReqConf)
        return;
    for (const auto& param : m_pRemoteReqConf->params) {
        if (param.first.isEmpty())
            continue;
        GlobalVariant* pVariant = FindVariant(variants, param.first);
        if (pVariant) {
            pVariant->setValue(QVariant(param.second));   // a parameter always arrives as text
            continue;
        }
        auto* pNew = new GlobalVariant;
        pNew->setName(param.first);
        pNew->setValue(QVariant(param.second));
        variants.m_Items.append(pNew);
    }
}

// Chooses the report's variables for format 0 and those of the first book item for format 9,
// merges the request's parameters and pushes the result to the parser. Having no list or no parser
// is not an error, so the status is 0 on each path.
short CVXRJet::JET_Set_GlobalVariants(CVXRJetInfo* pJetInfo, long& /*lPage*/)
{
    if (m_bRemake)
        return 0;   // the variables and globals of the earlier pass stay
    CObjectArray<GlobalVariant*>* pVariants = nullptr;
    // A null run state is treated as format 0 and so uses the report's variables.
    const long long lFormat = pJetInfo ? pJetInfo->m_lFormatType : 0;
    if (lFormat == 0 && m_pVXRReport) {
        pVariants = &m_pVXRReport->Variants;
    } else if (lFormat == 9 && m_pVXBok && !m_pVXBok->m_Items.isEmpty() && m_pVXBok->m_Items.first()) {
        pVariants = m_pVXBok->m_Items.first()->getVariants();
    }
    if (!pVariants)
        return 0;
    // Must precede the push below, or scripts would get the values from before the request. It
    // runs even without a parser, so the model itself is up to date.
    ApplyRequestParameters(*pVariants);
    if (!m_pScriptParser)
        return 0;
    // Values are pushed as values: no parameter text becomes Lua source.
    for (GlobalVariant* pVariant : pVariants->m_Items) {
        if (pVariant)
            m_pScriptParser->updateVariantValue(pVariant->getName(), pVariant->getValue());
    }
    return 0;
}

void CVXRJet::JET_RegisterObjects()
{
    if (!m_pScriptParser || !m_pVXRReport)
        return;
    const auto& sections = m_pVXRReport->Sections.m_Items;
    // Bounded by both the five names and the actual list, so a shorter list is fine. A null
    // section is skipped without shifting the others: index 3 is still "PageHeader" when index 2
    // is null.
    for (int i = 0; i < 5 && i < sections.size(); ++i) {
        if (sections.at(i))
            m_pScriptParser->registObjectPtr(QLatin1String(kSectionNames[i]), sections.at(i));
    }
}

// Runs an event script through the parser. A null layout stands for an event outside any section.
// A remake, a disabled section, an empty script or a missing parser each count as success, and
// only an exception gives 9.
short CVXRJet::JET_EventFire_Section(CVXRJetInfo* pJetInfo, JETSectionLayout* pLayout, long& lPage,
                                     const QString& strScript)
{
    if (m_bRemake)
        return 0;   // no event script runs while a remake is prepared
    if (pLayout && !pLayout->GetEnabled())
        return 0;
    if (strScript.isEmpty())
        return 0;

    // Grows as the call advances, so the text shows how far it got. If RegisterDyFunction throws,
    // it ends with "pJetInfo->pParser != NULL" and lacks the "after" part.
    QString strContext = QStringLiteral("JET_ERR_UNEXPECTED in JET_EventFire_Section") + strScript
                         + QStringLiteral("before ParseScriptText\r\n");
    try {
        CVXRScriptParser* pParser = pJetInfo ? pJetInfo->m_pScriptParser : nullptr;
        if (pJetInfo)
            strContext += QStringLiteral("pJetInfo != NULL");
        if (!pParser) {
            qCritical().noquote() << "\r\nJET_EventFire_Section: the run has no script parser";
            return 0;
        }
        strContext += QStringLiteral("pJetInfo->pParser != NULL");
        // A script that fails is logged by the parser; the layout goes on.
        pParser->RegisterDyFunction(CVXRScriptParser::EventChunk(strScript));
        strContext += QStringLiteral("after RegisterDyFunction");
    } catch (...) {
        // Not guarded by a further try: if making this page throws during the layout steps, the
        // exception travels up to the catch in JET_LayoutPhase.
        ErrReport(pJetInfo, lPage, strContext);
        qCritical().noquote() << strContext;
        return 9;
    }
    return 0;
}

// Leaves its arguments unread and returns 0, so custom variant text changes nothing through this
// step and the pipeline goes on.
short CVXRJet::VARIANTS_Custom(CVXRJetInfo*, long&, const QString&)
{
    return 0;
}

// Called twice by the layout steps, first with bFirstRun true and again with false after the data
// is open. Both calls pass. A nonzero status here would stop the run.
short CVXRJet::SCRIPT_Set(CVXRJetInfo*, long&, bool)
{
    return 0;
}

// Its callers drop the status, so returning an error from here would not stop the layout.
short CVXRJet::JET_Functions_CALL(CVXRJetInfo*, long&)
{
    return 0;
}
