/*
 * Changes one stored task by reading it, letting the caller edit the copy in memory and writing
 * that back.
 */
#include "TaskRecord.h"

#include "VogDB.h"

#include <memory>

bool TaskRecord::Update(const QString& strTaskId, const std::function<void(CRequestInfo&)>& change,
                        QString& strError)
{
    VogDB db;
    if (!db.Open()) {
        strError = QStringLiteral("task store cannot be opened");
        return false;
    }
    auto pInfo = std::make_shared<CRequestInfo>();
    bool bOk = db.ReadRequestInfo(pInfo, QStringLiteral("TaskUUID = ?"), {strTaskId});
    // The callback runs only on a task that was read; a failed read and a failed write end in the
    // same error text.
    if (bOk) {
        change(*pInfo);
        bOk = db.UpdateRequestInfo(*pInfo);
    }
    db.Close();
    if (!bOk)
        strError = QStringLiteral("task %1 cannot be written to the store").arg(strTaskId);
    return bOk;
}
