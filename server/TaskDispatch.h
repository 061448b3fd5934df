#pragma once
// The print service's side of the task store and the print client: storing a
// task, starting vogPrinter for it, reading a task back, marking it failed,
// and telling whether its print client still runs. The store is reached
// through the service's kept connection (CServiceStore). A task is read with
// its state alone: its request and error texts are left empty.

#include "CRequestInfo.h"
#include "ChildReaper.h"
#include "ServiceStore.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

class CTaskDispatch
{
public:
    CTaskDispatch();
    ~CTaskDispatch();
    CTaskDispatch(const CTaskDispatch&) = delete;
    CTaskDispatch& operator=(const CTaskDispatch&) = delete;

    enum EmReadResult {
        ReadOk,
        ReadNoStore,        // the store did not open
        ReadStatementFailed,
    };

    // Inserts a waiting task row; false when an identifier or the request text
    // is empty or the row could not be written.
    bool WriteOneInfo2SqlDB(const QString& strServiceUUID, const QString& strTaskUUID,
                                   const QString& strFileTypeName, const QString& strReqParams, int nMode,
                                   const QString& strBatchId);

    // Marks a task whose print client did not start: the error identifier, the
    // process id and the failed state. Returns whether the row could be read.
    bool UpdateOneInfo(const QString& strServiceUUID, const QString& strTaskUUID,
                              const QString& strErrorId, qint64 nPid);

    // Reads a task of this service by its identifier. A task that matches no
    // row reads as a new record (waiting, pid 0).
    EmReadResult ReadTask(const QString& strServiceUUID, const QString& strTaskUUID,
                                 const std::shared_ptr<CRequestInfo>& pInfo);

    // Reads only the state and error id of a task of any service into the
    // record; a task that matches no row keeps the record's (waiting when new).
    EmReadResult ReadTaskStatus(const QString& strTaskUUID, CRequestInfo& info);

    // Reads a task of any service by its identifier; false when no row
    // matches or the store fails.
    bool ReadAnyTask(const QString& strTaskUUID, const std::shared_ptr<CRequestInfo>& pInfo);

    // The tasks of every service start in one state.
    bool ReadTasksInState(QVector<std::shared_ptr<CRequestInfo>>& tasks, CRequestInfo::EmPrintStatus emStatus);

    // The running tasks of this service, newest first.
    bool ReadRunningTasks(const QString& strServiceUUID, QVector<std::shared_ptr<CRequestInfo>>& tasks);

    // Writes the columns of the record that change during a task's life.
    bool UpdateTask(const CRequestInfo& info);

    // Whether a print client this service started for the task still runs:
    // the reaper has not reaped it.
    bool HasLiveClient(const QString& strTaskUUID) const;
    // The tasks of the print clients this service started that still run.
    QStringList TasksOfLiveClients() const;
    // Whether the task's client was at work when the store's folder was set
    // aside and the tasks at work could not be carried into the new store.
    bool WasLeftBehind(const QString& strTaskUUID) const { return m_leftBehind.contains(strTaskUUID); }
    // Stores a task of this service's whose row the store no longer holds
    // (its folder set aside and the task not carried, its file removed) as
    // failed, its result unknown, with why: once its client has ended, so a
    // page and the viewer read why. The request's text went with the row.
    bool StoreLostTask(const QString& strServiceUUID, const QString& strTaskUUID);

    // The task of a print client this service started; empty for any other child.
    QString TaskOfClient(qint64 nClientPid) const;

    // Whether the child was a print client this service started for a direct
    // print: nobody sees such a print's window, so the tray tells its end.
    bool IsDirectPrintClient(qint64 nClientPid) const;

    // A print's end that its user must hear of, as its row tells it.
    struct PrintEnd
    {
        bool bFailed = false;   // else done, with what the user must still hear of (a cancel refused)
        QString strReason;      // as the client, or the service settling it, stored it
        QString strErrorId;
        QString strTitle;       // the print's title (DocumentTitle of its request)
    };
    // The task's end when it failed, or is done with a text; false for any other.
    bool ReadPrintEnd(const QString& strTaskUUID, PrintEnd& end);

    // Reaps every program the service starts, the task viewer too; its
    // childEnded tells the event loop the moment a client has ended.
    CChildReaper& Reaper() { return m_reaper; }

    // Told what the store has to tell the user (CServiceStore).
    void SetStoreNoticeHandler(std::function<void(const StoreNotice&)> handler);

    // Starts vogPrinter from the service's own folder, detached, with the task
    // identifier as its only argument, and records its pid and start moment in
    // the task's row at once: the service then knows the client from the
    // first moment, however long the client takes to write its own record.
    // The request's mode tells whether the client's end may need the tray.
    bool StartPrintClient(const QString& strTaskUUID, int nMode);

    // Whether the print client of the task still runs: the process of the
    // recorded pid, named vogPrinter, started at the recorded moment. A
    // client this service started for the task runs until it is reaped. Where
    // the kernel does not show the process (/proc mounted with hidepid, and a
    // client that cannot be dumped because it is installed execute-only), a
    // client this service started for the task counts while its pid lives.
    bool IsClientAlive(const CRequestInfo& info) const;

    // True when a process with that id lives and is a print client. With a
    // start moment other than 0 the process must also have started then: a
    // process that was given a dead client's id is not that client. Asks the
    // kernel directly: no shell, and the id is never matched as a substring.
    static bool IsExistProcessByPID(qint64 nPid, qint64 nStartTicks = 0);

private:
    static EmReadResult ReadResultOf(CServiceStore::EmResult result);
    // Forgets the clients whose pid no longer lives, before a new client may get one of them.
    void ForgetEndedClients();

    CServiceStore m_store;
    CChildReaper m_reaper;
    struct StartedClient
    {
        QString strTaskUUID;
        int nMode = 0;
    };
    // The print clients this service started and that may still run, by pid.
    QHash<qint64, StartedClient> m_startedClients;
    QSet<QString> m_leftBehind;   // WasLeftBehind
};
