// The built print service beside the real print client, which reads a report
// template and its data from the fixture report server: a synchronous
// load-only request is answered when the client has paged the report, and an
// asynchronous preview request leaves a task that the client takes to its state.

#include "CRequestInfo.h"
#include "FixtureServer.h"
#include "VogDB.h"
#include "enginetestutil.h"
#include "measuredrun.h"
#include "servicetestutil.h"

#include <QFile>
#include <QtTest>

using namespace VogTest;

namespace {

// The client starts, downloads and lays out in seconds, also on a machine
// busy with other tests.
const int kClientWaitMs = SlowBuildMs(30000);

bool IsPrintClient(qint64 nPid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(nPid));
    return nPid > 0 && comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "vogPrinter";
}

}  // namespace

class TestServerClient : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void syncLoadOnly();
    void asyncPreview_data();
    void asyncPreview();

private:
    QJsonObject Ask(const QByteArray& json);

    FixtureServer m_reports;
    ServiceProcess m_service;
};

void TestServerClient::initTestCase()
{
    QString strError;
    QVERIFY2(EngineTest::ServePlainReport(m_reports, strError), qPrintable(strError));
    QVERIFY2(m_service.StartBuilt(strError), qPrintable(strError));
}

// The previews stay open for the user: the test ends them.
void TestServerClient::cleanupTestCase()
{
    m_service.Stop();
    EndRunningClients();
}

QJsonObject TestServerClient::Ask(const QByteArray& json)
{
    QByteArray answer;
    QString strError;
    if (!Exchange(GetRequest(json), answer, strError, kClientWaitMs))
        qWarning().noquote() << strError;
    return JsonOf(BodyOf(answer));
}

void TestServerClient::syncLoadOnly()
{
    m_reports.ClearRequests();
    const QJsonObject obj = Ask(TemplateRequest(2, false, m_reports.Url("plain.vxr"), m_reports.Url("data.json")));
    QCOMPARE(obj.value("code").toString(), QString("task_accept"));
    QCOMPARE(obj.value("success").toBool(), true);
    QVERIFY(!obj.contains("content"));

    // A load-only answer names no task: it is the one row of that mode.
    QVector<std::shared_ptr<CRequestInfo>> tasks;
    VogDB db;
    QVERIFY(db.Open());
    QVERIFY(db.ReadRequestInfo(tasks, QStringLiteral("TaskMode = ?"), {2}));
    db.Close();
    QCOMPARE(tasks.size(), 1);
    QCOMPARE(tasks.first()->getStatus(), static_cast<int>(CRequestInfo::Completed));
    QVERIFY(tasks.first()->GetPrintPID() > 0);
    QCOMPARE(tasks.first()->getServiceUUID().size(), 32);

    QStringList paths;
    for (const FixtureRequest& request : m_reports.Requests())
        paths << request.path;
    QVERIFY2(paths.contains("/plain.vxr") && paths.contains("/data.json"), qPrintable(paths.join(' ')));
}

void TestServerClient::asyncPreview_data()
{
    QTest::addColumn<QString>("templatePath");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("queried");
    // Painted and left open for the user; the status query's mapping reads it as waiting.
    QTest::newRow("painted") << "plain.vxr" << int(CRequestInfo::Printed) << "waitting";
    QTest::newRow("template missing") << "missing.vxr" << int(CRequestInfo::Failed) << "print_exception";
}

void TestServerClient::asyncPreview()
{
    QFETCH(QString, templatePath);
    QFETCH(int, state);
    QFETCH(QString, queried);

    const QJsonObject obj = Ask(TemplateRequest(1, true, m_reports.Url(templatePath), m_reports.Url("data.json")));
    QCOMPARE(obj.value("code").toString(), QString("task_accept"));
    const QString strTaskId = obj.value("content").toObject().value("taskId").toString();
    QCOMPARE(strTaskId.size(), 32);

    const bool bReached = WaitForStatus(strTaskId, state, kClientWaitMs);
    const auto pTask = ReadTask(strTaskId);
    QVERIFY2(bReached, qPrintable(QStringLiteral("state %1: %2").arg(pTask->getStatus()).arg(pTask->GetErrorDesc())));
    QVERIFY(IsPrintClient(pTask->GetPrintPID()));   // the preview stays open
    QCOMPARE(pTask->GetTaskMode(), 1);
    QCOMPARE(pTask->GetFileTypeName(), QString("vxr"));

    const QJsonObject status = Ask(QStringLiteral(R"({"mode": 99, "taskId": "%1"})").arg(strTaskId).toUtf8());
    QCOMPARE(status.value("code").toString(), queried);
}

QTEST_GUILESS_MAIN(TestServerClient)
#include "tst_serverclient.moc"
