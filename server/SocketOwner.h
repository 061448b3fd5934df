#pragma once
// Which user holds a TCP socket of this machine, as the kernel's socket table
// tells it: the other end of a connection to the service, or a program that
// holds the service's port at one of its addresses. A loopback TCP connection
// carries no credentials (a local socket's peer proves itself with
// SO_PEERCRED), but the kernel knows who made each end.
//
// The table is asked through the sock_diag netlink family (which `ss` reads
// too): one question per socket, whatever the machine holds. Where netlink
// cannot answer (the module is not loaded, a sandbox denies the family),
// /proc/net/tcp and /proc/net/tcp6 are read instead, which list every socket:
// that costs as much as the machine has sockets, so it is done off the
// thread that answers the user (CPeerCheck).
//
// The uid is the one recorded when the socket was made; a socket its program
// has closed (orphaned, or waiting out its last packets) names nobody.

#include <QHostAddress>
#include <QMetaType>
#include <QString>
#include <QVector>
#include <sys/types.h>

class QTcpSocket;

namespace SocketOwner {

// The two ends of an accepted connection, as values: a worker thread may
// take them, never the socket.
struct Ends
{
    QHostAddress peer;   // null when the connection was reset before it was taken
    quint16 nPeerPort = 0;
    QHostAddress local;
    quint16 nLocalPort = 0;
};
Ends EndsOf(const QTcpSocket& connection);

// What is known of the other end of an accepted connection.
enum class Peer {
    Held,      // a program holds it: uid is its user
    Closed,    // its program has closed it; the kernel still ends it
    Gone,      // no socket is left of it (reset, or ended)
    Unknown,   // cannot be told (why in the error)
};
struct PeerAnswer
{
    Peer peer = Peer::Unknown;
    uid_t uid = 0;
    QString strError;   // why it is not Held
    int nError = 0;     // with Unknown: the errno of the step that failed
};

// Asks the kernel's socket table: one question, whatever the machine holds.
// Unknown where netlink cannot answer here: the listed tables are to be read.
PeerAnswer OfPeer(const Ends& ends);

// Reads /proc/net/tcp and tcp6 once for all the connections, each table only
// where one of them can be listed, and only until each is found: one answer
// for each. Costs as much as the machine has sockets.
QVector<PeerAnswer> OfListedPeers(const QVector<Ends>& connections);

// What keeps a listener of the port at the address out: one listening, or
// only bound (where the kernel lists those: Linux 6.8 on), at that address or
// at every address of a kind that takes it; or, where no program holds one,
// a connection from the port that its program has closed, which the kernel
// keeps until it ends (up to a minute or two).
enum class Holding {
    Program,            // uid holds it
    ClosedConnection,   // the text names the connection and who holds its other end
    Unknown,            // the table cannot be read, or lists no such socket (why in the text)
};
Holding OfHolder(const QHostAddress& address, quint16 nPort, uid_t& uid, QString& strText);

// Whether a program of the user this process runs as holds the other end:
// User; for another user's, or an end no program holds any more, Refused,
// and Unknown where nobody can tell. Fills the refusal a request on the
// connection is answered with.
enum class Sender { User, Refused, Unknown };
Sender SenderOf(const PeerAnswer& answer, QString& strRefusal);

// "uid 1000, alice", or "uid 4242" where the system knows no name for it.
QString UserText(uid_t uid);

}  // namespace SocketOwner

// Both cross to the lookup thread and back in queued signals.
Q_DECLARE_METATYPE(SocketOwner::Ends)
Q_DECLARE_METATYPE(SocketOwner::PeerAnswer)
