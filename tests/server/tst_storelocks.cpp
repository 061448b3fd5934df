// The built print service and the real print client while a program outside
// them (a database tool with an open transaction, say) holds the store's file
// locked: across the client's start, where the client gives its task up
// without showing anything and ends it failed once the file is free, and for
// a minute across the client's end, which the client writes when the lock is
// gone, so that the waiting page learns that the task was done.

#include "CRequestInfo.h"
#include "FixtureServer.h"
#include "TaskRecord.h"
#include "VogDB.h"
#include "enginetestutil.h"
#include "heldstore.h"
#include "measuredrun.h"
#include "servicetestutil.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <future>

using namespace VogTest;

namespace {

// The client starts, downloads and lays out in seconds, also on a machine
// busy with other tests.
const int kClientWaitMs = SlowBuildMs(30000);
// The store is held at the client's end for longer than the client waits
// for the semaphore twice (10 s each): once to read the template's stored
// layout for its first page, which it then goes without, and once for a
// whole attempt of its end write, which fails and is tried again while the
// store is still held.
const int kEndHoldMs = 30000;
// The data answer comes this much after its request: the store is taken meanwhile.
const int kDataDelayMs = 3000;
// A client gives its task up after its start limit and one more attempt on the
// locked file (four busy waits of 2 s): it has logged so well within this.
const int kGiveUpWaitMs = TaskRecord::kStartLimitMs + 40000;

QString DayLog()
{
    QFile file(QDir::home().filePath(".vogprint/logs/" + QDate::currentDate().toString("yyyy-MM-dd") + ".log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Waits until the client's day log holds the text while the client runs.
bool WaitForClientLog(const QString& strText, QProcess& client, int nTimeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!DayLog().contains(strText)) {
        if (waited.elapsed() >= nTimeoutMs || client.state() == QProcess::NotRunning)
            return false;
        client.waitForFinished(100);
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
    FixtureServer m_reports;
    ServiceProcess m_service;
};

void TestStoreLocks::initTestCase()
{
    QString strError;
    QVERIFY2(EngineTest::ServePlainReport(m_reports, strError), qPrintable(strError));
    const FixtureAnswer data = FixtureAnswer::Json(EngineTest::Envelope(EngineTest::FixtureText("data.json")));
    QVERIFY2(m_reports.SetAnswer("/slowdata.json", FixtureAnswer::Delay(kDataDelayMs, data), strError),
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
    QVERIFY2(WaitForClientLog(QStringLiteral("任务存储不可用"), client, kGiveUpWaitMs),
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

// A synchronous load-only request: the store's semaphore is held while the
// client waits for its data, so the client's end falls into the hold. The end
// is tried again until the store is free, and the page is answered then.
void TestStoreLocks::lockAcrossClientEnd()
{
    m_reports.ClearRequests();
    auto answer = std::async(std::launch::async, [this] {
        QByteArray bytes;
        QString strError;
        if (!Exchange(GetRequest(TemplateRequest(2, false, m_reports.Url("plain.vxr"), m_reports.Url("slowdata.json"))),
                      bytes, strError, kEndHoldMs + kClientWaitMs))
            qWarning().noquote() << strError;
        return JsonOf(BodyOf(bytes));
    });
    QElapsedTimer waited;
    waited.start();
    const auto asked = [this] {
        for (const FixtureRequest& request : m_reports.Requests()) {
            if (request.path == "/slowdata.json")
                return true;
        }
        return false;
    };
    while (!asked() && waited.elapsed() < kClientWaitMs)
        QThread::msleep(20);
    QVERIFY2(asked(), "the client never asked for its data");

    HeldStore hold;
    QString strError;
    QVERIFY2(hold.HoldSemaphore(kEndHoldMs, strError), qPrintable(strError));
    const QDateTime heldUntil = QDateTime::currentDateTime().addMSecs(kEndHoldMs);
    QVERIFY2(hold.WaitForRelease(kEndHoldMs + kClientWaitMs), "the store was not given back in time");

    QVERIFY2(answer.wait_for(std::chrono::milliseconds(kClientWaitMs)) == std::future_status::ready,
             "the service did not answer the page once the lock was gone");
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
    QVERIFY2(tasks.first()->getEndTime() >= heldUntil.addSecs(-5),
             qPrintable(QStringLiteral("the client ended at %1, before the hold it was to meet (until %2): the data "
                                       "came before the store was taken")
                            .arg(tasks.first()->getEndTime().toString(Qt::ISODateWithMs),
                                 heldUntil.toString(Qt::ISODateWithMs))));
    QVERIFY2(DayLog().contains("trying again"), "the client's end write never had to wait");
    QCOMPARE(StatusCode(tasks.first()->getTaskUUID()), QString("task_accept"));
}

QTEST_GUILESS_MAIN(TestStoreLocks)
#include "tst_storelocks.moc"
