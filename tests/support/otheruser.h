#pragma once
// What another local user can leave in a place this user's programs share
// with them: a FIFO or a file of theirs at a name, a semaphore of theirs for a
// key, a socket of theirs listening at a path. Needs root: the other user's
// part runs in a child process with that user's ids.

#include <QByteArray>
#include <QString>
#include <functional>
#include <sys/types.h>

namespace VogTest {

// The user other than the test's that plants things; no account of the system needs it.
constexpr uid_t kOtherUser = 4242;

// Runs the work in a child process with the other user's ids: what it returns
// (0, or an errno), or the errno of the switch.
int RunAsOtherUser(const std::function<int()>& work);

// A semaphore for the key made by this process with the mode, count 0, and
// with bHandOver given to the owner and group (mode 0600): 0 or the errno of
// the step that failed.
int MakeSemaphore(key_t key, int nMode, bool bHandOver = false, uid_t owner = 0, gid_t group = 0);

// The same made by the other user, not handed over.
int MakeOthersSemaphore(key_t key, int nMode);

// Removes the semaphore of the key, whoever made it (root may); none there, nothing.
void RemoveSemaphore(key_t key);

// A FIFO at the path, of the given owner; false with why.
bool PlantFifo(const QString& strPath, uid_t owner, QString& strError);

// A socket the kernel counts as the owner's, as one a program of theirs made
// (made with the owner's file system ids; the kernel's socket table names
// that uid): the descriptor, or -1 with errno set.
int SocketOf(uid_t owner, int nDomain, int nType);
// The next connection the listening socket takes, made the owner's as SocketOf makes it.
int AcceptAs(uid_t owner, int listener);

// How a socket holds a port: listening (at "::" on every address of both
// kinds), listening at every IPv6 address alone, only bound (without
// SO_REUSEADDR, as a client's socket before it connects: no other socket may
// listen there then), or connected from it (as that client once it
// connected; here to itself), closed with a reset so that it leaves no
// TIME_WAIT on the port.
enum class Hold { Listen, ListenIPv6Only, Bind, Connect };

// A TCP socket of the owner's holding the port at the address ("127.0.0.1",
// "0.0.0.0", "::1", "::") as told: the descriptor, or -1 with why.
int ListenAs(uid_t owner, const QString& strAddress, quint16 nPort, QString& strError, Hold hold = Hold::Listen);

// A TCP socket of the owner's bound to the port nFromPort at the address and
// connected to nToPort there: the descriptor, or -1 with why.
int ConnectAs(uid_t owner, const QString& strAddress, quint16 nFromPort, quint16 nToPort, QString& strError);

// A socket at the path that a process of the other user listens on, answering
// each connection with the greeting and closing it, or one only bound there.
// A path that starts with "@" is a name in the kernel's abstract space, as the
// programs' logs write it. The listener is killed, the socket closed and the
// name removed when the object goes.
class PlantedSocket
{
public:
    PlantedSocket() = default;
    ~PlantedSocket();
    PlantedSocket(const PlantedSocket&) = delete;
    PlantedSocket& operator=(const PlantedSocket&) = delete;

    // Replaces what is at the path; returns once the socket takes
    // connections, false with why. With
    // bOwnUser the listener keeps the test's ids (a stale copy of the user's own).
    bool Listen(const QString& strPath, const QByteArray& greeting, bool bOwnUser, QString& strError);
    // A socket of the test's bound at the path that nobody listens on: no
    // connection is taken, and no other socket may have the name. False with why.
    bool Bind(const QString& strPath, QString& strError);

private:
    pid_t m_listener = -1;
    int m_nBound = -1;
    QString m_strPath;
};

// A file the other user opened while it was open to them, and holds open
// with a shared lock over it, to read what the user's programs write there
// later. Opened by its name in a folder they can search: the rights of the
// folders above it (the test's own) are not asked. The holder is killed when
// the object goes.
class FileHeldByOther
{
public:
    FileHeldByOther() = default;
    ~FileHeldByOther();
    FileHeldByOther(const FileHeldByOther&) = delete;
    FileHeldByOther& operator=(const FileHeldByOther&) = delete;

    // Returns once the other user holds the file open and locked; false with why.
    bool Open(const QString& strFolder, const QString& strName, QString& strError);
    // What the other user reads through their descriptor now, from its start.
    QByteArray ReadAll() const;
    // The identity of the file they hold.
    ino_t Inode() const;

private:
    pid_t m_holder = -1;
    int m_fd = -1;   // their descriptor, handed over
};

}  // namespace VogTest
