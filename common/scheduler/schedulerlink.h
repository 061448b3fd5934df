#pragma once
// A connection to the print scheduler (CUPS_SERVER, else the system's), made
// for the requests about one queue, or about none (is there a scheduler at
// all). Every wait on it, for the connection, for room to write or for an
// answer, ends after the silence the network settings allow ([Network]
// silenceSeconds). What went wrong is told in words: the scheduler could not
// be reached, dropped the connection or did not answer in time, else refused
// the request in its own words.

#include <QByteArray>
#include <QString>

typedef struct _http_s http_t;

class PasswordRelay;

// Where the scheduler is, who asks, how, and who answers its questions
// (CUPS_SERVER, client.conf, cupsSetServer, cupsSetUser, the print support's
// password callback): libcups keeps these for each thread, so a thread that
// talks to the scheduler for another takes them all over from it, here.
class SchedulerSettings
{
public:
    SchedulerSettings();   // this thread's
    // The settings on this thread; a password the scheduler asks for is asked
    // through the relay, of the thread the settings were taken on.
    void ApplyToThisThread(PasswordRelay& relay) const;

private:
    QByteArray m_server;
    int m_nPort = 0;
    int m_nEncryption = 0;
    QByteArray m_user;
    QByteArray m_userAgent;
};

class SchedulerLink
{
public:
    // strQueue names the queue in the texts; empty: the scheduler alone.
    // nJobId, for the requests about one job of the queue, names the job
    // where the scheduler knows nothing of what was asked about.
    explicit SchedulerLink(const QString& strQueue, int nJobId = 0);
    ~SchedulerLink();
    SchedulerLink(const SchedulerLink&) = delete;
    SchedulerLink& operator=(const SchedulerLink&) = delete;

    // Connects; false with the reason.
    bool Connect(QString& strError);
    http_t* http() const { return m_pHttp; }
    // Ends every wait on the open link at once; the only call another thread
    // may make, while the thread that uses the link keeps it open.
    void Abort() const;
    // Whether the scheduler has spoken since the request began (an answer,
    // or the end of the connection): a request whose writing failed may have
    // been answered before, a refusal the scheduler sent as it stopped reading.
    bool HasSpoken() const;
    // Whether the last request was answered whole (the scheduler's answer
    // came in, whatever it said).
    bool Answered() const;
    // Why the last request failed: how the connection failed, or else the
    // scheduler's refusal.
    QString Failure() const;
    // Why the queue takes no job: the scheduler does not know it (or, on a
    // link about a job, the job), or it refuses jobs.
    QString NotFound() const;
    QString NotAccepting() const;

    // The queue a printer's name stands for: "queue/instance" is the queue's
    // instance of this user, which the scheduler does not know.
    static QByteArray QueueOf(const QString& strPrinter);
    static QByteArray InstanceOf(const QString& strPrinter);
    // "打印机 <queue> 的作业 <id>".
    static QString JobName(const QString& strQueue, int nJobId);

private:
    // The scheduler's refusal of the last request, in its own words where
    // they are not known here.
    QString Refusal() const;
    // "打印机 <queue> 的打印服务器 <server>", or the server alone.
    QString Server() const;

    const QString m_strQueue;
    const int m_nJobId;
    const int m_nSilenceSeconds;
    http_t* m_pHttp = nullptr;
};
