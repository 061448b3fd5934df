#include "TaskDispatch.h"

#include "ServerAnswer.h"

#include "DetachedStart.h"
#include "ProcessStat.h"
#include "Service/remotereqconf.h"
#include "VogDB.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>

#include <csignal>
#include <sys/types.h>

namespace {

const QString kPrintClientName = QStringLiteral("vogPrinter");
const QByteArray kPrintClientComm = kPrintClientName.toUtf8();

// A process the kernel shows is the client when it bears the client's name,
// has not ended, and started at the given moment (when one is given).
bool IsPrintClient(const ProcessStat& stat, qint64 nStartTicks)
{
    // A client that ended but was not reaped yet (a zombie) has ended all the same.
    return stat.name == kPrintClientComm && !stat.HasEnded()
           && (nStartTicks == 0 || stat.nStartTicks == nStartTicks);
}

bool IsPid(qint64 nPid)
{
    return nPid > 0 && nPid == static_cast<pid_t>(nPid);
}

// The service decides by a task's state and client: it reads no request or
// error text, which may be as long as a request may be, on its one thread.
constexpr VogDB::TaskColumns kState = VogDB::TaskColumns::State;

}  // namespace

CTaskDispatch::CTaskDispatch() = default;

CTaskDispatch::~CTaskDispatch() = default;

CTaskDispatch::EmReadResult CTaskDispatch::ReadResultOf(CServiceStore::EmResult result)
{
    switch (result) {
    case CServiceStore::Ran:
        return ReadOk;
    case CServiceStore::NoStore:
        return ReadNoStore;
    default:
        return ReadStatementFailed;
    }
}

void CTaskDispatch::SetStoreNoticeHandler(std::function<void(const StoreNotice&)> handler)
{
    m_store.SetNoticeHandler([this, handler](const StoreNotice& notice) {
        if (notice.kind == StoreNotice::FolderSetAside && !notice.strNotCarried.isEmpty()) {
            for (const QString& strTask : TasksOfLiveClients())
                m_leftBehind.insert(strTask);
        }
        handler(notice);
    });
}

bool CTaskDispatch::WriteOneInfo2SqlDB(const QString& strServiceUUID, const QString& strTaskUUID,
                                       const QString& strFileTypeName, const QString& strReqParams, int nMode,
                                       const QString& strBatchId)
{
    if (strServiceUUID.isEmpty() || strTaskUUID.isEmpty() || strReqParams.isEmpty())
        return false;
    CRequestInfo info;
    info.SetFileTypeName(strFileTypeName);
    info.setEndTime(QDateTime::currentDateTime());
    info.SetStartTime(QDateTime::currentDateTime());
    info.SetReqDateTime(QDateTime::currentDateTime());
    info.SetReqParams(strReqParams);
    info.setTaskUUID(strTaskUUID);
    info.setServiceUUID(strServiceUUID);
    info.SetTaskMode(nMode);
    info.setStatus(CRequestInfo::Waiting);
    info.setTaskBatch(strBatchId);
    return m_store.Run([&info](VogDB& db) { return db.WriteRequestInfo(info); }) == CServiceStore::Ran;
}

bool CTaskDispatch::UpdateOneInfo(const QString& strServiceUUID, const QString& strTaskUUID,
                                  const QString& strErrorId, qint64 nPid)
{
    if (strServiceUUID.isEmpty() || strTaskUUID.isEmpty())
        return false;
    bool bRead = false;
    m_store.Run([&](VogDB& db) {
        // A task whose client never started has no error text to keep.
        auto pInfo = std::make_shared<CRequestInfo>();
        bRead = db.ReadRequestInfo(pInfo, QStringLiteral("ServiceUUID = ? AND TaskUUID = ?"),
                                   {strServiceUUID, strTaskUUID}, kState);
        if (!bRead)
            return false;
        pInfo->SetErrorId(strErrorId);
        pInfo->SetPrintPID(nPid);
        // No client will ever end this task: it failed, and a status query says so.
        pInfo->setStatus(CRequestInfo::Failed);
        if (db.UpdateRequestInfo(*pInfo))
            return true;
        qWarning().noquote() << "cannot mark task" << strTaskUUID << "as failed";
        return false;
    });
    return bRead;
}

CTaskDispatch::EmReadResult CTaskDispatch::ReadTask(const QString& strServiceUUID, const QString& strTaskUUID,
                                                    const std::shared_ptr<CRequestInfo>& pInfo)
{
    return ReadResultOf(m_store.Run([&](VogDB& db) {
        return db.ReadRequestInfo(pInfo, QStringLiteral("ServiceUUID = ? AND TaskUUID = ?"),
                                  {strServiceUUID, strTaskUUID}, kState);
    }));
}

CTaskDispatch::EmReadResult CTaskDispatch::ReadTaskStatus(const QString& strTaskUUID, CRequestInfo& info)
{
    auto emStatus = static_cast<CRequestInfo::EmPrintStatus>(info.getStatus());
    QString strErrorId = info.GetErrorId();
    const EmReadResult result = ReadResultOf(
        m_store.Run([&](VogDB& db) { return db.ReadRequestStatus(strTaskUUID, emStatus, &strErrorId); }));
    info.setStatus(emStatus);
    info.SetErrorId(strErrorId);
    return result;
}

bool CTaskDispatch::ReadAnyTask(const QString& strTaskUUID, const std::shared_ptr<CRequestInfo>& pInfo)
{
    pInfo->setTaskUUID(QString());
    const bool bRead = m_store.Run([&](VogDB& db) {
        return db.ReadRequestInfo(pInfo, QStringLiteral("TaskUUID = ?"), {strTaskUUID}, kState);
    }) == CServiceStore::Ran;
    return bRead && pInfo->getTaskUUID() == strTaskUUID;
}

bool CTaskDispatch::ReadTasksInState(QVector<std::shared_ptr<CRequestInfo>>& tasks,
                                     CRequestInfo::EmPrintStatus emStatus)
{
    return m_store.Run([&](VogDB& db) {
        QVector<std::shared_ptr<CRequestInfo>> read;
        if (!db.ReadRequestInfo(read, QStringLiteral("Status = ?"), {static_cast<int>(emStatus)}, kState))
            return false;
        tasks += read;
        return true;
    }) == CServiceStore::Ran;
}

bool CTaskDispatch::ReadRunningTasks(const QString& strServiceUUID, QVector<std::shared_ptr<CRequestInfo>>& tasks)
{
    return m_store.Run([&](VogDB& db) {
        QVector<std::shared_ptr<CRequestInfo>> read;
        if (!db.ReadRequestInfoByPrintStatus(read, strServiceUUID, CRequestInfo::Running, kState))
            return false;
        tasks += read;
        return true;
    }) == CServiceStore::Ran;
}

bool CTaskDispatch::UpdateTask(const CRequestInfo& info)
{
    return m_store.Run([&info](VogDB& db) { return db.UpdateRequestInfo(info); }) == CServiceStore::Ran;
}

bool CTaskDispatch::StartPrintClient(const QString& strTaskUUID, int nMode)
{
    const QString strProgram = QCoreApplication::applicationDirPath() + QLatin1Char('/') + kPrintClientName;
    qDebug().noquote() << "\r\n" + strProgram + "\r\n";
    ForgetEndedClients();
    qint64 nPid = 0;
    QString strError;
    if (!StartDetachedProgram(strProgram, {strTaskUUID}, m_reaper, &nPid, strError)) {
        qWarning().noquote() << strError;
        return false;
    }
    m_startedClients.insert(nPid, {strTaskUUID, nMode});
    const qint64 nStartTicks = ProcessStat::StartTicksOf(nPid);
    // A client whose record failed here still writes its own as it starts.
    if (m_store.Run([&](VogDB& db) { return db.RecordPrintClient(strTaskUUID, nPid, nStartTicks); })
        != CServiceStore::Ran)
        qWarning().noquote() << "cannot record the print client" << nPid << "of task" << strTaskUUID;
    return true;
}

bool CTaskDispatch::HasLiveClient(const QString& strTaskUUID) const
{
    for (auto it = m_startedClients.constBegin(); it != m_startedClients.constEnd(); ++it) {
        if (it->strTaskUUID == strTaskUUID && m_reaper.IsWatched(static_cast<pid_t>(it.key())))
            return true;
    }
    return false;
}

QStringList CTaskDispatch::TasksOfLiveClients() const
{
    QStringList tasks;
    for (auto it = m_startedClients.constBegin(); it != m_startedClients.constEnd(); ++it) {
        if (m_reaper.IsWatched(static_cast<pid_t>(it.key())))
            tasks << it->strTaskUUID;
    }
    return tasks;
}

bool CTaskDispatch::StoreLostTask(const QString& strServiceUUID, const QString& strTaskUUID)
{
    const QString strMovedTo = m_store.FolderMovedTo();
    const QString strWhy = strMovedTo.isEmpty()
        ? QStringLiteral("任务存储里已没有这个任务的记录（存储文件被删除或替换），无从得知任务的结果")
        : QStringLiteral("打印服务的文件夹被移到 %1，这个任务的记录没能带到新的文件夹，无从得知任务的结果").arg(strMovedTo);
    CRequestInfo info;
    info.setServiceUUID(strServiceUUID);
    info.setTaskUUID(strTaskUUID);
    info.SetReqParams(QLatin1String(""));   // gone with the row; the column takes no null
    for (auto it = m_startedClients.constBegin(); it != m_startedClients.constEnd(); ++it) {
        if (it->strTaskUUID == strTaskUUID) {
            info.SetTaskMode(it->nMode);
            info.SetPrintPID(it.key());
        }
    }
    const QDateTime now = QDateTime::currentDateTime();
    info.SetReqDateTime(now);
    info.SetStartTime(now);
    info.setEndTime(now);
    info.setStatus(CRequestInfo::Failed);
    info.SetErrorId(CRequestInfo::UnconfirmedPrintId());
    info.SetErrorDesc(strWhy);
    const bool bStored = m_store.Run([&info](VogDB& db) { return db.WriteRequestInfo(info); }) == CServiceStore::Ran;
    qWarning().noquote() << QStringLiteral("Task %1 is no longer in the task store; %2: %3")
                                .arg(strTaskUUID,
                                     bStored ? QStringLiteral("it is stored failed") : QStringLiteral("it cannot be stored"),
                                     strWhy);
    return bStored;
}

QString CTaskDispatch::TaskOfClient(qint64 nClientPid) const
{
    return m_startedClients.value(nClientPid).strTaskUUID;
}

bool CTaskDispatch::IsDirectPrintClient(qint64 nClientPid) const
{
    const auto client = m_startedClients.constFind(nClientPid);
    return client != m_startedClients.constEnd() && client->nMode == ModePrint;
}

bool CTaskDispatch::ReadPrintEnd(const QString& strTaskUUID, PrintEnd& end)
{
    // The whole row, request and error text too: read only for a client that has ended.
    auto pInfo = std::make_shared<CRequestInfo>();
    const bool bRead = m_store.Run([&](VogDB& db) {
        return db.ReadRequestInfo(pInfo, QStringLiteral("TaskUUID = ?"), {strTaskUUID});
    }) == CServiceStore::Ran;
    if (!bRead || pInfo->getTaskUUID() != strTaskUUID)
        return false;
    end.bFailed = pInfo->getStatus() == CRequestInfo::Failed;
    if (!end.bFailed && (pInfo->getStatus() != CRequestInfo::Completed || pInfo->GetErrorDesc().isEmpty()))
        return false;
    end.strReason = pInfo->GetErrorDesc();
    end.strErrorId = pInfo->GetErrorId();
    CRemoteReqConf request;
    QString strError;
    // A request the service took is read again as it was read then; one that
    // cannot be is named by its task alone.
    if (request.ReadReqContentJSON(pInfo->GetReqParams(), strError))
        end.strTitle = DocumentTitle(request);
    return true;
}

void CTaskDispatch::ForgetEndedClients()
{
    for (auto it = m_startedClients.begin(); it != m_startedClients.end();) {
        if (::kill(static_cast<pid_t>(it.key()), 0) == 0)
            ++it;
        else
            it = m_startedClients.erase(it);
    }
}

bool CTaskDispatch::IsClientAlive(const CRequestInfo& info) const
{
    const qint64 nPid = info.GetPrintPID();
    if (!IsPid(nPid))
        return false;
    const auto started = m_startedClients.constFind(nPid);
    const bool bStartedForTask = started != m_startedClients.constEnd() && started->strTaskUUID == info.getTaskUUID();
    // A client this service started has ended for the service once the
    // reaper has reaped it, and not before: its end is then told by
    // childEnded alone, never first by whichever read came by meanwhile.
    if (bStartedForTask && m_reaper.IsWatched(static_cast<pid_t>(nPid)))
        return true;
    ProcessStat stat;
    if (ProcessStat::Read(nPid, stat))
        return IsPrintClient(stat, info.GetPrintStartTicks());
    // Not shown: gone, or hidden from this user. Only a client this service
    // started for this very task is asked for by its pid; a pid given to a
    // process of another user answers EPERM and is not the client.
    return bStartedForTask && ::kill(static_cast<pid_t>(nPid), 0) == 0;
}

bool CTaskDispatch::IsExistProcessByPID(qint64 nPid, qint64 nStartTicks)
{
    if (!IsPid(nPid))
        return false;
    // One read of /proc/PID/stat answers all: it holds the name, the state and the start moment.
    ProcessStat stat;
    return ProcessStat::Read(nPid, stat) && IsPrintClient(stat, nStartTicks);
}
