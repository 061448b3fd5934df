// A process held stopped for a test is stopped whole: a thread of it that
// was slow to stop would still take a signal sent meanwhile, and one that
// ends the process by default would then end it at once.

#include "stoppedprocess.h"

#include <QProcess>
#include <QtTest>

using VogTest::ProcessState;
using VogTest::StoppedProcess;
using VogTest::ThreadStates;

namespace {

const int kWaitMs = 30000;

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
    const QMap<qint64, char> states = ThreadStates(slow.processId());
    QStringList named;
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        named << QStringLiteral("%1:%2").arg(it.key()).arg(QLatin1Char(it.value() ? it.value() : '-'));
    QVERIFY2(states.size() == 2 && states.keys('T').size() == 2,
             qPrintable(QStringLiteral("threads: ") + named.join(QLatin1Char(' '))));

    held.Continue();
    QTRY_VERIFY2_WITH_TIMEOUT(ProcessState(slow.processId()) != 'T', "the program did not run on", kWaitMs);
}

QTEST_GUILESS_MAIN(TestStoppedProcess)
#include "tst_stoppedprocess.moc"
