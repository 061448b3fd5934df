#pragma once
// The print service's hidden main window: the local endpoint on port 20200
// of both loopback addresses (CLoopbackListener), for programs of the user it
// runs as alone (CSenderGate),
// what each mode does with the task store and the print
// client, the synchronous task's polling, the question about a new web page,
// and the tray icon with its menu (NetMgrWidgetTray.cpp). Which request gets
// which answer is the router's (RequestRouter).
//
// Request state lives with each connection (CRequestConnection). The window
// holds only the one synchronous request being worked on; while it waits, and
// while the user is asked about a new web page, every other request is
// refused as busy.

#include "LoopbackListener.h"
#include "OriginGuard.h"
#include "RequestBudget.h"
#include "RequestConnection.h"
#include "RequestRouter.h"
#include "SenderGate.h"
#include "ServerAnswer.h"
#include "StoreWatch.h"
#include "TaskDispatch.h"
#include "TaskLiveness.h"

#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QSystemTrayIcon>
#include <memory>

class QAction;
class QMenu;
class QMessageBox;
class Ui_MainWindow;

class NetMgrWidget : public QMainWindow, private RequestRouter::Service
{
    Q_OBJECT
public:
    enum EmTrayStatus {
        TrayListenFailed = 0,
        TrayNormal = 1,
        TrayClientStartFailed = 2,
    };

    static const quint16 kPort = 20200;
    // The longest one statement waits for the store's semaphore. The service
    // has one thread: a program that holds the semaphore and is stopped must
    // not keep requests that need no store (the connection test) unanswered,
    // and a request that needs the store is answered as failed after this.
    static const int kStoreWaitMs = 1000;

    explicit NetMgrWidget(QMainWindow* pParent = nullptr);
    ~NetMgrWidget() override;

    QString ServiceUUID() const { return m_strServiceUUID; }
    EmTrayStatus TrayStatus() const { return m_eTrayStatus; }

protected:
    void timerEvent(QTimerEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;

private slots:
    void newConnection();
    void requestHeadReceived(CRequestConnection* pConnection);
    void requestReceived(CRequestConnection* pConnection);
    void requestFailed(CRequestConnection* pConnection, const QString& strMessage);
    // The sender gate let in a connection of the user's own program.
    void admitted(QTcpSocket* pSocket);
    void originAnswered();
    void on_activatedSysTrayIcon(QSystemTrayIcon::ActivationReason reason);
    void on_aboutAction();
    void on_showMainAction();
    void on_exitAppAction();

private:
    // The endpoint's state in the tray icon and tooltip.
    void ShowListenState();
    // A program of another user holds the port at the address.
    void TellPortHolder(const QHostAddress& address, const QString& strHolder);
    // Whose programs send requests cannot be told (bUnknown), or can again.
    void TellSendersUnknown(bool bUnknown, const QString& strWhy);

    // What the router leaves to the service.
    bool IsBusy() const override { return m_bBusy; }
    bool CanAskUser() const override;
    void AskAboutOrigin(CRequestConnection* pConnection, const QString& strOrigin, const QString& strJson) override;
    void BeginSyncRequest(CRequestConnection* pConnection, const QString& strJson, const QString& strFileTypeName,
                          int nMode, const QString& strBatchId) override;
    void ProcASyncReadReqPara(CRequestConnection* pConnection, const QString& strReqParams,
                              const QString& strFileTypeName, int nMode, const QString& strBatchId) override;
    void ProcASyncTaskStatusQuery(CRequestConnection* pConnection, const QString& strTaskId, int nMode) override;
    void ProcPrintBatchId(CRequestConnection* pConnection, int nMode) override;

    // Tasks. What made the service read the synchronous task, told in the
    // log line of its answer.
    enum class SyncCause {
        Poll,          // the tick each second
        StoreWrite,    // the watch saw the store written
        ClientEnded,   // the reaper reaped the task's client
    };
    void ProcSyncReqEvent();
    // Watches the store's writes for the synchronous task; the poll answers where it cannot.
    void WatchStore();
    void ProcSyncRespEvent(SyncCause eCause);
    // The answer to the task's end state; false while the task has not ended.
    bool EndStateAnswer(const CRequestInfo& info, EmResponseCode& emCode) const;
    // The answer to a task that failed or lost its client.
    EmResponseCode SyncFailure() const;
    // Reads the synchronous task now: its row changed or a client ended.
    void PollNow(SyncCause eCause);
    // strMsg: the answer's message; empty for the code's own.
    void EndSyncRequest(EmResponseCode emCode, SyncCause eCause, const QString& strMsg);
    void ClearSyncRequest();
    void SetTrayStatus(EmTrayStatus eStatus);
    void ShowStoreNotice(const StoreNotice& notice);
    void ShowTrayWarning(const QString& strMessage);
    // A print client ended: its task is settled when the client left it
    // unfinished, and a direct print that failed is told by the tray, once
    // the scheduler has answered where its job is asked about.
    void ReportFailedPrint(qint64 nClientPid);
    // The scheduler answered about the job of a task whose client is gone.
    void JobAnswered(const QString& strTaskUUID);
    // The tray tells the end of the task's direct print, when it failed or
    // its user must still hear of it, naming the print.
    void TellPrintEnd(const QString& strTaskUUID);

    // Tray.
    void InitSystemTrayIcon();
    void SyncWndIconByStatus(int nStatus);

    std::unique_ptr<Ui_MainWindow> m_pUi;
    CLoopbackListener* m_pListener = nullptr;   // child
    CSenderGate* m_pSenderGate = nullptr;   // child
    bool m_bSendersUnknown = false;   // no request's sender can be known now
    bool m_bBusy = false;
    QSystemTrayIcon* m_pSysTrayIcon = nullptr;   // children from here on
    QMenu* m_pTrayMenu = nullptr;
    QAction* m_pAboutAction = nullptr;
    QAction* m_pShowMainAction = nullptr;
    QAction* m_pExitAppAction = nullptr;
    EmTrayStatus m_eTrayStatus = TrayNormal;
    QString m_strServiceUUID;
    CTaskDispatch m_dispatch;
    // Bytes of requests buffered across all connections; they share it.
    std::shared_ptr<CRequestBudget> m_pRequestBudget =
        std::make_shared<CRequestBudget>(CRequestBudget::ConfiguredBytes(COriginGuard::DefaultSettingsPath()));
    const int m_nBodyPauseMs = CRequestConnection::ConfiguredPauseMs(COriginGuard::DefaultSettingsPath());
    const int m_nRequestDeadlineMs = CRequestConnection::ConfiguredDeadlineMs(COriginGuard::DefaultSettingsPath());
    CTaskLiveness m_liveness{m_dispatch, CTaskLiveness::ConfiguredRegisterLimitMs(COriginGuard::DefaultSettingsPath())};

    // The synchronous request.
    int m_nReqTimerId = -1;
    int m_nRespTimerId = -1;
    int m_nReqInterval = 50;     // ms from the request to the start of its task
    int m_nRespInterval = 1000;  // ms between two polls
    // Answers as soon as the client writes the task's end; the poll stays for
    // where no watch can be set.
    CStoreWatch m_storeWatch;
    QString m_strFileTypeName = QStringLiteral("vxr");
    int m_nReqMode = 0;
    QString m_strBatchId;
    QString m_strReqParams;
    QString m_strRunningTaskUUID;
    QPointer<CRequestConnection> m_pCurSocket;   // its connection; gone when the peer left
    // Direct prints whose client ended and whose job is asked about: told once answered.
    QSet<QString> m_tasksToTell;

    RequestRouter m_router{*this};

    // The page whose origin the user is being asked about.
    QPointer<QMessageBox> m_pOriginPrompt;
    QPointer<CRequestConnection> m_pPromptConnection;
    QString m_strPromptOrigin;
    QString m_strPromptJson;
};
