#include "PendingRefusals.h"

#include "ServerAnswer.h"

#include <QBasicTimer>
#include <QTcpSocket>
#include <QTimerEvent>

namespace {

// How long the refusal may take to leave before the connection is dropped.
const int kWriteTimeoutMs = 30000;

// A window of a refused sender's bytes: read and dropped.
const int kReadChunkBytes = 4096;

}  // namespace

// One refused connection: watches for the end of the head in what arrives,
// keeping only its last three bytes, and frees itself once the peer has gone.
class CRefusal : public QObject
{
public:
    CRefusal(QTcpSocket* pSocket, const QString& strRefusal, CPendingRefusals& refusals)
        : QObject(&refusals)
        , m_pSocket(pSocket)
        , m_strRefusal(strRefusal)
        , m_refusals(refusals)
    {
        ++m_refusals.m_nPending;
        m_pSocket->setParent(this);
        // Qt reads no more than this ahead of us: the rest waits in the kernel.
        m_pSocket->setReadBufferSize(kReadChunkBytes);
        connect(m_pSocket, &QTcpSocket::readyRead, this, [this] { ReadHead(); });
        connect(m_pSocket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    }
    ~CRefusal() override { --m_refusals.m_nPending; }
    CRefusal(const CRefusal&) = delete;
    CRefusal& operator=(const CRefusal&) = delete;

    void Start(bool bAtOnce)
    {
        if (bAtOnce || m_pSocket->state() != QAbstractSocket::ConnectedState) {
            Answer();
            return;
        }
        m_timer.start(m_refusals.m_nDeadlineMs, this);
        ReadHead();
    }

protected:
    void timerEvent(QTimerEvent* pEvent) override
    {
        if (pEvent->timerId() != m_timer.timerId())
            return;
        if (m_bAnswered) {
            m_pSocket->abort();   // the refusal did not leave in time
            deleteLater();
        } else {
            Answer();
        }
    }

private:
    void ReadHead()
    {
        char chunk[kReadChunkBytes];
        qint64 nRead = 0;
        while (!m_bAnswered && (nRead = m_pSocket->read(chunk, sizeof chunk)) > 0) {
            m_nHeadBytes += nRead;
            const QByteArray window = m_tail + QByteArray::fromRawData(chunk, static_cast<int>(nRead));
            if (window.contains("\r\n\r\n") || m_nHeadBytes > CPendingRefusals::kMaxHeadBytes)
                Answer();
            else
                m_tail = window.right(3);
        }
    }

    void Answer()
    {
        if (m_bAnswered)
            return;
        m_bAnswered = true;
        QByteArray body;
        CServerAnswer::GetErrorRespJSON(RespParamInvalid, m_strRefusal, body);
        m_pSocket->write(CServerAnswer::HeaderBlock(body.size()) + body);
        // What the sender goes on sending is left unread: the close tells it.
        m_pSocket->disconnectFromHost();
        if (m_pSocket->state() == QAbstractSocket::UnconnectedState)
            deleteLater();
        else
            m_timer.start(kWriteTimeoutMs, this);
    }

    QTcpSocket* m_pSocket;   // child
    const QString m_strRefusal;
    CPendingRefusals& m_refusals;
    QBasicTimer m_timer;
    QByteArray m_tail;   // the last bytes, where the head's end may begin
    qint64 m_nHeadBytes = 0;
    bool m_bAnswered = false;
};

CPendingRefusals::CPendingRefusals(int nDeadlineMs, QObject* pParent)
    : QObject(pParent)
    , m_nDeadlineMs(nDeadlineMs)
{
}

void CPendingRefusals::Refuse(QTcpSocket* pSocket, const QString& strRefusal)
{
    const bool bAtOnce = m_nPending >= kMaxPending;
    (new CRefusal(pSocket, strRefusal, *this))->Start(bAtOnce);
}
