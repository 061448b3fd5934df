/*
 * Finds this process's sockets by listing /proc/self/fd and asks the kernel about each. The
 * constructor works out the port to watch and notes the inodes of the sockets already open.
 * Received lists them afresh on each call and adds up the bytes of newer TCP sockets whose peer
 * has that port. An object must therefore exist before the request opens its connection.
 */
#include "ArrivingBytes.h"

#include <QNetworkProxy>

#include <dirent.h>
#include <fcntl.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <functional>

namespace {

// Calls visit(fd, inode) for each socket this process has open.
void ForEachSocket(const std::function<void(int, quint64)>& visit)
{
    DIR* pDir = ::opendir("/proc/self/fd");
    if (!pDir)
        return;
    const int nDirFd = ::dirfd(pDir);
    while (const dirent* pEntry = ::readdir(pDir)) {
        char* pEnd = nullptr;
        const long nFd = std::strtol(pEntry->d_name, &pEnd, 10);
        // Passes over "." and "..", which are no numbers, and the descriptor of this listing
        // itself.
        if (pEnd == pEntry->d_name || *pEnd != '\0' || nFd == nDirFd)
            continue;
        char szTarget[64] = {};
        const ssize_t nLength = ::readlinkat(nDirFd, pEntry->d_name, szTarget, sizeof szTarget - 1);
        // "socket:[inode]"
        const QByteArray target(szTarget, nLength > 0 ? int(nLength) : 0);
        if (!target.startsWith("socket:[") || !target.endsWith(']'))
            continue;
        bool bInode = false;
        // The prefix takes 8 characters and the bracket 1: "socket:[12345]" has 14, so 14 - 9 = 5
        // are taken from position 8.
        const quint64 nInode = target.mid(8, target.size() - 9).toULongLong(&bInode);
        if (bInode)
            visit(int(nFd), nInode);
    }
    ::closedir(pDir);
}

quint16 PeerPort(int fd)
{
    sockaddr_storage peer{};
    socklen_t nLength = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &nLength) != 0)
        return 0;
    if (peer.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(peer).sin_port);
    if (peer.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(peer).sin6_port);
    return 0;
}

// A UDP socket can have a peer on the same port number, so the port alone does not tell a TCP
// connection.
bool IsTcp(int fd)
{
    int nProtocol = 0;
    socklen_t nLength = sizeof nProtocol;
    return ::getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &nProtocol, &nLength) == 0 && nProtocol == IPPROTO_TCP;
}

// The port a call to the address connects to: that of the proxy Qt's network
// access takes for it, else the address's own. Qt takes the first proxy of the
// application's list that can carry the call: any that tunnels (no proxy
// among them), or for plain http one that caches.
quint16 ConnectionPort(const QUrl& url)
{
    const bool bSecure = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const quint16 nOwnPort = quint16(url.port(bSecure ? 443 : 80));
    for (const QNetworkProxy& proxy : QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url))) {
        const bool bCaches = !bSecure && (proxy.capabilities() & QNetworkProxy::CachingCapability)
                             && (proxy.type() == QNetworkProxy::HttpProxy
                                 || proxy.type() == QNetworkProxy::HttpCachingProxy);
        if (bCaches || proxy.isTransparentProxy())
            return proxy.type() == QNetworkProxy::NoProxy ? nOwnPort : proxy.port();
    }
    return nOwnPort;
}

}  // namespace

ArrivingBytes::ArrivingBytes(const QUrl& url) : m_nPort(ConnectionPort(url))
{
    // Inodes are kept rather than descriptors, as a descriptor's number is given out again once it
    // is closed.
    ForEachSocket([this](int, quint64 nInode) { m_earlier.insert(nInode); });
}

qint64 ArrivingBytes::Received() const
{
    qint64 nBytes = 0;
    ForEachSocket([this, &nBytes](int fd, quint64 nInode) {
        if (m_earlier.contains(nInode) || !IsTcp(fd) || PeerPort(fd) != m_nPort)
            return;
        tcp_info info{};
        socklen_t nLength = sizeof info;
        // A kernel whose tcp_info ends before this field returns a shorter length; the connection
        // then adds nothing.
        if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &nLength) == 0
            && nLength >= offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
            nBytes += qint64(info.tcpi_bytes_received);
    });
    // The sum drops when a counted connection closes, so callers should look for a change, not for
    // growth.
    return nBytes;
}
