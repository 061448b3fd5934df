#pragma once
// One accepted connection and the one request it carries: gathers the bytes,
// tells when the request has arrived, writes the one answer and frees itself.
//
// A request has arrived when its HTTP framing says so, or, when its head
// announces no body length, when no byte came for a short pause. A request larger than the limit, or still arriving when the
// deadline passes, fails; a connection that sent nothing by then is closed.

#include <QBasicTimer>
#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;

class CRequestConnection : public QObject
{
    Q_OBJECT
public:
    static const int kPauseMs = 20;
    static const int kDeadlineMs = 10000;
    static const qint64 kMaxRequestBytes = 64LL * 1024 * 1024;

    // Takes the socket over (it becomes a child of this object).
    CRequestConnection(QTcpSocket* pSocket, QObject* pParent);
    ~CRequestConnection() override;

    // Begins reading, once the signals are connected.
    void Start();

    const QByteArray& Data() const { return m_data; }

    // The JSONP name every answer of this request is wrapped with.
    void SetCallback(const QString& strCallback) { m_strCallback = strCallback; }
    QString Callback() const { return m_strCallback; }

    // Wraps the body, writes the header block and the body and closes the
    // connection; this object is deleted once the peer has gone. False when
    // the connection has already been answered.
    bool WriteHttpResponse(const QByteArray& body);

signals:
    void received(CRequestConnection* pConnection);
    void failed(CRequestConnection* pConnection, const QString& strMessage);

protected:
    void timerEvent(QTimerEvent* pEvent) override;

private slots:
    void readyRead();
    void disconnected();

private:
    void Finish();
    void Fail(const QString& strMessage);

    QTcpSocket* m_pSocket;   // child
    QByteArray m_data;
    QString m_strCallback;
    QBasicTimer m_pauseTimer;
    QBasicTimer m_deadlineTimer;
    bool m_bReceived = false;
    bool m_bAnswered = false;
};
