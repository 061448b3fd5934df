// The service lives on, and its store stays the user's, whatever other users
// and the system's limits do: another local user's key file and semaphore
// planted for the user's store before the service starts, and the user's
// task limit reached while the service starts a print client.
//
// Runs as root: the other user's part runs with that user's ids, and the
// service runs as a user of its own where the task limit is to apply (the
// limit does not bind root).

#include "plantedsemaphore.h"
#include "servicetestutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <unistd.h>

using namespace VogTest;

namespace {

const int kWaitMs = 30000;

// How many clients run side by side, and how many start and end one after
// another, while the service is watched for threads and zombies.
const int kRunningClients = 8;
const int kEndingClients = 40;

// The process's owner and its number of threads, as /proc tells them.
struct ProcessTasks
{
    uid_t uid = 0;
    int nThreads = 0;
    bool bKnown = false;
};

ProcessTasks TasksOfProcess(const QString& strPid)
{
    ProcessTasks tasks;
    QFile status(QStringLiteral("/proc/%1/status").arg(strPid));
    if (!status.open(QIODevice::ReadOnly))
        return tasks;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("Uid:"))
            tasks.uid = line.mid(4).simplified().split(' ').value(0).toUInt();
        else if (line.startsWith("Threads:"))
            tasks.nThreads = line.mid(8).trimmed().toInt();
    }
    tasks.bKnown = true;
    return tasks;
}

// The tasks (threads of every process) the kernel counts against the user's
// task limit.
int TasksOf(uid_t uid)
{
    int nTasks = 0;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
    for (const QString& strPid : pids) {
        const ProcessTasks tasks = TasksOfProcess(strPid);
        nTasks += tasks.bKnown && tasks.uid == uid ? tasks.nThreads : 0;
    }
    return nTasks;
}

// Lowers the task limit of the user's running process; only the process's own
// user, or a holder of the right to raise limits, may change it.
bool LimitTasks(const OtherUser& user, qint64 nPid, int nLimit, QString& strError)
{
    QProcess prlimit;
    const QStringList launcher = AsUser(user);
    prlimit.setProcessChannelMode(QProcess::MergedChannels);
    prlimit.start(launcher.first(), launcher.mid(1) << QStringLiteral("prlimit") << QStringLiteral("--pid")
                                        << QString::number(nPid)
                                        << QStringLiteral("--nproc=%1:%1").arg(nLimit));
    if (prlimit.waitForFinished(kWaitMs) && prlimit.exitStatus() == QProcess::NormalExit && prlimit.exitCode() == 0)
        return true;
    strError = QStringLiteral("prlimit failed: ") + QString::fromLocal8Bit(prlimit.readAll());
    return false;
}

bool WaitUntilNoChildren(qint64 nParent)
{
    QElapsedTimer waited;
    waited.start();
    while (!ChildrenOf(nParent).isEmpty()) {
        if (waited.elapsed() >= kWaitMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

}  // namespace

class TestServiceSurvives : public QObject
{
    Q_OBJECT
private slots:
    void plantedSemaphoreKeepsNoTaskOut();
    void everyStartedClientIsReaped();
    void taskLimit_data();
    void taskLimit();
};

// What another user plants for this user's store, before the service starts,
// would keep every statement of service and client waiting: print requests
// are accepted and their clients end their tasks all the same.
void TestServiceSurvives::plantedSemaphoreKeepsNoTaskOut()
{
    PlantedSemaphore planted;
    QString strError;
    QVERIFY2(planted.Plant(PlantedSemaphore::Plan(), strError), qPrintable(strError));
    ServiceProcess service;
    QVERIFY2(service.Start(true, strError), qPrintable(strError));

    const QJsonObject answer = Ask(kEndingPrint);
    QCOMPARE(answer.value("code").toString(), QString("task_accept"));
    const QString strTaskId = answer.value("content").toObject().value("taskId").toString();
    QVERIFY2(WaitForStatus(strTaskId, CRequestInfo::Completed), qPrintable(service.Output()));
    QCOMPARE(StatusCode(strTaskId), QString("task_accept"));
}

// However many clients the service starts, it makes no thread to watch them
// (a thread each could not be had at the task limit), and none of them stays
// a zombie once it has ended, killed or of its own accord.
void TestServiceSurvives::everyStartedClientIsReaped()
{
    ServiceProcess service;
    QString strError;
    QVERIFY2(service.Start(true, strError), qPrintable(strError));
    const QString strServicePid = QString::number(service.Pid());
    const int nThreadsBefore = TasksOfProcess(strServicePid).nThreads;

    QList<qint64> running;
    for (int nClient = 0; nClient < kRunningClients; ++nClient) {
        QString strTaskId;
        const qint64 nPid = StartHoldingTask(CRequestInfo::Running, strTaskId);
        QVERIFY2(nPid > 0, qPrintable(QStringLiteral("client %1 did not start: %2").arg(nClient).arg(service.Output())));
        running << nPid;
    }
    const int nThreadsRunning = TasksOfProcess(strServicePid).nThreads;
    QVERIFY2(nThreadsRunning < nThreadsBefore + kRunningClients,
             qPrintable(QStringLiteral("%1 threads with %2 clients running, %3 before")
                            .arg(nThreadsRunning)
                            .arg(kRunningClients)
                            .arg(nThreadsBefore)));
    for (const qint64 nPid : qAsConst(running))
        QVERIFY2(KillClient(nPid), qPrintable(QStringLiteral("cannot kill client %1").arg(nPid)));

    for (int nClient = 0; nClient < kEndingClients; ++nClient) {
        const QJsonObject answer = Ask(kEndingPrint);
        QCOMPARE(answer.value("code").toString(), QString("task_accept"));
        const QString strTaskId = answer.value("content").toObject().value("taskId").toString();
        QVERIFY2(WaitForStatus(strTaskId, CRequestInfo::Completed),
                 qPrintable(QStringLiteral("client %1 did not end its task").arg(nClient)));
    }
    QVERIFY2(WaitUntilNoChildren(service.Pid()),
             qPrintable(QStringLiteral("children left: %1").arg(ChildrenOf(service.Pid()).size())));
    QVERIFY(service.IsRunning());
}

void TestServiceSurvives::taskLimit_data()
{
    QTest::addColumn<int>("spareTasks");   // how many more the user may start than run
    QTest::addColumn<QString>("code");
    // Room for the client and not one task more: the client starts and is reaped.
    QTest::newRow("room for the client") << 1 << "task_accept";
    QTest::newRow("no room") << 0 << "print_window_open_failed";
}

// At the user's task limit the service still starts what it can, answers,
// and reaps its clients: it makes no task of its own to watch one.
void TestServiceSurvives::taskLimit()
{
    QFETCH(int, spareTasks);
    QFETCH(QString, code);
    // A user of this run alone: the limit counts every task of the user.
    const uid_t uid = 300000 + QRandomGenerator::global()->bounded(100000);
    const OtherUser user{uid, uid};
    UserServiceFolder folder(user);
    QString strError;
    QVERIFY2(folder.Make(strError), qPrintable(strError));
    QVERIFY2(folder.PlaceServiceWithStandIn(strError), qPrintable(strError));
    ServiceProcess service;
    QVERIFY2(service.StartProgram(folder.Bin() + QStringLiteral("/vogServer"), AsUser(user), folder.Environment(),
                                  strError),
             qPrintable(strError));
    const RequestsFrom fromUser(uid);
    QCOMPARE(Ask(R"({"mode": 9999})").value("code").toString(), QString("task_accept"));

    QVERIFY2(LimitTasks(user, service.Pid(), TasksOf(uid) + spareTasks, strError), qPrintable(strError));
    const QJsonObject answer = Ask(kEndingPrint);
    QVERIFY2(service.IsRunning(), qPrintable("the service ended: " + service.Output()));
    QCOMPARE(answer.value("code").toString(), code);
    QCOMPARE(Ask(R"({"mode": 9999})").value("code").toString(), QString("task_accept"));
    if (code == QLatin1String("task_accept")) {
        const QString strTaskId = answer.value("content").toObject().value("taskId").toString();
        QElapsedTimer waited;
        waited.start();
        while (StatusCode(strTaskId) != QLatin1String("task_accept") && waited.elapsed() < kWaitMs)
            QThread::msleep(50);
        QCOMPARE(StatusCode(strTaskId), QString("task_accept"));
    }
    QVERIFY2(WaitUntilNoChildren(service.Pid()), "an ended client of the service was not reaped");
    QVERIFY(service.IsRunning());
}

QTEST_GUILESS_MAIN(TestServiceSurvives)
#include "tst_servicesurvives.moc"
