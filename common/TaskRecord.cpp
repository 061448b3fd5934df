#include "TaskRecord.h"

#include "VogDB.h"

#include <memory>

TaskRecord::Outcome TaskRecord::Update(const QString& strTaskId,
                                       const std::function<void(CRequestInfo&)>& change, QString& strError)
{
    VogDB db;
    if (!db.Open()) {
        strError = QStringLiteral("task store cannot be opened");
        return Outcome::NotWritten;
    }
    auto pInfo = std::make_shared<CRequestInfo>();
    Outcome outcome = Outcome::NotWritten;
    if (db.ReadRequestInfo(pInfo, QStringLiteral("TaskUUID = ?"), {strTaskId})) {
        // A new record's identifier is empty: only a row read fills it.
        const bool bHasRow = !pInfo->getTaskUUID().isEmpty();
        int nRowsChanged = 0;
        if (bHasRow && CRequestInfo::IsEndState(pInfo->getStatus())) {
            outcome = Outcome::AlreadyEnded;
        } else {
            pInfo->setTaskUUID(strTaskId);
            change(*pInfo);
            if (db.UpdateRequestInfo(*pInfo, &nRowsChanged))
                outcome = bHasRow && nRowsChanged == 0 ? Outcome::AlreadyEnded : Outcome::Written;
        }
    }
    db.Close();
    if (outcome == Outcome::AlreadyEnded)
        strError = QStringLiteral("task %1 has already ended; its state is left as it is").arg(strTaskId);
    else if (outcome == Outcome::NotWritten)
        strError = QStringLiteral("task %1 cannot be written to the store").arg(strTaskId);
    return outcome;
}
