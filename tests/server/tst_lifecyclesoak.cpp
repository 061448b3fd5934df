// Kill -9 loop over real processes: each cycle starts the service, sends it
// print requests whose stand-in clients run, hold or end at random, opens the
// task viewer, and then kills service, clients and viewer at a random moment.
// At the end a fresh service and one status query per task must leave the
// store intact, every accepted task in it, and no task waiting on a client
// that is gone.
//
// The ordinary run does a few cycles; VOG_LIFECYCLE_SOAK=long does sixty:
//   VOG_LIFECYCLE_SOAK=long ctest --test-dir build -L lifecycle-soak --output-on-failure

#include "CRequestInfo.h"
#include "TaskLiveness.h"
#include "VogDB.h"
#include "servicetestutil.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <csignal>

using namespace VogTest;

namespace {

const int kWaitMs = 30000;
const int kShortCycles = 8;
const int kLongCycles = 60;

const char* const kBehaviours[] = {
    R"({"hold": 1})",         R"({"hold": 5})", R"({"end": 0, "delayMs": 100})", R"({"end": 2, "delayMs": 50})",
    R"({"register": false})", R"({"end": -1})",
};

QByteArray TaskJson(int nMode, const char* szStandIn)
{
    return QStringLiteral(R"({"mode": %1, "async": true, "fileTypeName": "rsx", "standIn": %2})")
        .arg(nMode)
        .arg(QString::fromLatin1(szStandIn))
        .toUtf8();
}

QVector<std::shared_ptr<CRequestInfo>> AllTasks()
{
    QVector<std::shared_ptr<CRequestInfo>> tasks;
    VogDB db;
    if (db.Open()) {
        db.ReadRequestInfo(tasks, QString(), {});
        db.Close();
    }
    return tasks;
}

void KillLiveClients()
{
    for (const auto& pTask : AllTasks()) {
        if (CTaskDispatch::IsExistProcessByPID(pTask->GetPrintPID()))
            ::kill(static_cast<pid_t>(pTask->GetPrintPID()), SIGKILL);
    }
}

QString IntegrityCheck()
{
    QString strResult;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "integrity");
        db.setDatabaseName(VogDB::DefaultFilePath());
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec("PRAGMA integrity_check") && query.next())
                strResult = query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase("integrity");
    return strResult;
}

}  // namespace

class TestLifecycleSoak : public QObject
{
    Q_OBJECT
private slots:
    void killLoop();
};

void TestLifecycleSoak::killLoop()
{
    const int nCycles = qgetenv("VOG_LIFECYCLE_SOAK") == "long" ? kLongCycles : kShortCycles;
    QRandomGenerator random(40);
    QStringList accepted;
    const auto cleanUp = qScopeGuard([] { KillLiveClients(); });

    for (int nCycle = 0; nCycle < nCycles; ++nCycle) {
        ServiceProcess service;
        QString strError;
        QVERIFY2(service.Start(true, strError), qPrintable(QStringLiteral("cycle %1: %2").arg(nCycle).arg(strError)));
        QProcess viewer;
        const int nRequests = 1 + random.bounded(4);
        for (int nRequest = 0; nRequest < nRequests; ++nRequest) {
            const char* szBehaviour = kBehaviours[random.bounded(int(std::size(kBehaviours)))];
            const QJsonObject answer = Ask(TaskJson(random.bounded(2), szBehaviour));
            if (answer.value("code").toString() == QLatin1String("task_accept"))
                accepted << answer.value("content").toObject().value("taskId").toString();
            if (nRequest == 0 && !accepted.isEmpty()) {
                viewer.setProgram(QStringLiteral(VOG_VIEWER_PROGRAM));
                viewer.setArguments({ReadTask(accepted.last())->getServiceUUID()});
                viewer.start();
            }
            Ask(R"({"mode": 100})");
        }
        QThread::msleep(random.bounded(400));

        service.Stop();
        if (viewer.state() != QProcess::NotRunning) {
            viewer.kill();
            viewer.waitForFinished(kWaitMs);
        }
        KillLiveClients();
    }

    // A client that started after the kills may still hold its task: it is
    // alive, and is killed at the end like the others.
    ServiceProcess service;
    QString strError;
    QVERIFY2(service.Start(true, strError), qPrintable(strError));
    QCOMPARE(IntegrityCheck(), QString("ok"));
    for (const QString& strTaskId : qAsConst(accepted)) {
        const auto pTask = ReadTask(strTaskId);
        QVERIFY2(pTask->getTaskUUID() == strTaskId, qPrintable("accepted task lost: " + strTaskId));
        QVERIFY(!Ask(QStringLiteral(R"({"mode": 99, "taskId": "%1"})").arg(strTaskId).toUtf8()).isEmpty());
    }
    int nLive = 0;
    int nStarting = 0;   // waiting without a pid for less than the register limit
    CTaskDispatch dispatch;
    const CTaskLiveness liveness(dispatch);
    for (const auto& pTask : AllTasks()) {
        QVERIFY2(!liveness.IsClientGone(*pTask, QDateTime::currentDateTime()),
                 qPrintable(QStringLiteral("task %1 waits in state %2 on client %3, which is gone")
                                .arg(pTask->getTaskUUID())
                                .arg(pTask->getStatus())
                                .arg(pTask->GetPrintPID())));
        if (CTaskLiveness::IsUnfinished(pTask->getStatus()))
            ++(pTask->GetPrintPID() > 0 ? nLive : nStarting);
    }
    qInfo().noquote() << QStringLiteral("%1 cycles, %2 tasks accepted; unfinished: %3 with a live client, %4 whose "
                                        "client has not registered yet")
                             .arg(nCycles)
                             .arg(accepted.size())
                             .arg(nLive)
                             .arg(nStarting);
    QVERIFY(!accepted.isEmpty());
}

QTEST_GUILESS_MAIN(TestLifecycleSoak)
#include "tst_lifecyclesoak.moc"
