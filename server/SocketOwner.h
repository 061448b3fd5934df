#pragma once
// Which user holds a TCP socket of this machine, as the kernel's socket table
// tells it (the sock_diag netlink family, which `ss` reads too): the other end
// of a connection to the service, or a program listening on its port. A
// loopback TCP connection carries no credentials (a local socket's peer proves
// itself with SO_PEERCRED), but the kernel knows who made each end.
//
// The uid is the one recorded when the socket was made; a socket its program
// has closed (orphaned, or waiting out its last packets) names nobody and
// counts as unknown.

#include <QString>
#include <sys/types.h>

class QTcpSocket;

namespace SocketOwner {

// The owner of the other end of an accepted IPv4 connection; false with why
// (the kernel cannot be asked, or that end is closed or gone).
bool OfPeer(const QTcpSocket& connection, uid_t& uid, QString& strError);

// The owner of a socket listening on the port at 127.0.0.1 or at every
// address (IPv4 or IPv6), which keeps the service from listening there; false
// with why (the kernel cannot be asked, or no such socket).
bool OfListener(quint16 nPort, uid_t& uid, QString& strError);

// Whether a program of the user this process runs as holds the other end;
// false with the refusal a request on the connection is answered with.
bool IsOwnUsersConnection(const QTcpSocket& connection, QString& strRefusal);

// "uid 1000, alice", or "uid 4242" where the system knows no name for it.
QString UserText(uid_t uid);

}  // namespace SocketOwner
