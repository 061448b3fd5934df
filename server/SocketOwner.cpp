#include "SocketOwner.h"

#include "PrivateFiles.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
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

QHostAddress AddressOf(const __be32 (&bytes)[4], int nFamily)
{
    if (nFamily == AF_INET)
        return QHostAddress(ntohl(bytes[0]));
    return QHostAddress(reinterpret_cast<const quint8*>(bytes));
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

QString EndText(const QHostAddress& address, quint16 nPort)
{
    return QStringLiteral("%1 port %2").arg(address.toString()).arg(nPort);
}

QString StateName(int nState)
{
    static const char* const kNames[] = {"", "ESTABLISHED", "SYN_SENT", "SYN_RECV", "FIN_WAIT1", "FIN_WAIT2",
                                         "TIME_WAIT", "CLOSE", "CLOSE_WAIT", "LAST_ACK", "LISTEN", "CLOSING",
                                         "NEW_SYN_RECV", "BOUND"};
    static_assert(sizeof kNames / sizeof kNames[0] == kBoundInactive + 1, "a name for every state");
    return nState > 0 && nState <= kBoundInactive ? QString::fromLatin1(kNames[nState])
                                                  : QStringLiteral("state %1").arg(nState);
}

// Whether sock_diag answers for TCP here: a kernel without its TCP part
// answers every question "no such socket", as it does for a socket that is
// gone. Asked once (a listing of the listening sockets); a lack of
// descriptors or memory decides nothing and is asked again.
bool TcpDiagAnswers()
{
    enum { NotAsked, Answers, Silent };
    static std::atomic<int> s_state{NotAsked};
    if (s_state == NotAsked) {
        inet_diag_req_v2 request{};
        request.sdiag_family = AF_INET;
        request.sdiag_protocol = IPPROTO_TCP;
        request.idiag_states = 1U << TCP_LISTEN;
        const int nError = Ask(request, true, [](const inet_diag_msg&) {});
        if (nError == 0)
            s_state = Answers;
        else if (nError != EMFILE && nError != ENFILE && nError != ENOBUFS && nError != ENOMEM)
            s_state = Silent;
    }
    return s_state == Answers;
}

// One row of /proc/net/tcp or tcp6.
struct ListedSocket
{
    char local[64] = {};    // "<address>:<port>" as the tables write them
    char remote[64] = {};
    int nState = 0;
    unsigned long nUid = 0;
    unsigned long nInode = 0;   // 0: no program holds it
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

// The address and port of a table's "<address>:<port>"; false for a text
// that is none.
bool ReadListedText(const char* pText, QHostAddress& address, quint16& nPort)
{
    const QList<QByteArray> parts = QByteArray(pText).split(':');
    if (parts.size() != 2 || (parts[0].size() != 8 && parts[0].size() != 32))
        return false;
    __be32 bytes[4] = {};
    for (int nWord = 0; nWord < parts[0].size() / 8; ++nWord)
        bytes[nWord] = static_cast<__be32>(parts[0].mid(nWord * 8, 8).toUInt(nullptr, 16));
    address = AddressOf(bytes, parts[0].size() == 8 ? AF_INET : AF_INET6);
    nPort = static_cast<quint16>(parts[1].toUInt(nullptr, 16));
    return true;
}

// /proc/net/tcp or tcp6, read a row at a time: what is passed over costs no memory.
class ListedTable
{
public:
    ListedTable(const ListedTable&) = delete;
    ListedTable& operator=(const ListedTable&) = delete;
    explicit ListedTable(bool bSix)
        : m_strPath(bSix ? QStringLiteral("/proc/net/tcp6") : QStringLiteral("/proc/net/tcp"))
        , m_pFile(std::fopen(bSix ? "/proc/net/tcp6" : "/proc/net/tcp", "re"))
        , m_nError(m_pFile ? 0 : errno)
    {
        char heading[256];
        if (m_pFile && !std::fgets(heading, sizeof heading, m_pFile))
            m_nError = errno != 0 ? errno : EIO;
    }
    ~ListedTable()
    {
        if (m_pFile)
            std::fclose(m_pFile);
    }

    // 0, or the errno of the failed open; the text says which table and why.
    int Error() const { return m_nError; }
    QString ErrorText() const
    {
        return QStringLiteral("%1: %2").arg(m_strPath, QString::fromLocal8Bit(std::strerror(m_nError)));
    }

    // The next row; false at the end.
    bool Next(ListedSocket& row)
    {
        // After the heading: "sl local remote st queues timer retransmits uid timeout inode ..."
        char line[512];
        while (m_nError == 0 && std::fgets(line, sizeof line, m_pFile)) {
            if (std::sscanf(line, " %*s %63s %63s %x %*s %*s %*s %lu %*s %lu", row.local, row.remote, &row.nState,
                            &row.nUid, &row.nInode)
                == 5)
                return true;
        }
        return false;
    }

private:
    const QString m_strPath;
    std::FILE* m_pFile;
    int m_nError;
};

// What keeps the port at the address, from every socket the kernel lists:
// the first held socket wins; a closed connection counts only while none is.
class HolderSearch
{
public:
    HolderSearch(const QHostAddress& target, quint16 nPort) : m_target(target), m_nPort(nPort) {}

    void See(const QHostAddress& local, quint16 nLocalPort, const QHostAddress& remote, quint16 nRemotePort,
             int nState, unsigned long nInode, uid_t uid)
    {
        if (m_bHeld || nLocalPort != m_nPort || !Blocks(local, m_target))
            return;
        // A socket no program holds any more (inode 0, a TIME_WAIT among
        // them) reports uid 0: that is nobody's word.
        if (nInode != 0 && nState != TCP_TIME_WAIT) {
            m_bHeld = true;
            m_uid = uid;
        } else if (!m_bClosed) {
            m_bClosed = true;
            m_closedEnds = Ends{remote, nRemotePort, local, nLocalPort};
            m_nClosedState = nState;
        }
    }

    bool Held() const { return m_bHeld; }
    bool Found() const { return m_bHeld || m_bClosed; }
    uid_t Uid() const { return m_uid; }
    // The closed connection: its ends seen from the port, as a peer is seen from the service.
    const Ends& ClosedEnds() const { return m_closedEnds; }
    QString ClosedText() const
    {
        return QStringLiteral("a connection from %1 to %2 that its program has closed (%3)")
            .arg(EndText(m_closedEnds.local, m_closedEnds.nLocalPort),
                 EndText(m_closedEnds.peer, m_closedEnds.nPeerPort), StateName(m_nClosedState));
    }

private:
    const QHostAddress m_target;
    const quint16 m_nPort;
    bool m_bHeld = false;
    uid_t m_uid = 0;
    bool m_bClosed = false;
    Ends m_closedEnds;
    int m_nClosedState = 0;
};

// Feeds every TCP socket the kernel's socket table lists to the search: 0,
// or the errno of the failed question.
int SearchSocketTable(HolderSearch& search)
{
    inet_diag_req_v2 request{};
    request.sdiag_protocol = IPPROTO_TCP;
    request.idiag_states = ~0U;
    const auto visit = [&search](const inet_diag_msg& socket) {
        search.See(AddressOf(socket.id.idiag_src, socket.idiag_family), ntohs(socket.id.idiag_sport),
                   AddressOf(socket.id.idiag_dst, socket.idiag_family), ntohs(socket.id.idiag_dport),
                   socket.idiag_state, socket.idiag_inode, socket.idiag_uid);
    };
    for (const int nFamily : {AF_INET, AF_INET6}) {
        request.sdiag_family = static_cast<__u8>(nFamily);
        const int nError = Ask(request, true, visit);
        if (nError != 0)
            return nError;
    }
    return 0;
}

// The same from /proc/net/tcp and tcp6, where netlink cannot answer; false
// with why when neither table can be read.
bool SearchListedTables(HolderSearch& search, QString& strError)
{
    bool bRead = false;
    for (const bool bSix : {false, true}) {
        ListedTable table(bSix);
        if (table.Error() != 0) {
            strError += (strError.isEmpty() ? QString() : QStringLiteral("; ")) + table.ErrorText();
            continue;
        }
        bRead = true;
        ListedSocket row;
        while (table.Next(row)) {
            QHostAddress local;
            QHostAddress remote;
            quint16 nLocalPort = 0;
            quint16 nRemotePort = 0;
            if (ReadListedText(row.local, local, nLocalPort) && ReadListedText(row.remote, remote, nRemotePort))
                search.See(local, nLocalPort, remote, nRemotePort, row.nState, row.nInode,
                           static_cast<uid_t>(row.nUid));
        }
    }
    return bRead;
}

// The connections whose peers are looked for in one table: the peer's end and
// ours as that table writes them.
struct ListedLookup
{
    int nIndex;
    QByteArray peer;
    QByteArray local;
};

}  // namespace

Ends EndsOf(const QTcpSocket& connection)
{
    return Ends{connection.peerAddress(), connection.peerPort(), connection.localAddress(), connection.localPort()};
}

PeerAnswer OfPeer(const Ends& ends)
{
    PeerAnswer answer;
    if (ends.peer.isNull() || ends.nPeerPort == 0) {
        // The kernel gave the connection to the service already reset: no end is left to ask about.
        answer.peer = Peer::Gone;
        answer.strError = QStringLiteral("the program that connected has gone (its connection was reset)");
        return answer;
    }
    inet_diag_req_v2 request{};
    request.sdiag_protocol = IPPROTO_TCP;
    request.idiag_states = ~0U;
    // The peer's own socket: its local end is the remote end of ours. The
    // kernel looks it up by these four, also where it is an IPv6 socket
    // speaking IPv4.
    request.sdiag_family = static_cast<__u8>(FillAddress(ends.peer, request.id.idiag_src));
    FillAddress(ends.local, request.id.idiag_dst);
    request.id.idiag_sport = htons(ends.nPeerPort);
    request.id.idiag_dport = htons(ends.nLocalPort);
    request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    bool bAnswered = false;
    const int nError = Ask(request, false, [&](const inet_diag_msg& socket) {
        // A socket no program holds any more (inode 0) reports uid 0: that is nobody's word.
        bAnswered = true;
        answer.peer = socket.idiag_inode != 0 && socket.idiag_state != TCP_LISTEN ? Peer::Held : Peer::Closed;
        answer.uid = socket.idiag_uid;
    });
    const QString strPeer = EndText(ends.peer, ends.nPeerPort);
    if (nError == 0 && bAnswered) {
        if (answer.peer == Peer::Closed)
            answer.strError = QStringLiteral("the program at %1 has closed its end").arg(strPeer);
        return answer;
    }
    if ((nError == ENOENT || nError == 0) && TcpDiagAnswers()) {
        answer.peer = Peer::Gone;
        answer.strError = QStringLiteral("the program at %1 has gone").arg(strPeer);
        return answer;
    }
    answer.peer = Peer::Unknown;
    answer.nError = nError != 0 ? nError : ENOENT;
    answer.strError = QStringLiteral("whose program holds %1 is unknown: %2").arg(strPeer, TableUnreadable(answer.nError));
    return answer;
}

QVector<PeerAnswer> OfListedPeers(const QVector<Ends>& connections)
{
    QVector<PeerAnswer> answers(connections.size());
    // An IPv6 peer is listed in tcp6 alone; an IPv4 peer in tcp, or in tcp6
    // where an IPv6 socket speaks IPv4.
    std::vector<ListedLookup> lookups[2];
    for (int i = 0; i < connections.size(); ++i) {
        const Ends& ends = connections[i];
        answers[i].peer = Peer::Gone;
        answers[i].strError = QStringLiteral("the program at %1 has gone").arg(EndText(ends.peer, ends.nPeerPort));
        if (ends.peer.isNull() || ends.nPeerPort == 0)
            continue;
        for (const bool bSix : {false, true}) {
            if (bSix || ends.peer.protocol() == QAbstractSocket::IPv4Protocol)
                lookups[bSix].push_back(ListedLookup{i, ListedText(ends.peer, ends.nPeerPort, bSix),
                                                     ListedText(ends.local, ends.nLocalPort, bSix)});
        }
    }
    QString strUnread;
    int nUnread = 0;
    std::vector<bool> found(static_cast<size_t>(connections.size()), false);
    for (const bool bSix : {false, true}) {
        std::vector<ListedLookup>& wanted = lookups[bSix];
        // Those the other table had are not looked for again.
        wanted.erase(std::remove_if(wanted.begin(), wanted.end(),
                                    [&found](const ListedLookup& lookup) { return found[lookup.nIndex]; }),
                     wanted.end());
        if (wanted.empty())
            continue;
        ListedTable table(bSix);
        if (table.Error() != 0) {
            nUnread = table.Error();
            strUnread += (strUnread.isEmpty() ? QString() : QStringLiteral("; ")) + table.ErrorText();
            for (const ListedLookup& lookup : wanted) {
                PeerAnswer& answer = answers[lookup.nIndex];
                answer.peer = Peer::Unknown;
                answer.nError = nUnread;
                answer.strError = QStringLiteral("whose program holds %1 is unknown: %2")
                                      .arg(EndText(connections[lookup.nIndex].peer, connections[lookup.nIndex].nPeerPort),
                                           strUnread);
            }
            continue;
        }
        size_t nLeft = wanted.size();
        ListedSocket row;
        while (nLeft > 0 && table.Next(row)) {
            if (row.nState == TCP_LISTEN)
                continue;
            for (const ListedLookup& lookup : wanted) {
                if (found[lookup.nIndex] || lookup.peer != row.local || lookup.local != row.remote)
                    continue;
                found[lookup.nIndex] = true;
                --nLeft;
                PeerAnswer& answer = answers[lookup.nIndex];
                const Ends& ends = connections[lookup.nIndex];
                answer.uid = static_cast<uid_t>(row.nUid);
                answer.peer = row.nInode != 0 ? Peer::Held : Peer::Closed;
                answer.strError = row.nInode != 0 ? QString()
                                                  : QStringLiteral("the program at %1 has closed its end")
                                                        .arg(EndText(ends.peer, ends.nPeerPort));
            }
        }
    }
    return answers;
}

Holding OfHolder(const QHostAddress& address, quint16 nPort, uid_t& uid, QString& strText)
{
    HolderSearch search(address, nPort);
    const int nError = SearchSocketTable(search);
    if (nError != 0) {
        // Where netlink cannot answer, the listed tables tell; they hold no
        // socket that is only bound.
        QString strListed;
        if (!SearchListedTables(search, strListed)) {
            strText = TableUnreadable(nError) + QStringLiteral("; ") + strListed;
            return Holding::Unknown;
        }
    }
    if (search.Held()) {
        uid = search.Uid();
        return Holding::Program;
    }
    if (!search.Found()) {
        strText = QStringLiteral("no socket the kernel lists holds port %1 at %2").arg(nPort).arg(address.toString());
        return Holding::Unknown;
    }
    // Whoever holds the other end keeps the connection from ending.
    strText = search.ClosedText();
    const Ends& closed = search.ClosedEnds();
    PeerAnswer other = nError == 0 ? OfPeer(closed) : PeerAnswer();
    if (nError != 0 || other.peer == Peer::Unknown)
        other = OfListedPeers({closed}).value(0);
    if (other.peer == Peer::Held)
        strText += QStringLiteral(", whose other end a program of %1 holds").arg(UserText(other.uid));
    return Holding::ClosedConnection;
}

Sender SenderOf(const PeerAnswer& answer, QString& strRefusal)
{
    if (answer.peer == Peer::Held && answer.uid == ::geteuid())
        return Sender::User;
    if (answer.peer == Peer::Held) {
        // The uid alone: a name lookup may ask a directory server, once for each connection of a flood.
        strRefusal = QStringLiteral("The print service serves only the user it runs for; this request comes from a "
                                    "program of another user (uid %1)")
                         .arg(answer.uid);
        return Sender::Refused;
    }
    strRefusal = QStringLiteral("The print service serves only the user it runs for, and cannot tell whose "
                                "program sent this request: %1")
                     .arg(answer.strError);
    return answer.peer == Peer::Unknown ? Sender::Unknown : Sender::Refused;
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
