// The service knows each print client by its pid and the moment it started:
// a dead client's pid given to a new process named vogPrinter does not keep
// the task alive, a client slower to start than any wait of the service is not
// settled while it lives, and a client never writes over an end it finds.
//
// Runs in a pid namespace of its own (PRIVATE_PID), where the test chooses the
// next pid through /proc/sys/kernel/ns_last_pid, and as the subreaper of the
// clients the service starts, so that it can reap a killed one and free its pid.

#include "CRequestInfo.h"
#include "ProcessStat.h"
#include "VogDB.h"
#include "servicetestutil.h"
#include "testsupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/prctl.h>

using namespace VogTest;

namespace {

const int kWaitMs = 30000;
// How long the service gives a waiting task without a known client, in these
// tests (VogServer.ini [Limits] registerLimitMs): every client it starts is
// known at once, whenever it registers.
const int kRegisterLimitMs = 300;

QByteArray StandInTask(const QByteArray& standIn)
{
    return R"({"mode": 1, "async": true, "fileTypeName": "rsx", "standIn": )" + standIn + "}";
}

// A stand-in that registers once the file exists, then ends its task done.
QByteArray RegisteringWhen(const QString& strFile)
{
    return QJsonDocument(QJsonObject{{"registerWhen", strFile}, {"end", 0}}).toJson(QJsonDocument::Compact);
}

bool MakeFile(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly);
}

// Starts a long sleep under the name vogPrinter that the kernel gives the pid;
// false with why when the pid cannot be chosen.
bool StartImposter(qint64 nPid, const QString& strFolder, QProcess& imposter, QString& strWhy)
{
    const QString strProgram = strFolder + QStringLiteral("/vogPrinter");
    if (!QFile::exists(strProgram) && !QFile::copy(QStringLiteral("/bin/sleep"), strProgram)) {
        strWhy = QStringLiteral("cannot copy /bin/sleep to %1").arg(strProgram);
        return false;
    }
    QFile::setPermissions(strProgram, QFile::permissions(strProgram) | QFile::ExeOwner);
    // Another process of the namespace may take the pid first: try again.
    for (int nTry = 0; nTry < 50; ++nTry) {
        QFile lastPid(QStringLiteral("/proc/sys/kernel/ns_last_pid"));
        if (!lastPid.open(QIODevice::WriteOnly) || lastPid.write(QByteArray::number(nPid - 1)) < 0
            || !lastPid.flush()) {
            strWhy = QStringLiteral("the next pid cannot be chosen (%1): the test needs root and a pid "
                                    "namespace of its own")
                         .arg(lastPid.errorString());
            return false;
        }
        lastPid.close();
        imposter.start(strProgram, {QStringLiteral("120")});
        if (!imposter.waitForStarted()) {
            strWhy = imposter.errorString();
            return false;
        }
        if (imposter.processId() == nPid)
            return true;
        imposter.kill();
        imposter.waitForFinished();
    }
    strWhy = QStringLiteral("the pid %1 was never given to the new process").arg(nPid);
    return false;
}

}  // namespace

class TestClientLiveness : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void reusedPidIsNotTheClient_data();
    void reusedPidIsNotTheClient();
    void lateClientIsNotSettled();
    void clientKeepsAnEndItFinds();
};

void TestClientLiveness::initTestCase()
{
    // The clients the service starts become our children when the service
    // ends, so the test can reap them then.
    QVERIFY(::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0);
    QString strError;
    QVERIFY2(SetUserSettings(QStringLiteral("VogServer.ini"), {{"Limits/registerLimitMs", kRegisterLimitMs}}, strError),
             qPrintable(strError));
}

void TestClientLiveness::reusedPidIsNotTheClient_data()
{
    QTest::addColumn<int>("state");
    QTest::newRow("running") << int(CRequestInfo::Running);
    QTest::newRow("waiting, registered") << int(CRequestInfo::Waiting);
    QTest::newRow("printed, preview open") << int(CRequestInfo::Printed);
}

void TestClientLiveness::reusedPidIsNotTheClient()
{
    QFETCH(int, state);
    ServiceProcess service;
    QString strError;
    QVERIFY2(service.Start(true, strError), qPrintable(strError));
    QString strTaskId;
    const qint64 nPid = StartHoldingTask(state, strTaskId);
    QVERIFY2(nPid > 0, "the stand-in never reached its state");
    QCOMPARE(ReadTask(strTaskId)->GetPrintStartTicks(), ProcessStat::StartTicksOf(nPid));

    QVERIFY(KillClient(nPid));
    QVERIFY2(WaitUntilReaped(nPid, kWaitMs), "the killed stand-in was not reaped");
    QTemporaryDir folder;
    QProcess imposter;
    const auto stopImposter = qScopeGuard([&imposter] {
        imposter.kill();
        imposter.waitForFinished();
    });
    QVERIFY2(StartImposter(nPid, folder.path(), imposter, strError), qPrintable(strError));

    QCOMPARE(StatusCode(strTaskId), QString("print_exception"));
    QVERIFY2(SettledAsGone(strTaskId, strError), qPrintable(strError));
    QCOMPARE(SystemBusy(), false);
    QCOMPARE(imposter.state(), QProcess::Running);   // the service only looked at it
}

// The client registers only once the service's wait for an unknown client
// has passed for its task: a later row that no client ever claims is
// settled first.
void TestClientLiveness::lateClientIsNotSettled()
{
    ServiceProcess service;
    QString strError;
    QVERIFY2(service.Start(true, strError), qPrintable(strError));
    QTemporaryDir gates;
    const QString strRegister = gates.filePath(QStringLiteral("register"));
    const QString strTaskId = Ask(StandInTask(RegisteringWhen(strRegister))).value("content").toObject().value("taskId").toString();
    QVERIFY(!strTaskId.isEmpty());

    // The service records the client it started, before the client writes anything.
    const auto pStarted = ReadTask(strTaskId);
    QCOMPARE(pStarted->getStatus(), int(CRequestInfo::Waiting));
    QVERIFY(pStarted->GetPrintPID() > 0);
    QCOMPARE(pStarted->GetPrintStartTicks(), ProcessStat::StartTicksOf(pStarted->GetPrintPID()));

    // A task requested after it whose client never comes: once that is
    // settled, the service's wait for an unknown client has passed for both.
    const QString strUnclaimed = CreateUUID();
    QVERIFY2(SeedTask(strUnclaimed, QStringLiteral("{}"), QString(), CRequestInfo::Waiting, strError), qPrintable(strError));

    // Polled as a page polls, until the unclaimed task has been given up.
    QStringList codes;
    const QDeadlineTimer deadline(kWaitMs);
    while (StatusCode(strUnclaimed) != QLatin1String("print_exception") && !deadline.hasExpired()) {
        codes.append(StatusCode(strTaskId));
        QThread::msleep(50);
    }
    QVERIFY2(SettledAsGone(strUnclaimed, strError), qPrintable("the unclaimed task: " + strError));
    codes.append(StatusCode(strTaskId));
    codes.removeDuplicates();
    QCOMPARE(codes, QStringList{"waitting"});
    QCOMPARE(ReadTask(strTaskId)->getStatus(), int(CRequestInfo::Waiting));   // its client has not registered yet

    QVERIFY(MakeFile(strRegister));
    QVERIFY2(WaitForStatus(strTaskId, CRequestInfo::Completed), "the late client did not end its task");
    QCOMPARE(StatusCode(strTaskId), QString("task_accept"));
}

// Another ends the task (an older service settled it, say) while its client is
// still starting: the client's record and its end are refused.
void TestClientLiveness::clientKeepsAnEndItFinds()
{
    ServiceProcess service;
    QString strError;
    QVERIFY2(service.Start(true, strError), qPrintable(strError));
    QTemporaryDir gates;
    const QString strRegister = gates.filePath(QStringLiteral("register"));
    const QString strTaskId = Ask(StandInTask(RegisteringWhen(strRegister))).value("content").toObject().value("taskId").toString();
    QVERIFY(!strTaskId.isEmpty());
    const auto pTask = ReadTask(strTaskId);
    QVERIFY(pTask->GetPrintPID() > 0);
    pTask->setStatus(CRequestInfo::Failed);
    pTask->SetErrorDesc(QStringLiteral("ended elsewhere"));
    {
        VogDB db;
        QVERIFY(db.Open());
        int nRowsChanged = 0;
        QVERIFY(db.UpdateRequestInfo(*pTask, &nRowsChanged));
        QCOMPARE(nRowsChanged, 1);
    }
    QVERIFY(MakeFile(strRegister));

    QVERIFY2(WaitUntilReaped(pTask->GetPrintPID(), kWaitMs), "the stand-in did not end");
    const auto pAfter = ReadTask(strTaskId);
    QCOMPARE(pAfter->getStatus(), int(CRequestInfo::Failed));
    QCOMPARE(pAfter->GetErrorDesc(), QString("ended elsewhere"));
    QVERIFY(!pAfter->GetStartTime().isValid() || pAfter->GetStartTime() == pTask->GetStartTime());
    QCOMPARE(StatusCode(strTaskId), QString("print_exception"));
}

QTEST_GUILESS_MAIN(TestClientLiveness)
#include "tst_clientliveness.moc"
