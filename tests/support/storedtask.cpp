#include "storedtask.h"

#include "VogDB.h"

namespace VogTest {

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
