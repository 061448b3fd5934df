/*
 * Takes one stored print task from its row to a running load, and writes its end state when it
 * fails or is cancelled on the way. Init builds and wires the objects and calls Start, which
 * records the process in the row, parses the request, prepares the windows for the mode, marks the
 * task running and hands over to the result or the template road. From there progress and outcome
 * come back as queued VxEvents. Row changes go through TaskRecord, whose outcome decides whether
 * the work goes on. m_bCancelled, once set here, makes the later page events return early.
 */
#include "VogPrint.h"

#include "CustomConfLoader.h"
#include "GlobalData.h"
#include "PrintObject/Paper.h"
#include "PrintObject/PrintReport.h"
#include "PrintPreview.h"
#include "PrintSettingsFile.h"
#include "ProcessStat.h"
#include "ResultPrintEvents.h"
#include "ResultRoadWorker.h"
#include "SecretMask.h"
#include "Service/remotereqconf.h"
#include "StoreWaits.h"
#include "TaskRecord.h"
#include "VxEvents.h"
#include "jet/VXR/VXRJet.h"
#include "dialogs/LoadProgressDialog.h"
#include "dialogs/PrintInfoDialog.h"
#include "dialogs/PrinterCatalog.h"
#include "model/pages/CVXRCache.h"
#include "render/service/PrintRenderService.h"
#include "result/CExcelRptMeta.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSettings>
#include <QtDebug>

namespace {

const int kDefaultScriptTimeLimitS = 30;

// Longest run of one template script, in seconds, from the user's settings
// file; a missing key or a value below one second gives the default, so every
// run keeps a limit.
int ScriptTimeLimitSeconds()
{
    // toInt leaves bNumber false for a missing key and for text that is no number, so both fall
    // back like a value below one: 45 stays 45, while 0, -5 and abc give 30.
    const QSettings settings(PrintSettingsFile::Path(), QSettings::IniFormat);
    bool bNumber = false;
    const int nSeconds = settings.value(QStringLiteral("Engine/scriptTimeLimit")).toInt(&bNumber);
    return bNumber && nSeconds >= 1 ? nSeconds : kDefaultScriptTimeLimitS;
}

}  // namespace

VogPrint::VogPrint(QObject* pParent) : QObject(pParent)
{
}

VogPrint::~VogPrint()
{
    // The worker is null on the template road, and its reset then does nothing. The printer
    // catalogue is not in this list: it goes with the members after the body, so the controller
    // still holds it while the preview is released.
    m_pResultWorker.reset();
    m_pRptMeta.reset();
    m_pPrintInfoDlg.reset();
    m_pProgressDlg.reset();
    m_pPrintRender.reset();
    m_pPrintReport.reset();
    m_pPaper.reset();
    m_pVXRCache.reset();
    m_pVXRJet.reset();
    m_pHttpUrlConf.reset();
    m_pPrintPreview.reset();
}

void VogPrint::Init(const QString& strTaskId)
{
    qInfo().noquote() << "启动打印 ..., taskUUID = " + strTaskId;
    m_strTaskId = strTaskId;
    // The waits are applied before Start makes the first access to the store. The read limit is
    // kept apart because Start passes it to UpdateWithin itself.
    const StoreWaits storeWaits = StoreWaits::Read(PrintSettingsFile::Path());
    storeWaits.Apply();
    m_nTaskReadLimitMs = storeWaits.nTaskReadMs;

    m_pPrintPreview = std::make_shared<PrintPreview>();
    m_pHttpUrlConf = std::make_shared<CRemoteReqConf>();
    m_pPaper = std::make_shared<Paper>();
    m_pPrintReport = std::make_shared<PrintReport>();
    m_pPrintRender = std::make_shared<PrintRenderService>();
    m_pPrintRender->setPageLeftMargins(60);
    m_pPrintRender->setPageTopMargins(45);
    // Also the grid choice a batch reprint falls back on when the settings file cannot be read.
    // PrintPages changes it for one print and sets it back to true.
    m_pPrintRender->setShowGridline(true);
    m_pPrintRender->setTaskID(m_strTaskId);

    // Drawn inside the preview window; a direct print takes it out (Start).
    // 取消 stops the load, as closing the window does.
    m_pProgressDlg = std::make_shared<LoadProgressDialog>(m_pPrintPreview.get());
    m_pProgressDlg->setWindowFlags(Qt::FramelessWindowHint);
    m_pProgressDlg->setFixedWidth(300);
    m_pProgressDlg->setRange(0, 100);
    m_pProgressDlg->close();
    m_pPrintPreview->setProgressDlg(m_pProgressDlg);

    m_pPrintInfoDlg = std::make_shared<PrintInfoDialog>();
    m_pPrintPreview->setPrintInfoDlg(m_pPrintInfoDlg);
    m_pPrintRender->setPrintInfoDlg(m_pPrintInfoDlg);
    m_pPrintPreview->setPrintReport(m_pPrintReport.get());

    m_pVXRJet = std::make_shared<CVXRJet>();
    const int nScriptSeconds = ScriptTimeLimitSeconds();
    qInfo().noquote() << QStringLiteral("脚本运行时限：%1 秒").arg(nScriptSeconds);
    // The setting is in seconds and the engine takes milliseconds: the default 30 becomes 30000.
    m_pVXRJet->setScriptTimeLimit(nScriptSeconds * 1000);
    m_pVXRCache = std::make_shared<CVXRCache>();
    // The engine gets a plain pointer while the shared_ptr here keeps ownership, so the request
    // object must stay alive for as long as the engine uses it.
    m_pVXRJet->SetRemoteReqConf(m_pHttpUrlConf.get());
    m_pRptMeta = std::make_shared<CExcelRptMeta>();

    VxEvents* pEvents = VxEvents::get();
    // Queued, so the slots run from the GUI event loop and not inside the worker that raises the
    // event. The void* arguments travel as bare addresses: the cache they point to must still
    // exist when the slot runs.
    connect(pEvents, &VxEvents::UpdatePageByVXPaper, this, &VogPrint::EventUpdatePageByVXPaper, Qt::QueuedConnection);
    connect(pEvents, &VxEvents::FirstPageComplete, this, &VogPrint::EventFirstPageComplete, Qt::QueuedConnection);
    connect(pEvents, &VxEvents::NewPageComplete, this, &VogPrint::EventNewPageComplete, Qt::QueuedConnection);
    connect(pEvents, &VxEvents::CompletePace, this, &VogPrint::EventCompletePace, Qt::QueuedConnection);

    m_pPrinterCatalog = std::make_shared<PrinterCatalog>();
    m_pPrintPreview->setPrinterCatalog(m_pPrinterCatalog);
    m_pPrintPreview->setPaper(m_pPaper);
    m_pPrintPreview->setVXRJet(m_pVXRJet);
    m_pPrintPreview->setVXRCache(m_pVXRCache);
    m_pPrintPreview->setRptMeta(m_pRptMeta);
    connect(m_pPrintPreview.get(), &PrintPreview::closing, this, &VogPrint::CancelWhileLoading);
    connect(m_pProgressDlg.get(), &LoadProgressDialog::cancelRequested, this, &VogPrint::CancelWhileLoading);
    // Last, because Start uses the objects made above and may begin a load, whose events and
    // cancel signals need their connections in place.
    Start();
}

void VogPrint::Start()
{
    // No task: the empty preview, which neither reads nor writes the store.
    if (m_strTaskId.isEmpty()) {
        m_pPrintPreview->show();
        return;
    }
    QString strError;
    QString strReqParams;
    const TaskRecord::Outcome recorded = TaskRecord::UpdateWithin(
        m_nTaskReadLimitMs, m_strTaskId,
        [&strReqParams](CRequestInfo& info) {
            // A process id can be used again after its process has ended; the start ticks stored
            // beside it tell two such processes apart.
            const qint64 nPid = QCoreApplication::applicationPid();
            info.SetPrintPID(nPid);
            info.SetPrintStartTicks(ProcessStat::StartTicksOf(nPid));
            strReqParams = info.GetReqParams();
        },
        strError);
    if (recorded != TaskRecord::Outcome::Written)
        qWarning().noquote() << strError;
    // A task the store does not hold has nobody to tell its end to.
    if (recorded == TaskRecord::Outcome::AlreadyEnded || recorded == TaskRecord::Outcome::NoTask) {
        QuitWhenLoopRuns();
        return;
    }
    // Kept apart from a task that has ended: this one still needs an end state, and without its
    // request there is nothing to load.
    if (recorded == TaskRecord::Outcome::NotWritten) {
        EndUnreadTask();
        return;
    }

    // A row without request parameters shows the preview as it is. The task is not marked running
    // and no road starts, so closing the window finds no load to cancel.
    if (strReqParams.isEmpty()) {
        if (!m_pPrintPreview->isVisible())
            m_pPrintPreview->show();
        return;
    }
    // Before anything of the request is logged: its secrets are masked by their
    // values in every line and error text from here on, wherever they stand.
    SecretMask::KnownSecrets::SetOfProgram(
        std::make_shared<const SecretMask::KnownSecrets>(SecretMask::KnownOfRequest(strReqParams)));
    // A request that cannot be read ends the task as failed: the service answers
    // a waiting caller only once the row holds an end state.
    if (!m_pHttpUrlConf->ReadReqContentJSON(strReqParams, strError)) {
        WriteFailure(strError);
        QuitWhenLoopRuns();
        return;
    }

    // Fetched before either road starts, because the paper event of the template road may need
    // pageConfig as soon as the engine has read the template.
    if (const auto& pCustom = m_pHttpUrlConf->customConfiguration) {
        if (pCustom->GetCustConfUpdateProc() && !pCustom->GetCustConfUpdateProc()->GetUrl().isEmpty())
            m_pPrintPreview->setCustConfUpdateUrl(pCustom->GetCustConfUpdateProc()->GetUrl());
        if (pCustom->GetCustConfGetProc() && !pCustom->GetCustConfGetProc()->GetUrl().isEmpty()) {
            const CustomConfLoader::Result conf = CustomConfLoader::Fetch(pCustom->GetCustConfGetProc()->GetUrl());
            globalData.positionXml = conf.strPosition;
            pageConfig = conf.strPaper;
        }
    }

    StartPageNo = ReadStartPageNo(*m_pHttpUrlConf);
    m_pRptMeta->SetAuthId(m_pHttpUrlConf->reportRequest.authId);

    switch (m_pHttpUrlConf->m_nMode) {
    case 1:
        qInfo() << "启动打印预览 ...";
        m_pPrintPreview->showMaximized();
        break;
    case 0:
        qInfo() << "启动直接打印 ...";
        // The preview stays hidden in a direct print, and a child of a hidden window cannot be
        // seen. Without a parent the dialog can show as a window of its own.
        m_pProgressDlg->setParent(nullptr);
        break;
    case 2:
        break;
    default:
        qWarning("m_pHttpUrlConf->m_nMode=%d", m_pHttpUrlConf->m_nMode);
        QuitWhenLoopRuns();
        return;
    }

    m_pPrintPreview->setFileType(m_pHttpUrlConf->fileType);
    m_pPrintPreview->setFileName(m_pHttpUrlConf->title);
    if (m_pHttpUrlConf->IsVOGReportFileType()) {
        m_pPrintPreview->hideRefresh();
        // DirectPrint dereferences this object without a check for a result, so it has to be set
        // before the load. Both places decide by the same IsVOGReportFileType test.
        m_pRptMeta->setTimeOfExecution(ResultPrintEvents::Make(*m_pHttpUrlConf));
    }
    keyTempleta = MakeTemplateKey(*m_pHttpUrlConf);
    m_pPrintRender->setDocumentTitle(DocumentTitle(*m_pHttpUrlConf));
    if (!m_pHttpUrlConf->title.isEmpty())
        m_pPrintPreview->setWindowTitle(m_pHttpUrlConf->title);
    m_pPrintPreview->SetEditable(m_pHttpUrlConf->resultAllowEdit);

    // The second write to the row, made only after the request was read and its mode accepted. The
    // task may have been ended by another process since the first write, and then no load starts.
    if (!MarkRunning()) {
        QuitWhenLoopRuns();
        return;
    }
    // Each road reports its end through the first-page event; the result is not used.
    if (m_pHttpUrlConf->IsVOGReportFileType())
        LoadUrlRSXTemplate();
    else
        LoadUrlVXRTemplate();
}

bool VogPrint::MarkRunning()
{
    QString strError;
    const TaskRecord::Outcome outcome = TaskRecord::Update(
        m_strTaskId,
        [this](CRequestInfo& info) {
            m_strBatchId = info.getTaskBatch();
            info.setStatus(CRequestInfo::Running);
            info.SetStartTime(QDateTime::currentDateTime());
        },
        strError);
    if (outcome != TaskRecord::Outcome::Written)
        qWarning().noquote() << strError;
    // A write that merely failed still returns true and the load goes on. The batch may then be
    // empty, in which case ReusesBatchChoice declines and a direct print asks with the dialog.
    return outcome != TaskRecord::Outcome::AlreadyEnded && outcome != TaskRecord::Outcome::NoTask;
}

void VogPrint::EndUnreadTask()
{
    qWarning().noquote() << QStringLiteral("任务存储不可用，无法读取任务 %1：不显示窗口，任务记为失败").arg(m_strTaskId);
    QString strError;
    const TaskRecord::Outcome outcome = TaskRecord::WriteEnd(
        m_strTaskId,
        [](CRequestInfo& info) {
            info.setStatus(CRequestInfo::Failed);
            info.setEndTime(QDateTime::currentDateTime());
            // The mode comes from the row, as no request was parsed on this path. The id is the
            // one for a failed start, where WriteFailure uses FailureId.
            info.SetErrorId(CRequestInfo::StartFailureId(info.GetTaskMode()));
            info.SetErrorDesc(StoreUnavailableText());
        },
        strError);
    if (outcome != TaskRecord::Outcome::Written)
        qWarning().noquote() << strError;
    QuitWhenLoopRuns();
}

QString VogPrint::StoreUnavailableText()
{
    return QStringLiteral("任务存储不可用，打印程序未能读取任务");
}

void VogPrint::WriteFailure(const QString& strError) const
{
    // A string of its own for the store's message, so that the reason of the failure and a failed
    // write are logged as two separate lines.
    QString strWriteError;
    const TaskRecord::Outcome outcome = TaskRecord::WriteEnd(
        m_strTaskId,
        [&strError](CRequestInfo& info) {
            info.setStatus(CRequestInfo::Failed);
            info.setEndTime(QDateTime::currentDateTime());
            info.SetErrorId(CRequestInfo::FailureId(info.GetTaskMode()));
            info.SetErrorDesc(strError);
        },
        strWriteError);
    qWarning().noquote() << strError;
    if (outcome != TaskRecord::Outcome::Written)
        qWarning().noquote() << strWriteError;
}

void VogPrint::WriteState(int nState) const
{
    QString strError;
    if (TaskRecord::WriteEnd(
            m_strTaskId,
            [nState](CRequestInfo& info) {
                // The state arrives as an int because the class header does not include
                // CRequestInfo; callers pass its enum values, such as Completed after a load-only
                // run.
                info.setStatus(static_cast<CRequestInfo::EmPrintStatus>(nState));
                info.setEndTime(QDateTime::currentDateTime());
            },
            strError)
        != TaskRecord::Outcome::Written)
        qWarning().noquote() << strError;
}

bool VogPrint::IsLoading() const
{
    // m_bLoading alone is not enough: it turns false at the first page, while the engine or the
    // result worker may still be adding pages. With page 1 shown and a run active, closing the
    // window still cancels.
    return m_bLoading || (m_pVXRJet && m_pVXRJet->IsRunActive())
           || (m_pResultWorker && m_pResultWorker->IsRunning());
}

void VogPrint::CancelWhileLoading()
{
    // The window and the progress dialog both lead here, so a second signal must not write the end
    // again. After the load this returns at once, and a finished preview closes as usual.
    if (m_bCancelled || !IsLoading())
        return;
    // Set before anything is stopped: page events already waiting in the queue see the flag and
    // return without touching the windows or the task's state.
    m_bCancelled = true;
    qInfo() << "窗口关闭或取消：停止加载，任务取消";
    m_pVXRJet->Cancel();
    m_pVXRCache->Cancel();
    if (m_pResultWorker)
        m_pResultWorker->Stop();
    QString strError;
    if (TaskRecord::WriteEnd(
            m_strTaskId,
            [](CRequestInfo& info) {
                info.setStatus(CRequestInfo::Cancelled);
                info.setEndTime(QDateTime::currentDateTime());
                info.SetErrorDesc(QStringLiteral("用户在加载完成前取消了任务"));
            },
            strError)
        != TaskRecord::Outcome::Written)
        qWarning().noquote() << strError;
    // hide sends no close event, so the windows disappear without running their close handling
    // again.
    m_pProgressDlg->hide();
    m_pPrintPreview->hide();
    // The workers are stopped and waited for as the controller goes.
    QuitWhenLoopRuns();
}

void VogPrint::QuitWhenLoopRuns()
{
    // quit has no effect before exec has started, and Start runs ahead of the event loop. The
    // queued call waits for the loop, and the calling method finishes first.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}
