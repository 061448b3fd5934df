#include "TaskLiveness.h"

#include "ServiceLimits.h"

#include <QDebug>

QString CTaskLiveness::GoneText()
{
    return QStringLiteral("打印程序意外退出，任务未完成");
}

qint64 CTaskLiveness::ConfiguredRegisterLimitMs(const QString& strSettingsPath)
{
    return ConfiguredLimit(strSettingsPath, QStringLiteral("registerLimitMs"), kRegisterLimitMs, 24LL * 3600 * 1000);
}

bool CTaskLiveness::IsUnfinished(int nStatus)
{
    return nStatus == CRequestInfo::Running || nStatus == CRequestInfo::Waiting || nStatus == CRequestInfo::Printed;
}

bool CTaskLiveness::IsClientGone(const CRequestInfo& info, const QDateTime& now) const
{
    if (!IsUnfinished(info.getStatus()))
        return false;
    if (info.getStatus() == CRequestInfo::Waiting && info.GetPrintPID() == 0) {
        // No client recorded yet: one may still be starting, for a while.
        const QDateTime requested = info.GetReqDateTime();
        return !requested.isValid() || requested.msecsTo(now) >= m_nRegisterLimitMs;
    }
    return !m_dispatch.IsClientAlive(info);
}

CTaskLiveness::Settled CTaskLiveness::Settle(CRequestInfo& info)
{
    // A record the store filled no row into is no task: nothing to settle.
    if (info.getTaskUUID().isEmpty() || !IsClientGone(info, QDateTime::currentDateTime()))
        return Settled::No;
    // The client may have ended the task between the read and the test; a
    // client found gone writes no more, so the row read now is its last word.
    auto pNow = std::make_shared<CRequestInfo>();
    if (!m_dispatch.ReadAnyTask(info.getTaskUUID(), pNow))
        return Settled::No;
    if (!IsClientGone(*pNow, QDateTime::currentDateTime())) {
        info = *pNow;
        return Settled::No;
    }
    if (!EndOfGone(*pNow)) {
        info = *pNow;
        return Settled::Asking;
    }
    const bool bWritten = m_dispatch.UpdateTask(*pNow);
    const QString strWhat = QStringLiteral("Task %1 lost its print client %2 in state %3 and %4")
                                .arg(info.getTaskUUID())
                                .arg(info.GetPrintPID())
                                .arg(info.getStatus())
                                .arg(pNow->getStatus() == CRequestInfo::Completed
                                         ? QStringLiteral("is done: its job holds its whole document")
                                         : QStringLiteral("failed"));
    if (bWritten)
        qInfo().noquote() << strWhat + QLatin1Char('.');
    else
        qWarning().noquote() << strWhat + QStringLiteral("; the task store did not take its end.");
    info = *pNow;
    return bWritten ? Settled::Written : Settled::NotWritten;
}

bool CTaskLiveness::EndOfGone(CRequestInfo& info)
{
    const bool bHadJob = info.GetPrintJobId() > 0;
    CJobInquiry::Answer answer;
    if (bHadJob && !m_inquiry.Take(info.getTaskUUID(), answer)) {
        m_inquiry.Ask(info.getTaskUUID(), info.GetPrintQueue(), info.GetPrintJobId(), GoneText());
        return false;
    }
    info.setEndTime(QDateTime::currentDateTime());
    info.SetPrintJob(QString(), 0);
    if (bHadJob && answer.fate == ScheduledJob::Fate::Printed) {
        // The scheduler holds the job's whole document: the print is done.
        info.setStatus(CRequestInfo::Completed);
        return true;
    }
    info.setStatus(CRequestInfo::Failed);
    if (bHadJob && answer.fate == ScheduledJob::Fate::Unknown) {
        // It may have printed: printing it again might print it twice.
        info.SetErrorId(CRequestInfo::UnconfirmedPrintId());
        info.SetErrorDesc(answer.strText);
        return true;
    }
    info.SetErrorId(CRequestInfo::FailureId(info.GetTaskMode()));
    info.SetErrorDesc(bHadJob ? QStringLiteral("%1；%2").arg(GoneText(), answer.strText) : GoneText());
    return true;
}

CTaskDispatch::EmReadResult CTaskLiveness::ReadSettledStatus(const QString& strTaskUUID, CRequestInfo& info)
{
    const CTaskDispatch::EmReadResult result = m_dispatch.ReadTaskStatus(strTaskUUID, info);
    // Most queries find an end state: only the others cost a full read.
    if (result != CTaskDispatch::ReadOk || !IsUnfinished(info.getStatus()))
        return result;
    auto pTask = std::make_shared<CRequestInfo>();
    if (m_dispatch.ReadAnyTask(strTaskUUID, pTask)) {
        Settle(*pTask);
        info.setStatus(static_cast<CRequestInfo::EmPrintStatus>(pTask->getStatus()));
        info.SetErrorId(pTask->GetErrorId());
    }
    return result;
}

bool CTaskLiveness::HasLiveRunningTask(const QString& strServiceUUID)
{
    QVector<std::shared_ptr<CRequestInfo>> running;
    if (!m_dispatch.ReadRunningTasks(strServiceUUID, running))
        return false;
    bool bBusy = false;
    for (const auto& pTask : qAsConst(running)) {
        Settle(*pTask);   // the record then holds the row as it stands
        if (pTask->getStatus() == CRequestInfo::Running)
            bBusy = true;
    }
    return bBusy;
}

int CTaskLiveness::SettleAbandonedTasks()
{
    int nSettled = 0;
    for (const auto emStatus : {CRequestInfo::Running, CRequestInfo::Waiting, CRequestInfo::Printed}) {
        QVector<std::shared_ptr<CRequestInfo>> tasks;
        if (!m_dispatch.ReadTasksInState(tasks, emStatus)) {
            qWarning().noquote() << "cannot read the tasks in state" << emStatus << "to settle them";
            continue;
        }
        for (const auto& pTask : qAsConst(tasks)) {
            if (Settle(*pTask) == Settled::Written)
                ++nSettled;
        }
    }
    return nSettled;
}
