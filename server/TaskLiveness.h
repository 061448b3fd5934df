#pragma once
// Settles the tasks whose print client has gone without writing an end state.
//
// Whenever the service reads a task that still waits for its client (running,
// waiting with a process id, or printed with the preview open) it asks
// whether that client still lives, the same test the synchronous poll makes.
// A task whose client is gone ends failed with the end time and a text saying
// so, and every answer is made from the settled row; a client that had
// handed a job to the scheduler left the job in its row, and the scheduler
// is asked first (CJobInquiry): a job that holds its whole document ends the
// task done, one whose fate cannot be learnt fails it as unconfirmed. Tasks
// in an end state are never touched.

#include "CRequestInfo.h"
#include "JobInquiry.h"
#include "TaskDispatch.h"

#include <QDateTime>
#include <QString>
#include <memory>

class CTaskLiveness
{
public:
    // A waiting task without a recorded client by nRegisterLimitMs after the
    // request never got one. The service records every client it starts at
    // once, so only a row whose service stopped before starting its client,
    // or whose record could not be written, waits here.
    explicit CTaskLiveness(CTaskDispatch& dispatch, qint64 nRegisterLimitMs = kRegisterLimitMs)
        : m_dispatch(dispatch), m_nRegisterLimitMs(nRegisterLimitMs)
    {
    }

    static const qint64 kRegisterLimitMs = 60000;
    // The limit the settings file names ([Limits] registerLimitMs), at most a day.
    static qint64 ConfiguredRegisterLimitMs(const QString& strSettingsPath);

    static QString GoneText();
    // Running, waiting, or printed with the preview open: a client still owes an end.
    static bool IsUnfinished(int nStatus);
    // Whether an unfinished task's client is gone at the moment now.
    bool IsClientGone(const CRequestInfo& info, const QDateTime& now) const;

    enum class Settled {
        No,           // the task has ended, or its client lives
        Asking,       // its client is gone, and the scheduler is asked about its job (answered())
        Written,      // its client is gone: the end is in the store
        NotWritten,   // its client is gone, and the store did not take the end
    };
    // When the record's task is unfinished and its client gone, puts the end
    // into the record and writes it into the store: failed, or as the
    // scheduler answered about the task's job. The row is read again after
    // the test, so an end the client wrote meanwhile stays. A store that
    // takes no writes (read-only) cannot keep the task waiting: the record
    // holds the end all the same.
    Settled Settle(CRequestInfo& info);
    // Tells when the scheduler's answer about a task's job came: the task
    // is settled at its next read.
    const CJobInquiry& Inquiry() const { return m_inquiry; }

    // The state of a task of any service start, settled first; a task that
    // matches no row keeps the record's state (waiting when new).
    CTaskDispatch::EmReadResult ReadSettledStatus(const QString& strTaskUUID, CRequestInfo& info);

    // True when a task of this service runs with its client alive; running
    // tasks whose client is gone are settled on the way. False also when the
    // store fails.
    bool HasLiveRunningTask(const QString& strServiceUUID);

    // Settles every unfinished task of the store, whichever service start
    // wrote it; returns how many were settled.
    int SettleAbandonedTasks();

private:
    // The end of a task whose client is gone, in the record; false while
    // its job is asked about.
    bool EndOfGone(CRequestInfo& info);

    CTaskDispatch& m_dispatch;
    const qint64 m_nRegisterLimitMs;
    CJobInquiry m_inquiry;
};
