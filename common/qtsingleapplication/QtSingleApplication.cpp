#include "qtsingleapplication/QtSingleApplication.h"

#include "PrivateFiles.h"
#include "ProcessStat.h"
#include "VogDB.h"
#include "qtsingleapplication/InstanceWatch.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QtDebug>

#include <memory>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
// The most of the host name a file name takes: with the program's name it
// stays within a socket name named through /proc/self/fd.
const int kHostNameChars = 48;

bool IsOwnPeer(int fd)
{
    ucred peer{};
    socklen_t nLength = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &nLength) == 0 && peer.uid == ::geteuid();
}

// This machine's name as a file name takes it: what is not a letter, a digit,
// ".", "-" or "_" becomes "_".
QString ReadHostName()
{
    QString strName = QSysInfo::machineHostName().left(kHostNameChars);
    for (QChar& ch : strName) {
        const bool bKept = (ch.unicode() < 128 && ch.isLetterOrNumber()) || ch == QLatin1Char('.')
                           || ch == QLatin1Char('-') || ch == QLatin1Char('_');
        if (!bKept)
            ch = QLatin1Char('_');
    }
    return strName.isEmpty() ? QStringLiteral("localhost") : strName;
}

// The host name as the process found it at its start: a host renamed while
// the copy runs must not move its lock and socket to names a later start
// could find free.
QString HostName()
{
    static const QString strName = ReadHostName();
    return strName;
}

// This machine as the kernel tells it apart: its host name's namespace, which
// a rename leaves as it is (another namespace, a container's, is another
// machine, as its host name is another). The host name where /proc does not
// show it.
QString MachineOfThisKernel()
{
    struct stat info {};
    if (::stat("/proc/self/ns/uts", &info) == 0)
        return QStringLiteral("uts%1").arg(info.st_ino);
    return HostName();
}

// What has the name in the folder the descriptor opens, as "device:inode";
// empty when nothing has.
QString IdentityIn(int nFolder, const QString& strName)
{
    struct stat info {};
    if (nFolder < 0 || ::fstatat(nFolder, QFile::encodeName(strName).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return QString();
    return QStringLiteral("%1:%2").arg(info.st_dev).arg(info.st_ino);
}

// Closes the descriptor when it goes.
struct FolderDescriptor
{
    int fd = -1;
    ~FolderDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

}  // namespace

QtSingleApplication::QtSingleApplication(int& argc, char** argv)
    : QApplication(argc, argv)
    , m_strExecutableName(QFileInfo(QCoreApplication::applicationFilePath()).fileName())
{
    InitConnection();
}

QtSingleApplication::~QtSingleApplication()
{
    for (const int fd : {m_nListening, m_nPresence}) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool QtSingleApplication::IsRunning() const
{
    return m_bRunning;
}

QString QtSingleApplication::LockPathFor(const QString& strExecutableName)
{
    return QStringLiteral("%1/%2-%3.lock").arg(VogDB::DefaultFolder(), strExecutableName, HostName());
}

QString QtSingleApplication::SocketPathFor(const QString& strExecutableName)
{
    return QStringLiteral("%1/%2-%3.socket").arg(VogDB::DefaultFolder(), strExecutableName, HostName());
}

bool QtSingleApplication::HasScreen()
{
    const QString strPlatform = QGuiApplication::platformName();
    return !strPlatform.startsWith(QLatin1String("offscreen")) && !strPlatform.startsWith(QLatin1String("minimal"));
}

QString QtSingleApplication::SocketName() const
{
    return QFileInfo(SocketPathFor(m_strExecutableName)).fileName();
}

InstanceSocket QtSingleApplication::Socket(int nFolder) const
{
    return nFolder >= 0 ? InstanceSocket::InFolder(nFolder, SocketName()) : Presence();
}

InstanceSocket QtSingleApplication::Presence() const
{
    return InstanceSocket::Abstract(VogDB::DefaultFolder(), m_strExecutableName + QLatin1Char('-') + MachineOfThisKernel());
}

void QtSingleApplication::InitConnection()
{
    QString strError;
    FolderDescriptor folder;
    folder.fd = PrivateFiles::OpenOwnFolder(VogDB::DefaultFolder(), strError);
    InstanceLock::Taken taken = InstanceLock::Taken::Failed;
    if (folder.fd >= 0)
        taken = m_lock.Take(LockPathFor(m_strExecutableName), strError);
    if (taken == InstanceLock::Taken::Failed) {
        ::close(folder.fd);
        folder.fd = -1;
        qWarning().noquote() << QStringLiteral("No lock can be had in this user's folder (%1): the local socket %2 "
                                               "keeps another start of this program out.")
                                    .arg(strError, Presence().Text());
    }
    const InstanceSocket socket = Socket(folder.fd);
    const QDeadlineTimer deadline(kHandOverMs);
    QString strWhy;
    for (;;) {
        // The lock's file may have gone from under the copy that runs (its
        // folder removed, before that copy made its lock anew), or that copy
        // runs without the lock, started while the folder could not be used:
        // the copy that answers at the abstract name is the one that runs.
        QString strNoCopy;
        if (taken == InstanceLock::Taken::Yes && SendArguments(Presence(), strNoCopy) == HandOver::Done) {
            EndStart(true, QString());
            return;
        }
        // Without the lock the abstract name decides: one socket holds it.
        if (taken != InstanceLock::Taken::HeldElsewhere) {
            if (CreateServer(socket, strWhy) || taken == InstanceLock::Taken::Yes) {
                if (m_nListening < 0)
                    qWarning().noquote() << QStringLiteral("%1; later starts end without handing over their "
                                                           "arguments.")
                                                .arg(strWhy);
                if (taken == InstanceLock::Taken::Yes) {
                    ListenAtPresence();
                    m_strListeningAt = IdentityIn(folder.fd, SocketName());
                    m_pWatch = new InstanceWatch(this);
                    connect(m_pWatch, &InstanceWatch::mayHaveMoved, this, &QtSingleApplication::KeepInstance);
                    m_pWatch->Watch(m_lock.Path());
                }
                return;
            }
        }
        const HandOver handOver = SendArguments(socket, strWhy);
        if (handOver == HandOver::Done) {
            EndStart(true, QString());
            return;
        }
        // Anyone may take a name in the abstract space: one that no copy of
        // this user answers at (another user's, a socket only bound there)
        // keeps nothing out, and this start runs.
        if (taken == InstanceLock::Taken::Failed && (handOver == HandOver::OthersListener || deadline.hasExpired())) {
            qWarning().noquote() << QStringLiteral("No copy of this program answers at the local socket %1 (%2): this "
                                                   "start runs, and later starts are not kept out.")
                                        .arg(socket.Text(), strWhy);
            return;
        }
        // The running copy holds the lock whatever happens to the message. A
        // copy that is stopped takes nothing until it goes on: the user is
        // told at once rather than after the wait.
        ProcessStat holder;
        const qint64 nHolder =
            taken == InstanceLock::Taken::HeldElsewhere ? InstanceLock::HolderOf(LockPathFor(m_strExecutableName)) : 0;
        if (ProcessStat::Read(nHolder, holder) && holder.IsStopped()) {
            EndStart(false, QStringLiteral("%1; it is stopped (process %2)").arg(strWhy).arg(nHolder));
            return;
        }
        if (deadline.hasExpired()) {
            EndStart(false, strWhy);
            return;
        }
        QThread::msleep(kHandOverPauseMs);
        // The copy that held it may have ended meanwhile.
        if (folder.fd >= 0)
            taken = m_lock.Take(LockPathFor(m_strExecutableName), strError);
    }
}

void QtSingleApplication::EndStart(bool bHandedOver, const QString& strWhy)
{
    m_bRunning = true;
    if (bHandedOver) {
        qDebug().noquote() << "\n" + m_strExecutableName + " already running.\n";
        return;
    }
    m_nExitCode = 1;
    const QString strLock = LockPathFor(m_strExecutableName);
    qWarning().noquote() << QStringLiteral("%1 already running (%2 is held), but that copy cannot be reached: %3. "
                                           "This start ends.")
                                .arg(m_strExecutableName, strLock, strWhy);
    if (HasScreen())
        QMessageBox::warning(nullptr, m_strExecutableName,
                             tr("%1 已在本机运行（它持有 %2），但本次启动无法联系到它：%3\n\n本次启动就此结束。"
                                "那个程序若已停住（例如在终端里按了 Ctrl+Z），请让它继续运行，或结束它后再启动。")
                                 .arg(m_strExecutableName, strLock, strWhy));
}

QtSingleApplication::HandOver QtSingleApplication::SendArguments(const InstanceSocket& socket, QString& strWhy) const
{
    const int fd = socket.Connect(strWhy);
    if (fd < 0)
        return HandOver::NotReached;
    if (!IsOwnPeer(fd)) {
        ::close(fd);
        strWhy = QStringLiteral("its socket's listener is of another user");
        return HandOver::OthersListener;
    }
    QLocalSocket connection;
    connection.setSocketDescriptor(fd, QLocalSocket::ConnectedState, QIODevice::WriteOnly);
    QByteArray message;
    for (const QString& strArgument : QCoreApplication::arguments().mid(1))
        message += strArgument.toUtf8() + '\0';
    connection.write(message);
    // A local socket takes a few bytes into its buffer at once: the running
    // copy reads them whenever its event loop comes to them.
    connection.disconnectFromServer();
    if (connection.state() != QLocalSocket::UnconnectedState && !connection.waitForDisconnected(kMessageWaitMs)) {
        strWhy = connection.errorString();
        return HandOver::NotReached;
    }
    return HandOver::Done;
}

bool QtSingleApplication::CreateServer(const InstanceSocket& socket, QString& strWhy)
{
    const int fd = socket.Listen(strWhy);
    if (fd < 0)
        return false;
    TakeConnectionsAt(fd, m_nListening, m_pListening);
    return true;
}

void QtSingleApplication::ListenAtPresence()
{
    QString strWhy;
    const int fd = Presence().Listen(strWhy);
    if (fd >= 0) {
        TakeConnectionsAt(fd, m_nPresence, m_pPresence);
        return;
    }
    // Anyone may take a name in the abstract space first.
    qWarning().noquote() << QStringLiteral("%1: later starts are kept out by the lock %2 alone.")
                                .arg(strWhy, m_lock.Path());
}

void QtSingleApplication::TakeConnectionsAt(int fd, int& nListening, QSocketNotifier*& pNotifier)
{
    delete pNotifier;
    if (nListening >= 0)
        ::close(nListening);
    nListening = fd;
    pNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(pNotifier, &QSocketNotifier::activated, this, &QtSingleApplication::newConnection);
}

void QtSingleApplication::SetLockLookMs(int nLookMs)
{
    if (m_pWatch)
        m_pWatch->SetLookMs(nLookMs);
}

void QtSingleApplication::KeepInstance()
{
    QString strError;
    const bool bKept = m_lock.KeepAtPath(strError) == InstanceLock::Taken::Yes;
    if (bKept != m_bKept) {
        if (bKept)
            qInfo().noquote() << QStringLiteral("This copy holds its lock %1 again.").arg(m_lock.Path());
        else
            qWarning().noquote() << QStringLiteral("The lock %1 is another copy's now: %2")
                                        .arg(LockPathFor(m_strExecutableName), strError);
    }
    m_bKept = bKept;
    if (!bKept)
        return;
    m_pWatch->Watch(m_lock.Path());
    // A folder set aside took the socket along, a socket removed is no more:
    // later starts look at the name.
    FolderDescriptor folder;
    folder.fd = PrivateFiles::OpenOwnFolder(VogDB::DefaultFolder(), strError);
    if (folder.fd < 0 || IdentityIn(folder.fd, SocketName()) == m_strListeningAt)
        return;
    if (CreateServer(Socket(folder.fd), strError)) {
        m_strListeningAt = IdentityIn(folder.fd, SocketName());
        qInfo().noquote() << QStringLiteral("Listening for later starts at %1 again.")
                                 .arg(SocketPathFor(m_strExecutableName));
    } else {
        qWarning().noquote() << strError;
    }
}

void QtSingleApplication::newConnection()
{
    for (const int nListening : {m_nListening, m_nPresence})
        AcceptAt(nListening);
}

void QtSingleApplication::AcceptAt(int nListening)
{
    for (;;) {
        const int fd = nListening < 0 ? -1 : ::accept4(nListening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;   // EAGAIN: every waiting connection is taken
        if (!IsOwnPeer(fd)) {
            qWarning().noquote() << "A connection of another user to the local socket is closed.";
            ::close(fd);
            continue;
        }
        auto* pSocket = new QLocalSocket(this);
        pSocket->setSocketDescriptor(fd, QLocalSocket::ConnectedState, QIODevice::ReadOnly);
        connect(pSocket, &QLocalSocket::disconnected, pSocket, &QObject::deleteLater);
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
