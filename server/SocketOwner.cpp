#include "SocketOwner.h"

#include "PrivateFiles.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>

#include <cerrno>
#include <cstring>
#include <functional>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace SocketOwner {

namespace {

// The kernel answers at once; the bound only keeps a kernel that never
// answers from holding the service.
const int kAnswerWaitMs = 2000;
// The state the kernel lists a socket in that is bound and neither listens
// nor connects (TCP_BOUND_INACTIVE, Linux 6.8 on); older kernels list none.
const int kBoundInactive = 13;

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

// The address's bytes as the kernel's tables hold them (network order), and its family.
int FillAddress(const QHostAddress& address, __be32 (&bytes)[4])
{
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        bytes[0] = htonl(address.toIPv4Address());
        return AF_INET;
    }
    const Q_IPV6ADDR v6 = address.toIPv6Address();
    std::memcpy(bytes, v6.c, sizeof v6.c);
    return AF_INET6;
}

// Whether a socket bound at the address keeps a listener at the target out:
// the same address, or every address of a kind that takes the target's.
bool Blocks(const QHostAddress& address, const QHostAddress& target)
{
    if (address.isEqual(target, QHostAddress::ConvertV4MappedToIPv4) || address == QHostAddress::AnyIPv6)
        return true;
    return target.protocol() == QAbstractSocket::IPv4Protocol
           && address.isEqual(QHostAddress::AnyIPv4, QHostAddress::ConvertV4MappedToIPv4);
}

// One row of /proc/net/tcp or tcp6.
struct ListedSocket
{
    QByteArray local;    // "<address>:<port>" as the tables write them
    QByteArray remote;
    int nState = 0;
    uid_t uid = 0;
    QByteArray inode;    // "0": no program holds it
};

// An address and port as /proc/net/tcp and tcp6 write them: each four bytes
// of the address as the number they make in this machine's order, in eight
// hexadecimal digits, then the port's four.
QByteArray ListedText(const QHostAddress& address, quint16 nPort, bool bSixTable)
{
    __be32 bytes[4] = {};
    int nWords = FillAddress(address, bytes) == AF_INET ? 1 : 4;
    if (bSixTable && nWords == 1) {
        // An IPv6 socket speaking IPv4 holds the address mapped: ::ffff:a.b.c.d.
        const QHostAddress mapped(QStringLiteral("::ffff:") + address.toString());
        nWords = FillAddress(mapped, bytes) == AF_INET6 ? 4 : 1;
    }
    QByteArray text;
    for (int nWord = 0; nWord < nWords; ++nWord)
        text += QByteArray::number(static_cast<quint32>(bytes[nWord]), 16).rightJustified(8, '0').toUpper();
    return text + ':' + QByteArray::number(nPort, 16).rightJustified(4, '0').toUpper();
}

// Every socket /proc/net/tcp and tcp6 list, each with whether it came from
// tcp6; false with why when neither can be read.
bool ReadListedSockets(std::vector<std::pair<ListedSocket, bool>>& sockets, QString& strError)
{
    bool bRead = false;
    for (const bool bSix : {false, true}) {
        QFile table(bSix ? QStringLiteral("/proc/net/tcp6") : QStringLiteral("/proc/net/tcp"));
        if (!table.open(QIODevice::ReadOnly)) {
            strError += (strError.isEmpty() ? QString() : QStringLiteral("; ")) + table.fileName()
                        + QStringLiteral(": ") + table.errorString();
            continue;
        }
        bRead = true;
        const QList<QByteArray> lines = table.readAll().split('\n');
        // After the heading: "sl local remote st queues timer retransmits uid timeout inode ..."
        for (int nLine = 1; nLine < lines.size(); ++nLine) {
            const QList<QByteArray> fields = lines[nLine].simplified().split(' ');
            if (fields.size() < 10)
                continue;
            ListedSocket listed;
            listed.local = fields[1];
            listed.remote = fields[2];
            listed.nState = fields[3].toInt(nullptr, 16);
            listed.uid = static_cast<uid_t>(fields[7].toULong());
            listed.inode = fields[9];
            sockets.emplace_back(listed, bSix);
        }
    }
    return bRead;
}

}  // namespace

Peer OfPeer(const QTcpSocket& connection, uid_t& uid, QString& strError)
{
    const QHostAddress peer = connection.peerAddress();
    const QHostAddress local = connection.localAddress();
    inet_diag_req_v2 request{};
    request.sdiag_protocol = IPPROTO_TCP;
    request.idiag_states = ~0U;
    // The peer's own socket: its local end is the remote end of ours. The
    // kernel looks it up by these four, also where it is an IPv6 socket
    // speaking IPv4.
    request.sdiag_family = static_cast<__u8>(FillAddress(peer, request.id.idiag_src));
    FillAddress(local, request.id.idiag_dst);
    request.id.idiag_sport = htons(connection.peerPort());
    request.id.idiag_dport = htons(connection.localPort());
    request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    bool bAnswered = false;
    bool bHeld = false;
    const int nError = Ask(request, false, [&](const inet_diag_msg& socket) {
        // A socket no program holds any more (inode 0) reports uid 0: that is nobody's word.
        bAnswered = true;
        bHeld = socket.idiag_inode != 0 && socket.idiag_state != TCP_LISTEN;
        uid = socket.idiag_uid;
    });
    const QString strPeer = QStringLiteral("%1 port %2").arg(peer.toString()).arg(connection.peerPort());
    const QString strClosed = QStringLiteral("the program at %1 has closed its end").arg(strPeer);
    if (nError == 0 && bAnswered) {
        if (!bHeld)
            strError = strClosed;
        return bHeld ? Peer::Held : Peer::Closed;
    }
    // No such socket, or no answer at all: a kernel without the TCP part of
    // sock_diag answers ENOENT as well. The listed tables tell.
    const QString strNetlink = TableUnreadable(nError);
    std::vector<std::pair<ListedSocket, bool>> sockets;
    QString strListed;
    if (!ReadListedSockets(sockets, strListed)) {
        strError = QStringLiteral("whose program holds %1 is unknown: %2; %3").arg(strPeer, strNetlink, strListed);
        return Peer::Unknown;
    }
    // The two ends as each table writes them (tcp, tcp6), written once for all its rows.
    const QByteArray peerListed[] = {ListedText(peer, connection.peerPort(), false),
                                     ListedText(peer, connection.peerPort(), true)};
    const QByteArray localListed[] = {ListedText(local, connection.localPort(), false),
                                      ListedText(local, connection.localPort(), true)};
    for (const auto& [listed, bSix] : sockets) {
        if (listed.local != peerListed[bSix] || listed.remote != localListed[bSix] || listed.nState == TCP_LISTEN)
            continue;
        uid = listed.uid;
        if (listed.inode != "0")
            return Peer::Held;
    }
    strError = strClosed;
    return Peer::Closed;
}

bool OfHolder(const QHostAddress& address, quint16 nPort, uid_t& uid, QString& strError)
{
    inet_diag_req_v2 request{};
    request.sdiag_protocol = IPPROTO_TCP;
    // Listening, only bound, or connected from the port (a client that chose
    // it as its own end): each keeps a listener off it. A closed connection
    // that waits out its end (TIME_WAIT), or one no program holds any more
    // (inode 0), keeps none off and has nobody to name.
    request.idiag_states = ~(1U << TCP_TIME_WAIT);
    bool bFound = false;
    const auto visit = [&](const inet_diag_msg& socket) {
        if (!bFound && socket.idiag_inode != 0 && ntohs(socket.id.idiag_sport) == nPort
            && Blocks(AddressOf(socket), address)) {
            bFound = true;
            uid = socket.idiag_uid;
        }
    };
    int nError = 0;
    for (const int nFamily : {AF_INET, AF_INET6}) {
        request.sdiag_family = static_cast<__u8>(nFamily);
        if (nError == 0)
            nError = Ask(request, true, visit);
    }
    if (nError != 0 && !bFound) {
        // The listed tables hold no socket that is only bound.
        std::vector<std::pair<ListedSocket, bool>> sockets;
        QString strListed;
        if (!ReadListedSockets(sockets, strListed)) {
            strError = TableUnreadable(nError) + QStringLiteral("; ") + strListed;
            return false;
        }
        const QByteArray port = ':' + QByteArray::number(nPort, 16).rightJustified(4, '0').toUpper();
        for (const auto& [listed, bSix] : sockets) {
            if (bFound || listed.nState == TCP_TIME_WAIT || listed.inode == "0" || !listed.local.endsWith(port))
                continue;
            for (const QHostAddress& candidate : {address, QHostAddress(QHostAddress::AnyIPv4),
                                                  QHostAddress(QHostAddress::AnyIPv6)}) {
                if (!bFound && Blocks(candidate, address) && listed.local == ListedText(candidate, nPort, bSix)) {
                    bFound = true;
                    uid = listed.uid;
                }
            }
        }
    }
    if (!bFound)
        strError = QStringLiteral("no socket the kernel lists holds port %1 at %2").arg(nPort).arg(address.toString());
    return bFound;
}

SocketOwner::Sender SenderOf(const QTcpSocket& connection, QString& strRefusal)
{
    uid_t uid = 0;
    QString strError;
    const Peer peer = OfPeer(connection, uid, strError);
    if (peer == Peer::Held && uid == ::geteuid())
        return Sender::User;
    if (peer == Peer::Held) {
        // The uid alone: a name lookup may ask a directory server, once for each connection of a flood.
        strRefusal = QStringLiteral("The print service serves only the user it runs for; this request comes from a "
                                    "program of another user (uid %1)")
                         .arg(uid);
        return Sender::Refused;
    }
    strRefusal = QStringLiteral("The print service serves only the user it runs for, and cannot tell whose "
                                "program sent this request: %1")
                     .arg(strError);
    return peer == Peer::Unknown ? Sender::Unknown : Sender::Refused;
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
