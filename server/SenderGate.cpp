#include "SenderGate.h"

#include "PendingRefusals.h"

#include <QDebug>
#include <QTcpSocket>

#include <cerrno>

namespace {

// Reads /proc/net on the lookup thread.
class CListedPeers : public QObject
{
    Q_OBJECT
public:
    void LookUp(const QVector<SocketOwner::Ends>& connections) { emit lookedUp(SocketOwner::OfListedPeers(connections)); }

signals:
    void lookedUp(const QVector<SocketOwner::PeerAnswer>& answers);
};

// A lack of descriptors or memory says nothing of whether the tables can be read.
bool IsShortOfResources(int nError)
{
    return nError == EMFILE || nError == ENFILE || nError == ENOBUFS || nError == ENOMEM;
}

}  // namespace

CSenderGate::CSenderGate(int nRefusalDeadlineMs, QObject* pParent)
    : QObject(pParent)
    , m_pRefusals(new CPendingRefusals(nRefusalDeadlineMs, this))
{
    qRegisterMetaType<QVector<SocketOwner::Ends>>();
    qRegisterMetaType<QVector<SocketOwner::PeerAnswer>>();
    auto* pListed = new CListedPeers;
    pListed->moveToThread(&m_lookupThread);
    connect(&m_lookupThread, &QThread::finished, pListed, &QObject::deleteLater);
    connect(this, &CSenderGate::lookUp, pListed, &CListedPeers::LookUp);
    connect(pListed, &CListedPeers::lookedUp, this, &CSenderGate::LookedUp);
    m_lookupThread.start();
}

CSenderGate::~CSenderGate()
{
    m_lookupThread.quit();
    m_lookupThread.wait();
}

void CSenderGate::Check(QTcpSocket* pSocket)
{
    pSocket->setParent(this);
    // Looked up at once, while the sender's end is surely there.
    const SocketOwner::Ends ends = SocketOwner::EndsOf(*pSocket);
    const SocketOwner::PeerAnswer answer = SocketOwner::OfPeer(ends);
    if (answer.peer != SocketOwner::Peer::Unknown || IsShortOfResources(answer.nError)) {
        Decide(pSocket, answer);
        return;
    }
    if (m_sent.size() + m_waiting.size() >= kMaxWaiting) {
        SocketOwner::PeerAnswer busy = answer;
        busy.strError += QStringLiteral("; %1 connections already wait for /proc/net to tell").arg(kMaxWaiting);
        busy.nError = EAGAIN;
        Decide(pSocket, busy);
        return;
    }
    // Nothing it sends is read meanwhile: Qt holds no more than this of it.
    pSocket->setReadBufferSize(CPendingRefusals::kMaxHeadBytes);
    m_waiting << pSocket;
    m_waitingEnds << ends;
    SendWaiting();
}

void CSenderGate::SendWaiting()
{
    if (!m_sent.isEmpty() || m_waiting.isEmpty())
        return;
    m_sent.swap(m_waiting);
    emit lookUp(m_waitingEnds);
    m_waitingEnds.clear();
}

void CSenderGate::LookedUp(const QVector<SocketOwner::PeerAnswer>& answers)
{
    const QVector<QPointer<QTcpSocket>> sent = std::exchange(m_sent, {});
    for (int i = 0; i < sent.size() && i < answers.size(); ++i) {
        if (sent[i])
            Decide(sent[i], answers[i]);
    }
    SendWaiting();
}

void CSenderGate::Decide(QTcpSocket* pSocket, const SocketOwner::PeerAnswer& answer)
{
    QString strRefusal;
    const SocketOwner::Sender sender = SocketOwner::SenderOf(answer, strRefusal);
    // Told only for what is true: the tables could not be read, not that the
    // service ran short of descriptors, nor that too many waited.
    const bool bUnknown = sender == SocketOwner::Sender::Unknown;
    if (bUnknown != m_bSendersUnknown && (!bUnknown || (!IsShortOfResources(answer.nError) && answer.nError != EAGAIN))) {
        m_bSendersUnknown = bUnknown;
        emit sendersUnknown(bUnknown, answer.strError);
    }
    if (sender == SocketOwner::Sender::User) {
        pSocket->setReadBufferSize(0);
        emit admitted(pSocket);
        return;
    }
    qInfo().noquote() << "\r\nRequest refused: " + strRefusal;
    m_pRefusals->Refuse(pSocket, strRefusal);
}

#include "SenderGate.moc"
