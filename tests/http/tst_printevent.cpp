// Print event calls against the fixture report server: the addresses and bodies
// built from a report request, and how each kind of answer is read.

#include "FixtureServer.h"
#include "PrintEvent.h"
#include "testsupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using VogTest::FixtureAnswer;
using VogTest::FixtureRequest;
using VogTest::FixtureServer;

namespace {

const QString kGlobalPath = QStringLiteral("/vogreport/api/vogReport/globalevent/execute");
const QString kCellPath = QStringLiteral("/vogreport/api/vogReport/cellEvent/execute");

// Values that break text pasted into a query or a JSON text.
CRemoteReqConf::CReportRequest AwkwardRequest(quint16 nPort, const QString& strCellName)
{
    CRemoteReqConf::CReportRequest request;
    request.server.scheme = QStringLiteral("http");
    request.server.ip = QStringLiteral("127.0.0.1");
    request.server.port = nPort;
    request.server.webContextRoot = QStringLiteral("vogreport");
    request.cacheId = QStringLiteral("c&cacheId=forged");
    request.authId = QStringLiteral("ab+cd/ef==");
    request.targetVolume = QStringLiteral("卷 \"一\"#2");
    request.sessionKey = QStringLiteral("k=1&x=%41;");
    request.cellName = strCellName;
    return request;
}

}  // namespace

class TestPrintEvent : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readsAnswer_data();
    void readsAnswer();
    void failedCallGivesClientError();
    void globalEventsSendDecodableQuery();
    void cellEventsSendEscapedJson();

private:
    std::unique_ptr<FixtureServer> m_pServer;
};

void TestPrintEvent::init()
{
    m_pServer = std::make_unique<FixtureServer>();
    QString strError;
    QVERIFY2(m_pServer->Start(strError), qPrintable(strError));
}

void TestPrintEvent::cleanup()
{
    m_pServer.reset();
}

void TestPrintEvent::readsAnswer_data()
{
    QTest::addColumn<FixtureAnswer>("answer");
    QTest::addColumn<QString>("body");       // empty: GET, else POST
    QTest::addColumn<bool>("expected");
    QTest::addColumn<QString>("message");    // "untouched" is what the message held before
    QTest::addColumn<QString>("method");

    const QString cellBody = QStringLiteral("{\"requestBody\":{}}");
    QTest::newRow("success true") << FixtureAnswer::Json("{\"success\":true}") << "" << true << "untouched" << "GET";
    QTest::newRow("success true, cell body")
        << FixtureAnswer::Json("{\"success\":true,\"msg\":\"ok\"}") << cellBody << true << "untouched" << "POST";
    QTest::newRow("success as text") << FixtureAnswer::Json("{\"success\":\"true\",\"msg\":\"x\"}") << "" << false
                                     << "x" << "GET";
    QTest::newRow("success text, no msg") << FixtureAnswer::Json("{\"success\":\"true\"}") << "" << false << ""
                                          << "GET";
    QTest::newRow("false with msg") << FixtureAnswer::Json(QStringLiteral("{\"success\":false,\"msg\":\"缓存已过期\"}"))
                                    << cellBody << false << QStringLiteral("缓存已过期") << "POST";
    QTest::newRow("false, msg a number") << FixtureAnswer::Json("{\"success\":false,\"msg\":12}") << "" << false << ""
                                         << "GET";
    QTest::newRow("array answer") << FixtureAnswer::Json("[true]") << "" << false << "" << "GET";
    QTest::newRow("not JSON") << FixtureAnswer::Status(200, "<html>ok</html>", "text/html") << "" << false
                              << "untouched" << "GET";
}

void TestPrintEvent::readsAnswer()
{
    QFETCH(FixtureAnswer, answer);
    QFETCH(QString, body);
    QFETCH(bool, expected);
    QFETCH(QString, message);
    QFETCH(QString, method);

    QString strError;
    QVERIFY2(m_pServer->SetAnswer("/event", answer, strError), qPrintable(strError));
    // Both calls behave alike.
    QString strPre = QStringLiteral("untouched");
    QCOMPARE(PrintEvent::prePrintEvent(m_pServer->Url("event"), body, strPre), expected);
    QCOMPARE(strPre, message);
    QString strPost = QStringLiteral("untouched");
    QCOMPARE(PrintEvent::postPrintEvent(m_pServer->Url("event"), body, strPost), expected);
    QCOMPARE(strPost, message);

    const QVector<FixtureRequest> requests = m_pServer->Requests();
    QCOMPARE(requests.size(), 2);
    for (const FixtureRequest& request : requests) {
        QCOMPARE(request.method, method);
        QCOMPARE(request.body, body.toUtf8());
        QVERIFY(!request.HasHeader("authId"));
        QCOMPARE(request.Header("accept"), QString("application/json;charset=UTF-8"));
        QCOMPARE(request.Header("Content-Type"), QString("application/json"));
    }
}

void TestPrintEvent::failedCallGivesClientError()
{
    QString strError;
    QVERIFY2(m_pServer->SetAnswer("/event", FixtureAnswer::Status(500, "{\"success\":true}"), strError),
             qPrintable(strError));
    const VogTest::MessageCapture capture;   // the client logs the failure itself
    QString strMessage = QStringLiteral("untouched");
    QVERIFY(!PrintEvent::prePrintEvent(m_pServer->Url("event?authId=a"), QString(), strMessage));
    QVERIFY2(strMessage.startsWith(QStringLiteral("发送GET请求出错：错误码（ 500 ）地址（ %1 ）").arg(m_pServer->Url("event"))),
             qPrintable(strMessage));
    strMessage = QStringLiteral("untouched");
    QVERIFY(!PrintEvent::postPrintEvent(m_pServer->Url("event"), QStringLiteral("{}"), strMessage));
    QVERIFY2(strMessage.startsWith(QStringLiteral("发送POST请求出错：错误码（ 500 ) 地址（ %1 ）").arg(m_pServer->Url("event"))),
             qPrintable(strMessage));
}

void TestPrintEvent::globalEventsSendDecodableQuery()
{
    QString strError;
    QVERIFY2(m_pServer->SetAnswer(kGlobalPath, FixtureAnswer::Json("{\"success\":true}"), strError),
             qPrintable(strError));
    const CRemoteReqConf::CReportRequest request = AwkwardRequest(m_pServer->Port(), QString());

    QString strMessage;
    QVERIFY(PrintEvent::prePrintEvent(PrintEvent::GlobalEventUrl(request, PrintEvent::kBeforePrinting), QString(),
                                      strMessage));
    QVERIFY(PrintEvent::postPrintEvent(PrintEvent::GlobalEventUrl(request, PrintEvent::kAfterPrinting), QString(),
                                       strMessage));

    const QVector<FixtureRequest> requests = m_pServer->Requests();
    QCOMPARE(requests.size(), 2);
    const QStringList triggers{"1002", "1001"};
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(requests[i].method, QString("GET"));
        QCOMPARE(requests[i].path, kGlobalPath);
        const QList<QPair<QString, QString>> expected{
            {"cacheId", request.cacheId}, {"triggerTimeType", triggers[i]}, {"authId", request.authId},
            {"volumeName", request.targetVolume}, {"cellName", ""}, {"param", ""},
            {"vog_session_key", request.sessionKey},
        };
        QCOMPARE(requests[i].QueryItems(), expected);
        QVERIFY2(requests[i].query.contains("&cellName=&param=&"), qPrintable(requests[i].query));
    }
}

void TestPrintEvent::cellEventsSendEscapedJson()
{
    QString strError;
    QVERIFY2(m_pServer->SetAnswer(kCellPath, FixtureAnswer::Json("{\"success\":true}"), strError),
             qPrintable(strError));
    const CRemoteReqConf::CReportRequest request =
        AwkwardRequest(m_pServer->Port(), QStringLiteral("单元格\"A1\", \"x\": \\n"));
    const QString strUrl = PrintEvent::CellEventUrl(request);
    QCOMPARE(strUrl, m_pServer->Url(kCellPath));

    QString strMessage;
    QVERIFY(PrintEvent::prePrintEvent(strUrl, PrintEvent::CellEventBody(request, PrintEvent::kBeforePrinting),
                                      strMessage));
    QVERIFY(PrintEvent::postPrintEvent(strUrl, PrintEvent::CellEventBody(request, PrintEvent::kAfterPrinting),
                                       strMessage));

    const QVector<FixtureRequest> requests = m_pServer->Requests();
    QCOMPARE(requests.size(), 2);
    const QStringList triggers{"1002", "1001"};
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(requests[i].method, QString("POST"));
        QCOMPARE(requests[i].path, kCellPath);
        QVERIFY(requests[i].query.isEmpty());
        QJsonParseError parseError;
        const QJsonObject body = QJsonDocument::fromJson(requests[i].body, &parseError).object();
        QCOMPARE(parseError.error, QJsonParseError::NoError);
        const QJsonObject expected{
            {"header", QJsonObject{{"authId", request.authId}, {"contentType", "json"},
                                   {"targetVolume", request.targetVolume}}},
            {"requestBody", QJsonObject{{"cacheId", request.cacheId}, {"cellName", request.cellName},
                                        {"params", ""}, {"triggerTimeType", triggers[i]}}},
        };
        QCOMPARE(body, expected);
    }
}

QTEST_GUILESS_MAIN(TestPrintEvent)
#include "tst_printevent.moc"
