// A process held stopped for a test is stopped whole: a thread of it that
// was slow to stop would still take a signal sent meanwhile, and one that
// ends the process by default would then end it at once.

#include "stoppedprocess.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

using VogTest::ProcessState;
using VogTest::StoppedProcess;

namespace {

const int kWaitMs = 30000;

// Each thread of the process with its state, as "tid:state".
QStringList ThreadStates(qint64 nPid)
{
    QStringList states;
    const QDir threads(QStringLiteral("/proc/%1/task").arg(nPid));
    for (const QString& strThread : threads.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const char state = ProcessState(strThread.toLongLong());
        states << strThread + QLatin1Char(':') + QLatin1Char(state ? state : '-');
    }
    return states;
}

}  // namespace

class TestStoppedProcess : public QObject
{
    Q_OBJECT
private slots:
    void everyThreadIsStopped();
};

void TestStoppedProcess::everyThreadIsStopped()
{
    QProcess slow;
    slow.start(QStringLiteral(VOG_SLOWTOSTOP_PROGRAM), {QStringLiteral("1000")});
    const auto end = qScopeGuard([&slow] {
        slow.kill();
        slow.waitForFinished(kWaitMs);
    });
    QByteArray said;
    while (!said.contains("ready") && slow.waitForReadyRead(kWaitMs))
        said += slow.readAllStandardOutput();
    QVERIFY2(said.contains("ready"), "the program never began its slow wait");

    StoppedProcess held(static_cast<pid_t>(slow.processId()));
    const QStringList states = ThreadStates(slow.processId());
    QVERIFY2(states.size() == 2 && states.filter(QRegularExpression(QStringLiteral(":T$"))) == states,
             qPrintable(QStringLiteral("threads: ") + states.join(QLatin1Char(' '))));

    held.Continue();
    QTRY_VERIFY2_WITH_TIMEOUT(ProcessState(slow.processId()) != 'T', "the program did not run on", kWaitMs);
}

QTEST_GUILESS_MAIN(TestStoppedProcess)
#include "tst_stoppedprocess.moc"
