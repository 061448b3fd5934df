#include "LoopbackListener.h"

#include "ServiceLimits.h"
#include "SocketOwner.h"

#include <QDebug>
#include <QTcpServer>
#include <QTimer>

#include <unistd.h>

CLoopbackListener::CLoopbackListener(quint16 nPort, int nRetryMs, QObject* pParent)
    : QObject(pParent)
    , m_nPort(nPort)
    , m_nRetryMs(nRetryMs)
{
    for (const QHostAddress& loopback : {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)}) {
        Address address;
        address.address = loopback;
        address.pServer = new QTcpServer(this);
        address.pServer->setMaxPendingConnections(1024);
        connect(address.pServer, &QTcpServer::newConnection, this, &CLoopbackListener::newConnection);
        m_addresses << address;
    }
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
    for (const Address& address : m_addresses) {
        if (address.state == Address::Taken)
            return false;
    }
    return true;
}

QTcpSocket* CLoopbackListener::NextPendingConnection()
{
    for (const Address& address : qAsConst(m_addresses)) {
        if (QTcpSocket* pSocket = address.pServer->nextPendingConnection())
            return pSocket;
    }
    return nullptr;
}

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
    address.strHolder = strHolder;
}
