#include "NetMgrWidget.h"

#include "PrivateFiles.h"
#include "RequestConnection.h"
#include "SenderGate.h"
#include "TaskDispatch.h"
#include "VogDB.h"
#include "qtsingleapplication/QtSingleApplication.h"
#include "ui_NetMgrWidget.h"

#include <QDebug>
#include <QApplication>
#include <QHostAddress>
#include <QMessageBox>
#include <QTcpSocket>
#include <QTimer>
#include <QTimerEvent>

#include <unistd.h>

namespace {

const QString kStoreFailed = QStringLiteral("Failed to store the print task.");

// The error identifier and answer code of a client that could not be started.
void StartFailure(int nMode, QString& strErrorId, EmResponseCode& emCode)
{
    strErrorId = CRequestInfo::StartFailureId(nMode);
    emCode = nMode == ModePreview ? RespPreviewWindowOpenFailed : RespPrintWindowOpenFailed;
}

}  // namespace

NetMgrWidget::NetMgrWidget(QMainWindow* pParent)
    : QMainWindow(pParent)
    , m_pUi(new Ui_MainWindow)
{
    m_pUi->setupUi(this);

    // The service ends only through its menu (or a signal): closing the about
    // box or the question about a web page must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    // The service alone sets ~/.vogprint aside; the programs it starts only
    // refuse it. It holds its instance lock by now: a folder it sets aside
    // takes no running copy's lock along unnoticed.
    PrivateFiles::JudgeFolders();

    m_pListener =
        new CLoopbackListener(kPort, CLoopbackListener::ConfiguredRetryMs(COriginGuard::DefaultSettingsPath()), this);
    connect(m_pListener, &CLoopbackListener::newConnection, this, &NetMgrWidget::newConnection);
    connect(m_pListener, &CLoopbackListener::changed, this, &NetMgrWidget::ShowListenState);
    connect(m_pListener, &CLoopbackListener::heldByOther, this, &NetMgrWidget::TellPortHolder);
    m_pSenderGate = new CSenderGate(m_nRequestDeadlineMs, this);
    connect(m_pSenderGate, &CSenderGate::admitted, this, &NetMgrWidget::admitted);
    connect(m_pSenderGate, &CSenderGate::sendersUnknown, this, &NetMgrWidget::TellSendersUnknown);

    InitSystemTrayIcon();
    m_strServiceUUID = CreateUUID();

    VogDB::SetSemaphoreWaitLimit(kStoreWaitMs);
    connect(&m_storeWatch, &CStoreWatch::changed, this, [this] { PollNow(SyncCause::StoreWrite); });
    // A client that ended without writing its end is settled at once.
    connect(&m_dispatch.Reaper(), &CChildReaper::childEnded, this, [this] { PollNow(SyncCause::ClientEnded); });
    connect(&m_dispatch.Reaper(), &CChildReaper::childEnded, this, &NetMgrWidget::ReportFailedPrint);
    connect(&m_liveness.Inquiry(), &CJobInquiry::answered, this, &NetMgrWidget::JobAnswered);
    m_dispatch.SetStoreNoticeHandler([this](const StoreNotice& notice) {
        ShowStoreNotice(notice);
        // A synchronous task's client writes in the new folder from now on.
        if (notice.kind == StoreNotice::FolderSetAside && m_nRespTimerId != -1)
            WatchStore();
    });
    // Tasks whose client died while no service watched (or with an earlier service).
    // Their reads scan the whole task table: a damaged store is found and made anew here.
    const int nSettled = m_liveness.SettleAbandonedTasks();
    if (nSettled > 0)
        qInfo().noquote() << nSettled << "tasks whose print client had gone were marked failed.";
    // Last: the first answer is made from a settled store.
    m_pListener->Listen();
}

void NetMgrWidget::ShowListenState()
{
    const bool bEverywhere = m_pListener->ListensEverywhere();
    if (!bEverywhere)
        m_eTrayStatus = TrayListenFailed;
    else if (m_eTrayStatus == TrayListenFailed)
        m_eTrayStatus = TrayNormal;
    if (!m_pSysTrayIcon)
        return;   // the tray, built later, starts from the state
    SyncWndIconByStatus(m_eTrayStatus);
    QStringList lines;
    for (const CLoopbackListener::Address& address : m_pListener->Addresses()) {
        if (address.state != CLoopbackListener::Address::Taken)
            continue;
        const QString strAddress = CLoopbackListener::Text(address.address);
        lines << (address.strHolder.isEmpty()
                      ? tr("端口 20200 在 %1 已被占用，无法接收打印请求").arg(strAddress)
                      : tr("端口 20200 在 %1 被其他用户（%2）占用，无法接收打印请求").arg(strAddress, address.strHolder));
    }
    if (m_bSendersUnknown)
        lines << tr("无法查明请求来自哪个用户的程序，所有请求都被拒绝");
    m_pSysTrayIcon->setToolTip(lines.isEmpty() ? tr("打印服务") : lines.join(QLatin1Char('\n')));
}

void NetMgrWidget::TellPortHolder(const QHostAddress& address, const QString& strHolder)
{
    ShowTrayWarning(tr("端口 20200 在 %1 被其他用户（%2）的程序占用：网页发给打印服务的请求（连同其中的凭据）都会送到"
                       "该程序（网页所说的 localhost 可能指 127.0.0.1，也可能指 [::1]）。请该用户关闭它，或请管理员处理。")
                        .arg(CLoopbackListener::Text(address), strHolder));
}

NetMgrWidget::~NetMgrWidget()
{
    if (m_nReqTimerId != -1)
        killTimer(m_nReqTimerId);
    if (m_nRespTimerId != -1)
        killTimer(m_nRespTimerId);
}

void NetMgrWidget::newConnection()
{
    qDebug().noquote() << "\r\nNew Connection.\r\n";
    while (QTcpSocket* pSocket = m_pListener->NextPendingConnection())
        m_pSenderGate->Check(pSocket);
}

void NetMgrWidget::admitted(QTcpSocket* pSocket)
{
    auto* pConnection = new CRequestConnection(pSocket, m_pRequestBudget, this, m_nBodyPauseMs, m_nRequestDeadlineMs);
    connect(pConnection, &CRequestConnection::headReceived, this, &NetMgrWidget::requestHeadReceived);
    connect(pConnection, &CRequestConnection::received, this, &NetMgrWidget::requestReceived);
    connect(pConnection, &CRequestConnection::failed, this, &NetMgrWidget::requestFailed);
    pConnection->Start();
}

void NetMgrWidget::TellSendersUnknown(bool bUnknown, const QString& strWhy)
{
    m_bSendersUnknown = bUnknown;
    ShowListenState();
    if (bUnknown) {
        qWarning().noquote() << "Whose programs send requests cannot be told: " + strWhy;
        ShowTrayWarning(tr("打印服务无法查明请求来自哪个用户的程序（内核的套接字表和 /proc/net/tcp 都无法读取），"
                           "因此拒绝所有请求。请管理员处理。"));
    } else {
        qInfo().noquote() << "Whose programs send requests can be told again; the tray's warning is withdrawn.";
    }
}

void NetMgrWidget::requestFailed(CRequestConnection* pConnection, const QString& strMessage)
{
    m_router.Failed(pConnection, strMessage);
}

void NetMgrWidget::requestHeadReceived(CRequestConnection* pConnection)
{
    m_router.HeadReceived(pConnection);
}

void NetMgrWidget::requestReceived(CRequestConnection* pConnection)
{
    m_router.Received(pConnection);
}

bool NetMgrWidget::CanAskUser() const
{
    // Without a screen nobody sees the question.
    return QtSingleApplication::HasScreen();
}

void NetMgrWidget::AskAboutOrigin(CRequestConnection* pConnection, const QString& strOrigin, const QString& strJson)
{
    m_bBusy = true;
    m_pPromptConnection = pConnection;
    m_strPromptOrigin = strOrigin;
    m_strPromptJson = strJson;

    m_pOriginPrompt = new QMessageBox(QMessageBox::Question, windowTitle(),
                                      tr("网页 %1 请求使用本机打印服务，是否允许？").arg(strOrigin), QMessageBox::NoButton,
                                      this);
    // The origin is the page's own text: never read it as markup.
    m_pOriginPrompt->setTextFormat(Qt::PlainText);
    m_pOriginPrompt->setAttribute(Qt::WA_DeleteOnClose);
    m_pOriginPrompt->addButton(tr("允许"), QMessageBox::AcceptRole);
    m_pOriginPrompt->setDefaultButton(m_pOriginPrompt->addButton(tr("拒绝"), QMessageBox::RejectRole));
    connect(m_pOriginPrompt, &QDialog::finished, this, &NetMgrWidget::originAnswered);
    m_pOriginPrompt->open();
}

void NetMgrWidget::originAnswered()
{
    const bool bAllowed = m_pOriginPrompt
        && m_pOriginPrompt->buttonRole(m_pOriginPrompt->clickedButton()) == QMessageBox::AcceptRole;
    m_bBusy = false;
    m_router.OriginAnswered(m_pPromptConnection, m_strPromptOrigin, m_strPromptJson, bAllowed);
    m_pPromptConnection = nullptr;
}

void NetMgrWidget::BeginSyncRequest(CRequestConnection* pConnection, const QString& strJson,
                                    const QString& strFileTypeName, int nMode, const QString& strBatchId)
{
    m_bBusy = true;
    m_pCurSocket = pConnection;
    m_strFileTypeName = strFileTypeName;
    m_nReqMode = nMode;
    m_strReqParams = strJson;
    m_strBatchId = strBatchId;
    m_nReqTimerId = startTimer(m_nReqInterval);
}

void NetMgrWidget::ProcASyncReadReqPara(CRequestConnection* pConnection, const QString& strReqParams,
                                        const QString& strFileTypeName, int nMode, const QString& strBatchId)
{
    const QString strTaskUUID = CreateUUID();
    qDebug().noquote() << strTaskUUID;
    const bool bStored = m_dispatch.WriteOneInfo2SqlDB(m_strServiceUUID, strTaskUUID, strFileTypeName,
                                                           strReqParams, nMode, strBatchId);
    // A client started for a task that was not stored would find nothing to do.
    if (bStored && m_dispatch.StartPrintClient(strTaskUUID, nMode)) {
        WriteHttpResponse(nMode, pConnection, RespTaskAccept, strTaskUUID, QString(), QString(), false);
        SetTrayStatus(TrayNormal);
        return;
    }
    QString strErrorId;
    EmResponseCode emCode = RespPrintWindowOpenFailed;
    StartFailure(nMode, strErrorId, emCode);
    if (bStored)
        m_dispatch.UpdateOneInfo(m_strServiceUUID, strTaskUUID, strErrorId, -1);
    WriteHttpResponse(nMode, pConnection, emCode, strTaskUUID, bStored ? QString() : kStoreFailed, QString(), false);
    SetTrayStatus(TrayClientStartFailed);
}

void NetMgrWidget::timerEvent(QTimerEvent* pEvent)
{
    if (m_nReqTimerId != -1 && pEvent->timerId() == m_nReqTimerId)
        ProcSyncReqEvent();
    else if (m_nRespTimerId != -1 && pEvent->timerId() == m_nRespTimerId)
        ProcSyncRespEvent(SyncCause::Poll);
}

void NetMgrWidget::ProcSyncReqEvent()
{
    killTimer(m_nReqTimerId);
    m_nReqTimerId = -1;
    m_strRunningTaskUUID = CreateUUID();
    qDebug().noquote() << m_strRunningTaskUUID;

    const bool bStored = m_dispatch.WriteOneInfo2SqlDB(m_strServiceUUID, m_strRunningTaskUUID, m_strFileTypeName,
                                                           m_strReqParams, m_nReqMode, m_strBatchId);
    // Watched before the client starts: its first write may come at once.
    if (bStored)
        WatchStore();
    if (bStored && m_dispatch.StartPrintClient(m_strRunningTaskUUID, m_nReqMode)) {
        SetTrayStatus(TrayNormal);
        m_nRespTimerId = startTimer(m_nRespInterval);
        return;
    }
    QString strErrorId;
    EmResponseCode emCode = RespPrintWindowOpenFailed;
    StartFailure(m_nReqMode, strErrorId, emCode);
    if (bStored)
        m_dispatch.UpdateOneInfo(m_strServiceUUID, m_strRunningTaskUUID, strErrorId, -1);
    SetTrayStatus(TrayClientStartFailed);
    WriteHttpErrorResponse(m_pCurSocket, emCode, bStored ? strErrorId : kStoreFailed);
    ClearSyncRequest();
}

void NetMgrWidget::WatchStore()
{
    QString strWatchError;
    if (!m_storeWatch.Start(VogDB::DefaultFilePath(), strWatchError))
        qWarning().noquote() << strWatchError + QStringLiteral("; the request is answered at the poll.");
}

void NetMgrWidget::ProcSyncRespEvent(SyncCause eCause)
{
    auto pInfo = std::make_shared<CRequestInfo>();
    // A store that does not open or answer now is asked again at the next tick.
    if (m_dispatch.ReadTask(m_strServiceUUID, m_strRunningTaskUUID, pInfo) != CTaskDispatch::ReadOk)
        return;
    // The store no longer holds the task (its folder set aside and the task
    // not carried, its file removed): the page waits for the client's end
    // all the same, and is then told that its result is unknown, as the task
    // is stored anew.
    if (pInfo->getTaskUUID().isEmpty()) {
        if (m_dispatch.HasLiveClient(m_strRunningTaskUUID))
            return;
        m_dispatch.StoreLostTask(m_strServiceUUID, m_strRunningTaskUUID);
        if (m_dispatch.ReadTask(m_strServiceUUID, m_strRunningTaskUUID, pInfo) != CTaskDispatch::ReadOk
            || pInfo->getTaskUUID().isEmpty()) {
            EndSyncRequest(SyncFailure(), eCause, QString());
            return;
        }
    }

    EmResponseCode emCode = RespTaskAccept;
    if (EndStateAnswer(*pInfo, emCode)) {
        // The kernel reports a write to the watch before the write's
        // transaction ends, so before this read could see it: an end the
        // watch caught is answered on its write, whichever of the two the
        // event loop came to first.
        if (eCause != SyncCause::StoreWrite && m_storeWatch.HoldsUntoldWrite())
            eCause = SyncCause::StoreWrite;
        EndSyncRequest(emCode, eCause, CServerAnswer::EndMessage(*pInfo));
        return;
    }
    // Running, waiting or open within a batch: the poll goes on while the
    // client lives. A client of this service has ended for it only once the
    // reaper has reaped it, so its end is answered on that; where its job is
    // asked about, on the answer.
    const CTaskLiveness::Settled settled = m_liveness.Settle(*pInfo);
    if (settled == CTaskLiveness::Settled::No || settled == CTaskLiveness::Settled::Asking)
        return;
    if (!EndStateAnswer(*pInfo, emCode))
        emCode = SyncFailure();
    EndSyncRequest(emCode, eCause, CServerAnswer::EndMessage(*pInfo));
}

bool NetMgrWidget::EndStateAnswer(const CRequestInfo& info, EmResponseCode& emCode) const
{
    switch (info.getStatus()) {
    case CRequestInfo::Completed:
        emCode = RespTaskAccept;
        return true;
    case CRequestInfo::Failed:
        emCode = SyncFailure();
        return true;
    case CRequestInfo::Cancelled:
        emCode = RespPrintCancel;
        return true;
    case CRequestInfo::Printed:
        // Within a batch the preview stays open for the batch's next task.
        emCode = RespTaskAccept;
        return m_strBatchId.isEmpty();
    default:
        return false;
    }
}

EmResponseCode NetMgrWidget::SyncFailure() const
{
    return m_nReqMode == ModePreview ? RespPreviewException : RespPrintException;
}

void NetMgrWidget::PollNow(SyncCause eCause)
{
    if (m_nRespTimerId != -1)
        ProcSyncRespEvent(eCause);
}

void NetMgrWidget::EndSyncRequest(EmResponseCode emCode, SyncCause eCause, const QString& strMsg)
{
    QString strCause = QStringLiteral("found at the poll");
    if (eCause == SyncCause::StoreWrite)
        strCause = QStringLiteral("the store was written");
    else if (eCause == SyncCause::ClientEnded)
        strCause = QStringLiteral("its client ended");
    // Tells a person why a page waited as long as it did; tests read it too.
    qInfo().noquote() << QStringLiteral("Synchronous task %1 answered %2 (%3).")
                             .arg(m_strRunningTaskUUID, CServerAnswer::GetResponseCode(emCode), strCause);
    // Skipped when the page has gone: its connection was freed then.
    WriteHttpResponse(m_nReqMode, m_pCurSocket, emCode, m_strRunningTaskUUID, strMsg, QString(), false);
    ClearSyncRequest();
}

void NetMgrWidget::ClearSyncRequest()
{
    m_strReqParams.clear();
    m_strRunningTaskUUID.clear();
    m_storeWatch.Stop();
    if (m_nRespTimerId != -1) {
        killTimer(m_nRespTimerId);
        m_nRespTimerId = -1;
    }
    m_pCurSocket = nullptr;
    m_bBusy = false;
}

void NetMgrWidget::ProcASyncTaskStatusQuery(CRequestConnection* pConnection, const QString& strTaskId, int nMode)
{
    CRequestInfo info;
    switch (m_liveness.ReadSettledStatus(strTaskId, info)) {
    case CTaskDispatch::ReadOk:
        WriteHttpResponse(nMode, pConnection, static_cast<EmResponseCode>(info.getRespStatus()), QString(),
                          CServerAnswer::EndMessage(info), QString(), false);
        break;
    case CTaskDispatch::ReadNoStore:
        WriteHttpResponse(nMode, pConnection, RespWaiting, QString(),
                          QStringLiteral("Failed to open cache database"), QString(), false);
        break;
    case CTaskDispatch::ReadStatementFailed:
        WriteHttpResponse(nMode, pConnection, RespWaiting, QString(),
                          QStringLiteral("The task %1 could not be queried from the cache database").arg(strTaskId),
                          QString(), false);
        break;
    }
}

void NetMgrWidget::ProcPrintBatchId(CRequestConnection* pConnection, int nMode)
{
    const QString strBatchId = CreateUUID();
    qDebug().noquote() << strBatchId;
    const bool bBusy = m_liveness.HasLiveRunningTask(m_strServiceUUID);
    WriteHttpResponse(nMode, pConnection, RespTaskAccept, QString(), QString(), strBatchId, bBusy);
}

void NetMgrWidget::SetTrayStatus(EmTrayStatus eStatus)
{
    m_eTrayStatus = eStatus;
    SyncWndIconByStatus(eStatus);
}
