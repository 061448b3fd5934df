// The fixture report server itself: files, answer rules and the record of what
// it received, seen through a plain network manager.

#include "FixtureServer.h"
#include "testsupport.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using VogTest::FixtureAnswer;
using VogTest::FixtureRequest;
using VogTest::FixtureServer;

namespace {

// Holds plain copies of a finished reply, so the values outlive the network objects they came
// from. nStatus stays 0 when no HTTP answer arrived, as after a refused connection; error then
// tells why.
struct Reply
{
    int nStatus = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QByteArray contentType;
    QByteArray location;
    QByteArray extra;   // value of "X-Fixture"
};

// Sends one request and blocks in a local event loop until it has finished. A null postBody means
// GET, while an empty but non-null one still goes out as POST. The reply is a child of the local
// manager and dies with it on return, so everything needed is copied into Reply first.
Reply Fetch(const QString& strUrl, const QByteArray& postBody = QByteArray())
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(strUrl)};
    // Qt 6 follows redirects by default; the 302 and its Location could then not be checked, as
    // the request would move on to the target.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(10000);   // a broken server fails the test instead of hanging it
    // Sent with each request so that recordsRequests() can find a known header in the server's
    // record.
    request.setRawHeader("X-Probe", "p1");
    QNetworkReply* pReply = postBody.isNull() ? manager.get(request) : manager.post(request, postBody);
    QEventLoop loop;
    QObject::connect(pReply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // finished is emitted once. Entering the loop after it has gone out would wait for a quit that
    // never comes.
    if (!pReply->isFinished())
        loop.exec();
    Reply reply;
    reply.nStatus = pReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply.error = pReply->error();
    reply.body = pReply->readAll();
    reply.contentType = pReply->rawHeader("Content-Type");
    reply.location = pReply->rawHeader("Location");
    reply.extra = pReply->rawHeader("X-Fixture");
    return reply;
}

}  // namespace

class TestFixtureServer : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void recordsRequests();
    void gatedAnswerWaitsForItsFile();
    void endsWithItsStarter();
};

// Each row pairs an optional rule with a request and the answer expected. Rule paths start with a
// slash or are "*", while request paths leave the slash out because they go through Url().
void TestFixtureServer::answers_data()
{
    QTest::addColumn<QString>("rulePath");   // empty: no rule
    QTest::addColumn<FixtureAnswer>("answer");
    QTest::addColumn<QString>("requestPath");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");

    // Only for rows without a rule: it is never passed to SetAnswer(), but its empty header list
    // tells answers() to expect no X-Fixture header.
    const FixtureAnswer none;
    FixtureAnswer tagged = FixtureAnswer::Json("{}");
    tagged.headers.append(qMakePair(QStringLiteral("X-Fixture"), QStringLiteral("yes")));
    QTest::newRow("file of the path") << "" << none << "data/empty.json" << 200
                                      << QByteArray("{\"fields\":[],\"datas\":[]}\n")
                                      << QByteArray("application/json;charset=UTF-8");
    // The query takes no part in finding the file: note.txt?x=1 is answered from note.txt.
    QTest::newRow("file with query") << "" << none << "note.txt?x=1" << 200 << QStringLiteral("plain 文本\n").toUtf8()
                                     << QByteArray("text/plain;charset=UTF-8");
    QTest::newRow("missing file") << "" << none << "nothing.json" << 404 << QByteArray("not found")
                                  << QByteArray("text/plain");
    // The character takes three bytes in UTF-8, so a body length counted in characters would cut
    // this answer short.
    QTest::newRow("rule with status") << "/api/x" << FixtureAnswer::Status(503, QStringLiteral("忙"), "text/plain")
                                      << "api/x" << 503 << QStringLiteral("忙").toUtf8() << QByteArray("text/plain");
    QTest::newRow("rule naming a file") << "/api/y" << FixtureAnswer::File("note.txt") << "api/y" << 200
                                        << QStringLiteral("plain 文本\n").toUtf8()
                                        << QByteArray("text/plain;charset=UTF-8");
    QTest::newRow("catch-all rule") << "*" << FixtureAnswer::Json("{\"any\":1}") << "whatever/path" << 200
                                    << QByteArray("{\"any\":1}") << QByteArray("application/json;charset=UTF-8");
    // Only what arrives is compared, not when, so a slow machine cannot fail this row.
    QTest::newRow("delayed answer") << "/slow" << FixtureAnswer::Delay(200, FixtureAnswer::Json("{}")) << "slow"
                                    << 200 << QByteArray("{}") << QByteArray("application/json;charset=UTF-8");
    QTest::newRow("body after the header block") << "/slowbody"
                                                 << FixtureAnswer::SlowBody(200, FixtureAnswer::Json("{\"late\":1}"))
                                                 << "slowbody" << 200 << QByteArray("{\"late\":1}")
                                                 << QByteArray("application/json;charset=UTF-8");
    // The explicit length of 6 keeps the zero byte at index 4 and the byte after it; without it
    // the array would end after four bytes.
    QTest::newRow("binary body") << "/bin" << FixtureAnswer::Bytes(QByteArray("PK\x03\x04\x00\xff", 6)) << "bin"
                                 << 200 << QByteArray("PK\x03\x04\x00\xff", 6)
                                 << QByteArray("application/octet-stream");
    QTest::newRow("extra header") << "/tag" << tagged << "tag" << 200 << QByteArray("{}")
                                  << QByteArray("application/json;charset=UTF-8");
}

// Runs once for each row with a server of its own, so no rule or recorded request carries over to
// the next row.
void TestFixtureServer::answers()
{
    QFETCH(QString, rulePath);
    QFETCH(FixtureAnswer, answer);
    QFETCH(QString, requestPath);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);

    FixtureServer server(VogTest::FixturePath("http"));
    QString strError;
    QVERIFY2(server.Start(strError), qPrintable(strError));
    if (!rulePath.isEmpty())
        QVERIFY2(server.SetAnswer(rulePath, answer, strError), qPrintable(strError));

    const Reply reply = Fetch(server.Url(requestPath));
    QCOMPARE(reply.nStatus, status);
    QCOMPARE(reply.body, body);
    QCOMPARE(reply.contentType, contentType);
    // Ties the data to one convention: a row whose answer has extra headers must include X-Fixture
    // with the value "yes". An absent header reads as an empty array, which equals "".
    QCOMPARE(reply.extra, QByteArray(answer.headers.isEmpty() ? "" : "yes"));
}

// Sends a GET and a POST, then reads both back from the server's record in the order they were
// sent. The answer to the POST is ignored, since only its recording matters here.
void TestFixtureServer::recordsRequests()
{
    FixtureServer server;
    QString strError;
    QVERIFY2(server.Start(strError), qPrintable(strError));
    QVERIFY2(server.SetAnswer("/moved", FixtureAnswer::Redirect(302, "http://127.0.0.1:1/there"), strError),
             qPrintable(strError));

    const Reply moved = Fetch(server.Url("moved?a=%2B1&b=x+y"));
    QCOMPARE(moved.nStatus, 302);
    QCOMPARE(moved.location, QByteArray("http://127.0.0.1:1/there"));
    // Length 8 is three escaped bytes plus the five of " body". Without it the leading zero byte
    // would end the array at once and an empty body would be posted.
    const QByteArray binary("\x00\x01\xff body", 8);
    Fetch(server.Url("post/here"), binary);

    QVector<FixtureRequest> requests = server.Requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].method, QString("GET"));
    QCOMPARE(requests[0].path, QString("/moved"));
    // The record keeps the query as it was sent; decoding happens in QueryValue(), where %2B
    // becomes a plus sign and a bare plus becomes a space.
    QCOMPARE(requests[0].query, QString("a=%2B1&b=x+y"));
    QCOMPARE(requests[0].QueryValue("a"), QString("+1"));
    QCOMPARE(requests[0].QueryValue("b"), QString("x y"));
    // The header went out as X-Probe and is asked for in lower case.
    QCOMPARE(requests[0].Header("x-probe"), QString("p1"));
    QVERIFY(requests[0].body.isEmpty());
    QCOMPARE(requests[1].method, QString("POST"));
    QCOMPARE(requests[1].path, QString("/post/here"));
    QCOMPARE(requests[1].body, binary);

    server.ClearRequests();
    QVERIFY(server.Requests().isEmpty());
    server.Stop();
    QCOMPARE(Fetch(server.Url("after-stop")).error, QNetworkReply::ConnectionRefusedError);
}

// A gated answer goes once its file is made, not before: an answer asked for
// after it, on a connection of its own, comes back first.
void TestFixtureServer::gatedAnswerWaitsForItsFile()
{
    FixtureServer server;
    QString strError;
    QVERIFY2(server.Start(strError), qPrintable(strError));
    QTemporaryDir gates;
    // Only the name is settled here. The file must not exist until the check that the answer is
    // still held back has passed.
    const QString strGate = gates.filePath(QStringLiteral("gate"));
    QVERIFY2(server.SetAnswer("/gated", FixtureAnswer::Gated(strGate, FixtureAnswer::Json("{\"gated\":1}")), strError),
             qPrintable(strError));

    QNetworkAccessManager manager;
    // Declared after the manager, so it is destroyed first; the reply then leaves its parent
    // before the manager deletes its children.
    std::unique_ptr<QNetworkReply> pGated(manager.get(QNetworkRequest(QUrl(server.Url("gated")))));
    // The gated request must have reached the server before the other one is sent, or the order of
    // the answers would prove nothing. The waiting also runs the event loop that sends the
    // request.
    QTRY_VERIFY_WITH_TIMEOUT(!server.Requests().isEmpty(), 10000);
    // Fetch() runs an event loop on this thread, so a gated answer that came too early would be
    // noticed by pGated meanwhile.
    QCOMPARE(Fetch(server.Url("other")).nStatus, 404);
    QVERIFY2(!pGated->isFinished(), "the gated answer came before its file was made");

    QFile gate(strGate);
    QVERIFY(gate.open(QIODevice::WriteOnly));
    // The file stays empty: its existence opens the gate, not its content.
    gate.close();
    QTRY_VERIFY_WITH_TIMEOUT(pGated->isFinished(), 10000);
    QCOMPARE(pGated->readAll(), QByteArray("{\"gated\":1}"));
}

// A test that aborts never calls Stop(); its server must not outlive it and keep
// CTest waiting. The end of the starter shows to the server as its stdin closing.
void TestFixtureServer::endsWithItsStarter()
{
    QTemporaryDir workDir;
    QVERIFY(workDir.isValid());
    QProcess process;
    // Started directly rather than through FixtureServer, so that the test itself holds the
    // server's stdin and can close it.
    process.setProgram(QStringLiteral(VOG_FIXTURESERVER_PROGRAM));
    process.setArguments({"--root", workDir.path(), "--record", workDir.filePath("requests.jsonl"), "--rules",
                          workDir.filePath("rules.json")});
    process.start();
    QVERIFY(process.waitForStarted());
    QVERIFY(process.waitForReadyRead());
    // The port line shows that the server came up. Without this wait, an exit during startup could
    // pass for the exit tested below.
    QVERIFY(process.readLine().startsWith("port="));
    QCOMPARE(process.state(), QProcess::Running);

    // Closes the child's stdin while this process lives on, which looks to the server like the end
    // of its starter.
    process.closeWriteChannel();
    QVERIFY2(process.waitForFinished(10000), "the fixture server stayed after its starter went");
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestFixtureServer)
#include "tst_fixtureserver.moc"
