// The built print service and the real print client while a program outside
// them holds the task store: a database tool with an open transaction holds
// the store's file locked across the client's start, where the client gives
// its task up without showing anything and ends it failed once the file is
// free; another program holds the store's semaphore across the client's end,
// which the client writes when the store is free again, so that the waiting
// page learns that the task was done. The client waits for the store briefly
// here (its [Store] settings): what it does when a wait runs out is the same.

#include "CRequestInfo.h"
#include "FixtureServer.h"
#include "VogDB.h"
#include "enginetestutil.h"
#include "heldstore.h"
#include "measuredrun.h"
#include "servicetestutil.h"
#include "testsupport.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <future>

using namespace VogTest;

namespace {

// The client starts, downloads and lays out in seconds, also on a machine
// busy with other tests.
const int kClientWaitMs = SlowBuildMs(30000);
// The client's waits for the store in these tests: one statement's for the
// semaphore, each of its four attempts' on a locked file, and the first read
// of its task (VogPrint.ini [Store]), which tries again within its limit
// where a busy machine kept another program's statement long.
const int kClientStoreWaitMs = 500;
const int kClientFileLockWaitMs = 100;
const int kClientTaskReadMs = 3000;

QString DayLog()
{
    QFile file(QDir::home().filePath(".vogprint/logs/" + QDate::currentDate().toString("yyyy-MM-dd") + ".log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Waits until the client's day log holds the text while clientRuns, which
// waits a little itself, says that the client runs.
bool WaitForClientLog(const QString& strText, const std::function<bool()>& clientRuns)
{
    const QDeadlineTimer deadline(kClientWaitMs);
    while (!DayLog().contains(strText)) {
        if (deadline.hasExpired() || !clientRuns())
            return DayLog().contains(strText);
    }
    return true;
}

// The row an asynchronous preview request leaves, as the service stores it.
bool StorePreviewTask(const QString& strTaskId, const QByteArray& request, QString& strError)
{
    CRequestInfo info;
    info.setTaskUUID(strTaskId);
    info.setServiceUUID(CreateUUID());
    info.SetReqParams(QString::fromUtf8(request));
    info.SetReqDateTime(QDateTime::currentDateTime());
    info.SetTaskMode(1);
    VogDB db;
    if (db.Open() && db.WriteRequestInfo(info))
        return true;
    strError = QStringLiteral("the task cannot be stored");
    return false;
}

}  // namespace

class TestStoreLocks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void lockAcrossClientStart();
    void lockAcrossClientEnd();

private:
    // The file that lets the gated data answer go.
    QString DataGate() const { return m_gates.filePath(QStringLiteral("data")); }

    FixtureServer m_reports;
    QTemporaryDir m_gates;
    ServiceProcess m_service;
};

void TestStoreLocks::initTestCase()
{
    QString strError;
    QVERIFY2(EngineTest::ServePlainReport(m_reports, strError), qPrintable(strError));
    const FixtureAnswer data = FixtureAnswer::Json(EngineTest::Envelope(EngineTest::FixtureText("data.json")));
    QVERIFY2(m_reports.SetAnswer("/gated-data.json", FixtureAnswer::Gated(DataGate(), data), strError),
             qPrintable(strError));
    QVERIFY2(SetUserSettings(QStringLiteral("VogPrint.ini"),
                             {{"Store/semaphoreWaitMs", kClientStoreWaitMs},
                              {"Store/fileLockWaitMs", kClientFileLockWaitMs},
                              {"Store/taskReadLimitMs", kClientTaskReadMs}},
                             strError),
             qPrintable(strError));
    QVERIFY2(m_service.StartBuilt(strError), qPrintable(strError));
}

void TestStoreLocks::init()
{
    QFile::remove(QDir::home().filePath(".vogprint/logs/" + QDate::currentDate().toString("yyyy-MM-dd") + ".log"));
}

// The file is locked from before the client starts until the client has
// given its task up: no window, and the task ends failed as one whose client
// could not start, as soon as the file is free.
void TestStoreLocks::lockAcrossClientStart()
{
    const QString strTaskId = CreateUUID();
    QString strError;
    QVERIFY2(StorePreviewTask(strTaskId, TemplateRequest(1, true, m_reports.Url("plain.vxr"), m_reports.Url("data.json")),
                              strError),
             qPrintable(strError));
    HeldStore lock;
    QVERIFY2(lock.LockFile(-1, strError), qPrintable(strError));

    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    client.setProcessEnvironment(environment);
    client.start(QStringLiteral(VOG_PRINTER_PROGRAM), {strTaskId});
    QVERIFY2(client.waitForStarted(), qPrintable(client.errorString()));
    const auto stopClient = qScopeGuard([&client] {
        client.kill();
        client.waitForFinished();
    });
    QVERIFY2(WaitForClientLog(QStringLiteral("任务存储不可用"), [&client] { return !client.waitForFinished(50); }),
             qPrintable("the client never gave its unread task up; its log:\n" + DayLog()));
    QCOMPARE(client.state(), QProcess::Running);   // its failure waits for the store

    lock.Release();
    QVERIFY2(client.waitForFinished(kClientWaitMs), "the client did not end once the store was free");
    QCOMPARE(client.exitStatus(), QProcess::NormalExit);
    QCOMPARE(client.exitCode(), 0);
    const auto pTask = ReadTask(strTaskId);
    QCOMPARE(pTask->getStatus(), int(CRequestInfo::Failed));
    QCOMPARE(pTask->GetErrorId(), QString("printView_window_open_faild"));
    QCOMPARE(pTask->GetErrorDesc(), QString("任务存储不可用，打印程序未能读取任务"));
    QVERIFY(pTask->getEndTime().isValid());
    QVERIFY2(!DayLog().contains("启动打印预览"), "the client went on to show its preview");
    QCOMPARE(StatusCode(strTaskId), QString("print_exception"));
}

// A synchronous load-only request: the store's semaphore is taken while the
// client waits for its data, which comes only then, so the client's end falls
// into the hold. The end is tried again until the store is free, and the page
// is answered then.
void TestStoreLocks::lockAcrossClientEnd()
{
    m_reports.ClearRequests();
    auto answer = std::async(std::launch::async, [this] {
        QByteArray bytes;
        QString strError;
        if (!Exchange(GetRequest(TemplateRequest(2, false, m_reports.Url("plain.vxr"), m_reports.Url("gated-data.json"))),
                      bytes, strError, 2 * kClientWaitMs))
            qWarning().noquote() << strError;
        return JsonOf(BodyOf(bytes));
    });
    const auto asked = [this] {
        for (const FixtureRequest& request : m_reports.Requests()) {
            if (request.path == "/gated-data.json")
                return true;
        }
        return false;
    };
    const QDeadlineTimer deadline(kClientWaitMs);
    while (!asked() && !deadline.hasExpired())
        QThread::msleep(20);
    QVERIFY2(asked(), "the client never asked for its data");

    HeldStore hold;
    QString strError;
    QVERIFY2(hold.HoldSemaphoreStopped(strError), qPrintable(strError));
    QFile gate(DataGate());
    QVERIFY2(gate.open(QIODevice::WriteOnly), qPrintable(gate.errorString()));
    gate.close();
    const auto pageWaits = [&answer] { return answer.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready; };
    QVERIFY2(WaitForClientLog(QStringLiteral("trying again"), pageWaits),
             qPrintable("the client's end write never had to wait; its log:\n" + DayLog()));
    QVERIFY2(pageWaits(), "the page was answered while the client's end could not be written");

    hold.Release();
    QVERIFY2(answer.wait_for(std::chrono::milliseconds(kClientWaitMs)) == std::future_status::ready,
             "the service did not answer the page once the store was free");
    const QJsonObject obj = answer.get();
    QCOMPARE(obj.value("code").toString(), QString("task_accept"));

    QVector<std::shared_ptr<CRequestInfo>> tasks;
    {
        VogDB db;
        QVERIFY(db.Open());
        QVERIFY(db.ReadRequestInfo(tasks, QStringLiteral("TaskMode = ?"), {2}));
    }
    QCOMPARE(tasks.size(), 1);
    QCOMPARE(tasks.first()->getStatus(), int(CRequestInfo::Completed));
    QCOMPARE(StatusCode(tasks.first()->getTaskUUID()), QString("task_accept"));
}

QTEST_GUILESS_MAIN(TestStoreLocks)
#include "tst_storelocks.moc"
