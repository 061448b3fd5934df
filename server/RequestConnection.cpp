#include "RequestConnection.h"

#include "RequestText.h"
#include "ServerAnswer.h"

#include <QDebug>
#include <QTcpSocket>
#include <QTimerEvent>

namespace {

// How long a written answer may take to leave before the connection is dropped.
const int kWriteTimeoutMs = 30000;

}  // namespace

CRequestConnection::CRequestConnection(QTcpSocket* pSocket, QObject* pParent)
    : QObject(pParent)
    , m_pSocket(pSocket)
{
    m_pSocket->setParent(this);
    connect(m_pSocket, &QTcpSocket::readyRead, this, &CRequestConnection::readyRead);
    connect(m_pSocket, &QTcpSocket::disconnected, this, &CRequestConnection::disconnected);
}

CRequestConnection::~CRequestConnection() = default;

void CRequestConnection::Start()
{
    m_deadlineTimer.start(kDeadlineMs, this);
    // Bytes may have come before the signal was connected.
    if (m_pSocket->bytesAvailable() > 0)
        readyRead();
}

void CRequestConnection::readyRead()
{
    if (m_bReceived) {
        // The request is complete: later bytes take no part, and are dropped so
        // they cannot pile up while a synchronous request waits.
        m_pSocket->readAll();
        return;
    }
    // One byte past the limit tells an oversized request; never ask read() for
    // more than has arrived, it would allocate all of it.
    const qint64 nRoom = kMaxRequestBytes - m_data.size() + 1;
    m_data += m_pSocket->read(qMin(m_pSocket->bytesAvailable(), nRoom));
    const qint64 nDeclared = CRequestText::DeclaredLength(m_data);
    // An announced body over the limit is refused before it is read.
    if (m_data.size() > kMaxRequestBytes || nDeclared > kMaxRequestBytes) {
        Fail(QStringLiteral("Request larger than 64 MiB"));
        return;
    }
    if (CRequestText::IsComplete(m_data)) {
        Finish();
        return;
    }
    if (nDeclared >= 0) {
        // The rest of an announced body is waited for until the deadline: a
        // gap in it must not cut the request short.
        m_pauseTimer.stop();
        return;
    }
    m_pauseTimer.start(kPauseMs, this);
}

void CRequestConnection::timerEvent(QTimerEvent* pEvent)
{
    if (pEvent->timerId() == m_pauseTimer.timerId()) {
        m_pauseTimer.stop();
        if (m_pSocket->bytesAvailable() > 0)
            readyRead();
        else
            Finish();
    } else if (pEvent->timerId() == m_deadlineTimer.timerId()) {
        m_deadlineTimer.stop();
        if (m_bAnswered) {
            m_pSocket->abort();   // the answer did not leave in time
            deleteLater();
        } else if (m_bReceived) {
            return;   // a synchronous request waits for its task
        } else if (m_data.isEmpty()) {
            // Nothing asked: browsers open spare connections they may never use.
            m_pSocket->abort();
            deleteLater();
        } else {
            Fail(QStringLiteral("Request not complete within 10 s"));
        }
    }
}

void CRequestConnection::Finish()
{
    m_bReceived = true;
    m_pauseTimer.stop();
    m_deadlineTimer.stop();
    emit received(this);
}

void CRequestConnection::Fail(const QString& strMessage)
{
    m_bReceived = true;
    m_pauseTimer.stop();
    m_deadlineTimer.stop();
    emit failed(this, strMessage);
}

bool CRequestConnection::WriteHttpResponse(const QByteArray& body)
{
    if (m_bAnswered)
        return false;
    m_bAnswered = true;
    const QByteArray sent = CServerAnswer::Wrap(m_strCallback, body);
    const qint64 nHeader = m_pSocket->write(CServerAnswer::HeaderBlock(sent.size()));
    qDebug().noquote() << "\r\nWrite Response Header: " << nHeader;
    const qint64 nBody = m_pSocket->write(sent);
    qDebug().noquote() << "\r\nWrite Response Content: " << nBody;
    // Closes once everything is written; disconnected() then frees the object.
    m_pSocket->disconnectFromHost();
    if (m_pSocket->state() == QAbstractSocket::UnconnectedState)
        deleteLater();
    else
        m_deadlineTimer.start(kWriteTimeoutMs, this);
    return true;
}

void CRequestConnection::disconnected()
{
    // The peer may go before its answer: a pending synchronous request then
    // finds its connection gone and skips the answer.
    deleteLater();
}
