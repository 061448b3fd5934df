// Images by address and HTML cell images against fixture report servers: one
// request per distinct address, the authId only for the report server, and the
// exact text of each failure.

#include "FixtureServer.h"
#include "Manager/CMetaStructResMgr.h"
#include "resmgrtestutil.h"
#include "testsupport.h"

#include <QImage>
#include <QtTest>

using VogTest::FixtureAnswer;
using VogTest::FixtureRequest;
using VogTest::FixtureServer;

namespace {

const QString kImageAccept = QStringLiteral(
    "text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,image/apng,*/*;q=0.8,"
    "application/signed-exchange;v=b3");
const QString kGreenPng = QStringLiteral(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGNg+M8AAAICAQB7CYF4AAAAAElFTkSuQmCC");

// Path and query must match exactly, case included, so /red-blue.png and /RED-BLUE.png are counted
// apart, and an empty strQuery matches requests without a query.
int RequestsFor(const QVector<FixtureRequest>& requests, const QString& strPath, const QString& strQuery)
{
    int nCount = 0;
    for (const FixtureRequest& request : requests)
        nCount += request.path == strPath && request.query == strQuery ? 1 : 0;
    return nCount;
}

}  // namespace

// QtTest calls init before and cleanup after each test function and each data row, so every run
// has two new servers whose request logs start empty. The tests then drive a manager and read
// those logs to see what really went over the wire.
class TestImageCache : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fetchesOncePerAddress();
    void sendsAuthIdOnlyToReportServer_data();
    void sendsAuthIdOnlyToReportServer();
    void imageFailsWithLastError_data();
    void imageFailsWithLastError();
    void fetchesServerDrawnBarcode();
    void imagesOutliveManager();
    void rendersHtmlCell();
    void htmlFailsWithLastError_data();
    void htmlFailsWithLastError();

private:
    // The manager learns the report server from a result download from m_pServer.
    void DownloadResult(CMetaStructResMgr& manager);

    std::unique_ptr<FixtureServer> m_pServer;   // the report server
    std::unique_ptr<FixtureServer> m_pOther;    // another host
};

// Both servers serve the same folder, so a picture exists on either and the address alone tells
// them apart. When a check fails here QtTest does not run the test function.
void TestImageCache::init()
{
    QString strError;
    m_pServer = std::make_unique<FixtureServer>(VogTest::FixturePath("resmgr"));
    QVERIFY2(m_pServer->Start(strError), qPrintable(strError));
    m_pOther = std::make_unique<FixtureServer>(VogTest::FixturePath("resmgr"));
    QVERIFY2(m_pOther->Start(strError), qPrintable(strError));
    QVERIFY2(m_pServer->SetAnswer("/qjServlet", FixtureAnswer::Status(200, ResMgrTest::Envelope("<a/>"), "text/xml"),
                                  strError),
             qPrintable(strError));
}

void TestImageCache::cleanup()
{
    m_pServer.reset();
    m_pOther.reset();
}

// The download leaves a request in m_pServer's log, which tests that count requests must include:
// fetchesServerDrawnBarcode expects two.
void TestImageCache::DownloadResult(CMetaStructResMgr& manager)
{
    CRemoteReqConf::CReportRequest request = ResMgrTest::RequestFor(m_pServer->Port());
    QString strXml;
    QVERIFY2(manager.GetMetaStruct(request, QString(), strXml), qPrintable(manager.GetLastError()));
}

// Asks for five distinct addresses over and over and expects one request for each, whether the
// address gave a picture, a file that is no picture or a 404.
void TestImageCache::fetchesOncePerAddress()
{
    CMetaStructResMgr manager;
    const QString strRedBlue = m_pServer->Url("red-blue.png");
    const QString strOtherKey = m_pServer->Url("red-blue.png?v=1");
    const QString strUpper = m_pServer->Url("RED-BLUE.png");
    const QString strNotImage = m_pServer->Url("notimage.txt");
    const QString strMissing = m_pServer->Url("missing.png");
    const QString strNotFound = QStringLiteral("发送GET请求出错：错误码（ 404 ）地址（ %1 ）错误信息（ Error transferring "
                                               "%1 - server replied: Not Found ）");

    QImage* pFirst = manager.GetResByURL(strRedBlue, EmMetaResourcePicture, "application/json", "");
    QVERIFY2(pFirst, qPrintable(manager.GetLastError()));
    QCOMPARE(pFirst->size(), QSize(3, 2));
    QCOMPARE(pFirst->pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(pFirst->pixelColor(2, 1), QColor(Qt::blue));

    const VogTest::MessageCapture capture;   // the failures below are logged
    // Each round makes six look-ups, so with the first fetch above there are 3001 calls for five
    // requests. The failures take turns, so each must bring back its own text and not the one set
    // last.
    for (int i = 0; i < 500; ++i) {
        // Type, content type and authId play no part in the look-up.
        QCOMPARE(manager.GetResByURL(strRedBlue, EmMetaResourceHtml, "image/png", "x"), pFirst);
        QCOMPARE(manager.GetResByURL(strRedBlue.toStdString(), EmMetaResourcePicture, "", ""), pFirst);
        QImage* pOther = manager.GetResByURL(strOtherKey, EmMetaResourcePicture, "application/json", "");
        // The query is part of the key, even though the path on the server is the same.
        QVERIFY(pOther && pOther != pFirst);
        QVERIFY(!manager.GetResByURL(strUpper, EmMetaResourcePicture, "application/json", ""));
        QCOMPARE(manager.GetLastError(), strNotFound.arg(m_pServer->Url("RED-BLUE.png")));
        QVERIFY(!manager.GetResByURL(strNotImage, EmMetaResourcePicture, "application/json", ""));
        QCOMPARE(manager.GetLastError(), QString("Invalid Picture File Content!"));
        QVERIFY(!manager.GetResByURL(strMissing, EmMetaResourcePicture, "application/json", ""));
        QCOMPARE(manager.GetLastError(), strNotFound.arg(strMissing));
    }
    QCOMPARE(manager.FindResByURL(strRedBlue), pFirst);
    // FindResByURL gives null for an address whose fetch failed, though the manager remembers the
    // failure. Both calls come before the log is read, so the count of five shows they send
    // nothing.
    QVERIFY(!manager.FindResByURL(strNotImage));

    const QVector<FixtureRequest> requests = m_pServer->Requests();
    QCOMPARE(requests.size(), 5);
    QCOMPARE(RequestsFor(requests, "/red-blue.png", ""), 1);
    QCOMPARE(RequestsFor(requests, "/red-blue.png", "v=1"), 1);
    QCOMPARE(RequestsFor(requests, "/RED-BLUE.png", ""), 1);
    QCOMPARE(RequestsFor(requests, "/notimage.txt", ""), 1);
    QCOMPARE(RequestsFor(requests, "/missing.png", ""), 1);
    // requests[0] is the fetch before the loop, so its content type argument is the one that must
    // arrive as the header.
    QCOMPARE(requests[0].method, QString("GET"));
    QCOMPARE(requests[0].Header("accept"), kImageAccept);
    QCOMPARE(requests[0].Header("Content-Type"), QString("application/json"));
}

// The token goes out only when a result has been downloaded and the picture lies on the same
// server. The port counts as part of that server, the case of the scheme does not.
void TestImageCache::sendsAuthIdOnlyToReportServer_data()
{
    QTest::addColumn<bool>("downloaded");   // the manager fetched a result from the report server
    QTest::addColumn<bool>("reportServer");   // the picture is on the report server
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<bool>("sent");

    QTest::newRow("report server") << true << true << "http" << true;
    QTest::newRow("report server, scheme in capitals") << true << true << "HTTP" << true;
    QTest::newRow("other port of the same host") << true << false << "http" << false;
    QTest::newRow("no result downloaded") << false << true << "http" << false;
}

void TestImageCache::sendsAuthIdOnlyToReportServer()
{
    QFETCH(bool, downloaded);
    QFETCH(bool, reportServer);
    QFETCH(QString, scheme);
    QFETCH(bool, sent);

    CMetaStructResMgr manager;
    if (downloaded)
        DownloadResult(manager);
    FixtureServer& server = reportServer ? *m_pServer : *m_pOther;
    // mid(4) cuts the http off the server's address and leaves ://host:port/green.png, and the
    // row's scheme is put in front of that.
    const QString strUrl = scheme + server.Url("green.png").mid(4);
    QVERIFY2(manager.GetResByURL(strUrl, EmMetaResourcePicture, "application/json", "tok-1"),
             qPrintable(manager.GetLastError()));

    const QVector<FixtureRequest> requests = server.Requests();
    QCOMPARE(requests.last().path, QString("/green.png"));
    QCOMPARE(requests.last().HasHeader("authId"), sent);
    if (sent)
        QCOMPARE(requests.last().Header("authId"), QString("tok-1"));
}

void TestImageCache::imageFailsWithLastError_data()
{
    QTest::addColumn<QString>("url");   // %1 stands for the report server's address
    QTest::addColumn<QString>("expected");

    // arg with two texts fills %1 and %2 in one pass, so no %1 is left for the later replacement
    // by the server's address.
    const QString strRefused =
        QStringLiteral("发送GET请求出错：错误码（ 0 ）地址（ %1 ）错误信息（ 地址的协议“%2”不受支持，只允许 http 和 https ）");
    QTest::newRow("empty address") << "" << "HTTP Request URL Is Empty!";
    QTest::newRow("not found")
        << "%1missing.png"
        << "发送GET请求出错：错误码（ 404 ）地址（ %1missing.png ）错误信息（ Error transferring %1missing.png - server "
           "replied: Not Found ）";
    QTest::newRow("not a picture") << "%1notimage.txt" << "Invalid Picture File Content!";
    // 20000 x 20000 is 400,000,000 pixels, four times the accepted 100,000,000.
    QTest::newRow("claims 400 megapixels")
        << "%1huge.png" << "Picture Too Large: 20000 x 20000 Pixels, At Most 100000000 Are Accepted.";
    QTest::newRow("file address") << "file:///etc/hostname" << strRefused.arg("file:///etc/hostname", "file");
    // The http in the query must not make the address pass: the scheme decides, and the message
    // gives the address without its query.
    QTest::newRow("web address in a file address's query")
        << "file:///etc/hostname?http://x/" << strRefused.arg("file:///etc/hostname", "file");
    QTest::newRow("local path") << "/etc/hostname" << strRefused.arg("file:///etc/hostname", "file");
    QTest::newRow("resource address") << "qrc:/x.png" << strRefused.arg("qrc:/x.png", "qrc");
}

// Follows one failing address through the first call, a repeat, ForgetFailures and two more calls.
// An address on the server costs one request in each run, so two in all; the empty and refused
// ones cost none.
void TestImageCache::imageFailsWithLastError()
{
    QFETCH(QString, url);
    QFETCH(QString, expected);

    CMetaStructResMgr manager;
    const QString strBase = m_pServer->BaseUrl();
    const QString strUrl = QString(url).replace("%1", strBase);
    expected.replace("%1", strBase);
    const VogTest::MessageCapture capture;
    QVERIFY(!manager.GetResByURL(strUrl, EmMetaResourcePicture, "application/json", ""));
    QCOMPARE(manager.GetLastError(), expected);
    QVERIFY(!manager.FindResByURL(strUrl));
    const int nRequests = m_pServer->Requests().size();
    QCOMPARE(nRequests, strUrl.startsWith(strBase) ? 1 : 0);
    // Within a run a failed address fails again with the same text, without a request.
    QVERIFY(!manager.GetResByURL(strUrl, EmMetaResourcePicture, "application/json", ""));
    QCOMPARE(manager.GetLastError(), expected);
    QCOMPARE(m_pServer->Requests().size(), nRequests);
    // The next run asks once more.
    QCOMPARE(manager.ForgetFailures(), !strUrl.isEmpty());
    // ForgetFailures returned true if there was a failure to drop; the empty address is not
    // remembered, so it gives false. The first call here asks again and the second is answered
    // from memory.
    for (int i = 0; i < 2; ++i) {
        QVERIFY(!manager.GetResByURL(strUrl, EmMetaResourcePicture, "application/json", ""));
        QCOMPARE(manager.GetLastError(), expected);
    }
    QCOMPARE(m_pServer->Requests().size(), 2 * nRequests);
}

void TestImageCache::fetchesServerDrawnBarcode()
{
    QString strError;
    QVERIFY2(m_pServer->SetAnswer("/CreateBarcodeServlet", FixtureAnswer::File("green.png"), strError),
             qPrintable(strError));
    CMetaStructResMgr manager;
    // The download comes first so that the manager knows the report server and sends the authId
    // with the barcode request.
    DownloadResult(manager);
    // The cell reader encodes the values twice; the address must travel exactly as built.
    const QString strQuery = QStringLiteral("type=code128&orientation=0&showText=true&msg=A%2520B%253A%252F%252F"
                                            "&height=40&moduleWidth=0.21&fontName=%25E5%25AE%258B%25E4%25BD%2593"
                                            "&fontSize=9pt");
    const std::string address = (m_pServer->Url("CreateBarcodeServlet?") + strQuery).toStdString();
    QImage* pImage = manager.GetResByURL(address, EmMetaResourcePicture, "application/json", "tok-1");
    QVERIFY2(pImage, qPrintable(manager.GetLastError()));
    QCOMPARE(manager.GetResByURL(address, EmMetaResourcePicture, "application/json", "tok-1"), pImage);

    const QVector<FixtureRequest> requests = m_pServer->Requests();
    QCOMPARE(requests.size(), 2);   // the result, then the barcode once
    QCOMPARE(requests[1].path, QString("/CreateBarcodeServlet"));
    // Compared undecoded: A%2520B must not arrive as A%20B or with its percent signs encoded once
    // more.
    QCOMPARE(requests[1].query, strQuery);
    QCOMPARE(requests[1].Header("authId"), QString("tok-1"));
}

void TestImageCache::imagesOutliveManager()
{
    auto pManager = std::make_unique<CMetaStructResMgr>();
    QImage* pImage =
        pManager->GetResByURL(m_pServer->Url("green.png"), EmMetaResourcePicture, "application/json", "");
    QVERIFY2(pImage, qPrintable(pManager->GetLastError()));
    // The manager is destroyed before the pixel is read, so a returned picture must not die with
    // it: callers may keep the pointer longer than the manager.
    pManager.reset();
    QCOMPARE(pImage->pixelColor(0, 0), QColor(Qt::green));
}

void TestImageCache::rendersHtmlCell()
{
    QString strError;
    QVERIFY2(m_pServer->SetAnswer("/api/html/image",
                                  FixtureAnswer::Json("{\"success\":true,\"content\":\"" + kGreenPng + "\"}"), strError),
             qPrintable(strError));
    CMetaStructResMgr manager;
    const QString strHtml = QStringLiteral("<p>合计 <b>12</b></p>");
    const VogTest::MessageCapture capture;
    // The four numbers after 120 and 40 shrink the area: 40 - 2 - 3 gives the height 35 and 120 -
    // 4 - 5 the width 111, as checked below. The table row itself keeps the full 40.
    QImage* pImage = manager.GetHTMLRes(m_pServer->BaseUrl(), strHtml, 120, 40, 2, 3, 4, 5,
                                        "color:\"red\"<i>&amp;", "tok-1");
    QVERIFY2(pImage, qPrintable(manager.GetLastError()));
    QCOMPARE(pImage->pixelColor(0, 0), QColor(Qt::green));
    // The fragment alone is the key: another size, style or server finds the same image.
    QCOMPARE(manager.GetHTMLRes(m_pOther->BaseUrl(), strHtml, 50, 50, 0, 0, 0, 0, "", ""), pImage);
    QCOMPARE(manager.FindResByURL(strHtml), pImage);

    const QVector<FixtureRequest> requests = m_pServer->Requests();
    QCOMPARE(requests.size(), 1);
    QVERIFY(m_pOther->Requests().isEmpty());
    const FixtureRequest& sent = requests[0];
    QCOMPARE(sent.method, QString("POST"));
    QCOMPARE(sent.path, QString("/api/html/image"));
    // The authId travels although no result was downloaded: here the caller names the server
    // itself.
    QCOMPARE(sent.Header("authId"), QString("tok-1"));
    QCOMPARE(sent.Header("accept"), QString("application/json;charset=UTF-8"));
    const QStringList parts = sent.MultipartFields();
    QCOMPARE(parts.size(), 3);
    QCOMPARE(parts.mid(1), (QStringList{"height=35", "width=111"}));
    QVERIFY(parts[0].startsWith("data=<!DOCTYPE html><html><head>"));
    // Drops the field name and the equals sign, data= being five characters.
    const QString strDocument = parts[0].mid(5);
    const QString strRow = QStringLiteral("<tr height=\"");
    // Fixes the length of everything up to the row's height value without repeating it here: text
    // added to or taken from the head of the document moves this position.
    QCOMPARE(strDocument.indexOf(strRow) + strRow.size(), 1323);
    // From the height value on the document is compared in full. The style is escaped for the
    // attribute, so even the & of an entity is escaped again, while the fragment goes in as it is.
    QCOMPARE(strDocument.mid(1323),
             QStringLiteral("40\"><td class=\"er-htmlshow\" style=\"display:table-cell;overflow: hidden;"
                            "color:&quot;red&quot;&lt;i&gt;&amp;amp;\"><div style=\"font-size:100%;width:111px;"
                            "max-height:35px;\"><p>合计 <b>12</b></p></div></td></tbody></table></body></html>"));
}

void TestImageCache::htmlFailsWithLastError_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<FixtureAnswer>("answer");
    QTest::addColumn<QString>("expected");   // %1 stands for the report server's address

    const QString strNoMessage = QStringLiteral("Html Image Request Failed Without A Message.");
    // Refused before sending, so the answer given here is not used.
    QTest::newRow("empty fragment") << "" << FixtureAnswer::Json("{}") << "HTTP Request Html Is Empty!";
    QTest::newRow("server error")
        << "<p/>" << FixtureAnswer::Status(500, "{}")
        << "发送POST请求出错：错误码（ 500 ）地址（ %1api/html/image ）错误信息（ Error transferring %1api/html/image - "
           "server replied: Internal Server Error ）";
    QTest::newRow("not JSON") << "<p/>" << FixtureAnswer::Json("<html>busy</html>")
                              << "Html Image Response Is Not JSON: illegal value";
    // The server's own msg becomes the last error word for word.
    QTest::newRow("refused with a message") << "<p/>" << FixtureAnswer::Json("{\"success\":false,\"msg\":\"渲染失败\"}")
                                            << "渲染失败";
    QTest::newRow("refused without a message") << "<p/>" << FixtureAnswer::Json("{\"success\":false}")
                                               << strNoMessage;
    // success must be a JSON boolean: the text true counts as a refusal even though a picture
    // comes with it.
    QTest::newRow("success as text") << "<p/>"
                                     << FixtureAnswer::Json("{\"success\":\"true\",\"content\":\"" + kGreenPng + "\"}")
                                     << strNoMessage;
    QTest::newRow("content not a picture")
        << "<p/>" << FixtureAnswer::Json("{\"success\":true,\"content\":\"bm90IGFuIGltYWdl\"}")
        << "Invalid Picture File Content!";
    QTest::newRow("no content") << "<p/>" << FixtureAnswer::Json("{\"success\":true}")
                                << "Invalid Picture File Content!";
}

void TestImageCache::htmlFailsWithLastError()
{
    QFETCH(QString, html);
    QFETCH(FixtureAnswer, answer);
    QFETCH(QString, expected);

    QString strError;
    QVERIFY2(m_pServer->SetAnswer("/api/html/image", answer, strError), qPrintable(strError));
    CMetaStructResMgr manager;
    const VogTest::MessageCapture capture;
    // Two rounds because HTML failures are not remembered, unlike the failed addresses in
    // imageFailsWithLastError: the second call must send its own request and end with the same
    // text.
    for (int i = 0; i < 2; ++i) {
        QVERIFY(!manager.GetHTMLRes(m_pServer->BaseUrl(), html, 100, 20, 0, 0, 0, 0, "", ""));
        QCOMPARE(manager.GetLastError(), QString(expected).replace("%1", m_pServer->BaseUrl()));
    }
    QVERIFY(!manager.FindResByURL(html));
    // Nothing failed is kept: each call asks again.
    QCOMPARE(m_pServer->Requests().size(), html.isEmpty() ? 0 : 2);
}

// QImage works without a QGuiApplication, so a main without a GUI is enough.
QTEST_GUILESS_MAIN(TestImageCache)
#include "tst_imagecache.moc"
