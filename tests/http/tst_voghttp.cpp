// The HTTP client against the fixture report server: what each call form sends,
// and how refusals, errors and silence come back.

#include "DeadlineWatch.h"
#include "FixtureServer.h"
#include "VogHttp.h"
#include "testsupport.h"

#include <QThread>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using VogTest::DeadlineWatch;
using VogTest::FixtureAnswer;
using VogTest::FixtureRequest;
using VogTest::FixtureServer;
using FieldMap = QMap<QString, QString>;

namespace {

// One call of the client; strForm is "get", "post", "fields", "http-get" or "http-post".
struct CallResult
{
    bool bOk = false;
    QByteArray answer;
    QString strError;
};

// Any form other than "get", "post" and "fields" goes to the static VogHttp::Http, and only
// "http-post" passes true there, so "http-get" and a misspelt form both run as GET. The static
// form uses neither http nor strAuthId, so settings made on the object don't reach it. strUrl and
// fields are copies, so whatever a call does to them stays in here.
CallResult RunCall(VogHttp& http, const QString& strForm, QString strUrl, const QString& strAuthId,
                   const QString& strBody, FieldMap fields)
{
    CallResult result;
    result.answer = "stale";   // every call must set the answer, also when it fails
    if (strForm == "get")
        result.bOk = http.Get(strUrl, result.answer, result.strError, strAuthId);
    else if (strForm == "post")
        result.bOk = http.Post(strUrl, strBody, result.answer, result.strError, strAuthId);
    else if (strForm == "fields")
        result.bOk = http.Post(strUrl, fields, result.answer, result.strError, strAuthId);
    else
        result.bOk = VogHttp::Http(strUrl, fields, result.answer, result.strError, strForm == "http-post");
    return result;
}

// The seconds this test's HOME allows a small call, and a download or an update.
const int kCallSeconds = 2;
// Kept different from kCallSeconds so that the trickle rows of boundsEachCall_data() can tell
// which limit ended a call. Those rows spell out 2 and 3 in their expected texts, so change them
// along with these constants.
const int kDownloadSeconds = 3;

// Downloads and updates share one limit in time; only their byte caps differ (2 and 3 MiB in
// initTestCase()).
int DeadlineSeconds(CallKind kind)
{
    return kind == CallKind::Small ? kCallSeconds : kDownloadSeconds;
}

// Gives DeadlineWatch the name of the bound under test. The switch has no default label, so a
// compiler that checks enum switches can point at a kind added later; the empty string after it is
// reached only by a value outside the three cases.
QString DeadlineName(CallKind kind)
{
    switch (kind) {
    case CallKind::Small: return QStringLiteral("small-call deadline");
    case CallKind::Download: return QStringLiteral("download deadline");
    case CallKind::Update: return QStringLiteral("update deadline");
    }
    return QString();
}

// A port on 127.0.0.1 that refuses connections while this object lives: bound
// but never listened on, so no other program can take it meanwhile (a port
// merely closed again could be reused by another test at once).
class RefusingPort
{
public:
    // SOCK_CLOEXEC keeps the descriptor out of programs started meanwhile; an inherited copy would
    // hold the port even after this object is gone. If any step fails, m_nPort stays 0, which the
    // test checks before it uses the port.
    RefusingPort() : m_nFd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        // The braces zero the whole structure, so sin_port is 0 and bind() lets the kernel pick a
        // free port.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t nLength = sizeof address;
        // The order matters: getsockname() can only tell the chosen port once bind() has
        // succeeded, and it overwrites address with it. The port comes back in network byte order,
        // hence ntohs().
        if (m_nFd >= 0 && bind(m_nFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && getsockname(m_nFd, reinterpret_cast<sockaddr*>(&address), &nLength) == 0)
            m_nPort = ntohs(address.sin_port);
    }
    ~RefusingPort()
    {
        // A failed socket() leaves a negative descriptor, which must not be closed.
        if (m_nFd >= 0)
            close(m_nFd);
    }
    // A copy would hold the same descriptor and close it a second time, by then perhaps one that
    // belongs to something else.
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    quint16 Port() const { return m_nPort; }   // 0 when no port could be bound

private:
    // Owned by this object; negative if socket() failed.
    int m_nFd;
    quint16 m_nPort = 0;
};

}  // namespace

// Qt Test calls the private slots by name: initTestCase() once, then init() and cleanup() around
// every data row. A slot ending in _data fills the table for the slot it is named after, and
// QFETCH reads the columns back by name and exact type, so a changed column needs both places
// changed.
class TestVogHttp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sendsFormsExactly_data();
    void sendsFormsExactly();
    void failsWithErrorText_data();
    void failsWithErrorText();
    void refusedPortFails_data();
    void refusedPortFails();
    void refusesLineBreakInHeader_data();
    void refusesLineBreakInHeader();
    void refusesOtherSchemes_data();
    void refusesOtherSchemes();
    void settingsStayBetweenCalls();
    void logsNeitherQueryNorAnswer();
    void boundsEachCall_data();
    void boundsEachCall();
    void endedWaitFails();

private:
    // Null until the first init(), then shared by all cases. Its recorded requests and its answers
    // outlive a test function, which is why init() resets both.
    std::unique_ptr<FixtureServer> m_pServer;
};

// Must run before any client call, because the bounds are read only once. It overwrites these keys
// in the settings file of whatever HOME the test runs under, so the test needs a HOME of its own.
void TestVogHttp::initTestCase()
{
    // Small bounds for this test's HOME, read at the first call: 1, 2 and 3 MiB;
    // 2 seconds for a small call, 3 for a download or an update (both above
    // the silent-server limit, so a server that never answers fails by that).
    QVERIFY(QDir().mkpath(QDir::homePath() + "/.vogprint"));
    QSettings ini(QDir::homePath() + "/.vogprint/VogPrint.ini", QSettings::IniFormat);
    ini.setValue("Network/callMaxMiB", 1);
    ini.setValue("Network/downloadMaxMiB", 2);
    ini.setValue("Network/updateMaxMiB", 3);
    ini.setValue("Network/callSeconds", kCallSeconds);
    ini.setValue("Network/downloadSeconds", kDownloadSeconds);
    // Writes the file out now, so a failed write shows in status() here, and later cases don't run
    // with other bounds than they expect.
    ini.sync();
    QCOMPARE(ini.status(), QSettings::NoError);
}

// Leaves each row with an empty request list and one answer, "*", which serves the paths that have
// no answer of their own. If a check in here fails, Qt Test does not run the row.
void TestVogHttp::init()
{
    QString strError;
    // One server for all cases; a new one where a watchdog stopped the last.
    if (!m_pServer || m_pServer->ProcessId() == 0) {
        m_pServer = std::make_unique<FixtureServer>();
        QVERIFY2(m_pServer->Start(strError), qPrintable(strError));
    }
    // The tests compare the exact number of requests, so those of the row before must not be
    // counted.
    m_pServer->ClearRequests();
    // Has to come before SetAnswer(): it drops answers such as the one for "/api/fail" left by an
    // earlier row, and would drop the new "*" as well if called after it.
    QVERIFY2(m_pServer->ClearAnswers(strError), qPrintable(strError));
    QVERIFY2(m_pServer->SetAnswer("*", FixtureAnswer::Json("{\"success\":true}"), strError), qPrintable(strError));
}

// The inactivity limit is static, so it outlasts the VogHttp object of the test that lowered it.
// Resetting it here rather than at the end of that test also covers a row that left early on a
// failed check.
void TestVogHttp::cleanup()
{
    VogHttp::SetInactivityLimit(60 * 1000);
}

void TestVogHttp::sendsFormsExactly_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("authId");
    QTest::addColumn<QString>("body");
    QTest::addColumn<FieldMap>("fields");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("headers");        // "name: exact value" that must be there
    QTest::addColumn<QStringList>("absentHeaders");
    QTest::addColumn<QByteArray>("sentBody");        // for all but the multipart form
    QTest::addColumn<QStringList>("sentParts");      // multipart form: "name=value" in order

    const QString json = QStringLiteral("Content-Type: application/json");
    const QString accept = QStringLiteral("accept: application/json;charset=UTF-8");
    const QString chinese = QStringLiteral("{\"名称\":\"打印报表\"}");

    QTest::newRow("get, no authId") << "get" << "" << "" << FieldMap() << "GET" << QStringList{accept, json}
                                    << QStringList{"authId"} << QByteArray() << QStringList();
    QTest::newRow("get, authId") << "get" << "a1-B2" << "" << FieldMap() << "GET"
                                 << QStringList{accept, json, "authId: a1-B2"} << QStringList() << QByteArray()
                                 << QStringList();
    QTest::newRow("text post, Chinese body") << "post" << "" << chinese << FieldMap() << "POST"
                                             << QStringList{accept, json} << QStringList{"authId"} << chinese.toUtf8()
                                             << QStringList();
    QTest::newRow("text post, authId") << "post" << "x" << "{}" << FieldMap() << "POST"
                                       << QStringList{accept, json, "authId: x"} << QStringList() << QByteArray("{}")
                                       << QStringList();
    // The fields are given as b, a but expected as a, b, since QMap iterates in key order. The
    // headers list only accept and authId: the Content-Type holds a boundary that isn't known
    // beforehand, so the test checks just its beginning.
    QTest::newRow("fields post, one part per field")
        << "fields" << "id7" << "" << FieldMap{{"b", "2"}, {"a", QStringLiteral("图片")}} << "POST"
        << QStringList{accept, "authId: id7"} << QStringList() << QByteArray()
        << QStringList{"a=" + QStringLiteral("图片"), "b=2"};
    // The one field must show up nowhere: the body is empty, and without a body no Content-Type is
    // sent.
    QTest::newRow("http get ignores fields")
        << "http-get" << "" << "" << FieldMap{{"a", "1"}} << "GET" << QStringList{"Accept: application/json;charset=UTF-8"}
        << QStringList{"Content-Type", "authId"} << QByteArray() << QStringList();
    // {b=2, a=1} becomes "a=1&b=2": sorted by key, with "&" only between the pairs and none at the
    // end.
    QTest::newRow("http post, key order")
        << "http-post" << "" << "" << FieldMap{{"b", "2"}, {"a", "1"}} << "POST"
        << QStringList{"Accept: application/json;charset=UTF-8", "Content-Type: application/x-www-form-urlencoded"}
        << QStringList() << QByteArray("a=1&b=2") << QStringList();
    QTest::newRow("http post, one field") << "http-post" << "" << "" << FieldMap{{"a", "1"}} << "POST"
                                          << QStringList() << QStringList() << QByteArray("a=1") << QStringList();
    QTest::newRow("http post, no field") << "http-post" << "" << "" << FieldMap() << "POST" << QStringList()
                                         << QStringList() << QByteArray() << QStringList();
    // Base64 keeps its "+", and "&" or "=" in a value cannot split or add a field.
    QTest::newRow("http post, encoded")
        << "http-post" << "" << "" << FieldMap{{"printCustomContent", "ab+/c=="}, {"k&=", QStringLiteral("x&y=z 中")}}
        << "POST" << QStringList() << QStringList()
        << QByteArray("k%26%3D=x%26y%3Dz%20%E4%B8%AD&printCustomContent=ab%2B%2Fc%3D%3D") << QStringList();
}

// Makes one call and then judges it by what the server recorded, not by what the client says it
// sent.
void TestVogHttp::sendsFormsExactly()
{
    QFETCH(QString, form);
    QFETCH(QString, authId);
    QFETCH(QString, body);
    QFETCH(FieldMap, fields);
    QFETCH(QString, method);
    QFETCH(QStringList, headers);
    QFETCH(QStringList, absentHeaders);
    QFETCH(QByteArray, sentBody);
    QFETCH(QStringList, sentParts);

    VogHttp http;
    const CallResult result = RunCall(http, form, m_pServer->Url("api/test"), authId, body, fields);
    QVERIFY2(result.bOk, qPrintable(result.strError));
    QCOMPARE(result.answer, QByteArray("{\"success\":true}"));

    const QVector<FixtureRequest> requests = m_pServer->Requests();
    // Stops the test here when nothing arrived, because first() needs a list that isn't empty.
    QCOMPARE(requests.size(), 1);
    const FixtureRequest& request = requests.first();
    QCOMPARE(request.method, method);
    QCOMPARE(request.path, QString("/api/test"));
    for (const QString& strHeader : headers) {
        // Splits at the first ": " only. "authId: a1-B2" gives the name "authId" and the value
        // "a1-B2"; section() from 1 onwards would keep any later ": " in the value.
        const QString strName = strHeader.section(": ", 0, 0);
        QVERIFY2(request.HasHeader(strName), qPrintable(strName));
        QCOMPARE(request.Header(strName), strHeader.section(": ", 1));
    }
    for (const QString& strName : absentHeaders)
        QVERIFY2(!request.HasHeader(strName), qPrintable(strName));
    // The boundary makes the raw multipart body unpredictable, so the parts are compared after
    // parsing, in the order they were sent. sentBody is not looked at for this form.
    if (form == "fields") {
        QVERIFY(request.Header("Content-Type").startsWith("multipart/form-data; boundary="));
        QCOMPARE(request.MultipartFields(), sentParts);
    } else {
        QCOMPARE(request.body, sentBody);
    }
    // Decoding must give back as many fields as went in. In the encoded row the key "k&=" and the
    // value "x&y=z 中" would split into more fields if their separators were sent unescaped; as it
    // is, two stay two.
    if (form == "http-post")
        QCOMPARE(FixtureRequest::DecodeForm(request.body).size(), fields.size());
}

void TestVogHttp::failsWithErrorText_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<FixtureAnswer>("answer");
    QTest::addColumn<QString>("expected");   // %1 stands for the port

    // This target lies on another port, while the next one is a path on the fixture server itself.
    // Following that second one would show as an extra request in the count at the end of
    // failsWithErrorText().
    const FixtureAnswer found = FixtureAnswer::Redirect(302, "http://127.0.0.1:1/elsewhere");
    const FixtureAnswer moved = FixtureAnswer::Redirect(301, "/elsewhere");
    const FixtureAnswer broken = FixtureAnswer::Status(500, "{\"msg\":\"内部错误\"}");
    const FixtureAnswer silent = FixtureAnswer::Hang();
    const FixtureAnswer closed = FixtureAnswer::Close();
    // Once this is put into a row's text, %1 occurs there twice. A single arg() with the port
    // fills both, since it replaces every occurrence of the lowest marker.
    const QString qtServerError =
        QStringLiteral("Error transferring http://127.0.0.1:%1/api/fail - server replied: Internal Server Error");
    // Says that the server stayed silent, and for how long: nobody cancelled.
    const QString silentReason = QStringLiteral("服务器在 %1 秒内没有发来任何数据：http://127.0.0.1:%2/api/fail")
                                     .arg(QString::number(VogTest::kSilentServerLimitMs / 1000.0), QStringLiteral("%1"));

    QTest::newRow("get, 302") << "get" << found
                              << "发送GET请求出错：错误码（ 302 ）地址（ http://127.0.0.1:%1/api/fail ）错误信息（ 发生重定向(302)，不允许此情况 ）";
    // The text post closes the bracket after the code with an ASCII ")", the other forms with a
    // full-width one. The texts are compared whole, so keep the difference.
    QTest::newRow("text post, 301") << "post" << moved
                                    << "发送POST请求出错：错误码（ 301 ) 地址（ http://127.0.0.1:%1/api/fail ）错误信息（ 发生重定向(301)，不允许此情况 ）";
    QTest::newRow("fields post, 302") << "fields" << found
                                      << "发送POST请求出错：错误码（ 302 ）地址（ http://127.0.0.1:%1/api/fail ）错误信息（ 发生重定向(302)，不允许此情况 ）";
    QTest::newRow("get, 500 with body")
        << "get" << broken
        << "发送GET请求出错：错误码（ 500 ）地址（ http://127.0.0.1:%1/api/fail ）错误信息（ " + qtServerError + " ）";
    QTest::newRow("text post, 500 with body")
        << "post" << broken
        << "发送POST请求出错：错误码（ 500 ) 地址（ http://127.0.0.1:%1/api/fail ）错误信息（ " + qtServerError + " ）";
    // The code is 0 where no HTTP status arrived. silentReason still holds a %1 for the port: its
    // own arg() call filled in both values in one pass and put a literal "%1" in the port's place.
    // The seconds are divided as a double, so a limit of 1500 ms would read 1.5.
    QTest::newRow("get, never answers")
        << "get" << silent << "发送GET请求出错：错误码（ 0 ）地址（ http://127.0.0.1:%1/api/fail ）错误信息（ " + silentReason + " ）";
    QTest::newRow("fields post, never answers")
        << "fields" << silent
        << "发送POST请求出错：错误码（ 0 ）地址（ http://127.0.0.1:%1/api/fail ）错误信息（ " + silentReason + " ）";
    QTest::newRow("get, connection closed")
        << "get" << closed
        << "发送GET请求出错：错误码（ 0 ）地址（ http://127.0.0.1:%1/api/fail ）错误信息（ Connection closed ）";
    // The static form quotes what the server sent, as Latin-1 text.
    QTest::newRow("http get, 302") << "http-get" << found
                                   << "HTTP请求出错，方式（ GET ）地址（ http://127.0.0.1:%1/api/fail ） 错误码（ 302 ）错误信息（ 发生重定向(302)，不允许此情况 ）接收内容（  ）";
    QTest::newRow("http post, 500 with body")
        << "http-post" << FixtureAnswer::Status(500, "{\"msg\":\"bad\"}")
        << "HTTP请求出错，方式（ POST ）地址（ http://127.0.0.1:%1/api/fail ） 错误码（ 500 ）错误信息（ " + qtServerError
               + " ）接收内容（ {\"msg\":\"bad\"} ）";
    QTest::newRow("http get, never answers")
        << "http-get" << silent
        << "HTTP请求出错，方式（ GET ）地址（ http://127.0.0.1:%1/api/fail ） 错误码（ 0 ）错误信息（ " + silentReason
               + " ）接收内容（  ）";
}

void TestVogHttp::failsWithErrorText()
{
    QFETCH(QString, form);
    QFETCH(FixtureAnswer, answer);
    QFETCH(QString, expected);

    QString strError;
    QVERIFY2(m_pServer->SetAnswer("/api/fail", answer, strError), qPrintable(strError));
    // Must be set before the call, and lie below the 2 seconds of a small call; otherwise the
    // deadline would end the silent rows first, with a different text.
    VogHttp::SetInactivityLimit(VogTest::kSilentServerLimitMs);

    VogHttp http;
    const VogTest::MessageCapture capture;   // the client logs its failure; keep it out of the test output
    // The query carries secrets: the error text names the address without it.
    CallResult result;
    // Guards against a limit that doesn't work: the test then fails with the name of that limit
    // instead of hanging. A server stopped this way is replaced by the next init().
    DeadlineWatch watch(*m_pServer, QStringLiteral("inactivity limit"), VogTest::kSilentServerLimitMs);
    watch.Run([&] {
        result = RunCall(http, form, m_pServer->Url("api/fail?authId=secret&k=v"), "", "{}", FieldMap{{"a", "1"}});
    });
    // Checked first, because a call cut short by the watch would also fail the checks below, with
    // a text that hides the cause.
    QVERIFY2(!watch.Fired(), qPrintable(watch.Failure()));
    QVERIFY(!result.bOk);
    QVERIFY(result.answer.isEmpty());
    // An exact comparison, so it also proves that "?authId=secret&k=v" was left out of the
    // address.
    QCOMPARE(result.strError, expected.arg(m_pServer->Port()));
    // Twenty characters reach just past the code in a GET text: "发送GET请求出错：错误码（ 302 ）". This shows
    // that the failure was logged, without fixing how the rest of the log line reads.
    QVERIFY(capture.Contains(result.strError.left(20)));
    // Refused redirects are never followed; Qt itself sends a request once more
    // when the connection closes before any answer.
    QCOMPARE(m_pServer->Requests().size(), answer.bClose ? 2 : 1);
}

// The port is known only once the test has bound it, so the rows hold a marker for the whole
// address.
void TestVogHttp::refusedPortFails_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("pattern");   // %1 stands for the address

    QTest::newRow("get") << "get" << "发送GET请求出错：错误码（ 0 ）地址（ %1 ）错误信息（ Connection refused ）";
    QTest::newRow("text post") << "post" << "发送POST请求出错：错误码（ 0 ) 地址（ %1 ）错误信息（ Connection refused ）";
    QTest::newRow("fields post") << "fields" << "发送POST请求出错：错误码（ 0 ）地址（ %1 ）错误信息（ Connection refused ）";
    QTest::newRow("http get") << "http-get"
                              << "HTTP请求出错，方式（ GET ）地址（ %1 ） 错误码（ 0 ）错误信息（ Connection refused ）接收内容（  ）";
}

void TestVogHttp::refusedPortFails()
{
    QFETCH(QString, form);
    QFETCH(QString, pattern);

    // Must stay in scope until the call is over; its destructor gives the port back, and another
    // program could then listen on it.
    const RefusingPort refusing;
    QVERIFY(refusing.Port() != 0);
    const QString strAddress = QStringLiteral("http://127.0.0.1:%1/api/x").arg(refusing.Port());
    VogHttp http;
    const VogTest::MessageCapture capture;
    // The query goes only into the call. The expected text is built from strAddress alone, so an
    // error that quoted the query would not match.
    const CallResult result = RunCall(http, form, strAddress + "?sessionKey=s", "", "{}", FieldMap{{"a", "1"}});
    QVERIFY(!result.bOk);
    QVERIFY(result.answer.isEmpty());
    QCOMPARE(result.strError, pattern.arg(strAddress));
}

void TestVogHttp::refusesLineBreakInHeader_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("authId");
    QTest::addColumn<QString>("accept");
    QTest::addColumn<FieldMap>("fields");
    QTest::addColumn<QString>("expected");   // %1 stands for the address

    // Sent as it stands, this value would end the authId line and add a header "X-Injected: 1" to
    // the request.
    QTest::newRow("get, authId with CR LF")
        << "get" << "a\r\nX-Injected: 1" << "" << FieldMap()
        << "发送GET请求出错：错误码（ 0 ）地址（ %1 ）错误信息（ 请求头“authId”的值含有回车或换行符，不允许此情况 ）";
    QTest::newRow("text post, accept with LF")
        << "post" << "" << "text/html\nX: 1" << FieldMap()
        << "发送POST请求出错：错误码（ 0 ) 地址（ %1 ）错误信息（ 请求头“accept”的值含有回车或换行符，不允许此情况 ）";
    // In a multipart form the field name is written into the part's Content-Disposition header, so
    // the error names that header and not the field. A lone CR is enough to be refused.
    QTest::newRow("fields post, field name with CR")
        << "fields" << "" << "" << FieldMap{{"a\r", "1"}}
        << "发送POST请求出错：错误码（ 0 ）地址（ %1 ）错误信息（ 请求头“Content-Disposition”的值含有回车或换行符，不允许此情况 ）";
}

void TestVogHttp::refusesLineBreakInHeader()
{
    QFETCH(QString, form);
    QFETCH(QString, authId);
    QFETCH(QString, accept);
    QFETCH(FieldMap, fields);
    QFETCH(QString, expected);

    VogHttp http;
    // An empty column means that the client keeps its default accept value.
    if (!accept.isEmpty())
        http.setAccept(accept);
    const VogTest::MessageCapture capture;
    const CallResult result = RunCall(http, form, m_pServer->Url("api/x"), authId, "{}", fields);
    QVERIFY(!result.bOk);
    QVERIFY(result.answer.isEmpty());
    QCOMPARE(result.strError, expected.arg(m_pServer->Url("api/x")));
    // The refusal has to come before anything is sent. The server would have answered this path
    // with success, so only its empty request list shows that.
    QVERIFY(m_pServer->Requests().isEmpty());
}

void TestVogHttp::refusesOtherSchemes_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");

    const QString strReason = QStringLiteral("地址的协议“%1”不受支持，只允许 http 和 https");
    QTest::newRow("get, file address")
        << "get" << "file:///etc/hostname"
        << "发送GET请求出错：错误码（ 0 ）地址（ file:///etc/hostname ）错误信息（ " + strReason.arg("file") + " ）";
    QTest::newRow("text post, web address inside a file address")
        << "post" << "file:///x?http://127.0.0.1/"
        << "发送POST请求出错：错误码（ 0 ) 地址（ file:///x ）错误信息（ " + strReason.arg("file") + " ）";
    // A path without a scheme counts as a file address, and the error quotes it in that form.
    QTest::newRow("fields post, local path")
        << "fields" << "/etc/hostname"
        << "发送POST请求出错：错误码（ 0 ）地址（ file:///etc/hostname ）错误信息（ " + strReason.arg("file") + " ）";
    QTest::newRow("get, resource") << "get" << "qrc:/icon.png"
                                   << "发送GET请求出错：错误码（ 0 ）地址（ qrc:/icon.png ）错误信息（ "
                                          + strReason.arg("qrc") + " ）";
    QTest::newRow("http get, ftp") << "http-get" << "ftp://127.0.0.1/x"
                                   << "HTTP请求出错，方式（ GET ）地址（ ftp://127.0.0.1/x ） 错误码（ 0 ）错误信息（ "
                                          + strReason.arg("ftp") + " ）接收内容（  ）";
    QTest::newRow("http post, data address")
        << "http-post" << "data:text/plain,hello"
        << "HTTP请求出错，方式（ POST ）地址（ data:text/plain,hello ） 错误码（ 0 ）错误信息（ " + strReason.arg("data")
               + " ）接收内容（  ）";
}

// Here expected is the finished text, with no marker left to fill. It must be both returned and
// logged in full, and the exact comparison also keeps the authId "secret" out of it.
void TestVogHttp::refusesOtherSchemes()
{
    QFETCH(QString, form);
    QFETCH(QString, url);
    QFETCH(QString, expected);

    VogHttp http;
    const VogTest::MessageCapture capture;
    const CallResult result = RunCall(http, form, url, "secret", "{}", FieldMap{{"a", "1"}});
    QVERIFY(!result.bOk);
    QVERIFY(result.answer.isEmpty());
    QCOMPARE(result.strError, expected);
    QVERIFY(capture.Contains(expected));
}

// Values set on one object must hold for its later calls, a GET and then a text post, and must not
// leak into the static form, which keeps its own default.
void TestVogHttp::settingsStayBetweenCalls()
{
    VogHttp http;
    QCOMPARE(http.getContentType(), QString("application/json"));
    QCOMPARE(http.getAccept(), QString("application/json;charset=UTF-8"));
    // This host cannot be reached, yet the calls below succeed: they go to the full address they
    // are given, not to this setting.
    http.setServerUrl("http://example.invalid/");
    QCOMPARE(http.getServerUrl(), QString("http://example.invalid/"));
    http.setAccept("image/png");
    http.setContentType("application/x-www-form-urlencoded");

    QByteArray answer;
    QString strError;
    QVERIFY2(http.Get(m_pServer->Url("one"), answer, strError, ""), qPrintable(strError));
    QVERIFY2(http.Post(m_pServer->Url("two"), "", answer, strError, ""), qPrintable(strError));
    QString strUrl = m_pServer->Url("three");
    FieldMap fields;
    QVERIFY2(VogHttp::Http(strUrl, fields, answer, strError, false), qPrintable(strError));

    const QVector<FixtureRequest> requests = m_pServer->Requests();
    QCOMPARE(requests.size(), 3);
    // The requests are in the order of the calls, so 0 and 1 are those of the object and 2 is the
    // static one.
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(requests[i].Header("accept"), QString("image/png"));
        QCOMPARE(requests[i].Header("Content-Type"), QString("application/x-www-form-urlencoded"));
    }
    QCOMPARE(requests[2].Header("Accept"), QString("application/json;charset=UTF-8"));
}

// Plants a marked value in each place a log line could take it from: the answer, the query, a form
// field and the authId header. All of them contain "secret", so one search per message covers the
// four.
void TestVogHttp::logsNeitherQueryNorAnswer()
{
    QString strError;
    QVERIFY2(m_pServer->SetAnswer("/api/fail", FixtureAnswer::Status(500, "answer-secret"), strError),
             qPrintable(strError));
    QVERIFY2(m_pServer->SetAnswer("/api/ok", FixtureAnswer::Json("{\"content\":\"answer-secret\"}"), strError),
             qPrintable(strError));

    // Started after the server is set up, so that it gathers the messages of the client calls.
    const VogTest::MessageCapture capture;
    QByteArray answer;
    FieldMap fields{{"printCustomContent", "field-secret"}};
    QString strOk = m_pServer->Url("api/ok?vog_session_key=query-secret");
    QVERIFY2(VogHttp::Http(strOk, fields, answer, strError, true), qPrintable(strError));
    QString strFail = m_pServer->Url("api/fail?vog_session_key=query-secret");
    QVERIFY(!VogHttp::Http(strFail, fields, answer, strError, false));
    QVERIFY(strError.contains("answer-secret"));   // the caller still sees what the server said
    VogHttp http;
    QVERIFY(!http.Get(strFail, answer, strError, "header-secret"));

    // Without this the loop below would pass on an empty list and prove nothing.
    QVERIFY(!capture.Messages().isEmpty());
    for (const QString& strMessage : capture.Messages()) {
        QVERIFY2(!strMessage.contains("secret"), qPrintable(strMessage));
    }
    // Only the size of the answer is logged: {"content":"answer-secret"} is 27 bytes long.
    // Changing that answer changes this number.
    QVERIFY(capture.Contains(QStringLiteral("接口返回数据： 27 字节")));
}

void TestVogHttp::boundsEachCall_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("kind");                // CallKind; the static form is always a small call
    QTest::addColumn<FixtureAnswer>("answer");
    QTest::addColumn<QString>("reason");          // in the error text; empty: the call succeeds

    // Kept as int so that CallKind needs no registration with Qt's meta-type system;
    // boundsEachCall() casts it back.
    const int nSmall = int(CallKind::Small);
    const int nDownload = int(CallKind::Download);
    const int nUpdate = int(CallKind::Update);
    const QString strTooLarge = "下载的数据超过上限 %1 MiB：http://127.0.0.1:%2/api/big";
    const QString strTooSlow = "下载未能在 %1 秒内完成：http://127.0.0.1:%2/api/big";
    // 1 << 20 is 1048576 bytes, exactly 1 MiB. The cap itself is still allowed, and 1048577 bytes
    // are the smallest answer that is refused.
    const FixtureAnswer oneMiB = FixtureAnswer::Bytes(QByteArray(1 << 20, 'a'));
    const FixtureAnswer overOneMiB = FixtureAnswer::Bytes(QByteArray((1 << 20) + 1, 'a'));
    const FixtureAnswer twoMiB = FixtureAnswer::Bytes(QByteArray(2 << 20, 'a'));

    QTest::newRow("small get, exactly at the cap") << "get" << nSmall << oneMiB << QString();
    QTest::newRow("small get, one byte over") << "get" << nSmall << overOneMiB << strTooLarge.arg(1);
    // Right at the download cap of 2 MiB, a size that a small call would refuse, so the kind set
    // on the client must have taken effect.
    QTest::newRow("download get, twice the small cap") << "get" << nDownload << twoMiB << QString();
    QTest::newRow("small get, endless") << "get" << nSmall << FixtureAnswer::Endless() << strTooLarge.arg(1);
    QTest::newRow("download post, endless") << "post" << nDownload << FixtureAnswer::Endless() << strTooLarge.arg(2);
    QTest::newRow("update get, endless") << "get" << nUpdate << FixtureAnswer::Endless() << strTooLarge.arg(3);
    QTest::newRow("fields post, endless") << "fields" << nSmall << FixtureAnswer::Endless() << strTooLarge.arg(1);
    QTest::newRow("static get, endless") << "http-get" << nSmall << FixtureAnswer::Endless() << strTooLarge.arg(1);
    QTest::newRow("download get, claims 3 MiB")
        << "get" << nDownload << FixtureAnswer::Endless(3 << 20) << strTooLarge.arg(2);
    // Data keeps coming in small amounts, so neither silence nor the byte cap ends these calls;
    // only the limit on the whole duration does.
    QTest::newRow("small get, trickles") << "get" << nSmall << FixtureAnswer::Trickle(100) << strTooSlow.arg(2);
    QTest::newRow("download post, trickles") << "post" << nDownload << FixtureAnswer::Trickle(100) << strTooSlow.arg(3);
    QTest::newRow("static post, trickles") << "http-post" << nSmall << FixtureAnswer::Trickle(100) << strTooSlow.arg(2);
}

// Every call form stops at the bytes or seconds of its kind, with a text naming
// the bound and the address without its query, and an empty answer.
void TestVogHttp::boundsEachCall()
{
    QFETCH(QString, form);
    QFETCH(int, kind);
    QFETCH(FixtureAnswer, answer);
    QFETCH(QString, reason);

    QString strError;
    QVERIFY2(m_pServer->SetAnswer("/api/big", answer, strError), qPrintable(strError));
    VogHttp http;
    http.setCallKind(CallKind(kind));
    const VogTest::MessageCapture capture;
    CallResult result;
    // The deadline of the kind ends every call that the byte cap does not end first.
    DeadlineWatch watch(*m_pServer, DeadlineName(CallKind(kind)), DeadlineSeconds(CallKind(kind)) * 1000);
    watch.Run([&] {
        result = RunCall(http, form, m_pServer->Url("api/big?authId=secret"), "", "{}", FieldMap{{"a", "1"}});
    });
    QVERIFY2(!watch.Fired(), qPrintable(watch.Failure()));
    // Rows without a reason must succeed and return every byte that the server was told to send.
    if (reason.isEmpty()) {
        QVERIFY2(result.bOk, qPrintable(result.strError));
        QCOMPARE(result.answer, answer.bodyBytes);
        return;
    }
    QVERIFY(!result.bOk);
    QVERIFY(result.answer.isEmpty());
    // Searches for the reason instead of comparing the whole text, because each call form wraps it
    // in different words.
    QVERIFY2(result.strError.contains(reason.arg(m_pServer->Port())), qPrintable(result.strError));
    QVERIFY(!result.strError.contains("secret"));
}

// A call whose wait is ended from outside (its thread told to quit, as a
// cancel does) fails instead of passing off part of an answer as the whole.
void TestVogHttp::endedWaitFails()
{
    QString strError;
    QVERIFY2(m_pServer->SetAnswer("/api/big", FixtureAnswer::Trickle(100), strError), qPrintable(strError));
    const QString strUrl = m_pServer->Url("api/big");
    CallResult result;
    // The client is created inside the lambda, so it works and waits on the new thread. The lambda
    // writes to result by reference, so result must outlive the thread and is read only after
    // wait() has returned true.
    std::unique_ptr<QThread> pThread(QThread::create([&] {
        VogHttp http;
        result.bOk = http.Get(strUrl, result.answer, result.strError, QString());
    }));
    pThread->start();
    // The answer is under way once the server has the request: it sends its head at once.
    QTRY_VERIFY_WITH_TIMEOUT(!m_pServer->Requests().isEmpty(), 30000);
    // The lambda runs no event loop of its own, so quit() ends the one that Get() waits in.
    pThread->quit();
    QVERIFY(pThread->wait(10000));
    QVERIFY(!result.bOk);
    // The text tells this ending from others: had quit() done nothing, the 2-second deadline would
    // have ended the trickling answer with its own message, well within the 10 seconds of wait().
    QVERIFY2(result.strError.contains("下载在完成前被中止"), qPrintable(result.strError));
    QVERIFY(result.answer.isEmpty());
}

// Runs the tests under a QCoreApplication, so no display is needed. The .moc include after it is
// required because a class with Q_OBJECT is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestVogHttp)
#include "tst_voghttp.moc"
