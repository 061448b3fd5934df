#include "LoopbackListener.h"

#include "SocketOwner.h"

#include <QDebug>
#include <QTcpServer>
#include <QTimer>

#include <unistd.h>

CLoopbackListener::CLoopbackListener(quint16 nPort, QObject* pParent)
    : QObject(pParent)
    , m_nPort(nPort)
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
    for (Address& address : m_addresses) {
        if (address.state == Address::Taken)
            ListenOn(address);
    }
    emit changed();
    if (!ListensEverywhere())
        QTimer::singleShot(kRetryMs, this, &CLoopbackListener::Listen);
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
        qInfo().noquote() << QStringLiteral("This machine has no IPv6 loopback (%1): listening on 127.0.0.1 alone.")
                                 .arg(address.pServer->errorString());
        address.state = Address::Missing;
        return;
    }
    address.state = Address::Taken;
    if (error == QAbstractSocket::AddressInUseError)
        NameHolder(address);
    else
        qWarning().noquote() << QStringLiteral("Cannot listen on %1 (%2); trying again in 5 s.")
                                    .arg(strText, address.pServer->errorString());
}

void CLoopbackListener::NameHolder(Address& address)
{
    const QString strAddress = Text(address.address);
    uid_t uid = 0;
    QString strError;
    const bool bKnown = SocketOwner::OfHolder(address.address, m_nPort, uid, strError);
    const QString strHolder = bKnown && uid != ::geteuid() ? SocketOwner::UserText(uid) : QString();
    if (!strHolder.isEmpty()) {
        qWarning().noquote() << QStringLiteral("Port %1 is in use at %2 by a program of another user (%3): what web "
                                               "pages send there goes to it. Trying again in 5 s.")
                                    .arg(m_nPort)
                                    .arg(strAddress, strHolder);
        // Once for each holder: the log repeats it at every try.
        if (strHolder != address.strHolder)
            emit heldByOther(address.address, strHolder);
    } else if (bKnown) {
        qWarning().noquote() << QStringLiteral("Port %1 is in use at %2; trying again in 5 s.").arg(m_nPort).arg(strAddress);
    } else {
        qWarning().noquote() << QStringLiteral("Port %1 is in use at %2 (whose program holds it is unknown: %3); "
                                               "trying again in 5 s.")
                                    .arg(m_nPort)
                                    .arg(strAddress, strError);
    }
    address.strHolder = strHolder;
}
