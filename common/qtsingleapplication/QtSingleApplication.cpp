#include "qtsingleapplication/QtSingleApplication.h"

#include "PrivateFiles.h"
#include "VogDB.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QtDebug>

#include <memory>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// How long a later start keeps trying to hand its arguments to the running
// copy, which listens a moment after it took the lock.
const int kHandOverMs = 10000;
const int kHandOverPauseMs = 50;
// How long the running copy waits for a later start's arguments, and how many
// bytes it takes: a few arguments, not a document.
const int kMessageWaitMs = 5000;
const qint64 kMessageBytes = 4096;

bool IsOwnPeer(const QLocalSocket& socket)
{
    ucred peer{};
    socklen_t nLength = sizeof peer;
    return ::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &nLength) == 0
           && peer.uid == ::geteuid();
}

bool FitsSocketName(const QString& strPath)
{
    return static_cast<size_t>(QFile::encodeName(strPath).size()) < sizeof(sockaddr_un::sun_path);
}

}  // namespace

QtSingleApplication::QtSingleApplication(int& argc, char** argv)
    : QApplication(argc, argv)
    , m_strExecutableName(QFileInfo(QCoreApplication::applicationFilePath()).fileName())
{
    InitConnection();
}

QtSingleApplication::~QtSingleApplication()
{
    if (m_pLocalServer != nullptr)
        m_pLocalServer->close();
}

bool QtSingleApplication::IsRunning() const
{
    return m_bRunning;
}

QString QtSingleApplication::LockPathFor(const QString& strExecutableName)
{
    return QStringLiteral("%1/%2.lock").arg(VogDB::DefaultFolder(), strExecutableName);
}

QString QtSingleApplication::SocketPathFor(const QString& strExecutableName)
{
    return QStringLiteral("%1/%2.socket").arg(VogDB::DefaultFolder(), strExecutableName);
}

void QtSingleApplication::InitConnection()
{
    QString strError;
    if (!PrivateFiles::UseFolder(VogDB::DefaultFolder(), strError)) {
        qWarning().noquote() << QStringLiteral("Cannot have a folder of this user's own: %1; another start of this "
                                               "program will not be refused.")
                                    .arg(strError);
        return;
    }
    const QDeadlineTimer deadline(kHandOverMs);
    for (;;) {
        switch (m_lock.Take(LockPathFor(m_strExecutableName), strError)) {
        case InstanceLock::Taken::Yes:
            CreateServer();
            return;
        case InstanceLock::Taken::Failed:
            qWarning().noquote()
                << QStringLiteral("%1; another start of this program will not be refused.").arg(strError);
            return;
        case InstanceLock::Taken::HeldElsewhere:
            break;
        }
        QString strWhy;
        if (SendArguments(strWhy)) {
            qDebug().noquote() << "\n" + m_strExecutableName + " already running.\n";
            m_bRunning = true;
            return;
        }
        // The running copy holds the lock whatever happens to the message.
        if (deadline.hasExpired() || !FitsSocketName(SocketPathFor(m_strExecutableName))) {
            qWarning().noquote() << QStringLiteral("%1 already running; it took no message: %2")
                                        .arg(m_strExecutableName, strWhy);
            m_bRunning = true;
            return;
        }
        QThread::msleep(kHandOverPauseMs);
    }
}

bool QtSingleApplication::SendArguments(QString& strWhy) const
{
    QLocalSocket socket;
    socket.connectToServer(SocketPathFor(m_strExecutableName), QIODevice::WriteOnly);
    if (!socket.waitForConnected(kHandOverPauseMs)) {
        strWhy = socket.errorString();
        return false;
    }
    if (!IsOwnPeer(socket)) {
        strWhy = QStringLiteral("its socket's listener is of another user");
        return false;
    }
    QByteArray message;
    for (const QString& strArgument : QCoreApplication::arguments().mid(1))
        message += strArgument.toUtf8() + '\0';
    socket.write(message);
    // A local socket takes a few bytes into its buffer at once: the running
    // copy reads them whenever its event loop comes to them.
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState && !socket.waitForDisconnected(kMessageWaitMs)) {
        strWhy = socket.errorString();
        return false;
    }
    return true;
}

void QtSingleApplication::CreateServer()
{
    const QString strSocket = SocketPathFor(m_strExecutableName);
    if (!FitsSocketName(strSocket)) {
        qWarning().noquote() << QStringLiteral("The local socket's path %1 is longer than a socket's name may be; "
                                               "later starts end without handing over their arguments.")
                                    .arg(strSocket);
        return;
    }
    m_pLocalServer = new QLocalServer(this);
    m_pLocalServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_pLocalServer, &QLocalServer::newConnection, this, &QtSingleApplication::newConnection);
    // Whatever is at the name was left by a copy that ended: this one holds the lock.
    QLocalServer::removeServer(strSocket);
    if (!m_pLocalServer->listen(strSocket))
        qWarning().noquote() << QStringLiteral("Cannot listen on local socket %1: %2; later starts end without "
                                               "handing over their arguments.")
                                    .arg(strSocket, m_pLocalServer->errorString());
}

void QtSingleApplication::newConnection()
{
    while (QLocalSocket* pSocket = m_pLocalServer->nextPendingConnection()) {
        connect(pSocket, &QLocalSocket::disconnected, pSocket, &QObject::deleteLater);
        if (!IsOwnPeer(*pSocket)) {
            qWarning().noquote() << "A connection of another user to the local socket is closed.";
            pSocket->abort();
            pSocket->deleteLater();
            continue;
        }
        ReadMessage(pSocket);
    }
}

void QtSingleApplication::ReadMessage(QLocalSocket* pSocket)
{
    struct Message {
        QByteArray bytes;
        bool bDropped = false;
    };
    auto pMessage = std::make_shared<Message>();
    // A peer that sends too much, or never ends, is dropped; nothing it sent is used.
    auto drop = [pSocket, pMessage] {
        pMessage->bDropped = true;
        pSocket->abort();
    };
    auto read = [pSocket, pMessage] {
        pMessage->bytes += pSocket->read(kMessageBytes + 1 - pMessage->bytes.size());
        return pMessage->bytes.size() <= kMessageBytes;
    };
    QTimer::singleShot(kMessageWaitMs, pSocket, drop);
    connect(pSocket, &QLocalSocket::readyRead, pSocket, [read, drop] {
        if (!read())
            drop();
    });
    connect(pSocket, &QLocalSocket::disconnected, this, [this, pMessage, read] {
        if (pMessage->bDropped || !read())
            return;
        QStringList arguments;
        for (const QByteArray& argument : pMessage->bytes.split('\0'))
            arguments << QString::fromUtf8(argument);
        arguments.removeLast();   // what follows the last argument's end
        emit messageReceived(arguments);
        ActiveWindow();
    });
}

void QtSingleApplication::ActiveWindow()
{
    if (!m_bActivationOn || m_pActivationWindow == nullptr)
        return;
    m_pActivationWindow->setWindowState(m_pActivationWindow->windowState() & ~Qt::WindowMinimized);
    m_pActivationWindow->show();
    m_pActivationWindow->raise();
    m_pActivationWindow->activateWindow();
}
