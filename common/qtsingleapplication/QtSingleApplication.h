#pragma once
// Application object of the programs that may run only once per user and
// machine.
//
// Who runs is decided by a lock (InstanceLock) on "<program>-<host>.lock" in
// ~/.vogprint, taken before anything else: a later start that finds it held
// ends, whatever the running copy is doing, wherever the environment points.
// The name carries the machine's name, as the process found it at its start:
// a home shared by several machines (NFS, where a lock holds for all of them)
// runs a copy on each. The running
// copy listens on "<program>-<host>.socket" beside it, a place only the user
// can reach, named through the folder's descriptor (InstanceSocket) so that a
// home of any length works; a later start hands its arguments over that
// socket before it ends, and the running copy brings its window forward and
// tells its owner (messageReceived). A later start that cannot reach the
// running copy says so (stderr, and a message where there is a screen) and
// ends with exit code 1. The running copy keeps its lock and socket at their
// names when its folder is set aside or removed (InstanceWatch). Beside the
// lock it holds a name in the kernel's abstract space, one for this user's
// folder on this machine, which one socket holds at a time and no change to
// the folder or the host name moves: a start that took a lock (its file
// removed under the running copy, or named for a host renamed since) hands
// over to the copy that answers there. Where the folder cannot be used at all
// (another user's), that name alone keeps a second copy out (anyone may take
// such a name: one another user took keeps nothing out).

#include "InstanceLock.h"
#include "qtsingleapplication/InstanceSocket.h"

#include <QApplication>
#include <QString>
#include <QStringList>

class InstanceWatch;
class QLocalSocket;
class QSocketNotifier;
class QWidget;

class QtSingleApplication : public QApplication
{
    Q_OBJECT
public:
    QtSingleApplication(int& argc, char** argv);
    ~QtSingleApplication() override;

    // True when another copy runs: main then returns ExitCode() at once.
    bool IsRunning() const;
    // 0 when this start handed its arguments to the copy that runs, 1 when
    // that copy could not be reached (the user has been told).
    int ExitCode() const { return m_nExitCode; }

    // Set by main, never by the class: the window a later start brings forward.
    QWidget* m_pActivationWindow = nullptr;   // not owned
    bool m_bActivationOn = true;

    // The lock file and the socket of an executable file name on this
    // machine, in the user's own folder.
    static QString LockPathFor(const QString& strExecutableName);
    static QString SocketPathFor(const QString& strExecutableName);

    // Whether a person sees this program's windows: not so offscreen or on
    // the minimal platform.
    static bool HasScreen();

    // How often the running copy looks at its lock's name without a report
    // of the kernel's (InstanceWatch::kLookMs); a test makes it longer than
    // its waits.
    void SetLockLookMs(int nLookMs);

signals:
    // A later start's arguments (its program name left out).
    void messageReceived(const QStringList& arguments);

private slots:
    void newConnection();

private:
    void InitConnection();
    // The socket's name in its folder.
    QString SocketName() const;
    // Where the running copy listens: in its folder, or at the abstract
    // name when no folder can be used.
    InstanceSocket Socket(int nFolder) const;
    // The abstract name a copy of this machine holds for its life.
    InstanceSocket Presence() const;
    // Hands this start's arguments to the running copy: NotReached or
    // OthersListener with why when nothing of this user listens at its
    // socket (yet).
    enum class HandOver { Done, NotReached, OthersListener };
    HandOver SendArguments(const InstanceSocket& socket, QString& strWhy) const;
    // Listens at the socket; false with why.
    bool CreateServer(const InstanceSocket& socket, QString& strWhy);
    // Holds the abstract name beside the lock, as far as it can be had.
    void ListenAtPresence();
    // Takes later starts' connections at the listening descriptor, in place
    // of the one held in nListening.
    void TakeConnectionsAt(int fd, int& nListening, QSocketNotifier*& pNotifier);
    // Takes every connection waiting at the listening descriptor (-1: none).
    void AcceptAt(int nListening);
    // Keeps the lock and the socket at their names (InstanceWatch).
    void KeepInstance();
    // This start ends: the running copy took its arguments, or cannot be
    // reached (told to the user).
    void EndStart(bool bHandedOver, const QString& strWhy);
    // Reads a later start's arguments until it closes the connection.
    void ReadMessage(QLocalSocket* pSocket);
    void ActiveWindow();

    bool m_bRunning = false;
    int m_nExitCode = 0;
    InstanceLock m_lock;
    InstanceWatch* m_pWatch = nullptr;          // child of the application
    int m_nListening = -1;                      // the socket later starts connect to
    QSocketNotifier* m_pListening = nullptr;    // child of the application
    int m_nPresence = -1;                       // the abstract name, held beside the lock
    QSocketNotifier* m_pPresence = nullptr;     // child of the application
    QString m_strListeningAt;                   // the socket listened at, as IdentityIn tells
    bool m_bKept = true;                        // whether the last look found the lock this copy's
    QString m_strExecutableName;
};
