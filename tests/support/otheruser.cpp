#include "otheruser.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstddef>
#include <csignal>
#include <cstring>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/fsuid.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace VogTest {

namespace {

const int kListenWaitMs = 10000;

union SemaphoreArgument {
    int nValue;
    semid_ds* pState;
};

int BecomeOtherUser()
{
    if (::setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 || ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0)
        return errno;
    return 0;
}

int WaitForChild(pid_t child)
{
    int nStatus = 0;
    while (::waitpid(child, &nStatus, 0) == -1 && errno == EINTR) {
    }
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : ECHILD;
}

// The address of the socket at the path, named through a descriptor of its
// folder (/proc/self/fd/<n>/<name>), as the programs name theirs: a socket's
// name holds at most 107 bytes, and a test's folders lie as deep as its
// checkout. A path that starts with "@" is a name in the kernel's abstract
// space, as the programs' logs write it. The address's length, or 0; the
// folder's descriptor, which the caller closes, in nFolder (-1 for none).
socklen_t AddressOf(const QByteArray& path, sockaddr_un& address, int& nFolder)
{
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    nFolder = -1;
    if (path.startsWith('@')) {
        const QByteArray name = path.mid(1).left(static_cast<int>(sizeof address.sun_path) - 1);
        std::memcpy(address.sun_path + 1, name.constData(), static_cast<size_t>(name.size()));
        return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    }
    const QFileInfo socket(QFile::decodeName(path));
    nFolder = ::open(QFile::encodeName(socket.absolutePath()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const QByteArray name = "/proc/self/fd/" + QByteArray::number(nFolder) + '/' + QFile::encodeName(socket.fileName());
    std::strncpy(address.sun_path, name.constData(), sizeof address.sun_path - 1);
    return nFolder >= 0 ? static_cast<socklen_t>(sizeof address) : 0;
}

bool Connectable(const QByteArray& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    int folder = -1;
    const socklen_t nLength = AddressOf(path, address, folder);
    const bool bConnected = nLength > 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), nLength) == 0;
    ::close(fd);
    if (folder >= 0)
        ::close(folder);
    return bConnected;
}

// A socket bound at the path, or -1 with errno set.
int BoundAt(const QByteArray& path, int nFlags)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | nFlags, 0);
    sockaddr_un address{};
    int folder = -1;
    const socklen_t nLength = AddressOf(path, address, folder);
    const bool bBound = fd >= 0 && nLength > 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), nLength) == 0;
    const int nError = errno;
    if (folder >= 0)
        ::close(folder);
    if (!bBound && fd >= 0)
        ::close(fd);
    errno = nError;
    return bBound ? fd : -1;
}

// The listener's life in the child: bound with the test's ids (the folder may
// be the test user's alone), listening with the other user's, so its peers
// see the other user.
[[noreturn]] void Serve(const QByteArray& path, const QByteArray& greeting, bool bOwnUser)
{
    const int fd = BoundAt(path, 0);
    if (fd < 0)
        ::_exit(errno);
    // A name in the abstract space has no file to give.
    const bool bFile = !path.startsWith('@');
    if (!bOwnUser && ((bFile && ::chown(path.constData(), kOtherUser, kOtherUser) != 0) || BecomeOtherUser() != 0))
        ::_exit(errno);
    if (::listen(fd, 16) != 0)
        ::_exit(errno);
    for (;;) {
        const int peer = ::accept(fd, nullptr, nullptr);
        if (peer < 0)
            continue;
        // A peer that left first gets nothing; no SIGPIPE for it.
        if (!greeting.isEmpty())
            ::send(peer, greeting.constData(), static_cast<size_t>(greeting.size()), MSG_NOSIGNAL);
        ::close(peer);
    }
}

}  // namespace

int RunAsOtherUser(const std::function<int()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const int nSwitch = BecomeOtherUser();
        ::_exit(nSwitch != 0 ? nSwitch : work());
    }
    return child < 0 ? errno : WaitForChild(child);
}

int MakeSemaphore(key_t key, int nMode, bool bHandOver, uid_t owner, gid_t group)
{
    const int nId = ::semget(key, 1, IPC_CREAT | IPC_EXCL | nMode);
    if (nId == -1)
        return errno;
    SemaphoreArgument argument{};
    argument.nValue = 0;
    if (::semctl(nId, 0, SETVAL, argument) == -1)
        return errno;
    if (!bHandOver)
        return 0;
    semid_ds state{};
    argument.pState = &state;
    if (::semctl(nId, 0, IPC_STAT, argument) == -1)
        return errno;
    state.sem_perm.uid = owner;
    state.sem_perm.gid = group;
    state.sem_perm.mode = 0600;
    return ::semctl(nId, 0, IPC_SET, argument) == -1 ? errno : 0;
}

int MakeOthersSemaphore(key_t key, int nMode)
{
    return RunAsOtherUser([key, nMode] { return MakeSemaphore(key, nMode); });
}

void RemoveSemaphore(key_t key)
{
    const int nId = ::semget(key, 0, 0);
    if (nId != -1)
        ::semctl(nId, 0, IPC_RMID);
}

bool PlantFifo(const QString& strPath, uid_t owner, QString& strError)
{
    const QByteArray path = QFile::encodeName(strPath);
    if (::mkfifo(path.constData(), 0666) != 0 || ::chown(path.constData(), owner, owner) != 0) {
        strError = QStringLiteral("cannot plant a FIFO at %1: %2").arg(strPath, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

namespace {

// Runs the step with the owner's file system ids, which are the calling
// thread's alone: what it returns, or -1 with errno set.
int AsFileSystemUser(uid_t owner, const std::function<int()>& step)
{
    // A switch that was not allowed changes nothing and says nothing: it is read back.
    const int nPrevious = ::setfsuid(owner);
    if (::setfsuid(static_cast<uid_t>(-1)) != static_cast<int>(owner)) {
        ::setfsuid(static_cast<uid_t>(nPrevious));
        errno = EPERM;
        return -1;
    }
    const int nResult = step();
    const int nError = errno;
    ::setfsuid(static_cast<uid_t>(nPrevious));
    errno = nError;
    return nResult;
}

}  // namespace

int SocketOf(uid_t owner, int nDomain, int nType)
{
    return AsFileSystemUser(owner, [=] { return ::socket(nDomain, nType | SOCK_CLOEXEC, 0); });
}

int AcceptAs(uid_t owner, int listener)
{
    return AsFileSystemUser(owner, [=] { return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC); });
}

namespace {

// The socket address of "127.0.0.1", "::1", ... and the port; false when the text is no address.
bool SocketAddressOf(const QString& strAddress, quint16 nPort, sockaddr_storage& address, socklen_t& nLength)
{
    address = sockaddr_storage{};
    auto* pV4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* pV6 = reinterpret_cast<sockaddr_in6*>(&address);
    const QByteArray text = strAddress.toLatin1();
    if (::inet_pton(AF_INET, text.constData(), &pV4->sin_addr) == 1) {
        pV4->sin_family = AF_INET;
        pV4->sin_port = htons(nPort);
        nLength = sizeof *pV4;
        return true;
    }
    if (::inet_pton(AF_INET6, text.constData(), &pV6->sin6_addr) == 1) {
        pV6->sin6_family = AF_INET6;
        pV6->sin6_port = htons(nPort);
        nLength = sizeof *pV6;
        return true;
    }
    return false;
}

QString SocketFailure(const QString& strWhat, const QString& strAddress, quint16 nPort, uid_t owner)
{
    return QStringLiteral("cannot %1 %2 port %3 as uid %4: %5")
        .arg(strWhat, strAddress)
        .arg(nPort)
        .arg(owner)
        .arg(QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace

int ListenAs(uid_t owner, const QString& strAddress, quint16 nPort, QString& strError, Hold hold)
{
    sockaddr_storage address{};
    socklen_t nLength = 0;
    if (!SocketAddressOf(strAddress, nPort, address, nLength)) {
        strError = QStringLiteral("%1 is no address").arg(strAddress);
        return -1;
    }
    const int fd = SocketOf(owner, address.ss_family, SOCK_STREAM);
    const bool bClient = hold == Hold::Bind || hold == Hold::Connect;
    const int nReuse = bClient ? 0 : 1;
    const int nSixOnly = hold == Hold::ListenIPv6Only ? 1 : 0;
    const linger reset{1, 0};
    // As servers do: the closed connections of an earlier listener on the port
    // do not keep it. A socket only bound, as a client's before it connects,
    // keeps the port from everyone.
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &nReuse, sizeof nReuse) != 0
        || (address.ss_family == AF_INET6
            && ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &nSixOnly, sizeof nSixOnly) != 0)
        || ::bind(fd, reinterpret_cast<sockaddr*>(&address), nLength) != 0
        || (!bClient && ::listen(fd, 16) != 0)
        || (hold == Hold::Connect
            && (::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset) != 0
                || ::connect(fd, reinterpret_cast<sockaddr*>(&address), nLength) != 0))) {
        strError = SocketFailure(QStringLiteral("listen on"), strAddress, nPort, owner);
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

int ConnectAs(uid_t owner, const QString& strAddress, quint16 nFromPort, quint16 nToPort, QString& strError)
{
    sockaddr_storage from{};
    sockaddr_storage to{};
    socklen_t nLength = 0;
    if (!SocketAddressOf(strAddress, nFromPort, from, nLength) || !SocketAddressOf(strAddress, nToPort, to, nLength)) {
        strError = QStringLiteral("%1 is no address").arg(strAddress);
        return -1;
    }
    const int fd = SocketOf(owner, from.ss_family, SOCK_STREAM);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&from), nLength) != 0
        || ::connect(fd, reinterpret_cast<sockaddr*>(&to), nLength) != 0) {
        strError = SocketFailure(QStringLiteral("connect from"), strAddress, nFromPort, owner);
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

PlantedSocket::~PlantedSocket()
{
    if (m_listener > 0) {
        ::kill(m_listener, SIGKILL);
        WaitForChild(m_listener);
    }
    if (m_nBound >= 0)
        ::close(m_nBound);
    if (!m_strPath.isEmpty() && !m_strPath.startsWith(QLatin1Char('@')))
        ::unlink(QFile::encodeName(m_strPath).constData());
}

bool PlantedSocket::Bind(const QString& strPath, QString& strError)
{
    m_nBound = BoundAt(QFile::encodeName(strPath), SOCK_CLOEXEC);
    if (m_nBound < 0) {
        strError = QStringLiteral("cannot bind a socket at %1: %2").arg(strPath, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_strPath = strPath;
    return true;
}

bool PlantedSocket::Listen(const QString& strPath, const QByteArray& greeting, bool bOwnUser, QString& strError)
{
    const QByteArray path = QFile::encodeName(strPath);
    if (!strPath.startsWith(QLatin1Char('@')))
        ::unlink(path.constData());   // a socket an ended service left: the planted one takes its place
    m_strPath = strPath;
    m_listener = ::fork();
    if (m_listener == 0)
        Serve(path, greeting, bOwnUser);
    if (m_listener < 0) {
        strError = QStringLiteral("cannot start the listener: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (!Connectable(path)) {
        int nStatus = 0;
        if (::waitpid(m_listener, &nStatus, WNOHANG) == m_listener) {
            m_listener = -1;
            strError = QStringLiteral("the listener at %1 ended: %2").arg(strPath, QString::fromLocal8Bit(std::strerror(WEXITSTATUS(nStatus))));
            return false;
        }
        if (waited.elapsed() > kListenWaitMs) {
            strError = QStringLiteral("nothing listens at %1").arg(strPath);
            return false;
        }
        QThread::msleep(10);
    }
    return true;
}

namespace {

// One byte with room for one descriptor beside it, as SCM_RIGHTS hands it
// from one process to another.
struct DescriptorMessage
{
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr header{};

    DescriptorMessage()
    {
        header.msg_iov = &data;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
    }
    DescriptorMessage(const DescriptorMessage&) = delete;
    DescriptorMessage& operator=(const DescriptorMessage&) = delete;
};

// The other user's part: opens the file, locks it shared, hands the descriptor
// over the socket and waits to be killed.
[[noreturn]] void HoldAsOtherUser(int folder, const QByteArray& name, int channel)
{
    if (BecomeOtherUser() != 0)
        ::_exit(errno);
    const int fd = ::openat(folder, name.constData(), O_RDONLY | O_CLOEXEC);
    struct flock shared {};
    shared.l_type = F_RDLCK;
    shared.l_whence = SEEK_SET;
    if (fd < 0 || ::fcntl(fd, F_SETLK, &shared) != 0)
        ::_exit(errno);
    DescriptorMessage message;
    cmsghdr* pRights = CMSG_FIRSTHDR(&message.header);
    pRights->cmsg_level = SOL_SOCKET;
    pRights->cmsg_type = SCM_RIGHTS;
    pRights->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(pRights), &fd, sizeof fd);
    if (::sendmsg(channel, &message.header, 0) != 1)
        ::_exit(errno);
    for (;;)
        ::pause();
}

}  // namespace

FileHeldByOther::~FileHeldByOther()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_holder > 0) {
        ::kill(m_holder, SIGKILL);
        WaitForChild(m_holder);
    }
}

bool FileHeldByOther::Open(const QString& strFolder, const QString& strName, QString& strError)
{
    const int folder = ::open(QFile::encodeName(strFolder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    int channel[2] = {-1, -1};
    if (folder < 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
        strError = QStringLiteral("cannot open %1: %2").arg(strFolder, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_holder = ::fork();
    if (m_holder == 0)
        HoldAsOtherUser(folder, QFile::encodeName(strName), channel[1]);
    ::close(folder);
    ::close(channel[1]);
    DescriptorMessage message;
    // Ends with nothing when the holder ended first: its end closed the channel.
    const bool bHanded =
        m_holder > 0 && ::recvmsg(channel[0], &message.header, 0) == 1 && CMSG_FIRSTHDR(&message.header);
    ::close(channel[0]);
    if (!bHanded) {
        int nStatus = 0;
        if (m_holder > 0 && ::waitpid(m_holder, &nStatus, 0) == m_holder)
            m_holder = -1;
        strError = QStringLiteral("another user cannot open and lock %1 in %2: %3")
                       .arg(strName, strFolder, QString::fromLocal8Bit(std::strerror(WEXITSTATUS(nStatus))));
        return false;
    }
    std::memcpy(&m_fd, CMSG_DATA(CMSG_FIRSTHDR(&message.header)), sizeof m_fd);
    return true;
}

QByteArray FileHeldByOther::ReadAll() const
{
    QByteArray content;
    char buffer[65536];
    for (off_t nAt = 0;;) {
        const ssize_t nRead = ::pread(m_fd, buffer, sizeof buffer, nAt);
        if (nRead <= 0)
            return content;
        content.append(buffer, static_cast<int>(nRead));
        nAt += nRead;
    }
}

ino_t FileHeldByOther::Inode() const
{
    struct stat info {};
    return ::fstat(m_fd, &info) == 0 ? info.st_ino : 0;
}

}  // namespace VogTest
