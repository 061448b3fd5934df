// The print service as a real process on 127.0.0.1:20200: the exact header
// block and bodies, the GET and POST forms, JSONP, the modes, the origin
// check, the size limit, and the task roads with the stand-in print client.

#include "CRequestInfo.h"
#include "VogDB.h"
#include "servicetestutil.h"
#include "stoppedprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstdio>

using namespace VogTest;

namespace {

const int kWaitMs = 30000;
// The service's limit on a request's whole arrival, set short for the
// tests that wait for it.
const QByteArray kDeadlineSettings = "[Limits]\nrequestDeadlineMs=3000\n";
const QString kDeadlineRefusal = QStringLiteral("Request not complete within 3 s");

// A print or preview request the stand-in answers as told.
QByteArray TaskJson(int nMode, bool bAsync, const QString& strStandIn, const QString& strBatch = QString())
{
    QString strJson = QStringLiteral(R"({"mode": %1, "async": %2, "fileTypeName": "rsx", "standIn": %3)")
                          .arg(nMode)
                          .arg(bAsync ? "true" : "false", strStandIn);
    if (!strBatch.isEmpty())
        strJson += QStringLiteral(R"(, "batchId": "%1")").arg(strBatch);
    return (strJson + QLatin1Char('}')).toUtf8();
}

// The one task row stored last, found through the task viewer's query.
QString OnlyTaskOfService(const QString& strState = QString())
{
    VogDB db;
    QVector<std::shared_ptr<CRequestInfo>> tasks;
    if (db.Open()) {
        db.ReadRequestInfo(tasks, QString(), {});
        db.Close();
    }
    Q_UNUSED(strState);
    return tasks.isEmpty() ? QString() : tasks.last()->getTaskUUID();
}

void WriteStatus(const QString& strTaskId, CRequestInfo::EmPrintStatus emStatus)
{
    auto pInfo = ReadTask(strTaskId);
    pInfo->setStatus(emStatus);
    // A write the store refused shows in the answer the case then waits for.
    WriteTaskRecord(*pInfo);
}

// Writes the task's state while the service is held stopped (a loaded
// machine that runs it on only later), and holds it on until its poll of
// the store is due: it then meets the write at its poll and in the reports
// of its watch at once. False when the state could not be written.
bool WriteWhileHeld(qint64 nService, const QString& strTaskId, CRequestInfo::EmPrintStatus emStatus)
{
    const int kPollMs = 1000;   // the service's poll of a synchronous task
    const int kHeldWriteMs = 500;
    auto pInfo = ReadTask(strTaskId);
    if (pInfo->getTaskUUID() != strTaskId)
        return false;
    pInfo->setStatus(emStatus);
    const int nSavedLimit = VogDB::SemaphoreWaitLimit();
    VogDB::SetSemaphoreWaitLimit(kHeldWriteMs);
    const auto restore = qScopeGuard([nSavedLimit] { VogDB::SetSemaphoreWaitLimit(nSavedLimit); });
    for (int nTry = 0; nTry < 10; ++nTry) {
        {
            StoppedProcess held(static_cast<pid_t>(nService));
            if (WriteTaskRecord(*pInfo)) {
                QThread::msleep(2 * kPollMs);
                return true;
            }
        }
        // Stopped within a statement, the service held the store: it goes on a while to give it back.
        QThread::msleep(100);
    }
    return false;
}

// Waits until the stand-in of a task stored after strBefore has written its
// pid with the running state; false when it never does.
bool AwaitRunningTask(const QString& strBefore, QString& strTaskId, qint64& nPid)
{
    for (int nWaited = 0; nWaited < kWaitMs; nWaited += 50) {
        QThread::msleep(50);
        strTaskId = OnlyTaskOfService();
        if (strTaskId == strBefore)
            continue;
        const auto pTask = ReadTask(strTaskId);
        nPid = pTask->GetPrintPID();
        if (nPid > 0 && pTask->getStatus() == CRequestInfo::Running)
            return true;
    }
    return false;
}

// Puts a copy of the store file in its place, as a program that writes the
// store anew would: the name holds another file from then on.
bool ReplaceStoreFile(QString& strError)
{
    const QString strStore = VogDB::DefaultFilePath();
    const QString strCopy = strStore + QStringLiteral(".new");
    QFile::remove(strCopy);
    if (!QFile::copy(strStore, strCopy)) {
        strError = QStringLiteral("cannot copy %1 to %2").arg(strStore, strCopy);
        return false;
    }
    if (::rename(QFile::encodeName(strCopy).constData(), QFile::encodeName(strStore).constData()) != 0) {
        strError = QStringLiteral("cannot rename %1 over %2: %3").arg(strCopy, strStore, qt_error_string(errno));
        return false;
    }
    return true;
}

// A request whose answer comes later: sent now, read by Answer().
class PendingRequest
{
public:
    explicit PendingRequest(const QByteArray& request)
    {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), 20200);
        m_socket.waitForConnected(kWaitMs);
        m_socket.write(request);
        m_socket.waitForBytesWritten(kWaitMs);
    }
    QByteArray Answer()
    {
        while (m_socket.state() == QAbstractSocket::ConnectedState && m_socket.waitForReadyRead(kWaitMs))
            m_answer += m_socket.readAll();
        return m_answer += m_socket.readAll();
    }

private:
    QTcpSocket m_socket;
    QByteArray m_answer;
};

}  // namespace

class TestServerEndpoint : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void connectionTestBytes();
    void answers_data();
    void answers();
    void newBatchId();
    void secondStartEnds();
    void origins_data();
    void origins();
    void oversizedRequest_data();
    void oversizedRequest();
    void unfinishedBody();

    void asyncPreviewStoresTask();
    void statusOfEndedTasks_data();
    void statusOfEndedTasks();
    void syncAnsweredWhenTaskEnds_data();
    void syncAnsweredWhenTaskEnds();
    void syncAnsweredAtEndWrite_data();
    void syncAnsweredAtEndWrite();
    void syncClientKilled_data();
    void syncClientKilled();
    void failedDirectPrintIsToldOnTheTray_data();
    void failedDirectPrintIsToldOnTheTray();
    void busyDuringSyncRequest();
    void clientEndsBeforeRegistering();
    void clientMissing();

private:
    QByteArray Ask(const QByteArray& request);
    // What the service's log gives as the cause of its answer to the
    // synchronous task; empty when it logged no answer in time.
    QString AnswerCause(const QString& strTaskId);
    ServiceProcess m_service;
};

void TestServerEndpoint::initTestCase()
{
    WriteServiceSettings(kDeadlineSettings);
    QString strError;
    QVERIFY2(m_service.Start(true, strError), qPrintable(strError));
}

void TestServerEndpoint::cleanupTestCase()
{
    m_service.Stop();
}

QByteArray TestServerEndpoint::Ask(const QByteArray& request)
{
    QByteArray answer;
    QString strError;
    if (!Exchange(request, answer, strError))
        qWarning().noquote() << strError;
    return answer;
}

QString TestServerEndpoint::AnswerCause(const QString& strTaskId)
{
    const QString strLine = QStringLiteral("Synchronous task %1 answered ").arg(strTaskId);
    m_service.WaitForOutput(strLine, kWaitMs);
    const QRegularExpression cause(QRegularExpression::escape(strLine) + QStringLiteral("\\S+ \\((.*)\\)\\."));
    return cause.match(m_service.Output()).captured(1);
}

void TestServerEndpoint::connectionTestBytes()
{
    const QByteArray answer = Ask(GetRequest(R"({"mode": 9999})", QStringLiteral("cb")));
    const QByteArray body = "cb({\n"
                            "    \"code\": \"task_accept\",\n"
                            "    \"msg\": \"The test connection was successful.\",\n"
                            "    \"success\": true\n"
                            "}\n)";
    const QByteArray header =
        "HTTP/1.1 200 OK\r\n"
        "Status: 200\r\n"
        "Server: vogPrintServer\r\n"
        "Access-Control-Allow-Origin: *\r\n"
        "Access-Control-Allow-Private-Network: true\r\n"
        "Access-Control-Allow-Headers: X-Test-Cors, Content-Type, Authorization, Content-Length, X-Requested-With, "
        "Accept, x-csrf-token, origin\r\n"
        "Content-Type: text/plain\r\n"
        "Connection: keep-alive\r\n"
        "Content-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n";
    QCOMPARE(answer, header + body);
}

void TestServerEndpoint::answers_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("wrapper");   // what the body begins with before the JSON
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("msg");          // empty: the code's default
    QTest::addColumn<QString>("content");      // compact JSON of "content", empty: none

    QTest::newRow("status of an unknown task")
        << GetRequest(R"({"mode": 99, "taskId": "nosuchtask"})") << QByteArray() << "waitting"
        << "Request task is still waiting for scheduling." << QString();
    QTest::newRow("status without task id")
        << GetRequest(R"({"mode": 99})") << QByteArray() << "param_invalid" << "Empty Query TaskId" << QString();
    QTest::newRow("unknown mode")
        << GetRequest(R"({"mode": 5, "async": true, "fileTypeName": "rsx"})") << QByteArray() << "param_invalid" << "Invalid Request Mode 5"
        << QString();
    QTest::newRow("load only asynchronous")
        << GetRequest(R"({"mode": 2, "async": true, "fileTypeName": "rsx"})") << QByteArray() << "param_invalid"
        << "Invalid Request Mode 2" << QString();
    QTest::newRow("negative mode")
        << GetRequest(R"({"mode": -1, "fileTypeName": "rsx"})") << QByteArray() << "param_invalid"
        << "Invalid Request Mode -1" << QString();
    QTest::newRow("unknown file type keeps the mode's content")
        << GetRequest(R"({"mode": 100, "fileTypeName": "xyz"})") << QByteArray() << "param_invalid"
        << "Unknown fileTypeName xyz" << R"({"batchId":"","systemBusy":true})";
    QTest::newRow("print request without template")
        << GetRequest(R"({"mode": 0, "async": true})") << QByteArray() << "param_invalid" << "Invalid templateUrl"
        << R"({"taskId":""})";
    QTest::newRow("another path finds no JSON")
        << QByteArray("GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") << QByteArray() << "param_invalid"
        << "Empty Json Content" << R"({"taskId":""})";
    QTest::newRow("names in capitals, last p wins")
        << QByteArray("GET /?p=%7B%22mode%22%3A5%7D&P=%7B%22mode%22%3A9999%7D&CALLBACK=Cb HTTP/1.1\r\n\r\n")
        << QByteArray("Cb(") << "task_accept" << "The test connection was successful." << QString();
    QTest::newRow("callback before the version loses its blank")
        << QByteArray("GET /?p=%7B%22mode%22%3A9999%7D&callback=cb HTTP/1.1\r\n\r\n") << QByteArray("cb(")
        << "task_accept" << QString() << QString();
    QTest::newRow("dotted callback")
        << GetRequest(R"({"mode": 9999})", QStringLiteral("jQuery.cb_1$")) << QByteArray("jQuery.cb_1$(")
        << "task_accept" << QString() << QString();
    QTest::newRow("callback with a parenthesis is not echoed")
        << GetRequest(R"({"mode": 9999})", QStringLiteral("alert(1)//")) << QByteArray() << "task_accept"
        << QString() << QString();
    QTest::newRow("callback with markup is not echoed")
        << GetRequest(R"({"mode": 9999})", QStringLiteral("<script>")) << QByteArray() << "task_accept" << QString()
        << QString();
    QTest::newRow("post form")
        << PostRequest(R"({"mode": 9999})") << QByteArray() << "task_accept"
        << "The test connection was successful." << QString();
    QTest::newRow("post form with callback")
        << PostRequest(R"({"mode": 99, "taskId": "x"})", QStringLiteral("postCb")) << QByteArray("postCb(")
        << "waitting" << QString() << QString();
    QTest::newRow("post form, callback at the end is no callback")
        << QByteArray("POST / HTTP/1.1\r\nContent-Length: 47\r\n\r\np=%257B%2522mode%2522%253A9999%257D&callback=cb")
        << QByteArray() << "task_accept" << QString() << QString();
    QTest::newRow("post form, callback taking in a parameter is not echoed")
        << QByteArray("POST / HTTP/1.1\r\nContent-Length: 55\r\n\r\np=%257B%2522mode%2522%253A9999%257D&callback=cb&a=1&b=2")
        << QByteArray() << "task_accept" << QString() << QString();
    QTest::newRow("post form with a plus")
        << PostRequest(R"({"mode": 99, "taskId": "a+b"})") << QByteArray() << "waitting" << QString() << QString();
    QTest::newRow("post body not encoded twice")
        << QByteArray("POST / HTTP/1.1\r\nContent-Length: 17\r\n\r\np=%7B%22mode%22%7D") << QByteArray()
        << "param_invalid" << "Empty Json Content" << R"({"taskId":""})";
    QTest::newRow("bytes after a NUL play no part")
        << QByteArray("GET /?p=%7B%22mode%22%3A9999%7D HTTP/1.1\r\n\r\n\0OPTIONS / HTTP/1.1", 52) << QByteArray()
        << "task_accept" << QString() << QString();
}

void TestServerEndpoint::answers()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, wrapper);
    QFETCH(QString, code);
    QFETCH(QString, msg);
    QFETCH(QString, content);

    QByteArray body = BodyOf(Ask(request));
    QVERIFY2(body.startsWith(wrapper + '{'), body.constData());
    if (!wrapper.isEmpty()) {
        QVERIFY(body.endsWith(')'));
        body = body.mid(wrapper.size(), body.size() - wrapper.size() - 1);
    }
    const QJsonObject obj = JsonOf(body);
    QCOMPARE(obj.value("code").toString(), code);
    if (!msg.isEmpty())
        QVERIFY2(obj.value("msg").toString().startsWith(msg), qPrintable(obj.value("msg").toString()));
    QCOMPARE(obj.value("success").toBool(), code == QLatin1String("task_accept"));
    const QByteArray actualContent =
        obj.contains("content") ? QJsonDocument(obj.value("content").toObject()).toJson(QJsonDocument::Compact)
                                : QByteArray();
    QCOMPARE(QString::fromUtf8(actualContent), content);
}

void TestServerEndpoint::newBatchId()
{
    const QJsonObject obj = JsonOf(BodyOf(Ask(GetRequest(R"({"mode": 100})"))));
    QCOMPARE(obj.value("code").toString(), QString("task_accept"));
    const QJsonObject content = obj.value("content").toObject();
    QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(content.value("batchId").toString()).hasMatch());
    QCOMPARE(content.value("systemBusy").toBool(true), false);

    const QByteArray preflight = Ask("OPTIONS / HTTP/1.1\r\nOrigin: http://unknown.example\r\n\r\n");
    QVERIFY2(preflight.endsWith("Content-Length: 0\r\n\r\n"), preflight.constData());
}

void TestServerEndpoint::secondStartEnds()
{
    QProcess second;
    second.start(QDir(m_service.Folder()).filePath("vogServer"), QStringList());
    QVERIFY(second.waitForFinished(kWaitMs));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(JsonOf(BodyOf(Ask(GetRequest(R"({"mode": 9999})")))).value("code").toString(), QString("task_accept"));
}

void TestServerEndpoint::origins_data()
{
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("msg");

    QTest::newRow("unknown origin, nobody to ask")
        << QByteArray("Origin: http://evil.example:8080\r\n") << "param_invalid"
        << "The web page origin http://evil.example:8080 may not use the print service";
    QTest::newRow("unknown page by its referer")
        << QByteArray("Referer: http://evil.example/page.html?x=1\r\nSec-Fetch-Site: cross-site\r\n")
        << "param_invalid" << "The web page origin http://evil.example may not use the print service";
    QTest::newRow("browser request naming no origin")
        << QByteArray("Sec-Fetch-Site: cross-site\r\n") << "param_invalid"
        << "A web page that names no origin may not use the print service";
    QTest::newRow("listed origin")
        << QByteArray("Origin: http://reports.example:8080\r\n") << "task_accept" << QString();
    QTest::newRow("listed origin, default port written out")
        << QByteArray("Referer: HTTPS://Secure.Example:443/a\r\n") << "task_accept" << QString();
    QTest::newRow("refused origin")
        << QByteArray("Origin: http://refused.example\r\n") << "param_invalid"
        << "The web page origin http://refused.example may not use the print service";
    QTest::newRow("origin listed both ways is refused")
        << QByteArray("Origin: http://both.example\r\n") << "param_invalid" << QString();
    QTest::newRow("local program") << QByteArray("User-Agent: curl\r\n") << "task_accept" << QString();
}

void TestServerEndpoint::origins()
{
    QFETCH(QByteArray, headers);
    QFETCH(QString, code);
    QFETCH(QString, msg);

    QDir().mkpath(VogDB::DefaultFolder());
    QFile ini(VogDB::DefaultFolder() + "/VogServer.ini");
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[Origins]\n"
              "allowed=http://reports.example:8080, https://secure.example, http://both.example\n"
              "refused=http://refused.example, http://both.example\n");
    ini.close();

    const QJsonObject obj = JsonOf(BodyOf(Ask(GetRequest(R"({"mode": 9999})", QString(), headers))));
    QCOMPARE(obj.value("code").toString(), code);
    if (!msg.isEmpty())
        QCOMPARE(obj.value("msg").toString(), msg);
    QFile::remove(ini.fileName());
}

void TestServerEndpoint::oversizedRequest_data()
{
    QTest::addColumn<QByteArray>("request");
    // Refused on the announced length, before the body is read. Requests
    // whose bytes pass the limit are tst_requestconnection's: here they
    // would have to arrive within the request's deadline, which a loaded
    // machine does not promise for 64 MiB.
    QTest::newRow("announced") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 70000000\r\n\r\np=%257B%2522");
}

void TestServerEndpoint::oversizedRequest()
{
    QFETCH(QByteArray, request);
    const QJsonObject obj = JsonOf(BodyOf(Ask(request)));
    QCOMPARE(obj.value("code").toString(), QString("param_invalid"));
    QCOMPARE(obj.value("msg").toString(), QString("Request larger than 64 MiB"));
}

void TestServerEndpoint::unfinishedBody()
{
    // One body stops half way, the other keeps coming a byte at a time, far
    // slower than its announced length needs: both are refused at the
    // deadline, not before it: a request that came after them is answered
    // while they wait.
    const QByteArray head = "POST / HTTP/1.1\r\nHost: 127.0.0.1:20200\r\nContent-Length: 1000\r\n\r\n";
    QTcpSocket stalled;
    QTcpSocket trickling;
    for (QTcpSocket* pSocket : {&stalled, &trickling}) {
        pSocket->connectToHost(QStringLiteral("127.0.0.1"), 20200);
        QVERIFY2(pSocket->waitForConnected(kWaitMs), qPrintable(pSocket->errorString()));
    }
    stalled.write(head + "p=%257B%2522mode");
    trickling.write(head);
    for (QTcpSocket* pSocket : {&stalled, &trickling})
        QVERIFY2(pSocket->waitForBytesWritten(kWaitMs), qPrintable(pSocket->errorString()));
    QVERIFY2(QTest::qWaitFor([] { return UnreadByService() == 0; }, kWaitMs), "the service did not read the heads");
    QCOMPARE(JsonOf(BodyOf(Ask(GetRequest(R"({"mode": 9999})")))).value("code").toString(), QString("task_accept"));
    for (QTcpSocket* pSocket : {&stalled, &trickling}) {
        QVERIFY2(pSocket->state() == QAbstractSocket::ConnectedState && pSocket->bytesAvailable() == 0,
                 "refused before a request that came later was answered");
    }
    QElapsedTimer waited;
    waited.start();
    while ((stalled.state() != QAbstractSocket::UnconnectedState
            || trickling.state() != QAbstractSocket::UnconnectedState)
           && waited.elapsed() < kWaitMs) {
        if (trickling.state() == QAbstractSocket::ConnectedState)
            trickling.write("x");
        QTest::qWait(100);
    }
    for (QTcpSocket* pSocket : {&stalled, &trickling}) {
        QCOMPARE(pSocket->state(), QAbstractSocket::UnconnectedState);
        const QJsonObject obj = JsonOf(BodyOf(pSocket->readAll()));
        QCOMPARE(obj.value("code").toString(), QString("param_invalid"));
        QCOMPARE(obj.value("msg").toString(), kDeadlineRefusal);
    }
}

void TestServerEndpoint::asyncPreviewStoresTask()
{
    const QString strBatch = "batch0001";
    const QJsonObject obj = JsonOf(BodyOf(Ask(GetRequest(TaskJson(1, true, R"({"end": 0})", strBatch)))));
    QCOMPARE(obj.value("code").toString(), QString("task_accept"));
    const QString strTaskId = obj.value("content").toObject().value("taskId").toString();
    QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(strTaskId).hasMatch());

    QVERIFY(WaitForStatus(strTaskId, CRequestInfo::Completed));
    const auto pInfo = ReadTask(strTaskId);
    QCOMPARE(pInfo->getTaskBatch(), strBatch);
    QCOMPARE(pInfo->GetFileTypeName(), QString("rsx"));
    QCOMPARE(pInfo->GetTaskMode(), 1);
    QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(pInfo->getServiceUUID()).hasMatch());
    QVERIFY(pInfo->GetReqParams().contains("batch0001"));

    const QJsonObject status = JsonOf(BodyOf(Ask(GetRequest(
        QStringLiteral(R"({"mode": 99, "taskId": "%1"})").arg(strTaskId).toUtf8()))));
    QCOMPARE(status.value("code").toString(), QString("task_accept"));
    QVERIFY(!status.contains("content"));
}

void TestServerEndpoint::statusOfEndedTasks_data()
{
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("code");
    QTest::newRow("failed preview") << 2 << "print_exception";
    QTest::newRow("cancelled") << 4 << "print_cancel";
    // Its client lives on with the preview open.
    QTest::newRow("printed, preview open") << 5 << "waitting";
}

void TestServerEndpoint::statusOfEndedTasks()
{
    QFETCH(int, end);
    QFETCH(QString, code);
    const bool bOpen = end == CRequestInfo::Printed;
    const QString strStandIn = QString::fromLatin1(bOpen ? R"({"hold": %1})" : R"({"end": %1})").arg(end);
    const QJsonObject obj = JsonOf(BodyOf(Ask(GetRequest(TaskJson(1, true, strStandIn)))));
    const QString strTaskId = obj.value("content").toObject().value("taskId").toString();
    QVERIFY(WaitForStatus(strTaskId, end));
    const qint64 nOpenClient = bOpen ? ReadTask(strTaskId)->GetPrintPID() : 0;
    const auto closeClient = qScopeGuard([nOpenClient] {
        if (nOpenClient > 0)
            ::kill(static_cast<pid_t>(nOpenClient), SIGKILL);
    });
    const QJsonObject status = JsonOf(BodyOf(Ask(GetRequest(
        QStringLiteral(R"({"mode": 99, "taskId": "%1"})").arg(strTaskId).toUtf8()))));
    QCOMPARE(status.value("code").toString(), code);
}

void TestServerEndpoint::syncAnsweredWhenTaskEnds_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("standIn");
    QTest::addColumn<QString>("batch");
    QTest::addColumn<QString>("code");
    QTest::newRow("print done") << 0 << R"({"end": 0, "delayMs": 300})" << QString() << "task_accept";
    QTest::newRow("preview printed, no batch") << 1 << R"({"end": 5})" << QString() << "task_accept";
    QTest::newRow("preview failed") << 1 << R"({"end": 2})" << QString() << "printview_exception";
    QTest::newRow("print cancelled") << 0 << R"({"end": 4})" << "b1" << "print_cancel";
    QTest::newRow("load only done") << 2 << R"({"end": 0})" << QString() << "task_accept";
}

void TestServerEndpoint::syncAnsweredWhenTaskEnds()
{
    QFETCH(int, mode);
    QFETCH(QString, standIn);
    QFETCH(QString, batch);
    QFETCH(QString, code);
    const QByteArray answer = Ask(GetRequest(TaskJson(mode, false, standIn, batch), QStringLiteral("syncCb")));
    QByteArray body = BodyOf(answer);
    QVERIFY2(body.startsWith("syncCb({"), answer.constData());
    const QJsonObject obj = JsonOf(body.mid(7, body.size() - 8));
    QCOMPARE(obj.value("code").toString(), code);
    if (mode == 2) {
        QVERIFY(!obj.contains("content"));
        return;
    }
    const QString strTaskId = obj.value("content").toObject().value("taskId").toString();
    QCOMPARE(ReadTask(strTaskId)->getTaskUUID(), strTaskId);
}

void TestServerEndpoint::syncAnsweredAtEndWrite_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("replaced");   // the store file replaced while the request waits
    QTest::addColumn<bool>("held");       // the service held stopped from before the write until its poll is due
    QTest::newRow("print done") << 0 << int(CRequestInfo::Completed) << false << false;
    QTest::newRow("preview's first page shown") << 1 << int(CRequestInfo::Printed) << false << false;
    QTest::newRow("load only done") << 2 << int(CRequestInfo::Completed) << false << false;
    QTest::newRow("print done into a replaced store file") << 0 << int(CRequestInfo::Completed) << true << false;
    QTest::newRow("print done while the service is held past its poll")
        << 0 << int(CRequestInfo::Completed) << false << true;
}

// The answer follows the client's end write, not the service's next poll of
// the store: the service says which it answered on. The client stays running
// after its write, as a preview does, so only the write can tell the service.
// A store file replaced meanwhile is watched as well: the write goes into the
// new file. A poll that reads the end before the watch's report of its write
// was taken (a service run on only after the write) still answers on the
// write.
void TestServerEndpoint::syncAnsweredAtEndWrite()
{
    QFETCH(int, mode);
    QFETCH(int, end);
    QFETCH(bool, replaced);
    QFETCH(bool, held);
    const QString strBefore = OnlyTaskOfService();
    PendingRequest pending(GetRequest(TaskJson(mode, false, R"({"end": -1})")));
    QString strTaskId;
    qint64 nPid = 0;
    QVERIFY2(AwaitRunningTask(strBefore, strTaskId, nPid), "the stand-in never registered");
    auto endClient = qScopeGuard([nPid] { KillClient(nPid); });

    // The replaced file is held open until the answer: the kernel would report
    // its end once the service lets go of it, which is no write of the store.
    QFile replacedStore(VogDB::DefaultFilePath());
    if (replaced) {
        QVERIFY2(replacedStore.open(QIODevice::ReadOnly), qPrintable(replacedStore.errorString()));
        // Once the service has gone over to the new file, the next write is the end's alone.
        const QString strReopened = QStringLiteral("The task store file was deleted or replaced; the store is opened anew.");
        const int nReopened = m_service.Output().count(strReopened);
        QString strError;
        QVERIFY2(ReplaceStoreFile(strError), qPrintable(strError));
        QElapsedTimer waited;
        waited.start();
        while (m_service.Output().count(strReopened) == nReopened && waited.elapsed() < kWaitMs)
            QThread::msleep(10);
        QVERIFY2(m_service.Output().count(strReopened) > nReopened,
                 qPrintable("the service did not go over to the new store file: " + m_service.Output()));
    }
    const auto emEnd = static_cast<CRequestInfo::EmPrintStatus>(end);
    if (held)
        QVERIFY2(WriteWhileHeld(m_service.Pid(), strTaskId, emEnd), "the end was never written");
    else
        WriteStatus(strTaskId, emEnd);
    const QJsonObject obj = JsonOf(BodyOf(pending.Answer()));
    QCOMPARE(obj.value("code").toString(), QString("task_accept"));
    QCOMPARE(AnswerCause(strTaskId), QString("the store was written"));
}

void TestServerEndpoint::syncClientKilled_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("code");
    QTest::newRow("print") << 0 << "print_exception";
    QTest::newRow("preview") << 1 << "printview_exception";
    QTest::newRow("preview within a batch, preview open") << 1 << "printview_exception";
}

// A killed client is answered on its end, which the service learns at once,
// not at its next poll of the store: the service says which it answered on.
void TestServerEndpoint::syncClientKilled()
{
    QFETCH(int, mode);
    QFETCH(QString, code);
    const bool bBatch = QByteArray(QTest::currentDataTag()).contains("batch");
    const QString strBefore = OnlyTaskOfService();
    PendingRequest pending(GetRequest(TaskJson(mode, false, R"({"end": -1})", bBatch ? "b2" : QString())));

    QString strTaskId;
    qint64 nPid = 0;
    QVERIFY2(AwaitRunningTask(strBefore, strTaskId, nPid), "the stand-in never registered");
    if (bBatch)
        WriteStatus(strTaskId, CRequestInfo::Printed);   // printed, its preview still open
    QCOMPARE(::kill(static_cast<pid_t>(nPid), SIGKILL), 0);

    const QJsonObject obj = JsonOf(BodyOf(pending.Answer()));
    QCOMPARE(obj.value("code").toString(), code);
    QCOMPARE(AnswerCause(strTaskId), QString("its client ended"));
    QCOMPARE(obj.value("content").toObject().value("taskId").toString(), strTaskId);
    QCOMPARE(ReadTask(strTaskId)->getStatus(), static_cast<int>(CRequestInfo::Failed));
}

void TestServerEndpoint::failedDirectPrintIsToldOnTheTray_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("told");
    QTest::newRow("direct print failed") << 0 << int(CRequestInfo::Failed) << true;
    QTest::newRow("direct print done") << 0 << int(CRequestInfo::Completed) << false;
    // A preview shows its own failure in its window.
    QTest::newRow("preview failed") << 1 << int(CRequestInfo::Failed) << false;
}

// Nobody sees a direct print's window: when its client ends with the task
// failed, the tray says why, in the words the client stored.
void TestServerEndpoint::failedDirectPrintIsToldOnTheTray()
{
    QFETCH(int, mode);
    QFETCH(int, end);
    QFETCH(bool, told);
    // Each row's own words: the service's log holds every row's.
    const QString strReason = QStringLiteral("打印机 %1 不接受新的打印任务").arg(QString::fromLatin1(QTest::currentDataTag()));
    const QString strStandIn = QStringLiteral(R"({"end": %1, "error": "%2"})").arg(end).arg(strReason);
    const QJsonObject answer = VogTest::Ask(TaskJson(mode, true, strStandIn));
    QCOMPARE(answer.value("code").toString(), QString("task_accept"));
    const QString strTaskId = answer.value("content").toObject().value("taskId").toString();
    QVERIFY(WaitForStatus(strTaskId, end));
    const QString strTold = QStringLiteral("Tray message: 打印失败：") + strReason;
    // The service tells at its client's end, which the reaper sees at once.
    QCOMPARE(m_service.WaitForOutput(strTold, told ? kWaitMs : 2000), told);
}

void TestServerEndpoint::busyDuringSyncRequest()
{
    const QString strBefore = OnlyTaskOfService();
    PendingRequest first(GetRequest(TaskJson(0, false, R"({"end": -1})"), QStringLiteral("first")));
    QString strTaskId;
    qint64 nPid = 0;
    QVERIFY2(AwaitRunningTask(strBefore, strTaskId, nPid), "the stand-in never registered");

    const QByteArray refused = BodyOf(Ask(GetRequest(R"({"mode": 99, "taskId": "x"})", QStringLiteral("second"))));
    QVERIFY2(refused.startsWith("second({"), refused.constData());
    const QJsonObject busy = JsonOf(refused.mid(7, refused.size() - 8));
    QCOMPARE(busy.value("code").toString(), QString("busyNow"));
    QCOMPARE(busy.value("msg").toString(), QString("Processing, please try again later"));
    QVERIFY(!busy.contains("content"));

    // The client ends its task: the first request gets its own answer.
    WriteStatus(strTaskId, CRequestInfo::Completed);
    const QByteArray answer = BodyOf(first.Answer());
    ::kill(static_cast<pid_t>(nPid), SIGKILL);
    QVERIFY2(answer.startsWith("first({"), answer.constData());
    const QJsonObject obj = JsonOf(answer.mid(6, answer.size() - 7));
    QCOMPARE(obj.value("code").toString(), QString("task_accept"));
    QCOMPARE(obj.value("content").toObject().value("taskId").toString(), strTaskId);

    // No longer busy.
    QCOMPARE(JsonOf(BodyOf(Ask(GetRequest(R"({"mode": 9999})")))).value("code").toString(), QString("task_accept"));
}

void TestServerEndpoint::clientEndsBeforeRegistering()
{
    // The service recorded the client as it started it: once that process has
    // ended, the waiting page is answered on its end, without waiting for a
    // registration that will never come.
    QByteArray answer;
    QString strError;
    QVERIFY2(Exchange(GetRequest(TaskJson(0, false, R"({"register": false})")), answer, strError, kWaitMs),
             qPrintable(strError));
    const QJsonObject obj = JsonOf(BodyOf(answer));
    QCOMPARE(obj.value("code").toString(), QString("print_exception"));
    const QString strTaskId = obj.value("content").toObject().value("taskId").toString();
    QCOMPARE(AnswerCause(strTaskId), QString("its client ended"));
    const auto pTask = ReadTask(strTaskId);
    QCOMPARE(pTask->getStatus(), static_cast<int>(CRequestInfo::Failed));
    QVERIFY(pTask->GetPrintPID() > 0);
    QVERIFY(pTask->GetPrintStartTicks() > 0);
    QCOMPARE(pTask->GetErrorDesc(), QString("打印程序意外退出，任务未完成"));
}

void TestServerEndpoint::clientMissing()
{
    ServiceProcess alone;
    m_service.Stop();
    QString strError;
    QVERIFY2(alone.Start(false, strError), qPrintable(strError));

    const QJsonObject async = JsonOf(BodyOf(Ask(GetRequest(TaskJson(0, true, "{}")))));
    QCOMPARE(async.value("code").toString(), QString("print_window_open_failed"));
    QCOMPARE(async.value("msg").toString(), QString("Failed to start the print window."));
    const QString strTaskId = async.value("content").toObject().value("taskId").toString();
    const auto pInfo = ReadTask(strTaskId);
    QCOMPARE(pInfo->getStatus(), static_cast<int>(CRequestInfo::Failed));
    QCOMPARE(pInfo->GetErrorId(), QString("print_window_open_faild"));
    QCOMPARE(pInfo->GetPrintPID(), -1LL);
    const QJsonObject status = JsonOf(BodyOf(Ask(GetRequest(
        QStringLiteral(R"({"mode": 99, "taskId": "%1"})").arg(strTaskId).toUtf8()))));
    QCOMPARE(status.value("code").toString(), QString("print_exception"));

    const QJsonObject sync = JsonOf(BodyOf(Ask(GetRequest(TaskJson(1, false, "{}")))));
    QCOMPARE(sync.value("code").toString(), QString("printview_window_open_failed"));
    QCOMPARE(sync.value("msg").toString(), QString("printView_window_open_faild"));
    QVERIFY(!sync.contains("content"));
    alone.Stop();
}

QTEST_GUILESS_MAIN(TestServerEndpoint)
#include "tst_serverendpoint.moc"
