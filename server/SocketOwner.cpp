#include "SocketOwner.h"

#include "PrivateFiles.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <cerrno>
#include <functional>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace SocketOwner {

namespace {

// The kernel answers at once; the bound only keeps a kernel that never
// answers from holding the service.
const int kAnswerWaitMs = 2000;

struct DiagRequest
{
    nlmsghdr header;
    inet_diag_req_v2 body;
};

// Why the kernel's socket table could not be read, for the error nError.
QString TableUnreadable(int nError)
{
    errno = nError;
    return PrivateFiles::SystemErrorText(QStringLiteral("the kernel's socket table cannot be read"));
}

class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// Sends the request to the kernel's socket table and hands each socket of
// the answer to the visitor: 0, or the errno of the step that failed (the
// kernel's own answer among them, ENOENT for no such socket).
int Ask(const inet_diag_req_v2& request, bool bDump, const std::function<void(const inet_diag_msg&)>& visit)
{
    const Descriptor table(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (table.Get() < 0)
        return errno;
    timeval wait{kAnswerWaitMs / 1000, (kAnswerWaitMs % 1000) * 1000};
    if (::setsockopt(table.Get(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0)
        return errno;
    DiagRequest message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | (bDump ? NLM_F_DUMP : 0);
    message.body = request;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(table.Get(), &message, sizeof message, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel)
        != static_cast<ssize_t>(sizeof message))
        return errno;
    std::vector<char> buffer(32 * 1024);
    for (;;) {
        const ssize_t nRead = ::recv(table.Get(), buffer.data(), buffer.size(), 0);
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead < 0)
            return errno;
        int nLeft = static_cast<int>(nRead);
        for (auto* pHeader = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(pHeader, nLeft);
             pHeader = NLMSG_NEXT(pHeader, nLeft)) {
            if (pHeader->nlmsg_type == NLMSG_DONE)
                return 0;
            if (pHeader->nlmsg_type == NLMSG_ERROR) {
                const auto* pError = static_cast<const nlmsgerr*>(NLMSG_DATA(pHeader));
                return pError->error != 0 ? -pError->error : EPROTO;
            }
            if (pHeader->nlmsg_type == SOCK_DIAG_BY_FAMILY && pHeader->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg)))
                visit(*static_cast<const inet_diag_msg*>(NLMSG_DATA(pHeader)));
        }
        // A lookup of one socket is answered by one message; a dump ends with NLMSG_DONE.
        if (!bDump)
            return 0;
    }
}

QHostAddress AddressOf(const inet_diag_msg& socket)
{
    if (socket.idiag_family == AF_INET)
        return QHostAddress(ntohl(socket.id.idiag_src[0]));
    return QHostAddress(reinterpret_cast<const quint8*>(socket.id.idiag_src));
}

}  // namespace

bool OfPeer(const QTcpSocket& connection, uid_t& uid, QString& strError)
{
    bool bPeerV4 = false;
    bool bLocalV4 = false;
    const quint32 nPeer = connection.peerAddress().toIPv4Address(&bPeerV4);
    const quint32 nLocal = connection.localAddress().toIPv4Address(&bLocalV4);
    if (!bPeerV4 || !bLocalV4) {
        strError = QStringLiteral("not an IPv4 connection");
        return false;
    }
    inet_diag_req_v2 request{};
    request.sdiag_family = AF_INET;
    request.sdiag_protocol = IPPROTO_TCP;
    request.idiag_states = ~0U;
    // The peer's own socket: its local end is the remote end of ours. The
    // kernel looks it up by these four, also where it is an IPv6 socket
    // speaking IPv4.
    request.id.idiag_sport = htons(connection.peerPort());
    request.id.idiag_dport = htons(connection.localPort());
    request.id.idiag_src[0] = htonl(nPeer);
    request.id.idiag_dst[0] = htonl(nLocal);
    request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    bool bHeld = false;
    const int nError = Ask(request, false, [&](const inet_diag_msg& socket) {
        // A socket no program holds any more (inode 0) reports uid 0: that is nobody's word.
        bHeld = socket.idiag_inode != 0 && socket.idiag_state != TCP_LISTEN;
        uid = socket.idiag_uid;
    });
    const QString strPeer = QStringLiteral("%1:%2").arg(connection.peerAddress().toString()).arg(connection.peerPort());
    if (nError == ENOENT || (nError == 0 && !bHeld)) {
        strError = QStringLiteral("the program at %1 has closed its end").arg(strPeer);
        return false;
    }
    if (nError != 0) {
        strError = TableUnreadable(nError);
        return false;
    }
    return true;
}

bool OfListener(quint16 nPort, uid_t& uid, QString& strError)
{
    inet_diag_req_v2 request{};
    request.sdiag_protocol = IPPROTO_TCP;
    request.idiag_states = 1U << TCP_LISTEN;
    bool bFound = false;
    const auto visit = [&](const inet_diag_msg& socket) {
        const QHostAddress address = AddressOf(socket);
        // Those that keep a listener at 127.0.0.1 out; one at another address does not.
        const bool bBlocks = address.isEqual(QHostAddress::LocalHost, QHostAddress::ConvertV4MappedToIPv4)
                             || address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6;
        if (!bFound && ntohs(socket.id.idiag_sport) == nPort && bBlocks) {
            bFound = true;
            uid = socket.idiag_uid;
        }
    };
    for (const int nFamily : {AF_INET, AF_INET6}) {
        request.sdiag_family = static_cast<__u8>(nFamily);
        const int nError = Ask(request, true, visit);
        if (nError != 0) {
            strError = TableUnreadable(nError);
            return false;
        }
    }
    if (!bFound)
        strError = QStringLiteral("no socket listens on port %1").arg(nPort);
    return bFound;
}

bool IsOwnUsersConnection(const QTcpSocket& connection, QString& strRefusal)
{
    uid_t uid = 0;
    QString strError;
    if (!OfPeer(connection, uid, strError)) {
        strRefusal = QStringLiteral("The print service serves only the user it runs for, and cannot tell whose "
                                    "program sent this request: %1")
                         .arg(strError);
        return false;
    }
    if (uid == ::geteuid())
        return true;
    // The uid alone: a name lookup may ask a directory server, once for each connection of a flood.
    strRefusal = QStringLiteral("The print service serves only the user it runs for; this request comes from a "
                                "program of another user (uid %1)")
                     .arg(uid);
    return false;
}

QString UserText(uid_t uid)
{
    passwd entry{};
    passwd* pFound = nullptr;
    std::vector<char> buffer(16 * 1024);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &pFound) == 0 && pFound)
        return QStringLiteral("uid %1, %2").arg(uid).arg(QString::fromLocal8Bit(pFound->pw_name));
    return QStringLiteral("uid %1").arg(uid);
}

}  // namespace SocketOwner
