#pragma once
// What became of the print job of a client that ended before it wrote its
// task's end (its task's row names the job), asked of the scheduler on a
// thread of its own: a scheduler that stops answering holds up no request to
// the service. A job still waiting for its document is cancelled on the way.

#include "scheduler/scheduledjob.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

class CJobInquiry : public QObject
{
    Q_OBJECT
public:
    struct Answer
    {
        ScheduledJob::Fate fate = ScheduledJob::Fate::Unknown;
        QString strText;   // what became of the job, when it did not print
    };

    // Starts asking about the task's job, unless that is under way or
    // answered already. strCause: why its client cannot tell.
    void Ask(const QString& strTaskUUID, const QString& strQueue, int nJobId, const QString& strCause);
    // The answer about the task's job, once it came; it is forgotten then.
    bool Take(const QString& strTaskUUID, Answer& answer);

signals:
    // The answer about the task's job came (on the service's thread).
    void answered(const QString& strTaskUUID);

private:
    void Keep(const QString& strTaskUUID, int nFate, const QString& strText);

    QHash<QString, std::optional<Answer>> m_asked;   // by task; empty while asked
};

// Asks about one job on the thread it was moved to, once that starts, and
// tells the answer.
class CJobAsker : public QObject
{
    Q_OBJECT
public:
    CJobAsker(const QString& strTaskUUID, const QString& strQueue, int nJobId, const QString& strCause);
    void Run();

signals:
    void answered(const QString& strTaskUUID, int nFate, const QString& strText);

private:
    const QString m_strTaskUUID;
    const ScheduledJob m_job;
    const QString m_strCause;
};
