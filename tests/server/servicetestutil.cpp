/*
 * Starts the print service for tests, talks HTTP to it on port 20200 and checks what it did. The
 * service runs as the test's own user or, through setpriv, as another uid; both ways end in
 * Launch, which can wait until the service's log says that it listens. Requests are built as raw
 * bytes, sent over a socket made for the requesting uid, and answered until the service closes the
 * connection. That uid and the address are shared state, which RequestsFrom swaps for its
 * lifetime. Results are read from the answers, the task store or /proc.
 */
#include "servicetestutil.h"

#include "ProcessStat.h"
#include "VogDB.h"
#include "otheruser.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

namespace VogTest {

namespace {

const int kStartWaitMs = 30000;
const int kWaitMs = 30000;

// QFile::copy never overwrites, so Start calls this only when the target is missing. The execute
// bit is added to the permissions the copy already has.
bool CopyProgram(const QString& strFrom, const QString& strTo, QString& strError)
{
    if (!QFile::copy(strFrom, strTo)) {
        strError = QStringLiteral("cannot copy %1 to %2").arg(strFrom, strTo);
        return false;
    }
    QFile::setPermissions(strTo, QFile::permissions(strTo) | QFile::ExeOwner);
    return true;
}

// mkpath also succeeds on a folder that exists, so a repeated call just sets the owner again. Only
// the last folder of the path changes hands; parents made on the way stay the test's. Giving a
// folder to another uid needs root's rights.
bool MakeFolderOf(const QString& strPath, const OtherUser& owner, QString& strError)
{
    if (!QDir().mkpath(strPath) || ::chown(QFile::encodeName(strPath).constData(), owner.uid, owner.gid) != 0) {
        strError = QStringLiteral("cannot make %1 for the user").arg(strPath);
        return false;
    }
    return true;
}

// Who sends the requests, and where to (RequestsFrom); -1 for the test's own user.
uid_t g_requestUid = static_cast<uid_t>(-1);
// Kept as text, IPv4 or IPv6; ConnectToService finds the family by parsing it.
QString g_strRequestAddress = QStringLiteral("127.0.0.1");

// A connection to the service's port from a socket of the requesting user; -1 with why.
int ConnectToService(int nTimeoutMs, QString& strError)
{
    const uid_t uid = g_requestUid == static_cast<uid_t>(-1) ? ::geteuid() : g_requestUid;
    // Has room for either family, and is zeroed so that fields not set below, such as the IPv6
    // scope, are 0.
    sockaddr_storage address{};
    socklen_t nLength = 0;
    const QByteArray text = g_strRequestAddress.toLatin1();
    auto* pV4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* pV6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (::inet_pton(AF_INET, text.constData(), &pV4->sin_addr) == 1) {
        pV4->sin_family = AF_INET;
        pV4->sin_port = htons(20200);
        nLength = sizeof *pV4;
    } else {
        ::inet_pton(AF_INET6, text.constData(), &pV6->sin6_addr);
        pV6->sin6_family = AF_INET6;
        pV6->sin6_port = htons(20200);
        nLength = sizeof *pV6;
    }
    // Non-blocking, so that connect returns at once and poll can keep the wait within nTimeoutMs.
    const int fd = SocketOf(uid, address.ss_family, SOCK_STREAM | SOCK_NONBLOCK);
    if (fd < 0) {
        strError = QStringLiteral("cannot make a socket of uid %1: %2").arg(uid).arg(QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    pollfd connecting{fd, POLLOUT, 0};
    int nError = 0;
    socklen_t nErrorLength = sizeof nError;
    // EINPROGRESS means that the connection is still being made. The socket then turns writable on
    // success and on failure alike, so only SO_ERROR tells which: a refused port shows up there as
    // ECONNREFUSED, not in poll's result.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), nLength) != 0 && errno != EINPROGRESS)
        nError = errno;
    else if (::poll(&connecting, 1, nTimeoutMs) != 1)
        nError = ETIMEDOUT;
    else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &nError, &nErrorLength) != 0)
        nError = errno;
    if (nError != 0) {
        ::close(fd);
        strError = QStringLiteral("cannot connect to %1 port 20200: %2")
                       .arg(g_strRequestAddress, QString::fromLocal8Bit(std::strerror(nError)));
        return -1;
    }
    return fd;
}

}  // namespace

// The command prefix that runs what follows it as the user. setpriv changes its ids and then
// replaces itself with the program, so no extra process stays between the launcher and the
// service. Clearing the groups drops the test's supplementary rights, and the closing -- keeps the
// program's words from being read as setpriv's options.
QStringList AsUser(const OtherUser& user)
{
    return {QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(user.uid),
            QStringLiteral("--regid=%1").arg(user.gid), QStringLiteral("--clear-groups"), QStringLiteral("--")};
}

UserServiceFolder::UserServiceFolder(const OtherUser& user)
    : m_user(user)
{
}

// Home and tmp are handed to the user, who must write there; the root and Bin stay with the test's
// user, and on the root others get no write permission.
bool UserServiceFolder::Make(QString& strError)
{
    if (!m_root.isValid()) {
        strError = m_root.errorString();
        return false;
    }
    // Root's; the user may pass through it and run the programs.
    if (!QFile::setPermissions(m_root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                  | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                  | QFile::ExeOther)
        || !QDir().mkpath(Bin())) {
        strError = QStringLiteral("cannot make %1 for the user").arg(m_root.path());
        return false;
    }
    return MakeFolderOf(Home(), m_user, strError)
           && MakeFolderOf(m_root.filePath(QStringLiteral("tmp")), m_user, strError);
}

// Fails if strName is already in Bin, since QFile::copy never overwrites. The given permissions
// replace those of the copied file, unlike in CopyProgram, which adds a single bit.
bool UserServiceFolder::Place(const QString& strProgram, const QString& strName, QFile::Permissions permissions,
                              QString& strError)
{
    const QString strTo = QDir(Bin()).filePath(strName);
    if (!QFile::copy(strProgram, strTo) || !QFile::setPermissions(strTo, permissions)) {
        strError = QStringLiteral("cannot place %1 as %2").arg(strProgram, strTo);
        return false;
    }
    return true;
}

// A second call would fail in Place because the files are there; ServiceAsUser therefore remembers
// in m_bPlaced that it was done.
bool UserServiceFolder::PlaceServiceWithStandIn(QString& strError)
{
    const QFile::Permissions runnable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                        | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    return Place(QStringLiteral(VOG_SERVER_PROGRAM), QStringLiteral("vogServer"), runnable, strError)
           && Place(QStringLiteral(VOG_STANDIN_PROGRAM), QStringLiteral("vogPrinter"), runnable, strError);
}

QProcessEnvironment UserServiceFolder::Environment() const
{
    // Starts empty instead of from the test's environment, so that nothing else of it reaches the
    // service. PATH is carried over so that programs are found by name, for example setpriv behind
    // a sandbox launcher.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("HOME"), Home());
    environment.insert(QStringLiteral("TMPDIR"), m_root.filePath(QStringLiteral("tmp")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

ServiceProcess::ServiceProcess() = default;

ServiceProcess::~ServiceProcess()
{
    Stop();
}

bool ServiceProcess::Start(bool bStandIn, QString& strError, const QProcessEnvironment& environment,
                           bool bWaitForListening, const QStringList& launcher)
{
    const QString strService = m_folder.filePath(QStringLiteral("vogServer"));
    if (!QFile::exists(strService) && !CopyProgram(QStringLiteral(VOG_SERVER_PROGRAM), strService, strError))
        return false;
    const QString strClient = m_folder.filePath(QStringLiteral("vogPrinter"));
    if (bStandIn && !QFile::exists(strClient)
        && !CopyProgram(QStringLiteral(VOG_STANDIN_PROGRAM), strClient, strError))
        return false;
    if (!bStandIn)
        QFile::remove(strClient);
    return Launch(strService, strError, environment, bWaitForListening, launcher);
}

bool ServiceProcess::StartBuilt(QString& strError, const QProcessEnvironment& environment)
{
    return Launch(QStringLiteral(VOG_SERVER_PROGRAM), strError, environment);
}

bool ServiceProcess::StartProgram(const QString& strProgram, const QStringList& launcher,
                                  const QProcessEnvironment& environment, QString& strError, bool bWaitForListening)
{
    return Launch(strProgram, strError, environment, bWaitForListening, launcher);
}

// All starts come through here. With bWaitForListening false the port is not checked first and the
// call returns once the process runs; that lets StartAnother start a second service while the
// first still holds the port.
bool ServiceProcess::Launch(const QString& strProgram, QString& strError, const QProcessEnvironment& environment,
                            bool bWaitForListening, const QStringList& launcher)
{
    // Another program on the port would answer in our service's place.
    if (bWaitForListening && PortAnswers()) {
        strError = QStringLiteral("127.0.0.1:20200 answers before this test's service started: another program "
                                  "(or another test run on this machine) holds the port");
        return false;
    }
    if (launcher.isEmpty()) {
        m_process.setProgram(strProgram);
    } else {
        // With the launcher {"setpriv", "--reuid=300001", "--"} the process started is setpriv,
        // and the service's path becomes its last argument.
        m_process.setProgram(launcher.first());
        m_process.setArguments(launcher.mid(1) << strProgram);
    }
    // No screen: nobody can be asked about an unknown web page, so it is refused.
    QProcessEnvironment serviceEnvironment = environment;
    // A platform that the caller chose is kept.
    if (!serviceEnvironment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        serviceEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_process.setProcessEnvironment(serviceEnvironment);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_output.clear();   // what an earlier start of this object logged says nothing of this one
    m_process.start();
    if (!m_process.waitForStarted(kStartWaitMs)) {
        strError = QStringLiteral("the service did not start: ") + m_process.errorString();
        return false;
    }
    if (!bWaitForListening)
        return true;
    // The service's own word, not a probe of the port, tells that it listens:
    // on 127.0.0.1, and on [::1] where the machine has it.
    QElapsedTimer waited;
    waited.start();
    // Each pass looks at the whole log since the start, because the lines may arrive in separate
    // pieces. The IPv4 line alone is not enough: a test could then call [::1] before the service
    // listens there.
    while (waited.elapsed() < kStartWaitMs) {
        const QString strOutput = Output();
        if (strOutput.contains(QLatin1String("Listening on 127.0.0.1:20200."))
            && (strOutput.contains(QLatin1String("Listening on [::1]:20200."))
                || strOutput.contains(QLatin1String("This machine has no IPv6 loopback"))))
            return true;
        // A reported failure or an ended process stops the wait now instead of after kStartWaitMs,
        // and the log goes into strError as the reason.
        if (strOutput.contains(QLatin1String("Port 20200 is in use"))
            || strOutput.contains(QLatin1String("Cannot listen on 127.0.0.1:20200"))
            || m_process.state() == QProcess::NotRunning) {
            strError = QStringLiteral("the service could not listen on 127.0.0.1:20200: ") + strOutput;
            return false;
        }
        // Waiting in QProcess instead of sleeping wakes the loop as soon as something is written,
        // and lets QProcess notice the end of the process although no event loop runs.
        m_process.waitForReadyRead(100);
    }
    strError = QStringLiteral("the service did not listen on 127.0.0.1:20200 in time: ") + Output();
    return false;
}

// The service gets SIGKILL and no chance to finish its work, so a test that needs an orderly end
// must bring it about first. The wait afterwards makes sure that the process is gone before the
// next start of this object. On a stopped service this does nothing.
void ServiceProcess::Stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(kStartWaitMs);
    }
}

QString ServiceProcess::Output()
{
    // Without an event loop, what waits in the pipe is read only when asked for.
    if (m_process.state() == QProcess::Running)
        m_process.waitForReadyRead(0);
    // Kept across calls, so that looking at the log loses nothing of it. Decoding the whole buffer
    // each time also keeps a UTF-8 character intact whose bytes came in two reads.
    m_output += m_process.readAll();
    return QString::fromUtf8(m_output);
}

// Counts strText in the whole log since the start, not since this call. To wait for one more
// occurrence after two were seen, pass nTimes 3.
bool ServiceProcess::WaitForOutput(const QString& strText, int nTimeoutMs, int nTimes)
{
    QElapsedTimer waited;
    waited.start();
    while (Output().count(strText) < nTimes) {
        // The log is read once more before giving up, since the text may have come after the
        // loop's last look, for instance as the last words of a process that ended.
        if (waited.elapsed() >= nTimeoutMs || m_process.state() == QProcess::NotRunning)
            return Output().count(strText) >= nTimes;
        m_process.waitForReadyRead(100);
    }
    return true;
}

// Gives a uid from 300000 to 399999, with the same number as gid. The random choice makes it
// unlikely that two runs share a uid, and with it the kernel's per-user counts. No account is
// needed, as chown and setpriv are given bare numbers.
OtherUser UserOfThisRun()
{
    const uid_t uid = 300000 + QRandomGenerator::global()->bounded(100000);
    return OtherUser{uid, uid};
}

ServiceAsUser::ServiceAsUser(const OtherUser& user)
    : m_user(user)
    , m_folder(user)
{
}

bool ServiceAsUser::Place(QString& strError)
{
    // The programs are placed once per object; later calls stop at m_bPlaced. A failed attempt
    // leaves it false.
    m_bPlaced = m_bPlaced || (m_folder.Make(strError) && m_folder.PlaceServiceWithStandIn(strError));
    return m_bPlaced;
}

// Place comes first because the settings go into the user's Home. The conditions below are the
// steps in their order: the folder is made and handed over, closed to others, then the file is
// written and given to the user through its open descriptor, so that a service with the user's ids
// can read and change it.
bool ServiceAsUser::WriteSettings(const QByteArray& ini, QString& strError)
{
    if (!Place(strError))
        return false;
    const QString strFolder = QDir(m_folder.Home()).filePath(QStringLiteral(".vogprint"));
    QFile file(QDir(strFolder).filePath(QStringLiteral("VogServer.ini")));
    // The user's own folder, as the service makes it: theirs alone.
    if (!MakeFolderOf(strFolder, m_user, strError) || !QFile::setPermissions(strFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
        || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(ini) != ini.size()
        || ::fchown(file.handle(), m_user.uid, m_user.gid) != 0) {
        strError = QStringLiteral("cannot write %1 for the user: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    return true;
}

// The sandbox's words stand before setpriv's, so the sandbox is set up with the test's rights
// before the ids are dropped. The whole command reads: sandbox, setpriv with its options, --,
// vogServer.
bool ServiceAsUser::Start(QString& strError, const QStringList& sandbox)
{
    return Place(strError)
           && m_service.StartProgram(m_folder.Bin() + QStringLiteral("/vogServer"), sandbox + AsUser(m_user),
                                     m_folder.Environment(), strError);
}

// Runs a second service of the same user, with the same HOME and programs, in the caller's object.
// An earlier Start or WriteSettings must have placed the programs; otherwise this returns false
// and leaves strError as it was. It does not wait for listening, since the first service may hold
// the port.
bool ServiceAsUser::StartAnother(ServiceProcess& another, QString& strError)
{
    return m_bPlaced
           && another.StartProgram(m_folder.Bin() + QStringLiteral("/vogServer"), AsUser(m_user), m_folder.Environment(),
                                   strError, false);
}

// HOME changes for the whole test process until the call ends, so no other thread may rely on it
// meanwhile.
int ServiceAsUser::StoredTasks() const
{
    // The store lies in the user's HOME, read as VogTest::StoredTasks reads this test's.
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_folder.Home()));
    // Qualified, because the plain name would call this method again.
    const int nTasks = VogTest::StoredTasks();
    qputenv("HOME", home);
    return nTasks;
}

WatchesUsedUp::~WatchesUsedUp()
{
    // Ending the holder closes its descriptors and so gives the instances back. Other values must
    // not reach kill: 0 would signal the test's own process group, and -1, which a failed fork
    // leaves here, every process that the test may signal.
    if (m_holder > 0) {
        ::kill(m_holder, SIGKILL);
        ::waitpid(m_holder, nullptr, 0);
    }
}

// Uses up the inotify instances of uid through a forked child that holds them until this object is
// destroyed. The child sends one byte through the pipe, 0 for used up and 1 for a failure, and
// then pauses, because its exit would free the instances again.
bool WatchesUsedUp::Take(uid_t uid, QString& strError)
{
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        strError = QStringLiteral("cannot make a pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_holder = ::fork();
    // Groups and gid are changed before the uid, as a process that has given up root may no longer
    // change them. The child leaves through _exit, so the test's exit handlers do not run a second
    // time in it.
    if (m_holder == 0) {
        // The count is the user's: the instances are taken with the user's ids.
        int nError = ::setgroups(0, nullptr) == 0 && ::setresgid(uid, uid, uid) == 0 && ::setresuid(uid, uid, uid) == 0
                         ? 0
                         : errno;
        // Each descriptor is left open on purpose, so that its instance stays counted. The loop
        // ends at the first error: EMFILE is what inotify_init gives at the limit, and anything
        // else, a failed change of ids included, is reported as a failure.
        while (nError == 0)
            nError = ::inotify_init() >= 0 ? 0 : errno;
        const char said = nError == EMFILE ? 0 : 1;
        if (::write(report[1], &said, 1) != 1)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    ::close(report[1]);
    char said = 1;
    pollfd reply{report[0], POLLIN, 0};
    // The parent has closed its own writing end, so a child that dies without a word ends the poll
    // at once and read returns 0 bytes, instead of the wait lasting kWaitMs.
    const bool bUsedUp = m_holder > 0 && ::poll(&reply, 1, kWaitMs) == 1 && ::read(report[0], &said, 1) == 1 && said == 0;
    ::close(report[0]);
    if (!bUsedUp)
        strError = QStringLiteral("the inotify instances of uid %1 could not be used up").arg(uid);
    return bUsedUp;
}

bool PortAnswers()
{
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), 20200);
    return probe.waitForConnected(1000);
}

// For a service that runs with the test's own user and HOME; ServiceAsUser::WriteSettings does the
// same for another user. Earlier settings are replaced whole.
void WriteServiceSettings(const QByteArray& ini)
{
    QDir().mkpath(VogDB::DefaultFolder());
    QFile::setPermissions(VogDB::DefaultFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile file(VogDB::DefaultFolder() + "/VogServer.ini");
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(ini);
}

// Adds up the bytes that have arrived on the service's side of its established IPv4 connections
// but that it has not read yet. Gives -1 if the table cannot be opened, so 0 does mean that
// nothing waits.
qint64 UnreadByService()
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    qint64 nUnread = 0;
    // Read in one go, because files in /proc report a size of 0.
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (const QByteArray& line : lines) {
        // Local address (127.0.0.1:20200), remote address, state (01:
        // established), then the queues "sent:received", all in hexadecimal.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 4 && fields[1] == "0100007F:4EE8" && fields[3] == "01")
            nUnread += fields[4].split(':').value(1).toLongLong(nullptr, 16);
    }
    return nUnread;
}

// Builds a POST request of nBytes in all, headers included. Each x passes both percent-encodings
// as one byte, so a longer pad adds just its own length to the body. nBytes must not be less than
// the size of the request with an empty pad.
QByteArray ConnectionTestOfSize(qint64 nBytes)
{
    const auto padded = [](qint64 nPad) {
        return PostRequest(R"({"mode": 9999, "pad": ")" + QByteArray(nPad, 'x') + R"("})");
    };
    // A first guess that ignores the header. If Content-Length then grows from two digits to five,
    // the request is 3 bytes too long, and the next step takes 3 off the pad.
    qint64 nPad = nBytes - padded(0).size();
    // The long pad's Content-Length has more digits than the empty pad's.
    nPad -= padded(nPad).size() - nBytes;
    return padded(nPad);
}

// nTimeoutMs bounds each single wait, for the connection, the sending and each piece of the
// answer, not the exchange as a whole.
bool Exchange(const QByteArray& request, QByteArray& answer, QString& strError, int nTimeoutMs)
{
    const std::unique_ptr<QTcpSocket> pSocket = SendRequest(request, strError, nTimeoutMs);
    return pSocket && ReadAnswer(*pSocket, answer, strError, nTimeoutMs);
}

// Saves the current uid and address before replacing them, so that nested objects put them back in
// reverse order and the innermost one counts. The two globals have no lock, so requests and these
// objects belong on one thread.
RequestsFrom::RequestsFrom(uid_t uid, const QString& strAddress)
    : m_previousUid(g_requestUid)
    , m_strPreviousAddress(g_strRequestAddress)
{
    g_requestUid = uid;
    g_strRequestAddress = strAddress;
}

RequestsFrom::~RequestsFrom()
{
    g_requestUid = m_previousUid;
    g_strRequestAddress = m_strPreviousAddress;
}

std::unique_ptr<QTcpSocket> SendRequest(const QByteArray& request, QString& strError, int nTimeoutMs)
{
    const int fd = ConnectToService(nTimeoutMs, strError);
    if (fd < 0)
        return nullptr;
    auto pSocket = std::make_unique<QTcpSocket>();
    // From here on the QTcpSocket owns the descriptor and closes it; if it does not take it, it
    // must be closed by hand.
    if (!pSocket->setSocketDescriptor(fd)) {
        ::close(fd);
        strError = QStringLiteral("cannot take the connection over: ") + pSocket->errorString();
        return nullptr;
    }
    pSocket->write(request);
    // Without an event loop, write only fills Qt's buffer; this wait does the sending.
    pSocket->waitForBytesWritten(nTimeoutMs);
    return pSocket;
}

// The end of the connection marks the end of the answer; Content-Length is not looked at. A
// connection still open after nTimeoutMs without new data is therefore a failure, even if bytes
// have come, and strError then shows them.
bool ReadAnswer(QTcpSocket& socket, QByteArray& answer, QString& strError, int nTimeoutMs)
{
    answer.clear();
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(nTimeoutMs))
        answer += socket.readAll();
    // Takes what is still buffered when the connection closes and the loop ends.
    answer += socket.readAll();
    if (socket.state() == QAbstractSocket::ConnectedState) {
        strError = QStringLiteral("the service kept the connection open without a complete answer: ")
                   + QString::fromUtf8(answer);
        return false;
    }
    return true;
}

// Reads the task anew from the store before each sleep; an nTimeoutMs of 200 gives at most four
// looks. Only nStatus itself counts, so a task that ended in another state uses up the whole wait.
bool WaitForStatus(const QString& strTaskId, int nStatus, int nTimeoutMs)
{
    for (int nWaited = 0; nWaited < nTimeoutMs; nWaited += 50) {
        if (ReadTask(strTaskId)->getStatus() == nStatus)
            return true;
        QThread::msleep(50);
    }
    return false;
}

// An exchange that failed and a body that is no JSON object both give an empty object. Callers
// that pick values out of it then see an empty string or false.
QJsonObject Ask(const QByteArray& json, int nTimeoutMs)
{
    QByteArray answer;
    QString strError;
    if (!Exchange(GetRequest(json), answer, strError, nTimeoutMs)) {
        qWarning().noquote() << strError;
        return QJsonObject();
    }
    return JsonOf(BodyOf(answer));
}

// Prints and waits for the end; an empty result means that the task was done, other text says what
// went wrong. The caller chooses whether done is seen in the store or, as a client would see it,
// in the service's answer.
QString PrintDoneProblem(const QByteArray& json, DoneSeen seen)
{
    const QJsonObject answer = Ask(json);
    if (answer.value("code").toString() != QLatin1String("task_accept"))
        return QStringLiteral("the print was answered %1").arg(QString::fromUtf8(QJsonDocument(answer).toJson()));
    const QString strTaskId = answer.value("content").toObject().value("taskId").toString();
    // Limits the asking loop only; WaitForStatus brings its own limit.
    QDeadlineTimer deadline(kWaitMs);
    bool bDone = false;
    if (seen == DoneSeen::InStore) {
        bDone = WaitForStatus(strTaskId, CRequestInfo::Completed);
    } else {
        // A done task's state answers task_accept.
        while (!(bDone = StatusCode(strTaskId) == QLatin1String("task_accept")) && !deadline.hasExpired())
            QThread::msleep(50);
    }
    return bDone ? QString() : QStringLiteral("the print's task %1 did not end done").arg(strTaskId);
}

QString StatusCode(const QString& strTaskId)
{
    return Ask(QStringLiteral(R"({"mode": 99, "taskId": "%1"})").arg(strTaskId).toUtf8()).value("code").toString();
}

// Also false when the service gives no answer, so false alone does not prove that it is idle.
bool SystemBusy()
{
    return Ask(R"({"mode": 100})").value("content").toObject().value("systemBusy").toBool();
}

// Starts a print whose standIn part names the state to hold, and returns the print process's pid
// once the store shows both that state and a pid, or 0 after kWaitMs. The request is async so that
// its answer does not have to wait for a print that is being held. strTaskId is set in either
// case.
qint64 StartHoldingTask(int nState, QString& strTaskId)
{
    const QByteArray request =
        QStringLiteral(R"({"mode": 1, "async": true, "fileTypeName": "rsx", "standIn": {"hold": %1}})")
            .arg(nState)
            .toUtf8();
    strTaskId = Ask(request).value("content").toObject().value("taskId").toString();
    for (int nWaited = 0; nWaited < kWaitMs; nWaited += 50) {
        const auto pTask = ReadTask(strTaskId);
        if (pTask->getStatus() == nState && pTask->GetPrintPID() > 0)
            return pTask->GetPrintPID();
        QThread::msleep(50);
    }
    return 0;
}

// The children of the process, live or ended but not reaped.
QList<qint64> ChildrenOf(qint64 nParent)
{
    QList<qint64> children;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
    for (const QString& strPid : pids) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(strPid));
        // A process may end between the listing and this read; it is then passed over.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // After the name in parentheses: the state, then the parent's id.
        const QByteArray text = stat.readAll();
        // The name may itself hold spaces and parentheses, so the split starts after the last one.
        // For "42 (a) b) S 7 7" the fields are S, 7 and 7, and value(1) is the parent, 7.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.value(1).toLongLong() == nParent)
            children << strPid.toLongLong();
    }
    return children;
}

bool WaitUntilReaped(qint64 nPid, int nTimeoutMs)
{
    QDeadlineTimer deadline(nTimeoutMs);
    // /proc keeps the entry of an ended process until it is reaped, so a missing entry is the
    // proof. The waitpid reaps only a child of the test itself; for another's child it fails and
    // changes nothing, and the real parent has to do it.
    while (!deadline.hasExpired()) {
        ::waitpid(static_cast<pid_t>(nPid), nullptr, WNOHANG);
        if (!QFile::exists(QStringLiteral("/proc/%1").arg(nPid)))
            return true;
        QThread::msleep(20);
    }
    return false;
}

// Waits until the process has ended, not until its parent has reaped it; WaitUntilReaped is for
// that. A pid that can no longer be read counts as ended. False at once if the signal cannot be
// sent.
bool KillClient(qint64 nPid)
{
    if (::kill(static_cast<pid_t>(nPid), SIGKILL) != 0)
        return false;
    ProcessStat stat;
    for (int nWaited = 0; nWaited < kWaitMs; nWaited += 20) {
        if (!ProcessStat::Read(nPid, stat) || stat.HasEnded())
            return true;
        QThread::msleep(20);
    }
    return false;
}

// Requires three things together: the failed state, this exact error text and a valid end time. A
// changed message in the service must be changed here too. strWhy is filled on success as well, so
// it tells what was found, not that something is wrong.
bool SettledAsGone(const QString& strTaskId, QString& strWhy)
{
    const auto pTask = ReadTask(strTaskId);
    strWhy = QStringLiteral("state %1, error \"%2\", end time %3")
                 .arg(pTask->getStatus())
                 .arg(pTask->GetErrorDesc(), pTask->getEndTime().toString(Qt::ISODate));
    return pTask->getStatus() == CRequestInfo::Failed
           && pTask->GetErrorDesc() == QStringLiteral("打印程序意外退出，任务未完成") && pTask->getEndTime().isValid();
}

QByteArray TemplateRequest(int nMode, bool bAsync, const QString& strTemplateUrl, const QString& strDataUrl)
{
    const QJsonObject request{{"mode", nMode},
                              {"async", bAsync},
                              {"fileTypeName", "vxr"},
                              {"templateUrl", QJsonObject{{"url", strTemplateUrl}}},
                              {"dataUrl", QJsonObject{{"url", strDataUrl}}}};
    return QJsonDocument(request).toJson(QJsonDocument::Compact);
}

// The JSON is percent-encoded once, as part of the address. extraHeaders is empty or whole lines
// that each end in \r\n, since the blank line that closes the headers follows directly.
QByteArray GetRequest(const QByteArray& json, const QString& strCallback, const QByteArray& extraHeaders)
{
    QByteArray line = "GET /?p=" + QUrl::toPercentEncoding(QString::fromUtf8(json));
    if (!strCallback.isEmpty())
        line += "&callback=" + QUrl::toPercentEncoding(strCallback);
    return line + " HTTP/1.1\r\nHost: 127.0.0.1:20200\r\n" + extraHeaders + "\r\n";
}

QByteArray PostRequest(const QByteArray& json, const QString& strCallback, const QByteArray& extraHeaders)
{
    // Encoded twice, so that one decoding of the form still leaves percent-encoded JSON: { becomes
    // %7B and then %257B. Content-Length is taken from this finished body.
    QByteArray body = "p=" + QUrl::toPercentEncoding(QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(json))));
    if (!strCallback.isEmpty())
        body += "&callback=" + strCallback.toUtf8() + "&_=1";
    return "POST / HTTP/1.1\r\nHost: 127.0.0.1:20200\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           + extraHeaders + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Keeps the blank line with the headers, so that this and BodyOf split an answer without losing a
// byte. With no blank line the whole input counts as headers and BodyOf gives nothing.
QByteArray HeaderBlockOf(const QByteArray& answer)
{
    const int nEnd = answer.indexOf("\r\n\r\n");
    return nEnd < 0 ? answer : answer.left(nEnd + 4);
}

QByteArray BodyOf(const QByteArray& answer)
{
    const int nEnd = answer.indexOf("\r\n\r\n");
    return nEnd < 0 ? QByteArray() : answer.mid(nEnd + 4);
}

// Text that does not parse, or whose top level is an array, gives an empty object.
QJsonObject JsonOf(const QByteArray& body)
{
    return QJsonDocument::fromJson(body).object();
}

}  // namespace VogTest
