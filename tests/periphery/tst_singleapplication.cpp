// QtSingleApplication with real processes: the probe program started twice.

#include "qtsingleapplication/QtSingleApplication.h"
#include "testsupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

#include <memory>
#include <vector>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int kWaitMs = 15000;   // generous: a loaded CI machine, not a speed check

// One started probe; killed when it goes out of scope, so a failing check
// leaves no process behind.
class Probe
{
public:
    explicit Probe(const QString& strProgram, const QStringList& arguments = {},
                   const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProgram(strProgram);
        m_process.setArguments(arguments);
        m_process.setProcessEnvironment(environment);
        m_process.start();
    }
    ~Probe()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kWaitMs);
        }
    }

    QProcess& Process() { return m_process; }

    // Ends the work a probe started with "--stall" does before its event loop.
    void EndStall() { m_process.write("go on\n"); }

    // Waits until the probe has printed the line; false when it ended or the wait ran out.
    bool WaitForLine(const QString& strLine)
    {
        for (;;) {
            m_strOutput += QString::fromUtf8(m_process.readAllStandardOutput());
            if (m_strOutput.split('\n').contains(strLine))
                return true;
            // False once the process has ended, too.
            if (!m_process.waitForReadyRead(kWaitMs))
                return Output().split('\n').contains(strLine);
        }
    }

    QString Output()
    {
        m_strOutput += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_strOutput;
    }

private:
    QProcess m_process;
    QString m_strOutput;
};

QString ProbeProgram()
{
    return VogTest::SiblingProgram("singleappprobe");
}

QString SocketPath(const QString& strExecutableName)
{
    return QtSingleApplication::SocketPathFor(strExecutableName);
}

// Whether a process holds the lock on the file.
bool IsLocked(const QString& strPath)
{
    const int fd = ::open(QFile::encodeName(strPath).constData(), O_RDONLY | O_CLOEXEC);
    const bool bLocked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (fd >= 0)
        ::close(fd);
    return bLocked;
}

// The environment of a start with or without a runtime folder of the user's
// alone (where the socket once lay when there was one).
QProcessEnvironment WithRuntimeFolder(bool bWith)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (bWith)
        environment.insert("XDG_RUNTIME_DIR", QDir::temp().filePath("run"));
    else
        environment.remove("XDG_RUNTIME_DIR");
    return environment;
}

}  // namespace

class TestSingleApplication : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void secondStartEndsAtOnce();
    void staleSocketDoesNotBlockNewStart();
    void laterStartBringsActivationWindowForward();
    void laterStartHandsOverItsArguments();
    void otherExecutableNameRunsBeside();
    void socketIsPerUserAndUserOnly();
    void runningCopyDecidesWhateverTimingAndEnvironment_data();
    void runningCopyDecidesWhateverTimingAndEnvironment();
    void startsAtTheSameMomentRunOnce();
    void longHomeHandsOver();
    void messageOfFourKiB_data();
    void messageOfFourKiB();
    void unreachableCopyEndsTheStart();
    void laterStartWaitsForTheCopyToListen();
    void lockIsKeptAtItsName_data();
    void lockIsKeptAtItsName();
    void folderSetAsideTwiceIsSeenTwice();
};

void TestSingleApplication::initTestCase()
{
    QVERIFY(QDir().mkpath(QDir::temp().filePath("run")));
    QVERIFY(QFile::setPermissions(QDir::temp().filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestSingleApplication::secondStartEndsAtOnce()
{
    Probe first(ProbeProgram());
    QVERIFY2(first.WaitForLine("ready"), qPrintable(first.Process().readAllStandardError()));

    Probe second(ProbeProgram());
    QVERIFY(second.Process().waitForFinished(kWaitMs));
    QCOMPARE(second.Process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.Process().exitCode(), 0);
    QVERIFY(!second.Output().contains("ready"));
    QVERIFY(QString::fromUtf8(second.Process().readAllStandardError()).contains("already running."));

    QCOMPARE(first.Process().state(), QProcess::Running);
}

void TestSingleApplication::staleSocketDoesNotBlockNewStart()
{
    const QString strSocket = SocketPath("singleappprobe");
    {
        Probe crashed(ProbeProgram());
        QVERIFY(crashed.WaitForLine("ready"));
        crashed.Process().kill();   // SIGKILL: no chance to remove the socket
        QVERIFY(crashed.Process().waitForFinished(kWaitMs));
    }
    QVERIFY2(QFileInfo::exists(strSocket), "the killed copy should leave its socket behind");

    Probe fresh(ProbeProgram());
    QVERIFY2(fresh.WaitForLine("ready"), qPrintable(fresh.Process().readAllStandardError()));
    QCOMPARE(fresh.Process().state(), QProcess::Running);

    // The new copy is the guard now.
    Probe another(ProbeProgram());
    QVERIFY(another.Process().waitForFinished(kWaitMs));
    QCOMPARE(another.Process().exitCode(), 0);
    QVERIFY(!another.Output().contains("ready"));
}

void TestSingleApplication::laterStartBringsActivationWindowForward()
{
    Probe first(ProbeProgram(), {"--activate"});
    QVERIFY(first.WaitForLine("ready"));
    QVERIFY(!first.Output().contains("activated"));

    Probe second(ProbeProgram());
    QVERIFY(second.Process().waitForFinished(kWaitMs));
    QCOMPARE(second.Process().exitCode(), 0);

    QVERIFY(first.WaitForLine("activated"));
    QCOMPARE(first.Process().state(), QProcess::Running);
}

// What a later start was given reaches the running copy, as it was given.
void TestSingleApplication::laterStartHandsOverItsArguments()
{
    Probe first(ProbeProgram());
    QVERIFY(first.WaitForLine("ready"));
    Probe second(ProbeProgram(), {QStringLiteral("服务 a"), QStringLiteral("b c")});
    QVERIFY(second.Process().waitForFinished(kWaitMs));
    QCOMPARE(second.Process().exitCode(), 0);
    QVERIFY2(first.WaitForLine(QStringLiteral("message: 服务 a|b c")), qPrintable(first.Output()));
    Probe third(ProbeProgram());
    QVERIFY(third.Process().waitForFinished(kWaitMs));
    QVERIFY2(first.WaitForLine(QStringLiteral("message: ")), qPrintable(first.Output()));
}

void TestSingleApplication::otherExecutableNameRunsBeside()
{
    const QString strCopy = QDir::temp().filePath("otherprobe");
    QVERIFY(QFile::copy(ProbeProgram(), strCopy));

    Probe first(ProbeProgram());
    QVERIFY(first.WaitForLine("ready"));
    Probe renamed(strCopy);
    QVERIFY2(renamed.WaitForLine("ready"), qPrintable(renamed.Process().readAllStandardError()));
    QCOMPARE(first.Process().state(), QProcess::Running);
    QCOMPARE(renamed.Process().state(), QProcess::Running);
}

void TestSingleApplication::socketIsPerUserAndUserOnly()
{
    Probe first(ProbeProgram());
    QVERIFY(first.WaitForLine("ready"));

    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                            | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                            | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const QString& strPath : {SocketPath("singleappprobe"), QtSingleApplication::LockPathFor("singleappprobe"),
                                   QFileInfo(SocketPath("singleappprobe")).absolutePath()}) {
        QVERIFY2(QFileInfo::exists(strPath), qPrintable(strPath));
        QCOMPARE(QFileInfo(strPath).permissions() & others, QFileDevice::Permissions());
    }
    QCOMPARE(QFileInfo(SocketPath("singleappprobe")).absolutePath(), QDir::home().filePath(".vogprint"));
}

void TestSingleApplication::runningCopyDecidesWhateverTimingAndEnvironment_data()
{
    QTest::addColumn<bool>("firstWithRuntimeFolder");
    QTest::addColumn<bool>("secondWithRuntimeFolder");
    QTest::addColumn<bool>("firstStalls");
    // Busy until the later start has ended, however long that takes.
    QTest::newRow("running copy busy before its event loop runs") << true << true << true;
    QTest::newRow("first with a runtime folder, second without") << true << false << false;
    QTest::newRow("first without a runtime folder, second with") << false << true << false;
}

// The copy that started first runs, whatever it is doing and whatever
// environment either start has; the later start's arguments reach it.
void TestSingleApplication::runningCopyDecidesWhateverTimingAndEnvironment()
{
    QFETCH(bool, firstWithRuntimeFolder);
    QFETCH(bool, secondWithRuntimeFolder);
    QFETCH(bool, firstStalls);
    Probe first(ProbeProgram(), firstStalls ? QStringList{"--stall"} : QStringList(),
                WithRuntimeFolder(firstWithRuntimeFolder));
    QVERIFY2(first.WaitForLine("started"), qPrintable(first.Process().readAllStandardError()));

    Probe second(ProbeProgram(), {"second"}, WithRuntimeFolder(secondWithRuntimeFolder));
    QVERIFY(second.Process().waitForFinished(kWaitMs));
    QCOMPARE(second.Process().exitCode(), 0);
    QVERIFY2(!second.Output().contains("started"), "the second start runs beside the first");
    QVERIFY(QString::fromUtf8(second.Process().readAllStandardError()).contains("already running."));
    if (firstStalls) {
        QVERIFY2(!first.Output().contains("ready"), "the first copy's work ended before the second start");
        first.EndStall();
    }
    QVERIFY2(first.WaitForLine("message: second"), qPrintable(first.Output()));
    QCOMPARE(first.Process().state(), QProcess::Running);
}

// Five starts at once, each busy before its event loop runs until the others
// have ended: one runs, the others end.
void TestSingleApplication::startsAtTheSameMomentRunOnce()
{
    const int kStarts = 5;
    std::vector<std::unique_ptr<Probe>> probes;
    for (int nStart = 0; nStart < kStarts; ++nStart)
        probes.push_back(std::make_unique<Probe>(ProbeProgram(), QStringList{"--stall"}));
    QDeadlineTimer deadline(2 * kWaitMs);
    auto running = [&probes] {
        std::vector<Probe*> left;
        for (const auto& pProbe : probes) {
            if (pProbe->Process().state() != QProcess::NotRunning)
                left.push_back(pProbe.get());
        }
        return left;
    };
    // A QProcess learns that its process ended only while waiting for it.
    while (running().size() > 1 && !deadline.hasExpired()) {
        for (Probe* pProbe : running())
            pProbe->Process().waitForFinished(20);
    }
    const std::vector<Probe*> left = running();
    QVERIFY2(left.size() == 1, qPrintable(QStringLiteral("%1 starts run at once").arg(left.size())));
    QVERIFY(!left.front()->Output().contains("ready"));
    left.front()->EndStall();
    QVERIFY(left.front()->WaitForLine("ready"));
    for (const auto& pProbe : probes) {
        if (pProbe.get() != left.front())
            QVERIFY(!pProbe->Output().contains("started"));
    }
}

// A home whose socket's path is longer than a socket's name may be (108
// bytes): the socket is named through its folder, and a later start hands
// its arguments over as anywhere else.
void TestSingleApplication::longHomeHandsOver()
{
    const QString strLongHome = QDir::temp().filePath(QString(120, QLatin1Char('x')));
    QVERIFY(QDir().mkpath(strLongHome));
    QProcessEnvironment environment = WithRuntimeFolder(false);
    environment.insert("HOME", strLongHome);

    Probe first(ProbeProgram(), {}, environment);
    QVERIFY2(first.WaitForLine("ready"), qPrintable(first.Process().readAllStandardError()));
    Probe second(ProbeProgram(), {"second"}, environment);
    QVERIFY(second.Process().waitForFinished(kWaitMs));
    QCOMPARE(second.Process().exitCode(), 0);
    QVERIFY2(!second.Output().contains("started"), "the second start runs beside the first");
    QVERIFY2(first.WaitForLine("message: second"), qPrintable(first.Output()));
}

void TestSingleApplication::messageOfFourKiB_data()
{
    QTest::addColumn<int>("bytes");   // the message: the argument and its ending zero byte
    QTest::addColumn<bool>("taken");
    QTest::newRow("exactly 4 KiB") << 4096 << true;
    QTest::newRow("one byte more") << 4097 << false;
}

// A later start's message is taken up to 4 KiB, that many bytes included;
// a longer one is dropped whole, and the next start's is taken.
void TestSingleApplication::messageOfFourKiB()
{
    QFETCH(int, bytes);
    QFETCH(bool, taken);
    Probe first(ProbeProgram());
    QVERIFY(first.WaitForLine("ready"));
    const QString strArgument(bytes - 1, QLatin1Char('a'));
    Probe second(ProbeProgram(), {strArgument});
    QVERIFY(second.Process().waitForFinished(kWaitMs));
    QCOMPARE(second.Process().exitCode(), 0);
    Probe third(ProbeProgram(), {"after"});
    QVERIFY(third.Process().waitForFinished(kWaitMs));
    QVERIFY2(first.WaitForLine("message: after"), qPrintable(first.Output()));
    QCOMPARE(first.Output().split('\n').contains("message: " + strArgument), taken);
}

// The running copy stopped (Ctrl+Z) where no later start reaches it, as
// between its lock and its listening: a later start says so, on its standard
// error, and ends with exit code 1. Once the copy goes on, it listens again
// and takes later starts as before.
void TestSingleApplication::unreachableCopyEndsTheStart()
{
    Probe first(ProbeProgram());
    QVERIFY(first.WaitForLine("ready"));
    const pid_t firstPid = static_cast<pid_t>(first.Process().processId());
    QCOMPARE(::kill(firstPid, SIGSTOP), 0);
    const auto goOn = qScopeGuard([firstPid] { ::kill(firstPid, SIGCONT); });
    QVERIFY(QFile::remove(SocketPath("singleappprobe")));

    Probe second(ProbeProgram(), {"second"});
    // It finds the copy that holds the lock stopped, and gives up at once.
    QVERIFY(second.Process().waitForFinished(2 * kWaitMs));
    QCOMPARE(second.Process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.Process().exitCode(), 1);
    QVERIFY(!second.Output().contains("started"));
    const QString strSaid = QString::fromUtf8(second.Process().readAllStandardError());
    QVERIFY2(strSaid.contains(QStringLiteral("singleappprobe already running (%1 is held), but that copy cannot be "
                                             "reached")
                                  .arg(QtSingleApplication::LockPathFor("singleappprobe"))),
             qPrintable(strSaid));

    QCOMPARE(::kill(firstPid, SIGCONT), 0);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(SocketPath("singleappprobe")).exists(), kWaitMs);
    Probe third(ProbeProgram(), {"third"});
    QVERIFY(third.Process().waitForFinished(kWaitMs));
    QCOMPARE(third.Process().exitCode(), 0);
    QVERIFY2(first.WaitForLine("message: third"), qPrintable(first.Output()));
}

// A later start that finds the lock held while nothing listens yet, as
// between the running copy's lock and its listening, keeps trying to hand its
// arguments over: here the test plays that copy, holds the lock, counts the
// later start's tries (each opens the lock file to look at it) and listens
// only after the twentieth.
void TestSingleApplication::laterStartWaitsForTheCopyToListen()
{
    const QString strLock = QtSingleApplication::LockPathFor("singleappprobe");
    const QByteArray folder = QFile::encodeName(QFileInfo(strLock).absolutePath());
    QVERIFY(::mkdir(folder.constData(), 0700) == 0 || errno == EEXIST);
    const int fdLock = ::open(QFile::encodeName(strLock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(fdLock >= 0);
    const auto closeLock = qScopeGuard([fdLock] { ::close(fdLock); });
    QCOMPARE(::flock(fdLock, LOCK_EX | LOCK_NB), 0);
    const int fdWatch = ::inotify_init1(IN_CLOEXEC);
    QVERIFY(fdWatch >= 0);
    const auto closeWatch = qScopeGuard([fdWatch] { ::close(fdWatch); });
    QVERIFY(::inotify_add_watch(fdWatch, QFile::encodeName(strLock).constData(), IN_OPEN) >= 0);

    Probe second(ProbeProgram(), {"second"});
    const int kTries = 20;
    int nTries = 0;
    alignas(inotify_event) char events[4096];
    const QDeadlineTimer deadline(kWaitMs);
    while (nTries < kTries && second.Process().state() != QProcess::NotRunning && !deadline.hasExpired()) {
        pollfd watch{fdWatch, POLLIN, 0};
        if (::poll(&watch, 1, 100) == 1) {
            const ssize_t nRead = ::read(fdWatch, events, sizeof events);
            for (ssize_t nAt = 0; nAt < nRead; ++nTries)
                nAt += static_cast<ssize_t>(sizeof(inotify_event) + reinterpret_cast<const inotify_event*>(events + nAt)->len);
        }
        second.Process().waitForFinished(0);   // a QProcess learns of its end only when it waits
    }
    QVERIFY2(nTries >= kTries, qPrintable(QStringLiteral("the later start gave up after %1 tries: %2")
                                              .arg(nTries)
                                              .arg(QString::fromUtf8(second.Process().readAllStandardError()))));

    // As the running copy does: named through its folder (a home may be
    // longer than a socket's name), and what an earlier copy left at the name goes.
    const int fdFolder = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(fdFolder >= 0);
    const auto closeFolder = qScopeGuard([fdFolder] { ::close(fdFolder); });
    const QString strSocket =
        QStringLiteral("/proc/self/fd/%1/%2").arg(fdFolder).arg(QFileInfo(SocketPath("singleappprobe")).fileName());
    QLocalServer::removeServer(strSocket);
    QLocalServer copy;
    QVERIFY2(copy.listen(strSocket), qPrintable(copy.errorString()));
    QVERIFY2(copy.waitForNewConnection(kWaitMs), "the later start never reached the copy once it listened");
    QLocalSocket* pConnection = copy.nextPendingConnection();
    QByteArray message;
    while (pConnection->state() == QLocalSocket::ConnectedState && pConnection->waitForReadyRead(kWaitMs))
        message += pConnection->readAll();
    message += pConnection->readAll();
    QCOMPARE(message, QByteArray("second", 7));
    QVERIFY(second.Process().waitForFinished(kWaitMs));
    QCOMPARE(second.Process().exitCode(), 0);
    QVERIFY(!second.Output().contains("started"));
}

void TestSingleApplication::lockIsKeptAtItsName_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("its folder set aside") << "folder moved";
    QTest::newRow("its folder removed") << "folder removed";
    QTest::newRow("the lock opened to others") << "chmod";
    QTest::newRow("the lock given a second name") << "link";
}

// The lock file leaves its name, or stops being the user's alone, while a copy
// runs: that copy takes the lock at the name again (a new folder made where
// the old went), and a later start still hands over to it rather than run
// beside it.
void TestSingleApplication::lockIsKeptAtItsName()
{
    QFETCH(QString, change);
    Probe first(ProbeProgram());
    QVERIFY(first.WaitForLine("ready"));
    const QString strLock = QtSingleApplication::LockPathFor("singleappprobe");
    const QString strFolder = QFileInfo(strLock).absolutePath();
    const QByteArray lock = QFile::encodeName(strLock);
    if (change == "folder moved") {
        QVERIFY(QDir().rename(strFolder, strFolder + ".moved"));
    } else if (change == "folder removed") {
        // The copy may make its lock anew before the folder itself goes, as
        // it may beside rm -rf: either way the name holds its lock again.
        QDir(strFolder).removeRecursively();
    } else if (change == "chmod") {
        QCOMPARE(::chmod(lock.constData(), 0644), 0);
    } else {
        QCOMPARE(::link(lock.constData(), QFile::encodeName(strFolder + "/second-name").constData()), 0);
    }
    const auto restore = qScopeGuard([&strFolder] {
        QDir(strFolder + ".moved").removeRecursively();
        QFile::remove(strFolder + "/second-name");
    });
    // A folder gone took the socket along: the copy listens again in the new one.
    const bool bFolderGone = change.startsWith("folder");
    if (bFolderGone)
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(SocketPath("singleappprobe")).exists(), kWaitMs);

    Probe second(ProbeProgram(), {"second"});
    QVERIFY(second.Process().waitForFinished(kWaitMs));
    QCOMPARE(second.Process().exitCode(), 0);
    QVERIFY2(!second.Output().contains("started"), "the second start runs beside the first");
    QVERIFY2(first.WaitForLine("message: second"), qPrintable(first.Output()));
    // The name holds a locked file of the user's alone again.
    struct stat after {};
    QTRY_VERIFY_WITH_TIMEOUT(::stat(lock.constData(), &after) == 0 && (after.st_mode & 077) == 0
                                 && after.st_nlink == 1 && IsLocked(strLock),
                             kWaitMs);
}

// The folder is set aside, and the one made anew in its place is set aside
// too: the copy watches what the names lead to after the first move, so the
// second is reported at once, not found at a look (here longer than the
// test) in which a later start could run beside it.
void TestSingleApplication::folderSetAsideTwiceIsSeenTwice()
{
    Probe first(ProbeProgram(), {QStringLiteral("--look-ms=600000")});
    QVERIFY(first.WaitForLine("ready"));
    const QString strFolder = QFileInfo(QtSingleApplication::LockPathFor("singleappprobe")).absolutePath();
    const auto restore = qScopeGuard([&strFolder] {
        for (const char* pszAside : {".moved", ".moved-again"})
            QDir(strFolder + pszAside).removeRecursively();
    });
    for (const char* pszAside : {".moved", ".moved-again"}) {
        QVERIFY(QDir().rename(strFolder, strFolder + pszAside));
        QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo(SocketPath("singleappprobe")).exists(),
                                  qPrintable(QStringLiteral("not listening again after the folder went to %1: %2")
                                                 .arg(pszAside, first.Output())),
                                  kWaitMs);
    }
}

QTEST_GUILESS_MAIN(TestSingleApplication)
#include "tst_singleapplication.moc"
