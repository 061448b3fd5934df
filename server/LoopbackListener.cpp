/*
 * Keeps one TCP server for each loopback address and hands their connections out under a common
 * cap. Listen tries the addresses not held yet and repeats itself by timer until both are
 * listening. A server's newConnection is passed on, and the receiver is expected to call
 * NextPendingConnection until it gives null; m_nOpen counts the sockets handed out until they are
 * destroyed. When the cap has turned a call away, the next socket destroyed sends newConnection
 * again, which is what restarts the taking.
 */
#include "LoopbackListener.h"

#include "ServiceLimits.h"
#include "SocketOwner.h"

#include <QDebug>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

CLoopbackListener::CLoopbackListener(quint16 nPort, int nRetryMs, QObject* pParent)
    : QObject(pParent)
    , m_nPort(nPort)
    , m_nRetryMs(nRetryMs)
    , m_nOpenAllowed(OpenConnectionsAllowed())
{
    for (const QHostAddress& loopback : {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)}) {
        Address address;
        address.address = loopback;
        address.pServer = new QTcpServer(this);
        // Past one waiting connection the server leaves the rest in the
        // kernel's queue, until one is taken.
        address.pServer->setMaxPendingConnections(1);
        m_addresses << address;
    }
    for (int i = 0; i < m_addresses.size(); ++i) {
        QTcpServer* pServer = m_addresses[i].pServer;
        // The slot keeps the index, since a reference to an element would dangle if the vector
        // moved its storage.
        connect(pServer, &QTcpServer::newConnection, this, [this, i] {
            m_addresses[i].bAcceptFailing = false;
            emit newConnection();
        });
        connect(pServer, &QTcpServer::acceptError, this,
                [this, i] { AcceptFailed(m_addresses[i]); });
    }
}

void CLoopbackListener::AcceptFailed(Address& address)
{
    // Once for a run of failures: under a flood of connections it repeats every try.
    if (!address.bAcceptFailing)
        qWarning().noquote() << QStringLiteral("Accepting a connection on %1:%2 failed (%3); accepting again every %4 s.")
                                    .arg(Text(address.address))
                                    .arg(m_nPort)
                                    .arg(address.pServer->errorString())
                                    .arg(QString::number(kAcceptRetryMs / 1000.0));
    address.bAcceptFailing = true;
    // With the server as context, the call is dropped if the server is deleted first.
    QTimer::singleShot(kAcceptRetryMs, address.pServer, &QTcpServer::resumeAccepting);
}

int CLoopbackListener::ConfiguredRetryMs(const QString& strSettingsPath)
{
    return static_cast<int>(ConfiguredLimit(strSettingsPath, QStringLiteral("listenRetryMs"), kRetryMs, 60000));
}

QString CLoopbackListener::RetryText() const
{
    return QStringLiteral("trying again in %1 s").arg(QString::number(m_nRetryMs / 1000.0));
}

QString CLoopbackListener::Text(const QHostAddress& address)
{
    return address.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("[%1]").arg(address.toString())
                                                               : address.toString();
}

bool CLoopbackListener::ListensEverywhere() const
{
    // A missing address does not count against it; one not tried yet does, as its state starts as
    // Taken.
    for (const Address& address : m_addresses) {
        if (address.state == Address::Taken)
            return false;
    }
    return true;
}

int CLoopbackListener::OpenConnectionsAllowed()
{
    rlimit limit{};
    // A limit that cannot be read, or none at all, gives the same ceiling as the clamp below,
    // 65536.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1 << 16;
    const qint64 nDescriptors = static_cast<qint64>(limit.rlim_cur);
    // A quarter of the limit is kept back, at least 32: a limit of 1024 keeps 256 and allows 768,
    // one of 100 keeps 32 and allows 68. The clamp still allows 1 connection where the limit is 32
    // or less.
    const qint64 nKept = std::max<qint64>(32, nDescriptors / 4);
    return static_cast<int>(std::clamp<qint64>(nDescriptors - nKept, 1, 1 << 16));
}

QTcpSocket* CLoopbackListener::NextPendingConnection()
{
    if (m_nOpen >= m_nOpenAllowed) {
        if (!m_bOpenFull)
            qWarning().noquote() << QStringLiteral("%1 connections are open, as many as the service's descriptors "
                                                   "allow; the next ones wait until one ends.")
                                        .arg(m_nOpen);
        // Besides silencing the log, the flag tells the destroyed handler below that a call was
        // turned away and the receiver must be called again.
        m_bOpenFull = true;
        return nullptr;
    }
    for (const Address& address : qAsConst(m_addresses)) {
        if (QTcpSocket* pSocket = address.pServer->nextPendingConnection()) {
            ++m_nOpen;
            // The place is given back when the socket object is deleted, not when the connection
            // closes: a receiver that keeps a closed socket keeps its place taken.
            connect(pSocket, &QObject::destroyed, this, [this] {
                --m_nOpen;
                if (m_bOpenFull) {
                    m_bOpenFull = false;
                    // Not from within the socket's deletion.
                    QTimer::singleShot(0, this, &CLoopbackListener::newConnection);
                }
            });
            return pSocket;
        }
    }
    return nullptr;
}

// Arms its own timer while an address is taken or missing; a second call from outside meanwhile
// would start a second chain of tries.
void CLoopbackListener::Listen()
{
    bool bAll = true;
    for (Address& address : m_addresses) {
        // A missing address may come back (IPv6 turned on), and another
        // program could take it first: it is tried as a taken one is.
        if (address.state != Address::Listening)
            ListenOn(address);
        bAll = bAll && address.state == Address::Listening;
    }
    // Sent after each pass, even one that altered nothing, so a receiver must bear repeats.
    emit changed();
    if (!bAll)
        QTimer::singleShot(m_nRetryMs, this, &CLoopbackListener::Listen);
}

void CLoopbackListener::ListenOn(Address& address)
{
    const QString strText = QStringLiteral("%1:%2").arg(Text(address.address)).arg(m_nPort);
    if (address.pServer->listen(address.address, m_nPort)) {
        // Tests wait for this line: it tells that this service, not another program, holds the address.
        qInfo().noquote() << QStringLiteral("Listening on %1.").arg(strText);
        address.state = Address::Listening;
        address.strHolder.clear();
        return;
    }
    const QAbstractSocket::SocketError error = address.pServer->serverError();
    const bool bNoSuchAddress = error == QAbstractSocket::SocketAddressNotAvailableError
                                || error == QAbstractSocket::UnsupportedSocketOperationError;
    if (address.address.protocol() == QAbstractSocket::IPv6Protocol && bNoSuchAddress) {
        // Told once, not at every try.
        if (address.state != Address::Missing)
            qInfo().noquote() << QStringLiteral("This machine has no IPv6 loopback (%1): listening on 127.0.0.1 alone; "
                                                "%2.")
                                     .arg(address.pServer->errorString(), RetryText());
        address.state = Address::Missing;
        address.strHolder.clear();
        return;
    }
    // Stands for the remaining failures too, such as a refused permission, which are logged
    // without looking for a holder.
    address.state = Address::Taken;
    if (error == QAbstractSocket::AddressInUseError)
        NameHolder(address);
    else
        qWarning().noquote() << QStringLiteral("Cannot listen on %1 (%2); %3.")
                                    .arg(strText, address.pServer->errorString(), RetryText());
}

void CLoopbackListener::NameHolder(Address& address)
{
    const QString strAddress = Text(address.address);
    uid_t uid = 0;
    QString strText;
    const SocketOwner::Holding holding = SocketOwner::OfHolder(address.address, m_nPort, uid, strText);
    const bool bProgram = holding == SocketOwner::Holding::Program;
    // Empty also when the program runs under the service's own user: only another user's program
    // is named to receivers.
    const QString strHolder = bProgram && uid != ::geteuid() ? SocketOwner::UserText(uid) : QString();
    if (!strHolder.isEmpty()) {
        qWarning().noquote() << QStringLiteral("Port %1 is in use at %2 by a program of another user (%3): what web "
                                               "pages send there goes to it; %4.")
                                    .arg(m_nPort)
                                    .arg(strAddress, strHolder, RetryText());
        // Once for each holder: the log repeats it at every try.
        if (strHolder != address.strHolder)
            emit heldByOther(address.address, strHolder);
    } else if (bProgram) {
        qWarning().noquote() << QStringLiteral("Port %1 is in use at %2; %3.").arg(m_nPort).arg(strAddress, RetryText());
    } else if (holding == SocketOwner::Holding::ClosedConnection) {
        // Nobody can take the port from it: the kernel frees it when the connection ends.
        qWarning().noquote() << QStringLiteral("Port %1 is in use at %2 by %3; the kernel frees it once that "
                                               "connection ends, within a minute or two; %4.")
                                    .arg(m_nPort)
                                    .arg(strAddress, strText, RetryText());
    } else {
        qWarning().noquote() << QStringLiteral("Port %1 is in use at %2 (whose program holds it is unknown: %3); %4.")
                                    .arg(m_nPort)
                                    .arg(strAddress, strText, RetryText());
    }
    // Set last, as the comparison above needs the holder of the previous try: "uid 4242" found
    // twice running emits heldByOther once, but found again after a try that named nobody it emits
    // anew.
    address.strHolder = strHolder;
}
