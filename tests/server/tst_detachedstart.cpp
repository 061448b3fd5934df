// Starting the print client and the viewer as programs that outlive the
// service: arguments, session, reaping without a thread (through a pidfd, or
// a timer where no descriptor is to be had), and no listening socket kept by
// a start that failed.

#include "ChildReaper.h"
#include "DetachedStart.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const int kWaitMs = 20000;

bool ProcessExists(qint64 nPid)
{
    return QFile::exists(QStringLiteral("/proc/%1").arg(nPid));
}

// The pidfds this process holds open.
int OpenPidFds()
{
    int nCount = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& strFd : fds.entryList(QDir::System | QDir::NoDotAndDotDot))
        nCount += QFile::symLinkTarget(fds.filePath(strFd)).contains(QLatin1String("[pidfd]")) ? 1 : 0;
    return nCount;
}

// While it lives, this process can open no further descriptor: its limit is
// lowered to the lowest descriptor free now.
class NoFreeDescriptor
{
public:
    NoFreeDescriptor()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        const int fdFree = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
        ::close(fdFree);
        rlimit lowered = m_saved;
        lowered.rlim_cur = static_cast<rlim_t>(fdFree);
        m_bLowered = fdFree >= 0 && ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~NoFreeDescriptor() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }
    NoFreeDescriptor(const NoFreeDescriptor&) = delete;
    NoFreeDescriptor& operator=(const NoFreeDescriptor&) = delete;

    bool Lowered() const { return m_bLowered; }

private:
    rlimit m_saved{};
    bool m_bLowered = false;
};

}  // namespace

class TestDetachedStart : public QObject
{
    Q_OBJECT
private slots:
    void argumentsReachTheProgram();
    void endedProgramIsReaped_data();
    void endedProgramIsReaped();
    void missingProgramIsRefused_data();
    void missingProgramIsRefused();
    void failedStartKeepsNoListeningSocket();

private:
    CChildReaper m_reaper;
};

void TestDetachedStart::argumentsReachTheProgram()
{
    QTemporaryDir dir;
    const QString strOut = dir.filePath("args.txt");
    qint64 nPid = 0;
    QString strError;
    QVERIFY2(StartDetachedProgram("/bin/sh", {"-c", "printf '%s|' \"$@\" > \"$0\"", strOut, "a b", "任务"}, m_reaper,
                                  &nPid, strError),
             qPrintable(strError));
    QVERIFY(nPid > 0);
    QTRY_COMPARE_WITH_TIMEOUT(ProcessExists(nPid), false, kWaitMs);
    QFile out(strOut);
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(out.readAll()), QString("a b|任务|"));
}

void TestDetachedStart::endedProgramIsReaped_data()
{
    QTest::addColumn<bool>("descriptorFree");
    QTest::newRow("watched through a pidfd") << true;
    QTest::newRow("no descriptor to be had") << false;
}

// A session of its own (a terminal's Ctrl+C to the service does not reach it),
// and once it ends no zombie is left that would still look like a running
// client; the event loop is told, and no descriptor is left open.
void TestDetachedStart::endedProgramIsReaped()
{
    QFETCH(bool, descriptorFree);
    QTemporaryDir dir;
    const QString strGate = dir.filePath("gate");
    qint64 nPid = 0;
    QString strError;
    // Bounded, so a failed check cannot leave it running.
    const QString strWait = "i=0; while [ ! -e \"$0\" ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done";
    const QSignalSpy ended(&m_reaper, &CChildReaper::childEnded);
    bool bStarted = false;
    {
        std::optional<NoFreeDescriptor> noneFree;
        if (!descriptorFree)
            QVERIFY(noneFree.emplace().Lowered());
        bStarted = StartDetachedProgram("/bin/sh", {"-c", strWait, strGate}, m_reaper, &nPid, strError);
    }
    QVERIFY2(bStarted, qPrintable(strError));
    QCOMPARE(m_reaper.Watched(), 1);
    QCOMPARE(OpenPidFds(), descriptorFree ? 1 : 0);
    const pid_t session = getsid(pid_t(nPid));
    QVERIFY2(session > 0 && session != getsid(0), "the program shares the service's session");
    QFile gate(strGate);
    QVERIFY(gate.open(QIODevice::WriteOnly));
    gate.close();
    QTRY_VERIFY2_WITH_TIMEOUT(!ProcessExists(nPid), "the ended program was not reaped", kWaitMs);
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.first().first().toLongLong(), nPid);
    QCOMPARE(m_reaper.Watched(), 0);
    QCOMPARE(OpenPidFds(), 0);
}

void TestDetachedStart::missingProgramIsRefused_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("reason");   // the errno, named in the process's locale
    QTest::newRow("missing") << QDir::temp().filePath("no-such-dir/vogTaskViewer") << ENOENT;
    QTest::newRow("not executable") << QStringLiteral(__FILE__) << EACCES;
}

void TestDetachedStart::missingProgramIsRefused()
{
    QFETCH(QString, program);
    QFETCH(int, reason);
    qint64 nPid = -1;
    QString strError;
    QVERIFY(!StartDetachedProgram(program, {"x"}, m_reaper, &nPid, strError));
    QCOMPARE(nPid, qint64(-1));
    QVERIFY2(strError.startsWith("cannot start " + program) && strError.contains(QString::fromLocal8Bit(std::strerror(reason))),
             qPrintable(strError));
}

// A start whose exec fails must not leave a process behind that still holds
// the service's listening socket: a service started right after this one
// ended would find its port taken. The port is listened on again at once
// after each failed start; any leftover holder makes that fail.
void TestDetachedStart::failedStartKeepsNoListeningSocket()
{
    const QString strMissing = QDir::temp().filePath("no-such-dir/vogTaskViewer");
    QTcpServer server;
    QVERIFY2(server.listen(QHostAddress::LocalHost), qPrintable(server.errorString()));
    const quint16 nPort = server.serverPort();
    for (int nTry = 0; nTry < 300; ++nTry) {
        QString strError;
        QVERIFY(!StartDetachedProgram(strMissing, {}, m_reaper, nullptr, strError));
        server.close();
        QVERIFY2(server.listen(QHostAddress::LocalHost, nPort),
                 qPrintable(QString("try %1: %2").arg(nTry).arg(server.errorString())));
    }
}

QTEST_GUILESS_MAIN(TestDetachedStart)
#include "tst_detachedstart.moc"
