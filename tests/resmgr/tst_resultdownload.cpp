// The result download against the fixture report server: the request it sends,
// envelopes built here decoding to their XML, and the exact text of each failure.

#include "FixtureServer.h"
#include "Manager/CMetaStructResMgr.h"
#include "Manager/ResultEnvelope.h"
#include "resmgrtestutil.h"
#include "testsupport.h"

#include <QtTest>

using ResMgrTest::Envelope;
using ResMgrTest::PackedHex;
using ResMgrTest::RequestFor;
using VogTest::FixtureAnswer;
using VogTest::FixtureRequest;
using VogTest::FixtureServer;

// Each test drives a real CMetaStructResMgr against a local server: a canned answer is set,
// GetMetaStruct is called, then the returned XML, the last error, the quoted address and the
// requests the server recorded are compared. The data functions hold the cases and the expected
// text, and the functions beside them stay generic. The ToBinaryArray tests call the hex decoder
// directly and make no request.
class TestResultDownload : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sendsResultRequest_data();
    void sendsResultRequest();
    void decodesEnvelope_data();
    void decodesEnvelope();
    void failsWithLastError_data();
    void failsWithLastError();
    void refusesInvalidServer_data();
    void refusesInvalidServer();
    void portZeroPassesTheCheck();
    void toBinaryArray_data();
    void toBinaryArray();
    void toBinaryArrayReplacesBuffer();

private:
    // Owned per test run: created in init, dropped in cleanup, so recorded requests and answers do
    // not carry over.
    std::unique_ptr<FixtureServer> m_pServer;
};

// QtTest calls this before every data row, not just once per function. That is why tests may
// demand exactly one recorded request. A failed QVERIFY2 here makes QtTest skip the test body.
void TestResultDownload::init()
{
    m_pServer = std::make_unique<FixtureServer>();
    QString strError;
    QVERIFY2(m_pServer->Start(strError), qPrintable(strError));
}

// Runs after a failed row too, so the server is gone before the next init builds another.
void TestResultDownload::cleanup()
{
    m_pServer.reset();
}

void TestResultDownload::sendsResultRequest_data()
{
    QTest::addColumn<QString>("contextRoot");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("fileKey");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("fileKeyName");
    QTest::addColumn<QString>("fileRaw");       // the key's value as it travels
    QTest::addColumn<QString>("fileDecoded");   // what the server reads from it

    // The page sends its file name, authId, cacheId and volume ready for the
    // address: they travel as given, so a name the page encoded arrives encoded once.
    QTest::newRow("name the page encoded")
        << "" << "a%26b%2Bc.xml" << "" << "/qjServlet" << "fileName" << "a%26b%2Bc.xml" << "a&b+c.xml";
    // The name is given raw here and must arrive as UTF-8 percent escapes: 报 is the three bytes E6
    // 8A A5, 表 is E8 A1 A8. Together with the row above this fixes the rule that letters outside
    // ASCII are escaped while existing escapes are left alone.
    QTest::newRow("name with Chinese letters") << "" << "报表.xml" << "" << "/qjServlet" << "fileName"
                                               << "%E6%8A%A5%E8%A1%A8.xml" << "报表.xml";
    // Both a name and a key are set and only the key may be sent, under fileKey. Unlike the name,
    // the key is escaped by the client: / becomes %2F, = becomes %3D, & becomes %26 and + becomes
    // %2B. Left raw, the & would end the parameter after "k/1=2".
    QTest::newRow("by key, encoded here, name ignored")
        << "" << "r.xml" << "k/1=2&3+4" << "/qjServlet" << "fileKey" << "k%2F1%3D2%263%2B4" << "k/1=2&3+4";
    // A context root adds one leading path segment: "report" gives /report/qjServlet, while an
    // empty root gives /qjServlet without a doubled slash.
    QTest::newRow("context root") << "report" << "r.xml" << "" << "/report/qjServlet" << "fileName" << "r.xml"
                                  << "r.xml";
}

// Checks one download three ways: the parameters as the server decodes them, the raw query text,
// and the masked address shown to the user and the log. The decoded values alone could not tell a
// correctly escaped query from one escaped differently.
void TestResultDownload::sendsResultRequest()
{
    QFETCH(QString, contextRoot);
    QFETCH(QString, fileName);
    QFETCH(QString, fileKey);
    QFETCH(QString, path);
    QFETCH(QString, fileKeyName);
    QFETCH(QString, fileRaw);
    QFETCH(QString, fileDecoded);

    QString strError;
    // The answer is registered for the expected path, and the envelope is a valid one, so the call
    // can succeed and the test can go on to study the request.
    QVERIFY2(m_pServer->SetAnswer(path, FixtureAnswer::Status(200, Envelope("<a/>"), "text/xml"), strError),
             qPrintable(strError));
    CRemoteReqConf::CReportRequest request = RequestFor(m_pServer->Port());
    request.server.webContextRoot = contextRoot;
    request.fileName = fileName;
    request.fileKey = fileKey;
    // The %26 must survive untouched. Escaped again it would travel as %2526 and decode to
    // "x%26y-SECRET" instead of "x&y-SECRET". The SECRET part is the marker searched for in the
    // log below.
    request.authId = "x%26y-SECRET";   // as the page encoded it
    // Decodes to "c#1". A bare # in an address starts the fragment, so everything from there on
    // would never reach the server.
    request.cacheId = "c%231";

    CMetaStructResMgr manager;
    QString strXml;
    bool bOk = false;
    QStringList log;
    {
        // The capture lives only in this block, so its messages are copied into log before it is
        // destroyed; the checks afterwards work on that copy.
        const VogTest::MessageCapture capture;
        bOk = manager.GetMetaStruct(request, QString(), strXml);
        log = capture.Messages();
    }
    QVERIFY2(bOk, qPrintable(manager.GetLastError()));
    QCOMPARE(strXml, QString("<a/>"));

    const QVector<FixtureRequest> requests = m_pServer->Requests();
    QCOMPARE(requests.size(), 1);
    const FixtureRequest& sent = requests[0];
    QCOMPARE(sent.method, QString("POST"));
    QCOMPARE(sent.path, path);
    // It is a POST, yet all parameters travel in the query and the body stays empty.
    QVERIFY(sent.body.isEmpty());
    QCOMPARE(sent.Header("Content-Type"), QString("application/x-www-form-urlencoded"));
    QCOMPARE(sent.Header("accept"), QString("application/json;charset=UTF-8"));
    // authId belongs in the query only, not in a header as well.
    QVERIFY(!sent.HasHeader("authId"));

    QStringList keys;
    for (const auto& item : sent.QueryItems())
        keys << item.first;
    // Comparing the whole list pins the order and also catches a missing, extra or repeated
    // parameter. Only the eighth name varies: fileName or fileKey.
    QCOMPARE(keys, (QStringList{"type", "opt", "resultType", "compressed", "authId", "targetVolume", "cacheId",
                                fileKeyName, "fileType", "finished", "vog_session_key"}));
    QCOMPARE(sent.QueryValue("type"), QString("action"));
    QCOMPARE(sent.QueryValue("opt"), QString("reportResult"));
    QCOMPARE(sent.QueryValue("resultType"), QString("xml"));
    QCOMPARE(sent.QueryValue("compressed"), QString("true"));
    QCOMPARE(sent.QueryValue("authId"), QString("x&y-SECRET"));
    QCOMPARE(sent.QueryValue("targetVolume"), QString("vol"));
    QCOMPARE(sent.QueryValue("cacheId"), QString("c#1"));
    QCOMPARE(sent.QueryValue(fileKeyName), fileDecoded);
    // fileType is sent with an empty value; the key list above proves that the parameter itself is
    // present, which an empty QueryValue could not.
    QCOMPARE(sent.QueryValue("fileType"), QString());
    QCOMPARE(sent.QueryValue("finished"), QString("true"));
    QCOMPARE(sent.QueryValue("vog_session_key"), request.sessionKey);
    // Looks at the query before decoding. For the key row this needs
    // "&fileKey=k%2F1%3D2%263%2B4&fileType=&", so a value escaped twice or not at all fails here
    // even if its decoded form looked right.
    QVERIFY2(sent.query.contains("&authId=x%26y-SECRET&targetVolume=vol&cacheId=c%231&" + fileKeyName + "="
                                 + fileRaw + "&fileType=&"),
             qPrintable(sent.query));

    // The address the reader quotes to the user, and the log, hide the
    // request's credentials; the ids around them stay readable.
    const QString strBase = QStringLiteral("http://127.0.0.1:%1%2").arg(m_pServer->Port()).arg(path);
    const QString strUrl = manager.getUrl();
    // The prefix stops at the equals sign after the file parameter, so how the file value is
    // displayed is left open; the part after it is checked from the end of the address.
    QVERIFY2(strUrl.startsWith(strBase + "?type=action&opt=reportResult&resultType=xml&compressed=true&authId=***"
                                         "&targetVolume=vol&cacheId=c%231&" + fileKeyName + "="),
             qPrintable(strUrl));
    QVERIFY2(strUrl.endsWith("&fileType=&finished=true&vog_session_key=***"), qPrintable(strUrl));
    QVERIFY2(!strUrl.contains(request.sessionKey), qPrintable(strUrl));
    QVERIFY(log.join('\n').contains(QStringLiteral("加载中间结果，url：") + manager.getUrl()));
    // Covers every captured line, not just the one with the address, since any other message could
    // also quote the authId.
    for (const QString& strLine : log) {
        QVERIFY2(!strLine.contains("SECRET"), qPrintable(strLine));
    }
}

void TestResultDownload::decodesEnvelope_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expected");

    const QByteArray chinese = QStringLiteral("<Meta><Cell>合计 ¥12.50</Cell></Meta>").toUtf8();
    // PackedHex gives the packed bytes as hex text, two digits per byte, so the ZL that matches it
    // is half its length.
    const QString strHex = PackedHex(chinese);
    // UZL counts UTF-8 bytes, not characters: 合计 is 2 characters but 6 bytes. QByteArray::size()
    // gives the byte count; the length of the QString would be too small, and unpacking would then
    // run past the claim.
    const QString strSizes = QString::number(chinese.size());
    const QString strPacked = QString::number(strHex.size() / 2);

    QTest::newRow("UTF-8 text") << Envelope(chinese) << QString::fromUtf8(chinese);
    // Children are found by name, whatever their order, and unknown ones are passed over. The "00"
    // inside X must not be taken for the data. ZL occurs twice and the later one has to win: a ZL
    // of 7 would cut the stream after 7 bytes and unpacking would fail.
    QTest::newRow("other order, other elements, declaration")
        << "<?xml version=\"1.0\"?>\n<R><X><D>00</D></X><ZL>7</ZL><D>" + strHex + "</D><Y/><ZL>" + strPacked
               + "</ZL><UZL>" + strSizes + "</UZL></R>"
        << QString::fromUtf8(chinese);
    // The explicit length 9 is needed, 4 + 1 + 4 bytes: without it the QByteArray would end at the
    // NUL itself and the row would test nothing. All 9 bytes are unpacked, but the text handed
    // back stops before the NUL.
    QTest::newRow("ends at a NUL") << Envelope(QByteArray("<a/>\0<b/>", 9)) << "<a/>";
    // Four surplus digits are two bytes beyond ZL. ZL decides how much of D is used, so the excess
    // is dropped; only a D too short for its ZL is an error.
    QTest::newRow("D longer than ZL says") << Envelope(strSizes, strPacked, strHex + "ABCD")
                                           << QString::fromUtf8(chinese);
}

// Success must also leave the last error empty, so a caller may read it after any download.
void TestResultDownload::decodesEnvelope()
{
    QFETCH(QString, answer);
    QFETCH(QString, expected);

    QString strError;
    QVERIFY2(m_pServer->SetAnswer("*", FixtureAnswer::Status(200, answer, "text/xml"), strError),
             qPrintable(strError));
    CRemoteReqConf::CReportRequest request = RequestFor(m_pServer->Port());
    CMetaStructResMgr manager;
    QString strXml;
    QVERIFY2(manager.GetMetaStruct(request, QString(), strXml), qPrintable(manager.GetLastError()));
    QCOMPARE(strXml, expected);
    QCOMPARE(manager.GetLastError(), QString());
}

void TestResultDownload::failsWithLastError_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<qint64>("maxSize");   // 0: the default
    QTest::addColumn<QString>("expected");   // %1 stands for the port

    const QByteArray xml = "<Meta><Sheet/></Meta>";
    const QString strHex = PackedHex(xml);
    const QString strSizes = QString::number(xml.size());
    const QString strPacked = QString::number(strHex.size() / 2);
    // Several unrelated faults end in this one text, because they all leave no XML to parse. Only
    // the size checks have messages of their own.
    const QString strEmpty = QStringLiteral("The xml content to be parsed is empty!");
    // 2 MiB of one letter packs into very little, so a small envelope can expand far past its
    // claim.
    const QByteArray repeated(2 * 1024 * 1024, 'a');
    const QString strRepeatedHex = PackedHex(repeated);

    // The address appears twice, in both places without its query, so the message carries neither
    // authId nor session key. %1 is filled in by the test, as the port is known only once the
    // server runs.
    QTest::newRow("server error")
        << 500 << "boom" << qint64(0)
        << "发送POST请求出错：错误码（ 500 ) 地址（ http://127.0.0.1:%1/qjServlet ）错误信息（ Error transferring "
           "http://127.0.0.1:%1/qjServlet - server replied: Internal Server Error ）";
    QTest::newRow("empty answer") << 200 << "" << qint64(0) << "Server Response Data Is Empty.";
    // Row and column count from 1. The third line is <ZL>2</ZL><D>AB</X>, 19 characters long, and
    // the parser reports the mismatch at the end of the closing tag, hence column 19.
    QTest::newRow("not well-formed, line 3")
        << 200 << "<R>\n<UZL>1</UZL>\n<ZL>2</ZL><D>AB</X>" << qint64(0)
        << "Parse XML Error: Opening and ending tag mismatch.Error Row Index: 3Error Column Index: 19";
    // The children are all correct here, so only the root's name can cause the failure.
    QTest::newRow("root not R") << 200 << "<Q><UZL>" + strSizes + "</UZL><ZL>" + strPacked + "</ZL><D>" + strHex
                                              + "</D></Q>"
                                << qint64(0) << strEmpty;
    // A zero ZL counts as no data rather than as an invalid size, and text that is not a number,
    // in the next row, ends the same way.
    QTest::newRow("ZL 0") << 200 << Envelope(strSizes, "0", strHex) << qint64(0) << strEmpty;
    QTest::newRow("ZL not a number") << 200 << Envelope(strSizes, "x12", strHex) << qint64(0) << strEmpty;
    QTest::newRow("no D") << 200 << "<R><UZL>" + strSizes + "</UZL><ZL>" + strPacked + "</ZL></R>" << qint64(0)
                          << strEmpty;
    // ZL is read as a signed number, so -1 is reported as such and does not turn into a huge
    // unsigned count.
    QTest::newRow("ZL negative")
        << 200 << Envelope(strSizes, "-1", strHex) << qint64(0)
        << QStringLiteral("Invalid Compressed Size: ZL is -1 but D holds %1 hexadecimal digits.").arg(strHex.size());
    // One byte more than D can supply. With 60 digits, D holds 30 bytes, so a ZL of 31 would read
    // two digits past its end.
    QTest::newRow("ZL beyond D")
        << 200 << Envelope(strSizes, QString::number(strHex.size() / 2 + 1), strHex) << qint64(0)
        << QStringLiteral("Invalid Compressed Size: ZL is %1 but D holds %2 hexadecimal digits.")
               .arg(strHex.size() / 2 + 1)
               .arg(strHex.size());
    // This is the largest signed 64-bit value. Doubling it to get a digit count would overflow, so
    // it has to be refused without that step and quoted unchanged.
    QTest::newRow("ZL absurd") << 200 << Envelope(strSizes, "9223372036854775807", strHex) << qint64(0)
                               << QStringLiteral("Invalid Compressed Size: ZL is 9223372036854775807 but D holds "
                                                 "%1 hexadecimal digits.")
                                      .arg(strHex.size());
    // 536870912 is 512 MiB, the default limit. 2147483648 is one more than a signed 32-bit integer
    // can hold, so the exact number in the message also shows that UZL is not narrowed.
    QTest::newRow("UZL 2 GiB") << 200 << Envelope("2147483648", strPacked, strHex) << qint64(0)
                               << "Invalid Uncompressed Size: UZL is 2147483648, the limit is 536870912 bytes.";
    QTest::newRow("UZL negative") << 200 << Envelope("-5", strPacked, strHex) << qint64(0)
                                  << "Invalid Uncompressed Size: UZL is -5, the limit is 536870912 bytes.";
    // The limit is itself refused. The XML is 21 bytes long: with a limit of 21, a UZL of 21
    // fails. The single arg fills both places marked %1.
    QTest::newRow("UZL at a lowered limit") << 200 << Envelope(xml) << qint64(xml.size())
                                            << QStringLiteral("Invalid Uncompressed Size: UZL is %1, the limit is "
                                                              "%1 bytes.")
                                                   .arg(xml.size());
    // The claim of 100 passes the 1 MiB limit, but the data unpacks to 2 MiB. The claim is
    // therefore enforced during unpacking too, and the message names the claim, not the limit.
    QTest::newRow("unpacks beyond its UZL, within the limit")
        << 200 << Envelope("100", QString::number(strRepeatedHex.size() / 2), strRepeatedHex) << qint64(1024 * 1024)
        << "Uncompressed Data Is Longer Than Its Claimed Size: UZL is 100 bytes.";
    // Claims 20 bytes for data of 21, so the bound is exact, with no slack for rounding.
    QTest::newRow("UZL one byte short") << 200 << Envelope(QString::number(xml.size() - 1), strPacked, strHex)
                                        << qint64(0)
                                        << QStringLiteral("Uncompressed Data Is Longer Than Its Claimed Size: UZL "
                                                          "is %1 bytes.")
                                               .arg(xml.size() - 1);
    // An absent UZL reads as 0, and any output at all is then longer than claimed.
    QTest::newRow("UZL missing") << 200 << "<R><ZL>" + strPacked + "</ZL><D>" + strHex + "</D></R>" << qint64(0)
                                 << "Uncompressed Data Is Longer Than Its Claimed Size: UZL is 0 bytes.";
    // 8 digits and a ZL of 4 agree, so the size check passes and it is the unpacking that fails.
    QTest::newRow("corrupt data") << 200 << Envelope(strSizes, "4", "00112233") << qint64(0) << strEmpty;
    // The length still matches ZL, but lower-case digits decode to other bytes (see
    // toBinaryArray_data), so the packed stream is ruined.
    QTest::newRow("lower-case hex") << 200 << Envelope(strSizes, strPacked, strHex.toLower()) << qint64(0)
                                    << strEmpty;
    // Half the digits with a ZL that fits them: 60 digits become 30, and ZL becomes 15. The sizes
    // agree, so the missing end shows only while unpacking.
    QTest::newRow("stream cut short")
        << 200 << Envelope(strSizes, QString::number(strHex.size() / 4), strHex.left(strHex.size() / 2))
        << qint64(0) << strEmpty;
    // Unpacking succeeds with 5 bytes, but the text ends at the first NUL and is therefore empty.
    QTest::newRow("unpacks to a NUL first") << 200 << Envelope(QByteArray("\0<a/>", 5)) << qint64(0) << strEmpty;
}

void TestResultDownload::failsWithLastError()
{
    QFETCH(int, status);
    QFETCH(QString, answer);
    QFETCH(qint64, maxSize);
    QFETCH(QString, expected);

    QString strError;
    QVERIFY2(m_pServer->SetAnswer("*", FixtureAnswer::Status(status, answer, "text/xml"), strError),
             qPrintable(strError));
    CRemoteReqConf::CReportRequest request = RequestFor(m_pServer->Port());
    CMetaStructResMgr manager;
    // A maxSize of 0 leaves the manager's own limit in force, which the rows quoting 536870912
    // rely on.
    if (maxSize > 0)
        manager.SetMaxResultSize(maxSize);
    QString strXml;
    bool bOk = true;
    QStringList log;
    {
        const VogTest::MessageCapture capture;
        bOk = manager.GetMetaStruct(request, QString(), strXml);
        log = capture.Messages();
    }
    QVERIFY(!bOk);
    QVERIFY(strXml.isEmpty());
    // Only the server error row still contains %1 here; the other rows were filled in when they
    // were built, so the replacement leaves them alone.
    QCOMPARE(manager.GetLastError(), expected.replace("%1", QString::number(m_pServer->Port())));
    // The log must hold the error on a line of its own, in the same words the caller gets.
    QVERIFY(log.join('\n').contains("\r\n" + manager.GetLastError() + "\r\n"));
    // The address tried stays readable after the failure.
    QVERIFY2(manager.getUrl().startsWith(QStringLiteral("http://127.0.0.1:%1/qjServlet?type=action&")
                                             .arg(m_pServer->Port())),
             qPrintable(manager.getUrl()));
    // One request exactly: a failure is not followed by a second attempt.
    QCOMPARE(m_pServer->Requests().size(), 1);
}

void TestResultDownload::refusesInvalidServer_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("port");

    QTest::newRow("no address") << "" << 80;
    QTest::newRow("negative port") << "127.0.0.1" << -1;
}

// The check comes before any address is built, so getUrl() stays empty, unlike a failure after
// sending, where the address tried is kept.
void TestResultDownload::refusesInvalidServer()
{
    QFETCH(QString, ip);
    QFETCH(int, port);

    CRemoteReqConf::CReportRequest request = RequestFor(m_pServer->Port());
    request.server.ip = ip;
    request.server.port = port;
    CMetaStructResMgr manager;
    QString strXml;
    const VogTest::MessageCapture capture;
    QVERIFY(!manager.GetMetaStruct(request, QString(), strXml));
    QCOMPARE(manager.GetLastError(), QString("Server Conf Parameters Is Invalid."));
    QCOMPARE(manager.getUrl(), QString());
}

// Port 0 is let through although -1 is refused. The request is then tried and fails as a network
// error, with code 0 because no HTTP status was received.
void TestResultDownload::portZeroPassesTheCheck()
{
    CRemoteReqConf::CReportRequest request = RequestFor(0);
    CMetaStructResMgr manager;
    QString strXml;
    const VogTest::MessageCapture capture;
    QVERIFY(!manager.GetMetaStruct(request, QString(), strXml));
    QVERIFY2(manager.GetLastError().startsWith(QStringLiteral("发送POST请求出错：错误码（ 0 ) 地址（ http://127.0.0.1:0/qjServlet")),
             qPrintable(manager.GetLastError()));
}

void TestResultDownload::toBinaryArray_data()
{
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<QByteArray>("bytes");

    // The length is given because the second byte is 00 and would otherwise end the literal.
    QTest::newRow("upper case") << QByteArray("4F00FFA0") << QByteArray("\x4F\x00\xFF\xA0", 4);
    // The decoder does not reject "4f". The expected 6F agrees with upper-case arithmetic applied
    // to f: 0x66 - 0x41 + 10 is 0x2F, which added to 0x40 gives 0x6F.
    QTest::newRow("lower case is not hex") << QByteArray("4f") << QByteArray("\x6F");
    QTest::newRow("odd last digit ignored") << QByteArray("41424") << QByteArray("AB");
    // No whole pair means zero bytes, yet the test still expects a buffer, holding only the
    // terminator.
    QTest::newRow("one digit") << QByteArray("4") << QByteArray();
}

void TestResultDownload::toBinaryArray()
{
    QFETCH(QByteArray, hex);
    QFETCH(QByteArray, bytes);

    unsigned char* pBytes = nullptr;
    // A start value that matches no row, so a call that leaves the count alone is noticed.
    quint64 nCount = 99;
    ToBinaryArray(hex.constData(), quint64(hex.size()), &pBytes, nCount);
    // The buffer belongs to the caller and is released with delete[]. Taking ownership before the
    // first check keeps a failing row from leaking it.
    const std::unique_ptr<unsigned char[]> owned(pBytes);
    QVERIFY(pBytes);
    QCOMPARE(nCount, quint64(bytes.size()));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(pBytes), int(nCount)), bytes);
    // One extra zero byte follows the data and is not part of nCount, so the buffer can also be
    // read as a C string.
    QCOMPARE(pBytes[nCount], static_cast<unsigned char>(0));
}

void TestResultDownload::toBinaryArrayReplacesBuffer()
{
    // The buffer must come from new[], because a successful call frees the one it is handed.
    unsigned char* pBytes = new unsigned char[8]();
    quint64 nCount = 7;
    ToBinaryArray(nullptr, 2, &pBytes, nCount);   // nothing to do: outputs unchanged
    ToBinaryArray("41", 0, &pBytes, nCount);
    ToBinaryArray("41", 2, nullptr, nCount);
    QCOMPARE(nCount, quint64(7));
    ToBinaryArray("4142", 4, &pBytes, nCount);   // frees the old buffer (the sanitizer build checks it)
    // Owned only now: the call above replaced the pointer, and an owner created earlier would free
    // the old buffer a second time.
    const std::unique_ptr<unsigned char[]> owned(pBytes);
    QCOMPARE(nCount, quint64(2));
    // Built without a length, so this also depends on the terminating zero after the two bytes.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(pBytes)), QByteArray("AB"));
}

// No test here needs a window, so a QCoreApplication is enough and no display is required.
QTEST_GUILESS_MAIN(TestResultDownload)
#include "tst_resultdownload.moc"
