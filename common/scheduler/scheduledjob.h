#pragma once
// A job the scheduler holds for a print, asked about and cancelled over links
// of its own (SchedulerLink): once the link of its upload is lost (the
// connection dropped, its client ended), only a new one can tell what became
// of it.

#include <QString>

class ScheduledJob
{
public:
    ScheduledJob(const QString& strQueue, int nJobId) : m_strQueue(strQueue), m_nJobId(nJobId) {}

    enum class State {
        Printed,        // completed
        WithDocument,   // waiting, held or printing, with its document
        Incoming,       // still waiting for its document
        Ended,          // cancelled or aborted
        Unknown,        // the scheduler could not be asked, or keeps no record of the job
    };
    // What the job has come to; strWhy tells why it is Unknown.
    State Ask(QString& strWhy) const;

    enum class Cancel { Done, Refused, Unknown };
    // Cancels the job: Refused when the scheduler answered that it will not
    // (an ended job, a policy), with its words in strWhy; Unknown with strWhy
    // when it could not be asked.
    Cancel CancelIt(QString& strWhy) const;

    enum class Fate { Printed, Failed, Unknown };
    // What became of the job whose upload's answer never reached its client
    // (strCause tells why): Printed when the scheduler holds its whole
    // document; Failed when it does not, a job still waiting for its
    // document being cancelled; Unknown when it cannot be asked. strText
    // tells what became of the job when it is not Printed, for an Unknown
    // one that it may have printed and how to look.
    Fate AfterLostAnswer(const QString& strCause, QString& strText) const;
    // Cancels a job whose document did not arrive whole, which the scheduler
    // would hold for good; the day log tells how it went. strText: what
    // became of the job.
    void CancelIncomplete(QString* pStrText = nullptr) const;

    // "打印机 <queue> 的作业 <id>", for the log and the texts of a print.
    QString Name() const;
    // The command that lists the queue's jobs, for a print whose end is not known.
    QString JobsCommand() const;

private:
    const QString m_strQueue;
    const int m_nJobId;
};
