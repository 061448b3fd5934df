#pragma once
// A job the scheduler holds for a print of this client, asked about and
// cancelled over links of their own (SchedulerLink): once the link of its
// upload is lost, only a new one can tell what became of it.

#include <QString>

class ScheduledJob
{
public:
    ScheduledJob(const QString& strQueue, int nJobId) : m_strQueue(strQueue), m_nJobId(nJobId) {}

    enum class State {
        WithDocument,   // completed, or waiting, held or printing with its document
        Incoming,       // still waiting for its document
        Ended,          // cancelled or aborted
        Unknown,        // the scheduler could not be asked
    };
    // What the job has come to; strWhy tells why it is Unknown.
    State Ask(QString& strWhy) const;

    enum class Cancel { Done, Refused, Unknown };
    // Cancels the job: Refused when the scheduler answered that it cannot (an
    // ended job), Unknown with strWhy when it could not be asked.
    Cancel CancelIt(QString& strWhy) const;

    // "打印机 <queue> 的作业 <id>", for the log and the texts of a print.
    QString Name() const;

private:
    const QString m_strQueue;
    const int m_nJobId;
};
