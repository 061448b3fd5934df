#include "TaskRecord.h"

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
    VogDB db;
    if (!db.Open()) {
        strError = QStringLiteral("task %1: the task store cannot be opened").arg(strTaskId);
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

TaskRecord::Outcome TaskRecord::UpdateWithin(int nLimitMs, const QString& strTaskId, const Change& change,
                                             QString& strError)
{
    const QDeadlineTimer deadline(nLimitMs);
    QElapsedTimer waiting;
    waiting.start();
    qint64 nLoggedAtMs = -kLogIntervalMs;
    for (;;) {
        const Outcome outcome = Update(strTaskId, change, strError);
        if (outcome != Outcome::NotWritten || deadline.hasExpired())
            return outcome;
        if (waiting.elapsed() - nLoggedAtMs >= kLogIntervalMs) {
            nLoggedAtMs = waiting.elapsed();
            qWarning().noquote() << QStringLiteral("%1; trying again for up to %2 s more")
                                        .arg(strError)
                                        .arg(deadline.remainingTime() / 1000);
        }
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(kRetryPauseMs, deadline.remainingTime())));
    }
}

TaskRecord::Outcome TaskRecord::WriteEnd(const QString& strTaskId, const Change& change, QString& strError)
{
    return UpdateWithin(kEndLimitMs, strTaskId, change, strError);
}
