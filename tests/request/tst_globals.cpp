// Process-wide values of the print client: the start page number and template
// key a task asks for, and the colour conversion of result colours.

#include "GlobalData.h"
#include "Service/remotereqconf.h"

#include <QtTest>

using Params = CRemoteReqConf::NameValueList;
Q_DECLARE_METATYPE(Params)

class TestGlobals : public QObject
{
    Q_OBJECT

private slots:
    void constants();
    void startPageNo_data();
    void startPageNo();
    void templateKey_data();
    void templateKey();
    void documentTitle_data();
    void documentTitle();
    void colour_data();
    void colour();
    void colourRoundTrip();
};

void TestGlobals::constants()
{
    QCOMPARE(PRINT_DPI, 96);
    QCOMPARE(TWIP, 15);
    QCOMPARE(StartPageNo, 1);
    QVERIFY(keyTempleta.isEmpty());
    QVERIFY(rawXml.isEmpty());
    QCOMPARE(globalData.minLogLevel, 0);
    QCOMPARE(gVXRFileType, QStringLiteral("vxr"));
    QCOMPARE(gBOKFileType, QStringLiteral("bok"));
    QCOMPARE(gRSXFileType, QStringLiteral("rsx"));
}

void TestGlobals::startPageNo_data()
{
    QTest::addColumn<Params>("params");
    QTest::addColumn<int>("expected");

    QTest::newRow("no parameter") << Params{{"other", "5"}} << 1;
    QTest::newRow("5") << Params{{"StartPageNo", "5"}} << 5;
    QTest::newRow("2.9 truncates") << Params{{"StartPageNo", "2.9"}} << 2;
    QTest::newRow("hundred decimals") << Params{{"StartPageNo", "3." + QString(100, '0')}} << 3;
    QTest::newRow("0") << Params{{"StartPageNo", "0"}} << 1;
    QTest::newRow("negative") << Params{{"StartPageNo", "-5"}} << 1;
    QTest::newRow("no number") << Params{{"StartPageNo", "abc"}} << 1;
    QTest::newRow("empty") << Params{{"StartPageNo", ""}} << 1;
    QTest::newRow("name differs in case") << Params{{"startpageno", "4"}} << 1;
    QTest::newRow("the last one counts") << Params{{"StartPageNo", "4"}, {"StartPageNo", "6"}} << 6;
    QTest::newRow("a bad last one gives 1") << Params{{"StartPageNo", "4"}, {"StartPageNo", "x"}} << 1;
    QTest::newRow("too big stops at the largest int") << Params{{"StartPageNo", "1e30"}} << std::numeric_limits<int>::max();
    QTest::newRow("nan") << Params{{"StartPageNo", "nan"}} << 1;
}

void TestGlobals::startPageNo()
{
    QFETCH(Params, params);
    QFETCH(int, expected);

    CRemoteReqConf conf;
    conf.params = params;
    QCOMPARE(ReadStartPageNo(conf), expected);
}

void TestGlobals::templateKey_data()
{
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");

    QTest::newRow("template key wins") << 0 << "k1" << "http://t" << "k1";
    // "~~~" is 0x7E7E7E: the standard alphabet would end in "+".
    QTest::newRow("URL-safe alphabet") << 0 << "" << "~~~" << "fn5-";
    QTest::newRow("padding kept") << 1 << "" << "a" << "YQ==";
    QTest::newRow("UTF-8 bytes") << 0 << "" << "报表?" << "5oql6KGoPw==";
    QTest::newRow("result uses its file name") << 2 << "k1" << "http://t" << "result.rsx";
}

void TestGlobals::templateKey()
{
    QFETCH(int, fileType);
    QFETCH(QString, key);
    QFETCH(QString, url);
    QFETCH(QString, expected);

    CRemoteReqConf conf;
    conf.fileType = static_cast<EmPrintDataSourceType>(fileType);
    conf.templateUrl.key = key;
    conf.templateUrl.url = url;
    conf.reportRequest.fileName = "result.rsx";
    QCOMPARE(MakeTemplateKey(conf), expected);
}

void TestGlobals::documentTitle_data()
{
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");

    QTest::newRow("the request's title") << 0 << "季度报表" << "http://h/t/orders.vxr?x=1" << "季度报表";
    QTest::newRow("template: its file name") << 0 << "" << "http://h/t/orders.vxr?x=1#f" << "orders.vxr";
    QTest::newRow("book: its file name") << 1 << "" << "http://h/b.bok" << "b.bok";
    QTest::newRow("result: its file name") << 2 << "" << "http://h/t/orders.vxr" << "result.rsx";
    QTest::newRow("address without a file name") << 0 << "" << "http://h/api/" << "";
}

void TestGlobals::documentTitle()
{
    QFETCH(int, fileType);
    QFETCH(QString, title);
    QFETCH(QString, url);
    QFETCH(QString, expected);

    CRemoteReqConf conf;
    conf.fileType = static_cast<EmPrintDataSourceType>(fileType);
    conf.title = title;
    conf.templateUrl.url = url;
    conf.reportRequest.fileName = "result.rsx";
    QCOMPARE(DocumentTitle(conf), expected);
}

void TestGlobals::colour_data()
{
    QTest::addColumn<qlonglong>("value");
    QTest::addColumn<int>("alpha");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("red in the low byte") << 0x0000FFLL << 255 << QColor(255, 0, 0, 255);
    QTest::newRow("green") << 0x00FF00LL << 255 << QColor(0, 255, 0, 255);
    QTest::newRow("pure blue") << 0xFF0000LL << 255 << QColor(0, 0, 255, 255);
    QTest::newRow("bits above 23 ignored") << 0x7FFFFFFFFFFF0000LL << 255 << QColor(0, 0, 255, 255);
    QTest::newRow("negative value") << -1LL << 255 << QColor(255, 255, 255, 255);
    QTest::newRow("alpha passed through") << 0x123456LL << 130 << QColor(0x56, 0x34, 0x12, 130);
}

void TestGlobals::colour()
{
    QFETCH(qlonglong, value);
    QFETCH(int, alpha);
    QFETCH(QColor, expected);

    const long nValue = static_cast<long>(value);
    const QColor actual = UIntToQColor(nValue, alpha);
    QCOMPARE(actual.rgba(), expected.rgba());
}

void TestGlobals::colourRoundTrip()
{
    QCOMPARE(IntToQColor(0x123456).rgba(), QColor(0x56, 0x34, 0x12, 255).rgba());
    QCOMPARE(QColorToInt(QColor(0x56, 0x34, 0x12, 7)), 0x123456);
    QCOMPARE(QColorToInt(IntToQColor(0x00ABCDEF)), 0x00ABCDEF);
}

QTEST_GUILESS_MAIN(TestGlobals)
#include "tst_globals.moc"
