#include "RequestConnection.h"

#include "RequestText.h"
#include "ServerAnswer.h"
#include "ServiceLimits.h"

#include <QDebug>
#include <QTcpSocket>
#include <QTimerEvent>

namespace {

// How long a written answer may take to leave before the connection is dropped.
const int kWriteTimeoutMs = 30000;

// What the socket itself may hold besides the request buffer: past it the
// socket stops reading, and the sender waits on its own side. Each fill costs
// a turn of the event loop, so a large request must not need too many: on a
// busy machine a turn can wait for the processor.
const qint64 kSocketBufferBytes = 1024 * 1024;

}  // namespace

CRequestConnection::CRequestConnection(QTcpSocket* pSocket, std::shared_ptr<CRequestBudget> pBudget,
                                       QObject* pParent, int nPauseMs, int nDeadlineMs)
    : QObject(pParent)
    , m_pSocket(pSocket)
    , m_nPauseMs(nPauseMs)
    , m_nDeadlineMs(nDeadlineMs)
    , m_budgetShare(std::move(pBudget))
{
    m_pSocket->setParent(this);
    m_pSocket->setReadBufferSize(kSocketBufferBytes);
    connect(m_pSocket, &QTcpSocket::readyRead, this, &CRequestConnection::readyRead);
    connect(m_pSocket, &QTcpSocket::disconnected, this, &CRequestConnection::disconnected);
}

int CRequestConnection::ConfiguredPauseMs(const QString& strSettingsPath)
{
    return static_cast<int>(ConfiguredLimit(strSettingsPath, QStringLiteral("bodyPauseMs"), kPauseMs, kDeadlineMs));
}

int CRequestConnection::ConfiguredDeadlineMs(const QString& strSettingsPath)
{
    return static_cast<int>(ConfiguredLimit(strSettingsPath, QStringLiteral("requestDeadlineMs"), kDeadlineMs, 600000));
}

void CRequestConnection::Start()
{
    m_deadlineTimer.start(m_nDeadlineMs, this);
    // Bytes may have come before the signal was connected.
    if (m_pSocket->bytesAvailable() > 0)
        readyRead();
}

void CRequestConnection::readyRead()
{
    if (m_bReceived) {
        // The request is complete or answered: later bytes take no part, and
        // are dropped so they cannot pile up while a synchronous request waits.
        m_pSocket->readAll();
        return;
    }
    const int nOldSize = m_data.size();
    if (!ReadAvailable())
        return;
    if (m_nBodyStart < 0 && !FindHead(nOldSize))
        return;
    // The rest of the head and of an announced body is waited for until the
    // deadline: a gap in it must not cut the request short, nor let a Host or
    // Origin line that comes later go unchecked.
    if (m_nBodyStart < 0)
        return;
    if (m_nBodyLength == CRequestText::kEndsAtPause) {
        // Counted from the last bytes: a body still coming has not paused.
        m_pauseTimer.start(m_nPauseMs, this);
        return;
    }
    if (m_data.size() - m_nBodyStart >= m_nBodyLength) {
        // A connection carries one request: what follows its body is no part of it.
        m_data.truncate(static_cast<int>(m_nBodyStart + m_nBodyLength));
        Finish();
    }
}

qint64 CRequestConnection::Limit() const
{
    return qMin(kMaxRequestBytes, m_budgetShare.Budget().Limit());
}

bool CRequestConnection::ReadAvailable()
{
    const qint64 nMax = Limit();
    // One byte past the limit tells an oversized request; never ask read() for
    // more than has arrived, it would allocate all of it, nor for more than
    // an announced body still lacks.
    qint64 nWanted = qMin(m_pSocket->bytesAvailable(), nMax - m_data.size() + 1);
    if (m_nBodyStart >= 0 && m_nBodyLength != CRequestText::kEndsAtPause)
        nWanted = qMin(nWanted, m_nBodyStart + m_nBodyLength - m_data.size());
    if (!m_budgetShare.Grow(nWanted)) {
        Fail(m_budgetShare.Budget().Refusal());
        return false;
    }
    // The reserve is lent from a small request's first byte: one that
    // stalls or trickles would otherwise keep it from the requests it is for.
    if (m_budgetShare.InReserve() && m_budgetShare.Bytes() > 0 && !m_reserveTimer.isActive())
        m_reserveTimer.start(kReserveMs, this);
    m_data += m_pSocket->read(nWanted);
    if (m_data.size() > nMax) {
        Fail(QStringLiteral("Request larger than %1 MiB").arg(nMax >> 20));
        return false;
    }
    return true;
}

bool CRequestConnection::FindHead(int nOldSize)
{
    // The empty line may straddle what arrived before and what arrived now.
    const int nEnd = CRequestText::HeadEnd(m_data, qMax(0, nOldSize - 3));
    if (nEnd < 0)
        return true;
    m_nBodyStart = nEnd;
    m_nBodyLength = CRequestText::BodyLength(QString::fromLatin1(m_data.left(nEnd)));
    const qint64 nMax = Limit();
    // An announced body over the limit is refused before it is read.
    if (m_nBodyLength > nMax) {
        Fail(QStringLiteral("Request larger than %1 MiB").arg(nMax >> 20));
        return false;
    }
    const bool bBodyToCome =
        m_nBodyLength == CRequestText::kEndsAtPause || m_data.size() - m_nBodyStart < m_nBodyLength;
    if (bBodyToCome)
        emit headReceived(this);
    return !m_bAnswered;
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
            Fail(QStringLiteral("Request not complete within %1 s").arg(QString::number(m_nDeadlineMs / 1000.0)));
        }
    } else if (pEvent->timerId() == m_reserveTimer.timerId()) {
        m_reserveTimer.stop();
        if (!m_budgetShare.LeaveReserve())
            Fail(m_budgetShare.Budget().Refusal());
    }
}

void CRequestConnection::EndReading()
{
    m_bReceived = true;
    m_pauseTimer.stop();
    m_reserveTimer.stop();
    // Bytes that came after the request take no part either.
    m_pSocket->readAll();
}

void CRequestConnection::Finish()
{
    EndReading();
    m_deadlineTimer.stop();
    emit received(this);
    // The receiver has taken what it needs; a synchronous request waiting for
    // its task holds no buffer.
    ReleaseData();
}

void CRequestConnection::Fail(const QString& strMessage)
{
    EndReading();
    m_deadlineTimer.stop();
    emit failed(this, strMessage);
}

void CRequestConnection::ReleaseData()
{
    m_budgetShare.Release();
    m_data = QByteArray();
}

bool CRequestConnection::WriteHttpResponse(const QByteArray& body)
{
    if (m_bAnswered)
        return false;
    m_bAnswered = true;
    // An answer on the head alone ends the reading as well.
    EndReading();
    ReleaseData();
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
