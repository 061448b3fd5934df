// QtSingleApplication with real processes: the probe program started twice.

#include "qtsingleapplication/QtSingleApplication.h"
#include "testsupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

#include <memory>
#include <vector>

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
    void tooLongSocketPathStillRefusesSecondStart();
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
    QTest::addColumn<int>("firstStallMs");
    // Longer than a later start once waited for the running copy to answer.
    QTest::newRow("running copy busy before its event loop runs") << true << true << 4000;
    QTest::newRow("first with a runtime folder, second without") << true << false << 0;
    QTest::newRow("first without a runtime folder, second with") << false << true << 0;
}

// The copy that started first runs, whatever it is doing and whatever
// environment either start has; the later start's arguments reach it.
void TestSingleApplication::runningCopyDecidesWhateverTimingAndEnvironment()
{
    QFETCH(bool, firstWithRuntimeFolder);
    QFETCH(bool, secondWithRuntimeFolder);
    QFETCH(int, firstStallMs);
    Probe first(ProbeProgram(), {"--stall-ms", QString::number(firstStallMs)}, WithRuntimeFolder(firstWithRuntimeFolder));
    QVERIFY2(first.WaitForLine("started"), qPrintable(first.Process().readAllStandardError()));

    Probe second(ProbeProgram(), {"second"}, WithRuntimeFolder(secondWithRuntimeFolder));
    QVERIFY(second.Process().waitForFinished(kWaitMs));
    QCOMPARE(second.Process().exitCode(), 0);
    QVERIFY2(!second.Output().contains("started"), "the second start runs beside the first");
    QVERIFY(QString::fromUtf8(second.Process().readAllStandardError()).contains("already running."));
    QVERIFY2(first.WaitForLine("message: second"), qPrintable(first.Output()));
    QCOMPARE(first.Process().state(), QProcess::Running);
}

// Five starts at once, each busy a while before its event loop runs: one
// runs, the others end.
void TestSingleApplication::startsAtTheSameMomentRunOnce()
{
    const int kStarts = 5;
    std::vector<std::unique_ptr<Probe>> probes;
    for (int nStart = 0; nStart < kStarts; ++nStart)
        probes.push_back(std::make_unique<Probe>(ProbeProgram(), QStringList{"--stall-ms", "2000"}));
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
    QVERIFY(left.front()->WaitForLine("ready"));
    for (const auto& pProbe : probes) {
        if (pProbe.get() != left.front())
            QVERIFY(!pProbe->Output().contains("started"));
    }
}

// A home whose socket path is longer than a socket's name may be: the later
// start cannot hand anything over, and still ends.
void TestSingleApplication::tooLongSocketPathStillRefusesSecondStart()
{
    const QString strLongHome = QDir::temp().filePath(QString(120, QLatin1Char('x')));
    QVERIFY(QDir().mkpath(strLongHome));
    QProcessEnvironment environment = WithRuntimeFolder(false);
    environment.insert("HOME", strLongHome);

    Probe first(ProbeProgram(), {}, environment);
    QVERIFY(first.WaitForLine("ready"));
    Probe second(ProbeProgram(), {}, environment);
    QVERIFY(second.Process().waitForFinished(kWaitMs));
    QCOMPARE(second.Process().exitCode(), 0);
    QVERIFY2(!second.Output().contains("started"), "the second start runs beside the first");
    first.Process().kill();
    QVERIFY(first.Process().waitForFinished(kWaitMs));
    const QString strErrors = QString::fromUtf8(first.Process().readAllStandardError());
    QVERIFY2(strErrors.contains("The local socket's path " + strLongHome + "/.vogprint/singleappprobe.socket is longer"),
             qPrintable(strErrors));
}

QTEST_GUILESS_MAIN(TestSingleApplication)
#include "tst_singleapplication.moc"
