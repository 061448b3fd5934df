/*
 * Changes one task's row in the default store, in a single attempt or in a loop with a time limit.
 * Update makes one call of Attempt; UpdateWithin and WriteEnd share the loop in TryWithin, which
 * calls Attempt until it gets a final outcome or runs out of time. The Refusal that Attempt passes
 * back decides whether the loop goes on, and under which limit. The caller's change may run more
 * than once, each time on a newly read record, so it must bear repeating.
 */
#include "TaskRecord.h"

#include "PrivateFiles.h"
#include "VogDB.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <memory>

namespace {

// Between two attempts; an attempt on a held store waits inside it already.
constexpr int kRetryPauseMs = 500;
constexpr qint64 kLogIntervalMs = 60000;

}  // namespace

TaskRecord::Outcome TaskRecord::Update(const QString& strTaskId, const Change& change, QString& strError)
{
    Refusal refusal = Refusal::None;
    return Attempt(strTaskId, change, strError, refusal);
}

TaskRecord::Outcome TaskRecord::Attempt(const QString& strTaskId, const Change& change, QString& strError,
                                        Refusal& refusal)
{
    VogDB db;
    if (!db.Open()) {
        // A refused folder is split in two here, because WriteEnd waits for a folder open to
        // others' writing but not for one refused on other grounds.
        if (!db.FolderRefused())
            refusal = db.RefusedWrite() ? Refusal::Writes : Refusal::None;
        else
            refusal = PrivateFiles::IsOpenToOthersWriting(VogDB::DefaultFolder()) ? Refusal::FolderOpen : Refusal::Folder;
        strError = QStringLiteral("task %1: the task store cannot be opened").arg(strTaskId);
        if (!db.Refusal().isEmpty())
            strError += QStringLiteral(": ") + db.Refusal();
        return Outcome::NotWritten;
    }
    auto pInfo = std::make_shared<CRequestInfo>();
    Outcome outcome = Outcome::NotWritten;
    if (db.ReadRequestInfo(pInfo, QStringLiteral("TaskUUID = ?"), {strTaskId})) {
        // A new record's identifier is empty: only a row read fills it.
        const bool bHasRow = !pInfo->getTaskUUID().isEmpty();
        int nRowsChanged = 0;
        if (!bHasRow) {
            outcome = Outcome::NoTask;
        } else if (CRequestInfo::IsEndState(pInfo->getStatus())) {
            outcome = Outcome::AlreadyEnded;
        } else {
            change(*pInfo);
            // An update that succeeds but changes 0 rows is final: the outcome is AlreadyEnded,
            // which the loop in TryWithin does not retry.
            if (db.UpdateRequestInfo(*pInfo, &nRowsChanged))
                outcome = nRowsChanged == 0 ? Outcome::AlreadyEnded : Outcome::Written;
        }
    }
    db.Close();
    const bool bRefused = outcome == Outcome::NotWritten && db.RefusedWrite();
    refusal = bRefused ? Refusal::Writes : Refusal::None;
    if (outcome == Outcome::AlreadyEnded)
        strError = QStringLiteral("task %1 has already ended; its state is left as it is").arg(strTaskId);
    else if (outcome == Outcome::NoTask)
        strError = QStringLiteral("the task store %1 holds no task %2; nothing is written")
                       .arg(VogDB::DefaultFilePath(), strTaskId);
    else if (bRefused)
        strError = QStringLiteral("task %1 cannot be written: the task store takes no writes").arg(strTaskId);
    else if (outcome == Outcome::NotWritten)
        strError = QStringLiteral("task %1 cannot be written to the store").arg(strTaskId);
    return outcome;
}

TaskRecord::Outcome TaskRecord::UpdateWithin(int nLimitMs, const QString& strTaskId, const Change& change,
                                             QString& strError)
{
    return TryWithin(nLimitMs, false, strTaskId, change, strError);
}

TaskRecord::Outcome TaskRecord::TryWithin(int nLimitMs, bool bEndWaitsForSetAside, const QString& strTaskId,
                                          const Change& change, QString& strError)
{
    const QDeadlineTimer deadline(nLimitMs);
    // A store that takes no writes (a read-only folder) is not waited for as
    // one another program holds: its writer, and whoever waits for the
    // task's end, learn of the failure within the store's wait.
    const QDeadlineTimer refusedDeadline(std::min<qint64>(nLimitMs, VogDB::SemaphoreWaitLimit()));
    QElapsedTimer waiting;
    waiting.start();
    // Starts one interval in the past, so the first failure that is retried is logged at once: 0 -
    // (-60000) reaches 60000.
    qint64 nLoggedAtMs = -kLogIntervalMs;
    for (;;) {
        Refusal refusal = Refusal::None;
        const Outcome outcome = Attempt(strTaskId, change, strError, refusal);
        if (refusal == Refusal::FolderOpen)
            refusal = bEndWaitsForSetAside ? Refusal::Writes : Refusal::Folder;
        // Chosen anew after each attempt, but both limits run from the start of the call. With
        // limits of 1800000 and 10000 ms, a refusal of writes first met after 15 s ends the loop
        // at once, while a held store is retried for 30 minutes.
        const QDeadlineTimer& tryUntil = refusal == Refusal::Writes ? refusedDeadline : deadline;
        if (outcome != Outcome::NotWritten || refusal == Refusal::Folder || tryUntil.hasExpired())
            return outcome;
        if (waiting.elapsed() - nLoggedAtMs >= kLogIntervalMs) {
            nLoggedAtMs = waiting.elapsed();
            qWarning().noquote() << QStringLiteral("%1; trying again for up to %2 s more")
                                        .arg(strError)
                                        .arg(tryUntil.remainingTime() / 1000);
        }
        // With 200 ms left it sleeps 200, not 500, and then makes one last attempt. The limit
        // therefore bounds when attempts start, and the call can return somewhat later.
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(kRetryPauseMs, tryUntil.remainingTime())));
    }
}

TaskRecord::Outcome TaskRecord::WriteEnd(const QString& strTaskId, const Change& change, QString& strError)
{
    return TryWithin(kEndLimitMs, true, strTaskId, change, strError);
}
