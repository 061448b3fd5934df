#include "qtsingleapplication/InstanceSocket.h"

#include "PrivateFiles.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int kBacklog = 16;

// A new local socket that never blocks (a later start must not wait on a
// copy whose queue is full), or -1 with why.
int NewSocket(QString& strError)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        strError = PrivateFiles::SystemErrorText(QStringLiteral("cannot make a local socket"));
    return fd;
}

}  // namespace

InstanceSocket InstanceSocket::InFolder(int nFolder, const QString& strName)
{
    InstanceSocket socket;
    socket.m_nFolder = nFolder;
    socket.m_strName = strName;
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(nFolder) + '/' + QFile::encodeName(strName);
    socket.m_address.sun_family = AF_UNIX;
    std::strncpy(socket.m_address.sun_path, path.constData(), sizeof socket.m_address.sun_path - 1);
    socket.m_nLength = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    socket.m_strText = strName;
    return socket;
}

InstanceSocket InstanceSocket::Abstract(const QString& strFolder, const QString& strName)
{
    InstanceSocket socket;
    // The folder's path is as long as a home makes it: a digest of it keeps
    // the name short and one for each folder.
    const QByteArray name = "vogprint/" + QByteArray::number(::geteuid()) + '/'
                            + QCryptographicHash::hash(QFile::encodeName(strFolder), QCryptographicHash::Sha256)
                                  .toHex()
                                  .left(32)
                            + '/' + strName.toUtf8().left(48);
    socket.m_address.sun_family = AF_UNIX;
    std::memcpy(socket.m_address.sun_path + 1, name.constData(), static_cast<size_t>(name.size()));
    socket.m_nLength = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    socket.m_strText = QStringLiteral("@") + QString::fromUtf8(name);
    return socket;
}

int InstanceSocket::Listen(QString& strError) const
{
    const int fd = NewSocket(strError);
    if (fd < 0)
        return -1;
    const QByteArray name = QFile::encodeName(m_strName);
    // Whatever is at a folder's name was left by a copy that ended.
    if (m_nFolder >= 0)
        ::unlinkat(m_nFolder, name.constData(), 0);
    const bool bListening = ::bind(fd, reinterpret_cast<const sockaddr*>(&m_address), m_nLength) == 0
                            && (m_nFolder < 0 || ::fchmodat(m_nFolder, name.constData(), 0600, 0) == 0)
                            && ::listen(fd, kBacklog) == 0;
    if (bListening)
        return fd;
    const int nError = errno;
    strError = PrivateFiles::SystemErrorText(QStringLiteral("cannot listen on the local socket %1").arg(m_strText));
    ::close(fd);
    errno = nError;
    return -1;
}

int InstanceSocket::Connect(QString& strError) const
{
    const int fd = NewSocket(strError);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&m_address), m_nLength) == 0)
        return fd;
    strError = PrivateFiles::SystemErrorText(QStringLiteral("cannot connect to the local socket %1").arg(m_strText));
    ::close(fd);
    return -1;
}
