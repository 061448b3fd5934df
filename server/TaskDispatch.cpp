#include "TaskDispatch.h"

#include "DetachedStart.h"
#include "ProcessStat.h"
#include "VogDB.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>

#include <sys/types.h>

namespace {

const QString kPrintClientName = QStringLiteral("vogPrinter");
const QByteArray kPrintClientComm = kPrintClientName.toUtf8();

}  // namespace

CTaskDispatch::CTaskDispatch() = default;

CTaskDispatch::~CTaskDispatch()
{
    if (m_pStore)
        m_pStore->Close();
}

VogDB* CTaskDispatch::Store()
{
    if (!m_pStore) {
        m_pStore = std::make_unique<VogDB>();
        if (!m_pStore->Open()) {
            m_pStore.reset();
            return nullptr;
        }
    }
    return m_pStore.get();
}

bool CTaskDispatch::Kept(bool bRan)
{
    if (!bRan && m_pStore) {
        m_pStore->Close();
        m_pStore.reset();
    }
    return bRan;
}

bool CTaskDispatch::WriteOneInfo2SqlDB(const QString& strServiceUUID, const QString& strTaskUUID,
                                       const QString& strFileTypeName, const QString& strReqParams, int nMode,
                                       const QString& strBatchId)
{
    if (strServiceUUID.isEmpty() || strTaskUUID.isEmpty() || strReqParams.isEmpty())
        return false;
    VogDB* pDb = Store();
    if (!pDb)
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
    return Kept(pDb->WriteRequestInfo(info));
}

bool CTaskDispatch::UpdateOneInfo(const QString& strServiceUUID, const QString& strTaskUUID,
                                  const QString& strErrorId, qint64 nPid)
{
    if (strServiceUUID.isEmpty() || strTaskUUID.isEmpty())
        return false;
    VogDB* pDb = Store();
    if (!pDb)
        return false;
    auto pInfo = std::make_shared<CRequestInfo>();
    const bool bRead = pDb->ReadRequestInfo(pInfo, QStringLiteral("ServiceUUID = ? AND TaskUUID = ?"),
                                          {strServiceUUID, strTaskUUID});
    if (bRead) {
        pInfo->SetErrorId(strErrorId);
        pInfo->SetPrintPID(nPid);
        // No client will ever end this task: it failed, and a status query says so.
        pInfo->setStatus(CRequestInfo::Failed);
        if (!Kept(pDb->UpdateRequestInfo(*pInfo)))
            qWarning().noquote() << "cannot mark task" << strTaskUUID << "as failed";
    }
    return Kept(bRead);
}

CTaskDispatch::EmReadResult CTaskDispatch::ReadTask(const QString& strServiceUUID, const QString& strTaskUUID,
                                                    const std::shared_ptr<CRequestInfo>& pInfo)
{
    VogDB* pDb = Store();
    if (!pDb)
        return ReadNoStore;
    const bool bRead = pDb->ReadRequestInfo(pInfo, QStringLiteral("ServiceUUID = ? AND TaskUUID = ?"),
                                            {strServiceUUID, strTaskUUID});
    return Kept(bRead) ? ReadOk : ReadStatementFailed;
}

CTaskDispatch::EmReadResult CTaskDispatch::ReadTaskStatus(const QString& strTaskUUID, CRequestInfo& info)
{
    VogDB* pDb = Store();
    if (!pDb)
        return ReadNoStore;
    CRequestInfo::EmPrintStatus emStatus = static_cast<CRequestInfo::EmPrintStatus>(info.getStatus());
    const bool bRead = Kept(pDb->ReadRequestStatus(strTaskUUID, emStatus));
    info.setStatus(emStatus);
    return bRead ? ReadOk : ReadStatementFailed;
}

bool CTaskDispatch::ReadAnyTask(const QString& strTaskUUID, const std::shared_ptr<CRequestInfo>& pInfo)
{
    VogDB* pDb = Store();
    if (!pDb)
        return false;
    pInfo->setTaskUUID(QString());
    const bool bRead = Kept(pDb->ReadRequestInfo(pInfo, QStringLiteral("TaskUUID = ?"), {strTaskUUID}));
    return bRead && pInfo->getTaskUUID() == strTaskUUID;
}

bool CTaskDispatch::ReadTasksInState(QVector<std::shared_ptr<CRequestInfo>>& tasks,
                                     CRequestInfo::EmPrintStatus emStatus)
{
    VogDB* pDb = Store();
    if (!pDb)
        return false;
    return Kept(pDb->ReadRequestInfo(tasks, QStringLiteral("Status = ?"), {static_cast<int>(emStatus)}));
}

bool CTaskDispatch::ReadRunningTasks(const QString& strServiceUUID, QVector<std::shared_ptr<CRequestInfo>>& tasks)
{
    VogDB* pDb = Store();
    if (!pDb)
        return false;
    return Kept(pDb->ReadRequestInfoByPrintStatus(tasks, strServiceUUID, CRequestInfo::Running));
}

bool CTaskDispatch::UpdateTask(const CRequestInfo& info)
{
    VogDB* pDb = Store();
    if (!pDb)
        return false;
    return Kept(pDb->UpdateRequestInfo(info));
}

bool CTaskDispatch::StartPrintClient(const QString& strTaskUUID)
{
    const QString strProgram = QCoreApplication::applicationDirPath() + QLatin1Char('/') + kPrintClientName;
    qDebug().noquote() << "\r\n" + strProgram + "\r\n";
    qint64 nPid = 0;
    QString strError;
    if (!StartDetachedProgram(strProgram, {strTaskUUID}, &nPid, strError)) {
        qWarning().noquote() << strError;
        return false;
    }
    VogDB* pDb = Store();
    // A client whose record failed here still writes its own as it starts.
    if (!pDb || !Kept(pDb->RecordPrintClient(strTaskUUID, nPid, ProcessStat::StartTicksOf(nPid))))
        qWarning().noquote() << "cannot record the print client" << nPid << "of task" << strTaskUUID;
    return true;
}

bool CTaskDispatch::IsExistProcessByPID(qint64 nPid, qint64 nStartTicks)
{
    if (nPid != static_cast<pid_t>(nPid))
        return false;
    // One read of /proc/PID/stat answers all: it is there for any user's
    // process, and holds the name, the state and the start moment.
    ProcessStat stat;
    if (!ProcessStat::Read(nPid, stat) || stat.name != kPrintClientComm)
        return false;
    // A client that ended but was not reaped yet (a zombie) has ended all the same.
    return !stat.HasEnded() && (nStartTicks == 0 || stat.nStartTicks == nStartTicks);
}
