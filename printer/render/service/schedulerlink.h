#pragma once
// A connection to the print scheduler (CUPS_SERVER, else the system's), made
// for the requests about one queue. Every wait on it, for the connection,
// for room to write or for an answer, ends after the silence the network
// settings allow ([Network] silenceSeconds). What went wrong is told in
// words: the scheduler could not be reached, dropped the connection or did
// not answer in time, else refused the request in its own words.

#include <QString>

typedef struct _http_s http_t;

class SchedulerLink
{
public:
    explicit SchedulerLink(const QString& strQueue);
    ~SchedulerLink();
    SchedulerLink(const SchedulerLink&) = delete;
    SchedulerLink& operator=(const SchedulerLink&) = delete;

    // Connects; false with the reason.
    bool Connect(QString& strError);
    http_t* http() const { return m_pHttp; }
    // Whether the last request was answered whole (the scheduler's answer
    // came in, whatever it said).
    bool Answered() const;
    // Why the last request failed: how the connection failed, or else the
    // scheduler's refusal.
    QString Failure() const;
    // Why the queue takes no job: the scheduler does not know it, or it refuses jobs.
    QString NotFound() const;
    QString NotAccepting() const;

private:
    // The scheduler's refusal of the last request, in its own words where
    // they are not known here.
    QString Refusal() const;

    const QString m_strQueue;
    const int m_nSilenceSeconds;
    http_t* m_pHttp = nullptr;
};
