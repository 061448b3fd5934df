// The update server calls and the update record: what each call sends, and how
// the record is read from the server's answer.

#include "AutoUpgrade.h"
#include "FixtureServer.h"
#include "LastestFileInfo.h"
#include "VogJson.h"

#include <QtTest>
#include <memory>

using VogTest::FixtureAnswer;
using VogTest::FixtureRequest;
using VogTest::FixtureServer;

// One server serves the tests that need an answer of "{}"; failedCall starts its own, so its error
// answer doesn't reach the others. Requests pile up in m_server across data rows.
class TestUpdateClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsRecord_data();
    void readsRecord();
    void noJsonLeavesRecord();
    void calls_data();
    void calls();
    void failedCall();

private:
    // The server address without its trailing "/".
    QString ServerUrl() const { return m_server.BaseUrl().chopped(1); }

    FixtureServer m_server;
};

void TestUpdateClient::initTestCase()
{
    QString strError;
    QVERIFY2(m_server.Start(strError), qPrintable(strError));
    // "*" answers every path, so the three calls succeed without an answer set for each.
    QVERIFY2(m_server.SetAnswer("*", FixtureAnswer::Json("{}"), strError), qPrintable(strError));
}

void TestUpdateClient::readsRecord_data()
{
    // Each row: the answer, then the fields as "name=value" lines in the record's order.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("fields");

    // What a new record holds when the answer gives nothing; success starts as 1. The rows below
    // replace entries by position: 4 is lastModified, 5 remarks, 6 size and 9 code.
    const QStringList defaults{"applicationName=", "extension=", "fileMd5=", "fileName=", "lastModified=0",
                               "remarks=", "size=0", "version=", "success=1", "code=", "msg="};
    // The time doesn't fit in 32 bits. Each remark is followed by a line break, the last one too.
    QTest::newRow("full record")
        << R"({"code":"200","msg":"ok","success":false,"content":{"applicationName":"vogPrinter_win",
              "extension":"zip","fileMd5":"m1","fileName":"pkg","lastModified":1700000000123,
              "remarks":["a","b"],"size":2048,"version":"2.0"}})"
        << QStringList{"applicationName=vogPrinter_win", "extension=zip", "fileMd5=m1", "fileName=pkg",
                       "lastModified=1700000000123", "remarks=a\nb\n", "size=2048", "version=2.0", "success=0",
                       "code=200", "msg=ok"};
    QStringList wrongTypes = defaults;
    // A value of another type is passed over, not converted: the number 200 gives no code, the
    // text "2048" no size, and the text "false" leaves success at 1.
    QTest::newRow("members of other types")
        << R"({"code":200,"msg":5,"success":"false","content":{"size":"2048","remarks":"a","fileMd5":1,
              "lastModified":"1"}})"
        << wrongTypes;
    QStringList fractions = defaults;
    fractions[4] = "lastModified=12";
    fractions[6] = "size=99";
    // Cut, not rounded: 99.99 gives 99.
    QTest::newRow("fractions cut") << R"({"content":{"lastModified":12.9,"size":99.99}})" << fractions;
    QStringList mixedRemarks = defaults;
    mixedRemarks[5] = "remarks=x\n\ny\n";
    // The 3 adds an empty line, so the remarks after it keep their position.
    QTest::newRow("remark that is no string") << R"({"content":{"remarks":["x",3,"y"]}})" << mixedRemarks;
    QStringList topOnly = defaults;
    topOnly[9] = "code=E1";
    QTest::newRow("no content") << R"({"code":"E1"})" << topOnly;
    // An array is valid JSON, so parsing still returns true, but no field is taken from the object
    // inside it.
    QTest::newRow("array document") << R"([{"code":"E1"}])" << defaults;
}

void TestUpdateClient::readsRecord()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, fields);

    auto pInfo = std::make_shared<LastestFileInfo>();
    // True means that the text was JSON, not that a field was found; several rows expect a record
    // of defaults here.
    QVERIFY(VogJson().ParseLastestFileInfo(answer, pInfo));
    const QStringList actual{
        "applicationName=" + pInfo->getApplicationName(), "extension=" + pInfo->getExtension(),
        "fileMd5=" + pInfo->getFileMd5(), "fileName=" + pInfo->getFileName(),
        "lastModified=" + QString::number(pInfo->getLastModified()), "remarks=" + pInfo->getRemarks(),
        "size=" + QString::number(pInfo->getSize()), "version=" + pInfo->getVersion(),
        "success=" + QString::number(pInfo->getSuccess()), "code=" + pInfo->getCode(), "msg=" + pInfo->getMsg()};
    QCOMPARE(actual, fields);
}

// The record is filled beforehand because in a new one a reset could not be told from an untouched
// field. On text that isn't JSON the earlier values must stay.
void TestUpdateClient::noJsonLeavesRecord()
{
    auto pInfo = std::make_shared<LastestFileInfo>();
    pInfo->setVersion("1.5");
    pInfo->setRemarks("kept\n");
    QVERIFY(!VogJson().ParseLastestFileInfo("<html>busy</html>", pInfo));
    QCOMPARE(pInfo->getVersion(), QString("1.5"));
    QCOMPARE(pInfo->getRemarks(), QString("kept\n"));
}

void TestUpdateClient::calls_data()
{
    QTest::addColumn<int>("osType");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("serverSuffix");   // appended to the server address
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pathHead");

    // osType is cast to AutoUpgrade::OSType in calls(), so 0 and 1 have to keep matching the names
    // expected here.
    QTest::newRow("desktop, no version") << 0 << "" << "" << "vogPrinter_win" << "/vog";
    QTest::newRow("other platform, version") << 1 << "2.0" << "" << "vogPrinter_uos" << "/vog";
    // The address is joined as text ("...//vog/..."); Qt's network layer folds
    // the doubled slash on the wire (failedCall shows the joined text).
    QTest::newRow("address ending in /") << 0 << "" << "/" << "vogPrinter_win" << "/vog";
}

void TestUpdateClient::calls()
{
    QFETCH(int, osType);
    QFETCH(QString, version);
    QFETCH(QString, serverSuffix);
    QFETCH(QString, name);
    QFETCH(QString, pathHead);

    // The requests are checked by index below, so those of the previous row have to go first.
    m_server.ClearRequests();
    AutoUpgrade upgrade;
    upgrade.setOsType(static_cast<AutoUpgrade::OSType>(osType));
    upgrade.getHttp().setServerUrl(ServerUrl() + serverSuffix);
    QString strError;
    QByteArray answer;
    QVERIFY2(upgrade.testConnect(strError), qPrintable(strError));
    QVERIFY2(upgrade.getLastestFileInfo(version, answer, strError), qPrintable(strError));
    QVERIFY2(upgrade.FileContent(version, answer, strError), qPrintable(strError));

    const QVector<FixtureRequest> requests = m_server.Requests();
    // A wrong count ends the test here, which keeps the indexes below within the list.
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests[0].method, QString("GET"));
    QCOMPARE(requests[0].path, pathHead + "/fileversionmanage/testConnect");
    QCOMPARE(requests[0].Header("Accept"), QString("application/json;charset=UTF-8"));
    QCOMPARE(requests[0].Header("Content-Type"), QString("application/json"));
    QVERIFY(!requests[0].HasHeader("authId"));

    QCOMPARE(requests[1].method, QString("POST"));
    QCOMPARE(requests[1].path, pathHead + "/fileversionmanage/getLastestFileInfo");
    // An empty version is left out of the form body, while the query of the third call still
    // carries it as "version=". For version 2.0 the body is
    // "applicationName=vogPrinter_uos&fileName=vogPrinter_uos&version=2.0".
    const QString strBody = QString("applicationName=%1&fileName=%1").arg(name)
                            + (version.isEmpty() ? QString() : "&version=" + version);
    QCOMPARE(QString::fromUtf8(requests[1].body), strBody);
    QCOMPARE(requests[1].Header("Accept"), QString("application/json;charset=UTF-8"));
    QCOMPARE(requests[1].Header("Content-Type"), QString("application/x-www-form-urlencoded"));

    QCOMPARE(requests[2].method, QString("GET"));
    QCOMPARE(requests[2].path, pathHead + "/fileversionmanage/fileContent");
    QCOMPARE(requests[2].query, QString("applicationName=%1&fileName=%1&version=%2").arg(name, version));
    QCOMPARE(requests[2].Header("Accept"), QString("application/octet-stream"));
    QCOMPARE(requests[2].Header("Content-Type"), QString("application/x-www-form-urlencoded"));
}

void TestUpdateClient::failedCall()
{
    FixtureServer server;
    QString strError;
    QVERIFY2(server.Start(strError), qPrintable(strError));
    QVERIFY2(server.SetAnswer("*", FixtureAnswer::Status(500, "down"), strError), qPrintable(strError));
    AutoUpgrade upgrade;
    upgrade.getHttp().setServerUrl(server.BaseUrl());
    // Filled beforehand to show that a failed call empties the answer, so a caller can't take old
    // bytes for a new result.
    QByteArray answer("stale");
    QVERIFY(!upgrade.getLastestFileInfo(QString(), answer, strError));
    QVERIFY(answer.isEmpty());
    QVERIFY2(strError.contains("500"), qPrintable(strError));
    // BaseUrl() ends in "/", so the message holds the address with "//vog", as joined and before
    // the network layer folds it.
    QVERIFY2(strError.contains(server.BaseUrl() + "/vog/fileversionmanage/getLastestFileInfo"), qPrintable(strError));
}

// Runs without a GUI; the network calls need no more than the core application and its event loop.
QTEST_GUILESS_MAIN(TestUpdateClient)
#include "tst_updateclient.moc"
