// The request JSON reader: small request fixtures read into a fresh description
// and compared, member by member, with the description they must give.

#include "Service/remotereqconf.h"
#include "testsupport.h"

#include <QFile>
#include <QtTest>

namespace {

// The expected description, written as the changes a fresh one must show.
using Apply = void (*)(CRemoteReqConf&);
// Wraps the function pointer in a type of its own, so it can be carried in a test data column. The
// lambdas in the rows capture nothing, which is what lets them convert to it.
struct Expectation
{
    Apply apply;
};

// Keeps the list's order and its duplicates, so a changed order shows as a difference. An empty
// list gives [], two pairs give [a=1; b=2].
QString Pairs(const CRemoteReqConf::NameValueList& list)
{
    QStringList parts;
    for (const auto& pair : list)
        parts << pair.first + QLatin1Char('=') + pair.second;
    return QLatin1Char('[') + parts.join(QLatin1String("; ")) + QLatin1Char(']');
}

QString Proc(const CCustomConfProc* pProc)
{
    return pProc->GetRequestMethod() + QLatin1Char('|') + pProc->GetUrl() + QLatin1Char('|')
        + pProc->GetContentType();
}

QStringList DumpUrl(const QString& strName, const CRemoteReqConf::CReqUrl& url)
{
    return {
        strName + ".requestMethod=" + QString::number(url.requestMethod),
        strName + ".url=" + url.url,
        strName + ".contentType=" + url.contentType,
        strName + ".urlType=" + QString::number(url.urlType),
        strName + ".key=" + url.key,
        strName + ".requestHeaders=" + Pairs(url.requestHeaders),
        strName + ".secondPairs=" + Pairs(url.secondPairs),
    };
}

// Every member as one line, so a difference names the member.
QStringList Dump(const CRemoteReqConf& conf)
{
    const CRemoteReqConf::CReportRequest& rr = conf.reportRequest;
    // A member left out of this list is not compared by any test here, so a new one needs a line
    // too. The flags start from a QStringLiteral because a plain literal and the const char*
    // chosen by the condition cannot be added.
    QStringList lines{
        "reqMethod=" + QString::number(conf.reqMethod),
        "title=" + conf.title,
        "fileTypeName=" + conf.fileTypeName,
        "fileType=" + QString::number(conf.fileType),
        "mode=" + QString::number(conf.m_nMode),
        "batchId=" + conf.batchId,
        QStringLiteral("async=") + (conf.async ? "true" : "false"),
        "taskId=" + conf.taskId,
        "params=" + Pairs(conf.params),
        QStringLiteral("resultAllowEdit=") + (conf.resultAllowEdit ? "true" : "false"),
    };
    lines << DumpUrl("templateUrl", conf.templateUrl) << DumpUrl("dataUrl", conf.dataUrl);
    lines << "dataset=" + conf.dataset << "printObjects=" + Pairs(conf.printObjects)
          << "get=" + Proc(conf.customConfiguration->GetCustConfGetProc())
          << "update=" + Proc(conf.customConfiguration->GetCustConfUpdateProc())
          << "server.scheme=" + rr.server.scheme << "server.ip=" + rr.server.ip
          << "server.port=" + QString::number(rr.server.port)
          << "server.webContextRoot=" + rr.server.webContextRoot
          << "server.hostPath=" + rr.server.hostPath << "authId=" + rr.authId
          << "cacheId=" + rr.cacheId << "targetVolume=" + rr.targetVolume << "fileName=" + rr.fileName
          << "curPageNo=" + QString::number(rr.curPageNo) << "curSheet=" + rr.curSheet
          << "cellName=" + rr.cellName << "language=" + rr.language << "contentType=" + rr.contentType
          << "sessionKey=" + rr.sessionKey << "fileKey=" + rr.fileKey;
    return lines;
}

// A file that cannot be opened gives the same empty text as an empty one, which is why
// readsFixture checks the text before it parses.
QString ReadFixture(const QString& strName)
{
    QFile file(VogTest::FixturePath(QStringLiteral("request/") + strName));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

const QString kJsonType = QStringLiteral("application/json;charset=utf-8");

}  // namespace

// addColumn and QFETCH need the type known to Qt's meta type system. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace and ahead of the first use.
Q_DECLARE_METATYPE(Expectation)

class TestRequestReader : public QObject
{
    Q_OBJECT

private slots:
    void readsFixture_data();
    void readsFixture();
    void readsEmptyText();
    void readsNumberParameterWithHundredDecimals();
};

// The return value and the error text are separate expectations: a read may succeed and still
// leave a text, as the rows with a missing or empty dataUrl show. Each lambda sets the members the
// read must change; whatever it leaves out must still have its default.
void TestRequestReader::readsFixture_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::addColumn<Expectation>("expected");

    // Mode 9999 lets a type pass that the row with unknown-type.json sees refused, and fileType
    // stays at its default.
    QTest::newRow("connection test with unknown type")
        << "connection-test-unknown-type.json" << true << "" << Expectation{[](CRemoteReqConf& c) {
               c.title = "probe";
               c.fileTypeName = "pdf";
               c.m_nMode = 9999;
               c.batchId = "b1";
               c.async = true;   // taskId and resultAllowEdit are not read
           }};
    QTest::newRow("upper-case VXR") << "upper-case-vxr.json" << true << "" << Expectation{[](CRemoteReqConf& c) {
        c.templateUrl.url = "http://reports.example/t.vxr";
        c.dataUrl.url = "http://reports.example/d.json";
        c.dataUrl.requestMethod = 1;
    }};
    // With mode 99 async must come out true, and the read succeeds while templateUrl and dataUrl
    // keep their defaults.
    QTest::newRow("status query without async")
        << "status-query-without-async.json" << true << "" << Expectation{[](CRemoteReqConf& c) {
               c.m_nMode = 99;
               c.batchId = "b7";
               c.async = true;
               c.taskId = "0123456789abcdef0123456789abcdef";
           }};
    QTest::newRow("rsx without report request")
        << "rsx-without-report-request.json" << true << "" << Expectation{[](CRemoteReqConf& c) {
               c.title = "Result";
               c.fileTypeName = "rsx";
               c.fileType = PrintDataSourceResult;
               c.m_nMode = 0;
           }};
    // A missing dataUrl is reported but does not fail the read, unlike a missing templateUrl; what
    // was read before stays in place.
    QTest::newRow("vxr without dataUrl")
        << "vxr-without-data-url.json" << true << "Invalid dataUrl" << Expectation{[](CRemoteReqConf& c) {
               c.m_nMode = 0;
               c.templateUrl.url = "local/t.vxr";
               c.templateUrl.urlType = 1;
           }};
    // The text parses, so the failure comes from the missing templateUrl and not from the parser;
    // m_nMode has already been written by then.
    QTest::newRow("array root") << "array-root.json" << false << "Invalid templateUrl"
                                << Expectation{[](CRemoteReqConf& c) { c.m_nMode = 0; }};
    // A text that does not parse must leave the description as it was, hence the empty lambda.
    QTest::newRow("invalid JSON") << "invalid-json.json" << false
                                  << QStringLiteral("解析数据失败！错误提示信息：unterminated object 35")
                                  << Expectation{[](CRemoteReqConf&) {}};
    // The type name and taskId are stored even though the read fails, while m_nMode is not
    // changed, in contrast to the rows that fail on templateUrl.
    QTest::newRow("unknown type, number for a flag")
        << "unknown-type.json" << false << "Unknown fileTypeName pdf" << Expectation{[](CRemoteReqConf& c) {
               c.fileTypeName = "pdf";
               c.taskId = "t9";   // async given as the number 1 keeps its default
           }};
    QTest::newRow("empty template url")
        << "empty-template-url.json" << false << "Empty templateUrl url" << Expectation{[](CRemoteReqConf& c) {
               c.m_nMode = 0;
               c.templateUrl.requestMethod = 1;   // written before the url is checked
           }};
    QTest::newRow("template url not an object")
        << "template-url-not-object.json" << false << "Invalid templateUrl"
        << Expectation{[](CRemoteReqConf& c) { c.m_nMode = 0; }};
    QTest::newRow("every member, book") << "every-member-bok.json" << true << "" << Expectation{[](CRemoteReqConf& c) {
        c.title = "  Monthly book ";
        c.fileTypeName = "bok";
        c.fileType = PrintDataSourceBook;
        c.m_nMode = 0;
        c.batchId = "batch-1";
        c.async = true;
        c.taskId = "task-1";
        c.resultAllowEdit = true;
        const QString strZeros(99, QLatin1Char('0'));
        // Numbers are written with 100 decimals: 2.5 is the digit 5 followed by the 99 zeros, and
        // a whole 2 is written the same way. Booleans become 1 and 0; null, lists, objects and a
        // missing value become empty text.
        c.params = {{"text", "a b"},
                    {"yes", "1"},
                    {"no", "0"},
                    {"half", "2.5" + strZeros},
                    {"two", "2.0" + strZeros},
                    {"null", ""},
                    {"list", ""},
                    {"object", ""},
                    {"missing", ""},
                    {"StartPageNo", "3"}};
        c.templateUrl.requestMethod = 1;
        c.templateUrl.url = "http://reports.example/book.bok";
        c.templateUrl.key = "book-key";
        c.templateUrl.requestHeaders = {{"X-A", "1"}, {"X-B", ""}, {"X-C", ""}};
        c.dataUrl.url = "http://reports.example/data.json";   // urlType 2.5 is no whole number: 0
        c.dataset = R"({"datas":[[1]],"fields":[{"name":"a","type":3}]})";
        c.printObjects = {{"Label1", "hello"}, {"Check1", "1"}};
        *c.customConfiguration->GetCustConfGetProc() = CCustomConfProc("", "http://reports.example/conf/get", "");
        *c.customConfiguration->GetCustConfUpdateProc()
            = CCustomConfProc("post", "http://reports.example/conf/put", "text/xml");
    }};
    // An empty dataUrl url leaves a text but lets the read succeed, whereas an empty templateUrl
    // url fails it. The lambda does not set printObjects, so it must keep its default.
    QTest::newRow("vxr ignores print objects")
        << "vxr-ignores-print-objects.json" << true << "Empty dataUrl url" << Expectation{[](CRemoteReqConf& c) {
               c.templateUrl.url = "http://t";
               *c.customConfiguration->GetCustConfUpdateProc() = CCustomConfProc("", "http://u", "");
           }};
    QTest::newRow("rsx status query reads its report request")
        << "rsx-status-query-with-report.json" << true << "" << Expectation{[](CRemoteReqConf& c) {
               c.fileTypeName = "rsx";
               c.fileType = PrintDataSourceResult;
               c.m_nMode = 99;
               c.async = true;
               auto& rr = c.reportRequest;
               rr.server.scheme = "";   // a server object without "scheme" empties it
               rr.server.ip = "10.0.0.5";
               rr.server.port = 8080;
               rr.server.webContextRoot = "reportsapp";
               rr.authId = "A1";
               rr.cacheId = "C1";
               rr.targetVolume = "V1";
               rr.fileName = "result.rsx";
               rr.curPageNo = 7;
               rr.curSheet = "Sheet 1";
               rr.cellName = "B2";
               rr.language = "zh";
               rr.contentType = "";
               rr.sessionKey = "S1";
               rr.fileKey = "a key/1";
           }};
    QTest::newRow("rsx report request defaults")
        << "rsx-report-request-defaults.json" << true << "" << Expectation{[](CRemoteReqConf& c) {
               c.fileTypeName = "rsx";
               c.fileType = PrintDataSourceResult;
               c.m_nMode = 0;
               c.reportRequest.curPageNo = 0;   // a negative JSON number is out of range: 0
               c.reportRequest.contentType = "";
           }};
}

void TestRequestReader::readsFixture()
{
    QFETCH(QString, fixture);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(Expectation, expected);

    const QString strText = ReadFixture(fixture);
    QVERIFY2(!strText.isEmpty(), qPrintable("fixture missing: " + fixture));

    CRemoteReqConf actual;
    // Starts with a text so that the rows expecting an empty error prove that the reader clears
    // it.
    QString strError = QStringLiteral("left from before");
    const bool bOk = actual.ReadReqContentJSON(strText, strError);

    CRemoteReqConf wanted;
    expected.apply(wanted);
    // QCOMPARE leaves the function at the first mismatch, so a wrong error text is reported ahead
    // of the rest. The descriptions are compared for failed reads too, which fixes what a read may
    // have written before it gave up.
    QCOMPARE(strError, error);
    QCOMPARE(bOk, ok);
    QCOMPARE(Dump(actual), Dump(wanted));
}

void TestRequestReader::readsEmptyText()
{
    CRemoteReqConf conf;
    QString strError;
    QVERIFY(!conf.ReadReqContentJSON(ReadFixture("empty.json"), strError));
    QCOMPARE(strError, QStringLiteral("Empty Json Content"));
    QCOMPARE(Dump(conf), Dump(CRemoteReqConf()));
}

// The exact decimal expansion of the stored double, not its shortest form.
void TestRequestReader::readsNumberParameterWithHundredDecimals()
{
    CRemoteReqConf conf;
    QString strError;
    QVERIFY2(conf.ReadReqContentJSON(
                 R"({"params":[{"name":"p","value":0.1}],"templateUrl":{"url":"u"},"dataUrl":{"url":"d"}})",
                 strError),
             qPrintable(strError));
    // Must come before at(0), which needs a non-empty list; QCOMPARE returns from the test when
    // the size is wrong.
    QCOMPARE(conf.params.size(), 1);
    const QString strValue = conf.params.at(0).second;
    // One digit, the point and 100 decimals make 102 characters. The double nearest to 0.1 has 55
    // decimals in full, so the other 45 are zeros, the first three of which are in the prefix
    // below.
    QCOMPARE(strValue.size(), 102);
    QVERIFY2(strValue.startsWith("0.1000000000000000055511151231257827021181583404541015625000"),
             qPrintable(strValue));
}

// Provides a main with a QCoreApplication, so the test runs without a display. The .moc include
// after it is needed because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestRequestReader)
#include "tst_requestreader.moc"
