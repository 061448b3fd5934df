// QtSingleApplication with real processes: the probe program started twice.

#include "qtsingleapplication/QtSingleApplication.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>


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
    QString strError;
    const QString strPath = QtSingleApplication::SocketPathFor(strExecutableName, strError);
    if (strPath.isEmpty())
        qWarning().noquote() << strError;
    return strPath;
}

}  // namespace

class TestSingleApplication : public QObject
{
    Q_OBJECT
private slots:
    void secondStartEndsAtOnce();
    void staleSocketDoesNotBlockNewStart();
    void laterStartBringsActivationWindowForward();
    void otherExecutableNameRunsBeside();
    void socketIsPerUserAndUserOnly();
    void failedListenIsLogged();
};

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

    const QString strSocket = SocketPath("singleappprobe");
    QVERIFY2(QFileInfo(strSocket).fileName().startsWith("singleappprobe-"), qPrintable(strSocket));
    QVERIFY2(QFileInfo::exists(strSocket), qPrintable(strSocket));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                            | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                            | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFileInfo(strSocket).permissions() & others, QFileDevice::Permissions());
}

void TestSingleApplication::failedListenIsLogged()
{
    // A socket path longer than a local socket address can hold: the listen
    // fails whatever the rights (tests run as root).
    const QString strLongFolder = QDir::temp().filePath(QString(120, QLatin1Char('x')));
    QVERIFY(QDir().mkpath(strLongFolder));
    QVERIFY(QFile::setPermissions(strLongFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", strLongFolder);

    Probe unguarded(ProbeProgram(), {}, environment);
    QVERIFY(unguarded.WaitForLine("ready"));
    unguarded.Process().kill();
    QVERIFY(unguarded.Process().waitForFinished(kWaitMs));
    const QString strErrors = QString::fromUtf8(unguarded.Process().readAllStandardError());
    QVERIFY2(strErrors.contains("Cannot listen on local socket " + strLongFolder + "/singleappprobe-"),
             qPrintable(strErrors));
}

QTEST_GUILESS_MAIN(TestSingleApplication)
#include "tst_singleapplication.moc"
