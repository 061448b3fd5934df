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

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/prctl.h>

using namespace VogTest;

namespace {

const int kWaitMs = 30000;
// Longer than the service waits for a task whose client it does not know.
const int kLateRegisterMs = 75000;

QByteArray StandInTask(const QByteArray& standIn)
{
    return R"({"mode": 1, "async": true, "fileTypeName": "rsx", "standIn": )" + standIn + "}";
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

void TestClientLiveness::lateClientIsNotSettled()
{
    ServiceProcess service;
    QString strError;
    QVERIFY2(service.Start(true, strError), qPrintable(strError));
    const QByteArray standIn = QStringLiteral(R"({"registerDelayMs": %1, "end": 0})").arg(kLateRegisterMs).toUtf8();
    // Started before the stand-in's wait begins, so the time it measures is
    // never shorter than that wait.
    QElapsedTimer polling;
    polling.start();
    const QString strTaskId = Ask(StandInTask(standIn)).value("content").toObject().value("taskId").toString();
    QVERIFY(!strTaskId.isEmpty());

    // The service records the client it started, before the client writes anything.
    const auto pStarted = ReadTask(strTaskId);
    QCOMPARE(pStarted->getStatus(), int(CRequestInfo::Waiting));
    QVERIFY(pStarted->GetPrintPID() > 0);
    QCOMPARE(pStarted->GetPrintStartTicks(), ProcessStat::StartTicksOf(pStarted->GetPrintPID()));

    // Polled as a page polls, past the service's wait for an unknown client.
    QStringList codes;
    while (ReadTask(strTaskId)->getStatus() != CRequestInfo::Completed && polling.elapsed() < 2 * kLateRegisterMs
           && !codes.contains("print_exception")) {
        codes.append(StatusCode(strTaskId));
        QThread::msleep(2000);
    }
    codes.removeDuplicates();
    QVERIFY2(!codes.contains("print_exception"), qPrintable(codes.join(", ")));
    QVERIFY2(polling.elapsed() > kLateRegisterMs, "the stand-in registered early");
    QCOMPARE(ReadTask(strTaskId)->getStatus(), int(CRequestInfo::Completed));
    QCOMPARE(StatusCode(strTaskId), QString("task_accept"));
}

// Another ends the task (an older service settled it, say) while its client is
// still starting: the client's record and its end are refused.
void TestClientLiveness::clientKeepsAnEndItFinds()
{
    ServiceProcess service;
    QString strError;
    QVERIFY2(service.Start(true, strError), qPrintable(strError));
    const QString strTaskId =
        Ask(StandInTask(R"({"registerDelayMs": 2000, "end": 0})")).value("content").toObject().value("taskId").toString();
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

    QVERIFY2(WaitUntilReaped(pTask->GetPrintPID(), kWaitMs), "the stand-in did not end");
    const auto pAfter = ReadTask(strTaskId);
    QCOMPARE(pAfter->getStatus(), int(CRequestInfo::Failed));
    QCOMPARE(pAfter->GetErrorDesc(), QString("ended elsewhere"));
    QVERIFY(!pAfter->GetStartTime().isValid() || pAfter->GetStartTime() == pTask->GetStartTime());
    QCOMPARE(StatusCode(strTaskId), QString("print_exception"));
}

QTEST_GUILESS_MAIN(TestClientLiveness)
#include "tst_clientliveness.moc"
