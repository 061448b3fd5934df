#pragma once
// One print task: one row of the task table vog_printtask.

#include "SecretMask.h"
#include <QDateTime>
#include <QString>

// A new identifier: a random UUID as 32 lower-case hexadecimal digits. Names
// services, tasks, batches and store connections.
QString CreateUUID();

class CRequestInfo
{
public:
    enum EmPrintStatus {
        Completed = 0,
        Running = 1,
        Failed = 2,
        Waiting = 3,
        Cancelled = 4,
        Printed = 5,   // printed from the preview, which may still be open
    };

    CRequestInfo() = default;
    virtual ~CRequestInfo() = default;

    QString GetFileTypeName() const { return m_strFileTypeName; }
    void SetFileTypeName(const QString& strName) { m_strFileTypeName = strName; }

    // Two accessor pairs reach the one state field.
    int getStatus() const { return m_emStatus; }
    void setStatus(const EmPrintStatus& emStatus) { m_emStatus = emStatus; }
    EmPrintStatus GetReqPrintStatus() const { return m_emStatus; }
    void SetReqPrintStatus(EmPrintStatus emStatus) { m_emStatus = emStatus; }

    QString GetErrorId() const { return m_strErrorId; }
    void SetErrorId(const QString& strErrorId) { m_strErrorId = strErrorId; }

    QString GetReqParams() const { return m_strReqParams; }
    void SetReqParams(const QString& strParams) { m_strReqParams = strParams; }

    QDateTime GetReqDateTime() const { return m_reqDateTime; }
    void SetReqDateTime(const QDateTime& time) { m_reqDateTime = time; }

    long long GetPrintPID() const { return m_nPid; }
    void SetPrintPID(long long nPid) { m_nPid = nPid; }
    // The moment the print client started (ProcessStat), 0 when not recorded:
    // with the process id it tells the client from a later process that was
    // given the same id.
    qint64 GetPrintStartTicks() const { return m_nPidStartTicks; }
    void SetPrintStartTicks(qint64 nTicks) { m_nPidStartTicks = nTicks; }

    QDateTime GetStartTime() const { return m_startTime; }
    void SetStartTime(const QDateTime& time) { m_startTime = time; }

    QDateTime getEndTime() const { return m_endTime; }
    void setEndTime(const QDateTime& time) { m_endTime = time; }

    QString getTaskUUID() const { return m_strTaskUUID; }
    void setTaskUUID(const QString& strUUID) { m_strTaskUUID = strUUID; }

    QString getServiceUUID() const { return m_strServiceUUID; }
    void setServiceUUID(const QString& strUUID) { m_strServiceUUID = strUUID; }

    int GetTaskMode() const { return m_nTaskMode; }
    void SetTaskMode(int nMode) { m_nTaskMode = nMode; }

    // A spare integer: no column, nothing sets it.
    int GetTaskStatus() const { return m_nTaskStatus; }
    void SetTaskStatus(int nStatus) { m_nTaskStatus = nStatus; }

    QString GetErrorDesc() const { return m_strErrorDesc; }
    // Error texts are shown by the task viewer and saved with its records: a
    // text is masked here, once, where a program sets it to be written; a
    // record read from the store takes the stored text as it is.
    void SetErrorDesc(const QString& strDesc) { m_strErrorDesc = SecretMask::Text(strDesc); }

    QString getTaskBatch() const { return m_strTaskBatch; }
    void setTaskBatch(const QString& strBatch) { m_strTaskBatch = strBatch; }

    // The print job the client handed its document to and whose end it has
    // not written yet: the printer it chose ("queue" or "queue/instance")
    // and the job's id; empty and 0 for none. Whoever finds the client gone
    // asks the scheduler what became of it.
    QString GetPrintQueue() const { return m_strPrintQueue; }
    int GetPrintJobId() const { return m_nPrintJobId; }
    void SetPrintJob(const QString& strQueue, int nJobId)
    {
        m_strPrintQueue = strQueue;
        m_nPrintJobId = nJobId;
    }

    // Done, failed or cancelled: nobody writes the task's state again.
    static bool IsEndState(int nStatus);
    // The error id of a task whose print client could not start, by the
    // task's mode (1 preview, any other a print).
    static QString StartFailureId(int nTaskMode);
    // The error id of a failed print that may have printed all the same: the
    // queue's answer to its document was lost, and the job could not be asked.
    static QString UnconfirmedPrintId();
    // The error id of a task that failed otherwise, by the task's mode (1
    // preview, any other a print): the answer code a status query gives it.
    static QString FailureId(int nTaskMode);

    // The state as shown to people.
    QString GetStatusString() const;
    // The print service's answer code for the state.
    int getRespStatus() const;

private:
    // The store fills a record read with the text as it was written: masked
    // then. Reading masks nothing: the service reads rows on its only thread.
    friend class VogDB;
    void SetStoredErrorDesc(const QString& strDesc) { m_strErrorDesc = strDesc; }

    QString m_strFileTypeName = QStringLiteral("vxr");
    EmPrintStatus m_emStatus = Waiting;
    QString m_strErrorId = QStringLiteral("task_accept");
    QString m_strReqParams;
    QDateTime m_reqDateTime;
    qint64 m_nPid = 0;
    qint64 m_nPidStartTicks = 0;
    QDateTime m_startTime;
    QDateTime m_endTime;
    QString m_strTaskUUID;
    QString m_strServiceUUID;
    int m_nTaskMode = 0;
    int m_nTaskStatus = 0;
    QString m_strErrorDesc;
    QString m_strTaskBatch;
    QString m_strPrintQueue;
    int m_nPrintJobId = 0;
};
