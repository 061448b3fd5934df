// Runs of the report engine against the fixture report server: envelopes,
// HTTP failures, credentials in the template address, the two passes, silent
// servers, cancelling and the debug copies.

#include "FixtureServer.h"
#include "enginetestutil.h"
#include "testsupport.h"

#include "VogHttp.h"
#include "model/pages/CVXRCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>

using EngineTest::EventRecorder;
using EngineTest::RunArgs;
using VogTest::FixtureAnswer;

namespace {

// Downloads a report template and its data from a local HTTP server through the engine and
// compares the exact list of events each run emits with the expected one. Before each test
// function or data row a new server starts, answering /tpl and /data with good envelopes; a test
// replaces one answer, starts a run and waits for its ending event. Success ends with code 1,
// while failures and cancelled runs end with code 8 and a text. Expected texts are built from
// nested arg() templates. The server's request list then shows what was fetched and in which
// order.
const QString kReportDone = QStringLiteral("FirstPageComplete 1 ");
// The three records of data.json fill one page of the fixture reports.
const QStringList kOnePageReport{QStringLiteral("NewPageComplete 1"), kReportDone};
// The first placeholder takes the reason, often a filled kHttpFailed, and the second the address.
// The two-argument arg() fills both in one pass, so a "%1" inside the inserted reason is left
// alone.
const QString kTemplateFailed = QStringLiteral("FirstPageComplete 8 加载模板文件失败。\r\n错误信息：%1\r\n请求地址:%2");
const QString kDataFailed = QStringLiteral("FirstPageComplete 8 加载数据失败！\r\n错误信息：%1\r\n请求地址:%2");
const QString kHttpFailed = QStringLiteral("HTTP请求出错，方法（ %1 ）地址（ %2 ）错误码（ %3 ）错误信息（ %4 ）接收内容（ %5 ）");

// Reduces each request to method and path, such as "GET /tpl", in the order of the server's list,
// so one comparison checks count, order and method.
QStringList Paths(const QVector<VogTest::FixtureRequest>& requests)
{
    QStringList paths;
    for (const auto& request : requests)
        paths << request.method + QLatin1Char(' ') + request.path;
    return paths;
}

}  // namespace

// Qt Test calls the private slots. A slot ending in _data fills the table for the slot of the same
// name without the suffix, which then runs once per row.
class TestEngineServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void templateReply_data();
    void templateReply();
    void templateAddressSecretsMasked_data();
    void templateAddressSecretsMasked();
    void dataReply_data();
    void dataReply();
    void localPlacesAreNotFetched_data();
    void localPlacesAreNotFetched();
    void arbitraryPaperLoadsDataInTheSecondPass();
    void postRequests();
    void silentServerEndsTheRun();
    void cancelledDownloadEndsTheRun();
    void runWhileActiveIsRefused();
    void engineDestroyedDuringARun();
    void debugCopies();

private:
    bool Serve(const QString& strPath, const FixtureAnswer& answer);
    // Runs to the ending event and returns the events.
    QStringList RunToEnd(const RunArgs& args);

    // Replaced for every row, so recorded requests and changed answers never carry over to the
    // next one.
    std::unique_ptr<VogTest::FixtureServer> m_pServer;
    QString m_strTemplate;
    QString m_strData;
};

// Runs before every test function and every data row. A failed check here makes Qt Test skip the
// test body, so tests can rely on a started server and two good answers.
void TestEngineServer::init()
{
    m_pServer = std::make_unique<VogTest::FixtureServer>();
    QString strError;
    QVERIFY2(m_pServer->Start(strError), qPrintable(strError));
    m_strTemplate = EngineTest::Envelope(EngineTest::FixtureText("plain.vxr"));
    m_strData = EngineTest::Envelope(EngineTest::FixtureText("data.json"));
    QVERIFY(Serve("/tpl", FixtureAnswer::Json(m_strTemplate)));
    QVERIFY(Serve("/data", FixtureAnswer::Json(m_strData)));
    // The limit is static, not tied to one engine, and counts milliseconds: 60 * 1000 is one
    // minute, long enough not to disturb tests that hold a request open.
    VogHttp::SetInactivityLimit(60 * 1000);
}

void TestEngineServer::cleanup()
{
    m_pServer.reset();
    // Restores the limit even when silentServerEndsTheRun leaves early through a failed check.
    VogHttp::SetInactivityLimit(60 * 1000);
}

// Logs the server's reason and returns false, leaving the check to the caller: QVERIFY returns
// from the function it stands in, so it must sit in the test itself to end it.
bool TestEngineServer::Serve(const QString& strPath, const FixtureAnswer& answer)
{
    QString strError;
    const bool bSet = m_pServer->SetAnswer(strPath, answer, strError);
    if (!bSet)
        qWarning() << strError;
    return bSet;
}

// QVERIFY cannot be used in a function that returns a value, so a refused start or a missing
// ending event becomes text in the list and fails the caller's comparison. The locals are
// destroyed in reverse order: the engine goes first, while the cache and the recorder still exist.
QStringList TestEngineServer::RunToEnd(const RunArgs& args)
{
    EventRecorder recorder;
    CVXRCache cache;
    CVXRJet jet;
    bool bOk = false;
    if (!EngineTest::StartRun(jet, cache, args, bOk) || !bOk)
        return {QStringLiteral("Run refused")};
    if (!recorder.WaitForEnd())
        return recorder.Events() << QStringLiteral("no ending event");
    return recorder.Events();
}

// Both places are server addresses. The post flags keep their defaults, with which the requests
// arrive as GET.
static RunArgs UrlRun(const VogTest::FixtureServer& server)
{
    RunArgs args;
    args.eTemplateSource = FileSourceUrl;
    args.strTemplate = server.Url("tpl");
    args.eDataSource = FileSourceUrl;
    args.strData = server.Url("data");
    return args;
}

// In the HTTP rows, passing "%1" as the address leaves a literal %1 behind, because the server's
// port is not known until the test body runs.
void TestEngineServer::templateReply_data()
{
    QTest::addColumn<FixtureAnswer>("answer");
    QTest::addColumn<QString>("error");   // %1: the template URL

    QTest::newRow("failed envelope") << FixtureAnswer::Json(R"({"success":false,"code":500,"msg":"x"})")
                                     << QStringLiteral("获取模板失败：(500) x");
    // Only a numeric code is shown: the string "7" leaves the brackets empty, while the message is
    // kept.
    QTest::newRow("code as a string") << FixtureAnswer::Json(R"({"success":false,"code":"7","msg":"无权限"})")
                                      << QStringLiteral("获取模板失败：() 无权限");
    // The string "true" does not count as success, even with content present. With neither code
    // nor msg, the text ends after "() ".
    QTest::newRow("success as a string") << FixtureAnswer::Json(R"({"success":"true","content":"<Report/>"})")
                                         << QStringLiteral("获取模板失败：() ");
    QTest::newRow("content is not XML") << FixtureAnswer::Json(EngineTest::Envelope("<Report"))
                                        << QStringLiteral("Template content invalid.");
    QTest::newRow("content of another kind") << FixtureAnswer::Json(EngineTest::Envelope("<Papers/>"))
                                             << QStringLiteral("Read template XML content Failed.");
    // The redirect is reported as an error and not followed; the request check in the test body
    // would otherwise list /elsewhere too.
    QTest::newRow("redirect") << FixtureAnswer::Redirect(302, "/elsewhere")
                              << kHttpFailed.arg("GET", "%1", "302", "Unknown error", "");
    // The body has 300 characters and the expected text repeats 200. This row holds %1 twice, and
    // a single arg() call replaces both.
    QTest::newRow("server error quotes 200 characters")
        << FixtureAnswer::Status(500, QString(300, QLatin1Char('e')), "text/plain")
        << kHttpFailed.arg("GET", "%1", "500", "Error transferring %1 - server replied: Internal Server Error",
                           QString(200, QLatin1Char('e')));
}

void TestEngineServer::templateReply()
{
    QFETCH(FixtureAnswer, answer);
    QFETCH(QString, error);

    QVERIFY(Serve("/tpl", answer));
    const QString strUrl = m_pServer->Url("tpl");
    VogTest::MessageCapture capture;
    QCOMPARE(RunToEnd(UrlRun(*m_pServer)), QStringList{kTemplateFailed.arg(error.arg(strUrl), strUrl)});
    // After a failed template the run stops, so the data address is never requested.
    QCOMPARE(Paths(m_pServer->Requests()), QStringList{"GET /tpl"});
}

void TestEngineServer::templateAddressSecretsMasked_data()
{
    QTest::addColumn<QString>("place");     // the template address; %1: the server's host and port
    QTest::addColumn<QString>("named");     // the address as the engine's text names it
    QTest::addColumn<QString>("qtNamed");   // the address as Qt's text names it, masked
    QTest::addColumn<QString>("shown");     // the place as the text repeats it, masked

    const QString strUserInfo = QStringLiteral("http://***@%1/tpl");
    QTest::newRow("user and password") << "http://u1:p1word@%1/tpl" << strUserInfo << strUserInfo << strUserInfo;
    QTest::newRow("user name alone") << "http://u3name@%1/tpl" << strUserInfo << strUserInfo << strUserInfo;
    QTest::newRow("no scheme, token in the query")
        << "%1/tpl?token=t4oken" << "http://%1/tpl" << "http://%1/tpl?token=***" << "%1/tpl?token=***";
    QTest::newRow("access token in the fragment") << "http://%1/tpl#access_token=t5oken" << "http://%1/tpl"
                                                  << "http://%1/tpl#access_token=***"
                                                  << "http://%1/tpl#access_token=***";
}

// The text a failed template load ends the run with names the address and
// repeats Qt's text, all without the credentials of the address (the compared
// texts hold none of them).
void TestEngineServer::templateAddressSecretsMasked()
{
    QFETCH(QString, place);
    QFETCH(QString, named);
    QFETCH(QString, qtNamed);
    QFETCH(QString, shown);

    // A 404 makes Qt's own error text, which includes the full address, part of the message, so
    // masking is checked there as well.
    QVERIFY(Serve("/tpl", FixtureAnswer::Status(404, "x", "text/plain")));
    const QString strHost = QStringLiteral("127.0.0.1:%1").arg(m_pServer->Port());
    RunArgs args = UrlRun(*m_pServer);
    args.strTemplate = place.arg(strHost);
    VogTest::MessageCapture capture;
    const QString strQtText = "Error transferring " + qtNamed.arg(strHost) + " - server replied: Not Found";
    const QString strError = kHttpFailed.arg("GET", named.arg(strHost), "404", strQtText, "x");
    QCOMPARE(RunToEnd(args), QStringList{kTemplateFailed.arg(strError, shown.arg(strHost))});
}

void TestEngineServer::dataReply_data()
{
    QTest::addColumn<FixtureAnswer>("answer");
    QTest::addColumn<QStringList>("events");   // %1: the data URL

    // The content may be a string holding JSON text or, as in the next row, the JSON object
    // itself; both give the same page.
    QTest::newRow("data as a string") << FixtureAnswer::Json(m_strData) << kOnePageReport;
    QTest::newRow("data as an object")
        << FixtureAnswer::Json(QStringLiteral(R"({"success":true,"content":%1})").arg(EngineTest::FixtureText("data.json")))
        << kOnePageReport;
    QTest::newRow("failed envelope") << FixtureAnswer::Json(R"({"success":false,"code":404,"msg":"没有数据"})")
                                     << QStringList{kDataFailed.arg(QStringLiteral("获取模板失败：(404) 没有数据"), "%1")};
    // A 200 reply with no bytes has its own reason text, whereas the array row below ends with an
    // empty reason.
    QTest::newRow("empty reply") << FixtureAnswer::Status(200, QString())
                                 << QStringList{kDataFailed.arg(QStringLiteral("没有取到数据。"), "%1")};
    QTest::newRow("array content reads as nothing") << FixtureAnswer::Json(R"({"success":true,"content":[]})")
                                                    << QStringList{kDataFailed.arg(QString(), "%1")};
}

void TestEngineServer::dataReply()
{
    QFETCH(FixtureAnswer, answer);
    QFETCH(QStringList, events);

    QVERIFY(Serve("/data", answer));
    VogTest::MessageCapture capture;
    // Only failure events carry the address placeholder; the success events pass through
    // unchanged.
    for (QString& strEvent : events)
        if (strEvent.contains(QLatin1String("%1")))
            strEvent = strEvent.arg(m_pServer->Url("data"));
    QCOMPARE(RunToEnd(UrlRun(*m_pServer)), events);
    QCOMPARE(Paths(m_pServer->Requests()), QStringList({"GET /tpl", "GET /data"}));
}

// A bare path appears as a file URL in the inner HTTP text, while the outer text repeats the place
// exactly as given.
void TestEngineServer::localPlacesAreNotFetched_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("shown");

    const QString strPath = VogTest::FixturePath("engine/plain.vxr");
    QTest::newRow("file URL") << QUrl::fromLocalFile(strPath).toString() << QUrl::fromLocalFile(strPath).toString();
    QTest::newRow("bare local path") << strPath << QUrl::fromLocalFile(strPath).toString();
    QTest::newRow("resource URL") << QStringLiteral("qrc:/x.vxr") << QStringLiteral("qrc:/x.vxr");
}

void TestEngineServer::localPlacesAreNotFetched()
{
    QFETCH(QString, place);
    QFETCH(QString, shown);

    RunArgs args = UrlRun(*m_pServer);
    args.strTemplate = place;
    VogTest::MessageCapture capture;
    // The code is 0 because no HTTP reply exists: the address is turned down before anything is
    // sent.
    const QString strError =
        kHttpFailed.arg("GET", shown, "0", QStringLiteral("only http and https addresses are fetched"), QString());
    QCOMPARE(RunToEnd(args), QStringList{kTemplateFailed.arg(strError, place)});
    QVERIFY(m_pServer->Requests().isEmpty());
}

// The first pass ends by asking for a paper update and fetches no data. The second must use the
// same engine and cache, since its arguments name no places.
void TestEngineServer::arbitraryPaperLoadsDataInTheSecondPass()
{
    QVERIFY(Serve("/tpl", FixtureAnswer::Json(EngineTest::Envelope(EngineTest::FixtureText("arbitrary.vxr")))));
    EventRecorder recorder;
    CVXRCache cache;
    CVXRJet jet;
    bool bOk = false;
    VogTest::MessageCapture capture;
    QVERIFY(EngineTest::StartRun(jet, cache, UrlRun(*m_pServer), bOk));
    QVERIFY(recorder.WaitForEnd());
    QCOMPARE(recorder.Events(), QStringList{"UpdatePageByVXPaper 0"});
    QCOMPARE(Paths(m_pServer->Requests()), QStringList{"GET /tpl"});

    // Drops the first pass's event so that the final comparison sees the second pass alone.
    recorder.Clear();
    RunArgs second;   // kinds 1 and 1, no places: the first pass's places are used
    QVERIFY(EngineTest::StartRun(jet, cache, second, bOk));
    QVERIFY(recorder.WaitForEnd());
    QCOMPARE(recorder.Events(), kOnePageReport);
    // The request list spans both passes: a single GET /tpl shows that the second one did not
    // download the template again.
    QCOMPARE(Paths(m_pServer->Requests()), QStringList({"GET /tpl", "GET /data"}));
}

// Both downloads switch to POST, yet send an empty body with JSON headers.
void TestEngineServer::postRequests()
{
    RunArgs args = UrlRun(*m_pServer);
    args.bTemplatePost = true;
    args.bDataPost = true;
    VogTest::MessageCapture capture;
    QCOMPARE(RunToEnd(args), kOnePageReport);
    const auto requests = m_pServer->Requests();
    QCOMPARE(Paths(requests), QStringList({"POST /tpl", "POST /data"}));
    for (const auto& request : requests) {
        QCOMPARE(request.Header("Accept"), QStringLiteral("application/json;charset=UTF-8"));
        QCOMPARE(request.Header("Content-Type"), QStringLiteral("application/json"));
        QVERIFY(request.body.isEmpty());
    }
}

// The template is answered normally and only the data request hangs, so the run ends through the
// inactivity limit with the data failure text.
void TestEngineServer::silentServerEndsTheRun()
{
    VogHttp::SetInactivityLimit(VogTest::kSilentServerLimitMs);
    QVERIFY(Serve("/data", FixtureAnswer::Hang()));
    const QString strUrl = m_pServer->Url("data");
    VogTest::MessageCapture capture;
    // Dividing by 1000.0 keeps fractions of a second: a limit of 1500 ms would read "1.5", where
    // integer division would give 1.
    const QString strReason = QStringLiteral("服务器在 %1 秒内没有发来任何数据：%2")
                                  .arg(QString::number(VogTest::kSilentServerLimitMs / 1000.0), strUrl);
    const QString strError = kHttpFailed.arg("GET", strUrl, "0", strReason, QString());
    QCOMPARE(RunToEnd(UrlRun(*m_pServer)), QStringList{kDataFailed.arg(strError, strUrl)});
}

void TestEngineServer::cancelledDownloadEndsTheRun()
{
    QVERIFY(Serve("/tpl", FixtureAnswer::Hang()));
    EventRecorder recorder;
    CVXRCache cache;
    CVXRJet jet;
    bool bOk = false;
    VogTest::MessageCapture capture;
    QVERIFY(EngineTest::StartRun(jet, cache, UrlRun(*m_pServer), bOk));
    // Waits until the request has reached the server, so that Cancel() meets a download in
    // progress and not a run that has yet to send anything.
    QTRY_COMPARE(m_pServer->Requests().size(), 1);
    jet.Cancel();
    QVERIFY(recorder.WaitForEnd());
    QCOMPARE(recorder.Events(), QStringList{"FirstPageComplete 8 run cancelled"});
}

void TestEngineServer::runWhileActiveIsRefused()
{
    QVERIFY(Serve("/tpl", FixtureAnswer::Hang()));
    EventRecorder recorder;
    CVXRCache cache;
    CVXRJet jet;
    bool bOk = false;
    VogTest::MessageCapture capture;
    QVERIFY(EngineTest::StartRun(jet, cache, UrlRun(*m_pServer), bOk));
    QTRY_COMPARE(m_pServer->Requests().size(), 1);

    // Starts as true so that the later check proves the refused call itself wrote false.
    bool bSecondOk = true;
    QVERIFY(!EngineTest::StartRun(jet, cache, UrlRun(*m_pServer), bSecondOk));
    QVERIFY(!bSecondOk);
    QVERIFY(jet.IsRunActive());

    jet.Cancel();
    QVERIFY(recorder.WaitForEnd());
    QCOMPARE(recorder.Events(), QStringList{"FirstPageComplete 8 run cancelled"});
    // Still one request: the refused start sent nothing and left the first run to be cancelled
    // normally.
    QCOMPARE(m_pServer->Requests().size(), 1);
}

// The recorder and the cache sit outside the inner block, so they outlive the engine and the
// ending event can still be collected after its destruction.
void TestEngineServer::engineDestroyedDuringARun()
{
    QVERIFY(Serve("/data", FixtureAnswer::Hang()));
    EventRecorder recorder;
    CVXRCache cache;
    VogTest::MessageCapture capture;
    {
        CVXRJet jet;
        bool bOk = false;
        QVERIFY(EngineTest::StartRun(jet, cache, UrlRun(*m_pServer), bOk));
        // Two requests mean the template has arrived and the run is now held in the data download.
        QTRY_COMPARE(m_pServer->Requests().size(), 2);
    }   // the destructor cancels the run and waits for its worker
    QVERIFY(recorder.WaitForEnd());
    QCOMPARE(recorder.Events(), QStringList{"FirstPageComplete 8 run cancelled"});
}

void TestEngineServer::debugCopies()
{
    QVERIFY(QDir::home().mkpath(QStringLiteral(".vogprint")));
    VogTest::MessageCapture capture;
    QCOMPARE(RunToEnd(UrlRun(*m_pServer)), kOnePageReport);

    const QString strFolder = QDir::homePath() + QStringLiteral("/.vogprint/");
    QFile templateCopy(strFolder + "template.txt");
    QVERIFY(templateCopy.open(QIODevice::ReadOnly));
    // The copy holds the whole envelope as received, not just the report inside it. The data copy
    // also starts with its address and a line break.
    QCOMPARE(QString::fromUtf8(templateCopy.readAll()), m_strTemplate);
    QFile dataCopy(strFolder + "data.txt");
    QVERIFY(dataCopy.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(dataCopy.readAll()), m_pServer->Url("data") + "\r\n" + m_strData);
    for (const QString& strName : {QStringLiteral("template.txt"), QStringLiteral("data.txt")}) {
        // The word struct is needed because the function stat hides the type of the same name.
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(strFolder + strName).constData(), &info), 0);
        // The mask drops the file type bits: a regular file's 0100600 becomes 0600, readable and
        // writable by the owner only.
        QCOMPARE(info.st_mode & 0777, 0600U);
    }

    // A failed template download leaves an empty copy; a data reply with no
    // bytes leaves the data copy as it was.
    QVERIFY(Serve("/tpl", FixtureAnswer::Status(500, "x", "text/plain")));
    // The events are ignored here, since only the files left behind matter.
    RunToEnd(UrlRun(*m_pServer));
    QCOMPARE(QFileInfo(strFolder + "template.txt").size(), 0);
    // Without a good template the next run would stop before requesting the data.
    QVERIFY(Serve("/tpl", FixtureAnswer::Json(m_strTemplate)));
    QVERIFY(Serve("/data", FixtureAnswer::Status(200, QString())));
    RunToEnd(UrlRun(*m_pServer));
    // Reopening puts the read position back at the start; the earlier readAll() had left it at the
    // end.
    dataCopy.close();
    QVERIFY(dataCopy.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(dataCopy.readAll()), m_pServer->Url("data") + "\r\n" + m_strData);
}

// Supplies main(), which runs the slots in the order of their declaration. The moc include is
// needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestEngineServer)
#include "tst_engineserver.moc"
