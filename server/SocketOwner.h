#pragma once
// Which user holds a TCP socket of this machine, as the kernel's socket table
// tells it: the other end of a connection to the service, or a program that
// holds the service's port at one of its addresses. A loopback TCP connection
// carries no credentials (a local socket's peer proves itself with
// SO_PEERCRED), but the kernel knows who made each end.
//
// The table is asked through the sock_diag netlink family (which `ss` reads
// too): one question per socket. Where netlink cannot answer (the module is
// not loaded, a sandbox denies the family), /proc/net/tcp and /proc/net/tcp6
// are read instead, which list every socket.
//
// The uid is the one recorded when the socket was made; a socket its program
// has closed (orphaned, or waiting out its last packets) names nobody.

#include <QHostAddress>
#include <QString>
#include <sys/types.h>

class QTcpSocket;

namespace SocketOwner {

// What is known of the other end of an accepted connection.
enum class Peer {
    Held,      // a program holds it: uid is its user
    Closed,    // its program has closed it, or it is gone
    Unknown,   // neither the socket table nor /proc/net can be read
};
Peer OfPeer(const QTcpSocket& connection, uid_t& uid, QString& strError);

// The owner of a socket that keeps a listener of the port at the address out:
// one listening, or only bound (where the kernel lists those: Linux 6.8 on),
// at that address or at every address of a kind that takes it. False with
// why (the table cannot be read, or no such socket is listed).
bool OfHolder(const QHostAddress& address, quint16 nPort, uid_t& uid, QString& strError);

// Whether a program of the user this process runs as holds the other end:
// User; for another user's, or an end no program holds any more, Refused,
// and Unknown where nobody can tell. Both fill the refusal a request on the
// connection is answered with.
enum class Sender { User, Refused, Unknown };
Sender SenderOf(const QTcpSocket& connection, QString& strRefusal);

// "uid 1000, alice", or "uid 4242" where the system knows no name for it.
QString UserText(uid_t uid);

}  // namespace SocketOwner
