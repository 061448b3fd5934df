#pragma once
// The print service run as a real process for one test (a copy in a folder of
// its own with the stand-in print client beside it, or the built one beside the
// real print client), and the raw HTTP the tests speak to it.

#include "CRequestInfo.h"
#include "storedtask.h"

#include <QByteArray>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <memory>
#include <sys/socket.h>
#include <sys/types.h>

namespace VogTest {

// A user other than root that a test, run as root, runs the service as.
struct OtherUser
{
    uid_t uid = 0;
    gid_t gid = 0;
};

// The launcher that runs a program as the user, with no further group.
QStringList AsUser(const OtherUser& user);

// A folder of its own under /tmp for a service run as another user: the
// programs in bin/, the user's home/ and tmp/. Not the test's own TMPDIR:
// that lies in the build folder, and another user cannot pass through a
// checkout's parents such as /root.
class UserServiceFolder
{
public:
    explicit UserServiceFolder(const OtherUser& user);

    // Makes the folders; false with why.
    bool Make(QString& strError);
    // Copies the program into bin/ under the name, with the permissions.
    bool Place(const QString& strProgram, const QString& strName, QFile::Permissions permissions,
               QString& strError);
    // The service and the stand-in print client (as vogPrinter), runnable by all.
    bool PlaceServiceWithStandIn(QString& strError);
    QString Bin() const { return m_root.filePath(QStringLiteral("bin")); }
    QString Home() const { return m_root.filePath(QStringLiteral("home")); }
    // PATH, and the user's HOME and TMPDIR, for a program run as the user.
    QProcessEnvironment Environment() const;

private:
    OtherUser m_user;
    QTemporaryDir m_root{QStringLiteral("/tmp/vog-user-XXXXXX")};
};

class ServiceProcess;

// A user of this test run alone: no other process of the machine runs as it.
OtherUser UserOfThisRun();

class ServiceProcess
{
public:
    ServiceProcess();
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // Copies the service (and, with bStandIn, the stand-in as vogPrinter) into
    // the folder, starts it (through the launcher command when one is given)
    // and waits until it listens (with bWaitForListening false: only until it
    // runs, for a port the test holds itself).
    bool Start(bool bStandIn, QString& strError,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
               bool bWaitForListening = true, const QStringList& launcher = {});
    // Starts the service where the build put it, beside the real print client.
    bool StartBuilt(QString& strError,
                    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    // Starts a service program the test placed itself (beside the client it
    // should start), through the launcher command when one is given (one
    // that runs it as another user, say); with bWaitForListening false only
    // until it runs.
    bool StartProgram(const QString& strProgram, const QStringList& launcher, const QProcessEnvironment& environment,
                      QString& strError, bool bWaitForListening = true);
    void Stop();
    qint64 Pid() const { return m_process.processId(); }
    QString Folder() const { return m_folder.path(); }
    QString Output();   // what the service logged so far, since its last start
    // Waits until the service has logged the text (nTimes times); false when the wait runs out.
    bool WaitForOutput(const QString& strText, int nTimeoutMs, int nTimes = 1);
    bool IsRunning() const { return m_process.state() != QProcess::NotRunning; }

private:
    bool Launch(const QString& strProgram, QString& strError, const QProcessEnvironment& environment,
                bool bWaitForListening = true, const QStringList& launcher = {});

    QTemporaryDir m_folder;
    QProcess m_process;
    QByteArray m_output;
};

// The service run as a user that is not root (whose programs are another
// user's to it), from a folder of that user's with the stand-in client,
// through a sandbox's launcher when one is given; stopped when it goes.
class ServiceAsUser
{
public:
    explicit ServiceAsUser(const OtherUser& user = UserOfThisRun());

    // Starts it and waits until it listens, again after Stop from the same
    // folder; false with why.
    bool Start(QString& strError, const QStringList& sandbox = {});
    // Writes the service's settings file (~/.vogprint/VogServer.ini) as the
    // user would, before Start; false with why.
    bool WriteSettings(const QByteArray& ini, QString& strError);
    // Starts another copy of the user's service beside it, and waits only
    // until that runs; false with why.
    bool StartAnother(ServiceProcess& another, QString& strError);
    ServiceProcess& Process() { return m_service; }
    uid_t Uid() const { return m_user.uid; }
    // The user's HOME, made by the first Start.
    QString Home() const { return m_folder.Home(); }
    // How many task rows the user's store holds; -1 when it cannot be read.
    int StoredTasks() const;

private:
    // The folder with the programs, made once.
    bool Place(QString& strError);

    OtherUser m_user;
    UserServiceFolder m_folder;
    bool m_bPlaced = false;
    ServiceProcess m_service;
};

// Every inotify instance the user may have, taken by a process of theirs
// while the object lives: the user's programs get none (EMFILE).
class WatchesUsedUp
{
public:
    WatchesUsedUp() = default;
    ~WatchesUsedUp();
    WatchesUsedUp(const WatchesUsedUp&) = delete;
    WatchesUsedUp& operator=(const WatchesUsedUp&) = delete;

    // Returns once the user has no instance left; false with why.
    bool Take(uid_t uid, QString& strError);

private:
    pid_t m_holder = -1;
};

// Whether anything accepts a connection on 127.0.0.1:20200.
bool PortAnswers();

// Writes the service's settings file of the test's own HOME (~/.vogprint/VogServer.ini).
void WriteServiceSettings(const QByteArray& ini);

// Bytes that reached the service's open connections at 127.0.0.1 and that it
// has not read yet: the receive queues of /proc/net/tcp, -1 when it cannot be read.
qint64 UnreadByService();

// A connection test padded to exactly nBytes.
QByteArray ConnectionTestOfSize(qint64 nBytes);

// While it lives, the requests this file's functions send come from a program
// of the user, to the service's port at the address: "127.0.0.1", "::1", or
// "::ffff:127.0.0.1" (an IPv6 socket speaking IPv4). The service serves its
// own user alone. Before and after, they come from the test's own user to
// 127.0.0.1.
class RequestsFrom
{
public:
    explicit RequestsFrom(uid_t uid, const QString& strAddress = QStringLiteral("127.0.0.1"));
    ~RequestsFrom();
    RequestsFrom(const RequestsFrom&) = delete;
    RequestsFrom& operator=(const RequestsFrom&) = delete;

private:
    uid_t m_previousUid;
    QString m_strPreviousAddress;
};

// One exchange on a fresh connection to the service's port: the whole answer
// (header block and body) as read until the service closed the connection.
bool Exchange(const QByteArray& request, QByteArray& answer, QString& strError, int nTimeoutMs = 30000);
// The two halves of an exchange, for requests that are to wait at the service
// side by side: the request sent on a fresh connection (null with the reason
// when none could be made), and its answer read.
std::unique_ptr<QTcpSocket> SendRequest(const QByteArray& request, QString& strError, int nTimeoutMs = 30000);
bool ReadAnswer(QTcpSocket& socket, QByteArray& answer, QString& strError, int nTimeoutMs = 30000);

// The JSON of a print request of a template and its data by address, in the
// mode given, synchronous or not.
QByteArray TemplateRequest(int nMode, bool bAsync, const QString& strTemplateUrl, const QString& strDataUrl);
// A GET request of the page form: the JSON percent-encoded after "p=".
QByteArray GetRequest(const QByteArray& json, const QString& strCallback = QString(),
                      const QByteArray& extraHeaders = QByteArray());
// A POST request of the page form: the JSON percent-encoded twice.
QByteArray PostRequest(const QByteArray& json, const QString& strCallback = QString(),
                       const QByteArray& extraHeaders = QByteArray());

// An asynchronous print that the stand-in client ends done at once.
inline const QByteArray kEndingPrint = R"({"mode": 0, "async": true, "fileTypeName": "rsx", "standIn": {"end": 0}})";

// Waits until the task's row shows the state; false when the wait runs out.
bool WaitForStatus(const QString& strTaskId, int nStatus, int nTimeoutMs = 30000);

// One GET request of the page form and the JSON of its answer; an empty
// object, after a warning with the reason, when no answer came.
QJsonObject Ask(const QByteArray& json, int nTimeoutMs = 30000);
// Where a print's end is looked for: in the store of the test's own HOME, or
// through the service's status query (a service run as another user).
enum class DoneSeen { InStore, ByStatusQuery };
// One print request through the service (kEndingPrint unless given), whose
// task must end done (with the stand-in client: one that asks it to); why
// not, else empty.
QString PrintDoneProblem(const QByteArray& json = kEndingPrint, DoneSeen seen = DoneSeen::InStore);
// The service's answer code for a task: "running", "waitting", "print_exception", ...
QString StatusCode(const QString& strTaskId);
// Whether the service reports a running task of its own.
bool SystemBusy();

// Asks the service (started with the stand-in client) for a task whose client
// sits in the state until killed; returns the client's pid once the row shows
// the state, or 0.
qint64 StartHoldingTask(int nState, QString& strTaskId);
// Kills the process and waits until it is gone (or a zombie nobody reaped yet).
bool KillClient(qint64 nPid);
// The children of the process, live or ended but not reaped.
QList<qint64> ChildrenOf(qint64 nParent);
// Waits until the process has ended and its parent has reaped it, so its pid
// is free again and no liveness check can take it for running; the parent is
// the service that started it, or the test once the service is gone.
bool WaitUntilReaped(qint64 nPid, int nTimeoutMs);
// Whether the row shows the end the service gives a task whose client has gone;
// the reason when not.
bool SettledAsGone(const QString& strTaskId, QString& strWhy);

QByteArray HeaderBlockOf(const QByteArray& answer);
QByteArray BodyOf(const QByteArray& answer);
QJsonObject JsonOf(const QByteArray& body);

}  // namespace VogTest
