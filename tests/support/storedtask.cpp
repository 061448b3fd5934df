#include "storedtask.h"

#include "VogDB.h"

#include <QDateTime>

namespace VogTest {

bool SeedTask(const QString& strTaskId, const QString& strReqParams, const QString& strBatch,
              CRequestInfo::EmPrintStatus eStatus, QString& strError)
{
    VogDB db;
    if (!db.Open() || !db.InitRequestInfoTable() || !db.InitLocalDataTable()) {
        strError = QStringLiteral("store cannot be prepared");
        return false;
    }
    CRequestInfo info;
    info.setTaskUUID(strTaskId);
    info.setServiceUUID(CreateUUID());
    info.SetReqParams(strReqParams);
    info.SetReqDateTime(QDateTime::currentDateTime());
    info.setTaskBatch(strBatch);
    info.setStatus(eStatus);
    const bool bOk = db.WriteRequestInfo(info);
    db.Close();
    if (!bOk)
        strError = QStringLiteral("task row cannot be written");
    return bOk;
}

std::shared_ptr<CRequestInfo> ReadTask(const QString& strTaskId)
{
    auto pInfo = std::make_shared<CRequestInfo>();
    VogDB db;
    if (db.Open())
        db.ReadRequestInfo(pInfo, QStringLiteral("TaskUUID = ?"), {strTaskId});
    db.Close();
    return pInfo;
}

}  // namespace VogTest
