#pragma once
// One accepted connection and the one request it carries: gathers the bytes,
// tells when the request's head and the whole request have arrived, writes the
// one answer and frees itself.
//
// A request has arrived when its head has ended at its empty line and its
// body has the length the head announces (none when it announces none); only
// a body sent in chunks, whose end the service cannot tell, ends when no byte
// came for a short pause (the settings' bodyPauseMs, ServiceLimits.h),
// counted anew from the last bytes that came. A connection carries one
// request: bytes after it take no part. A request larger than the limit, one
// that does not fit into what is left of the service's request budget, or one
// still arriving when the deadline passes, fails; a connection that sent
// nothing by then is closed. A small request still arriving after kReserveMs
// gives up the budget's small-request reserve, and fails when its bytes do
// not fit beside the large requests.

#include "RequestBudget.h"

#include <QBasicTimer>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QTcpSocket;

class CRequestConnection : public QObject
{
    Q_OBJECT
public:
    // The pause that ends a body of no readable length, unless the settings name another.
    static const int kPauseMs = 20;
    // The time a request may take to arrive, unless the settings name another.
    static const int kDeadlineMs = 10000;
    // How long a small request may hold the reserve: a page's status query or
    // connection test arrives at once.
    static const int kReserveMs = 500;
    static constexpr qint64 kMaxRequestBytes = 64LL * 1024 * 1024;

    // Takes the socket over (it becomes a child of this object). The budget
    // is shared with the service, which may go before its connections.
    CRequestConnection(QTcpSocket* pSocket, std::shared_ptr<CRequestBudget> pBudget, QObject* pParent,
                       int nPauseMs = kPauseMs, int nDeadlineMs = kDeadlineMs);

    // The pause the settings file names; kPauseMs when it names none, or no
    // positive number; at most the default deadline.
    static int ConfiguredPauseMs(const QString& strSettingsPath);
    // The deadline the settings file names; kDeadlineMs when it names none,
    // or no positive number; at most ten minutes.
    static int ConfiguredDeadlineMs(const QString& strSettingsPath);

    // Begins reading, once the signals are connected.
    void Start();

    // What has arrived so far; freed once the answer is written.
    const QByteArray& Data() const { return m_data; }

    // The JSONP name every answer of this request is wrapped with.
    void SetCallback(const QString& strCallback) { m_strCallback = strCallback; }
    QString Callback() const { return m_strCallback; }

    // Wraps the body, writes the header block and the body and closes the
    // connection; this object is deleted once the peer has gone. False when
    // the connection has already been answered.
    bool WriteHttpResponse(const QByteArray& body);

signals:
    // The head has arrived and the body is still to come; the receiver may
    // answer at once, and the body is then never buffered.
    void headReceived(CRequestConnection* pConnection);
    void received(CRequestConnection* pConnection);
    void failed(CRequestConnection* pConnection, const QString& strMessage);

protected:
    void timerEvent(QTimerEvent* pEvent) override;

private slots:
    void readyRead();
    void disconnected();

private:
    // The most a request may bring, head and body: one limit for what is
    // announced and what is sent.
    qint64 Limit() const;
    // Moves what has arrived into the buffer, within the limit and the budget;
    // false when the request failed.
    bool ReadAvailable();
    // Looks for the end of the head in what arrived last; false when the
    // request failed or was answered on its head.
    bool FindHead(int nOldSize);
    // Stops waiting for bytes: the request is complete, failed or answered.
    void EndReading();
    void Finish();
    void Fail(const QString& strMessage);
    void ReleaseData();

    QTcpSocket* m_pSocket;   // child
    const int m_nPauseMs;
    const int m_nDeadlineMs;
    CBudgetShare m_budgetShare;   // as many bytes as m_data holds
    QByteArray m_data;
    int m_nBodyStart = -1;        // past the head; -1 while the head is arriving
    qint64 m_nBodyLength = 0;     // see CRequestText::BodyLength
    QString m_strCallback;
    QBasicTimer m_pauseTimer;
    QBasicTimer m_deadlineTimer;
    QBasicTimer m_reserveTimer;
    bool m_bReceived = false;
    bool m_bAnswered = false;
};
