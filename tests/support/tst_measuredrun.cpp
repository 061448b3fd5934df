// The runner of the tests' child programs: how a child ended, what it wrote,
// its time limit, and a peak memory that does not depend on how long the
// child lived.

#include "measuredrun.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>

class TestMeasuredRun : public QObject
{
    Q_OBJECT
private slots:
    void endings_data();
    void endings();
    void peakOfAShortLife();
    void hungChildIsKilled();
    void missingProgram();
};

void TestMeasuredRun::endings_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("clean exit") << "echo out; echo err >&2" << 0 << 0 << QByteArray("out\nerr\n");
    QTest::newRow("exit code") << "exit 3" << 3 << 0 << QByteArray();
    QTest::newRow("signal") << "kill -SEGV $$" << -1 << int(SIGSEGV) << QByteArray();
    QTest::newRow("a grandchild keeps the output open")
        << "sleep 60 & echo $! >\"$GRANDCHILD_PID_FILE\"; echo left" << 0 << 0 << QByteArray("left\n");
}

void TestMeasuredRun::endings()
{
    QFETCH(QString, script);
    QFETCH(int, exitCode);
    QFETCH(int, signal);
    QFETCH(QByteArray, output);
    // A grandchild the script leaves is ended with the case: the test leaves
    // nothing running.
    QTemporaryDir dir;
    const QString strPidFile = dir.filePath("grandchild.pid");
    const auto grandchild = [&strPidFile] {
        QFile file(strPidFile);
        return file.open(QIODevice::ReadOnly) ? static_cast<pid_t>(file.readAll().trimmed().toLongLong()) : 0;
    };
    const auto endGrandchild = qScopeGuard([&grandchild] {
        if (grandchild() > 0)
            ::kill(grandchild(), SIGKILL);
    });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("GRANDCHILD_PID_FILE", strPidFile);
    VogTest::MeasuredRun run;
    QString strError;
    QVERIFY2(VogTest::RunMeasured("/bin/sh", {"-c", script}, environment, 20000, run, strError),
             qPrintable(strError));
    // The run ended with the child while its grandchild (which would run for
    // a minute) still held the output open.
    QVERIFY2(!run.bTimedOut, "the run waited for the grandchild, not for the child");
    QVERIFY2(grandchild() <= 0 || ::kill(grandchild(), 0) == 0, "the grandchild ended before the run did");
    QCOMPARE(run.nExitCode, exitCode);
    QCOMPARE(run.nSignal, signal);
    QCOMPARE(run.output, output);
    QCOMPARE(run.ExitedCleanly(), exitCode == 0 && signal == 0);
}

// A child that takes 64 MiB and ends at once: sampling /proc while it runs
// would mostly see nothing; the kernel's account of the ended child has it.
void TestMeasuredRun::peakOfAShortLife()
{
    VogTest::MeasuredRun run;
    QString strError;
    QVERIFY2(VogTest::RunMeasured("/usr/bin/python3", {"-c", "b = bytearray(64 << 20)"},
                                  QProcessEnvironment::systemEnvironment(), 20000, run, strError),
             qPrintable(strError));
    QVERIFY2(run.ExitedCleanly(), qPrintable(run.Describe()));
    QVERIFY2(run.nPeakKiB >= 64 * 1024 && run.nPeakKiB < 512 * 1024, qPrintable(QString::number(run.nPeakKiB)));
}

// A child that would sleep for most of a minute is killed at its limit: the
// run ends by the kill, not by the child's own end.
void TestMeasuredRun::hungChildIsKilled()
{
    VogTest::MeasuredRun run;
    QString strError;
    QVERIFY2(VogTest::RunMeasured("/bin/sleep", {"50"}, QProcessEnvironment::systemEnvironment(), 300, run, strError),
             qPrintable(strError));
    QVERIFY2(run.bTimedOut, qPrintable(run.Describe()));
    QCOMPARE(run.nSignal, int(SIGKILL));
    QVERIFY(!run.ExitedCleanly());
    QVERIFY2(run.Describe().startsWith("did not end within 0 s and was killed"), qPrintable(run.Describe()));
}

void TestMeasuredRun::missingProgram()
{
    VogTest::MeasuredRun run;
    QString strError;
    QVERIFY(!VogTest::RunMeasured("/nonexistent/program", {}, QProcessEnvironment::systemEnvironment(), 1000, run,
                                  strError));
    QCOMPARE(strError, "cannot start /nonexistent/program: " + QString::fromLocal8Bit(std::strerror(ENOENT)));
}

QTEST_GUILESS_MAIN(TestMeasuredRun)
#include "tst_measuredrun.moc"
