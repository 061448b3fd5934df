// A real browser page calls the print service: headless Chromium loads a page
// from the fixture server, the page calls the service by JSONP and by POST as a
// report page does, and sends what it received back to its own server.

#include "FixtureServer.h"
#include "VogDB.h"
#include "browser.h"
#include "servicetestutil.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>

namespace {

using VogTest::Browser;

// What the page posted to /result, or an empty object after the wait.
QJsonObject WaitForResult(VogTest::FixtureServer& server, Browser& browser)
{
    // Polls every 100 ms, scanning the recorded requests from the start each time, so the first
    // post to /result wins. Only the sleeps are counted, so the real wait runs somewhat longer
    // than PageWaitMs(). A body that is not a JSON object also comes back as an empty object,
    // which callers treat like a timeout.
    for (int nWaited = 0; nWaited < Browser::PageWaitMs(); nWaited += 100) {
        for (const VogTest::FixtureRequest& request : server.Requests()) {
            if (request.path == QLatin1String("/result"))
                return QJsonDocument::fromJson(request.body).object();
        }
        QThread::msleep(100);
    }
    // The requests that did arrive show how far the page got before it stalled.
    QStringList paths;
    for (const VogTest::FixtureRequest& request : server.Requests())
        paths << request.method + QLatin1Char(' ') + request.path;
    qWarning().noquote() << "the page sent no result; requests:" << paths.join(", ") << "browser output:"
                         << browser.Output();
    return QJsonObject();
}

}  // namespace

// Both fixture servers serve the same folder, so the two tests load the same page and differ only
// in its origin. Only the first server's origin goes into the service's settings; one service
// process, started once, answers both tests.
class TestServerBrowser : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void allowedPage();
    void pageOfAnotherOrigin();

private:
    VogTest::ServiceProcess m_service;
    VogTest::FixtureServer m_allowedServer{VogTest::FixturePath("server")};
    VogTest::FixtureServer m_otherServer{VogTest::FixturePath("server")};
};

void TestServerBrowser::initTestCase()
{
    // The order matters: the origin can be written only once the server runs and its URL is known,
    // and the settings must be on disk before the service starts.
    QString strError;
    QVERIFY2(m_allowedServer.Start(strError), qPrintable(strError));
    QVERIFY2(m_otherServer.Start(strError), qPrintable(strError));
    // The administrator lists the report server's pages in advance.
    QDir().mkpath(VogDB::DefaultFolder());
    QFile ini(VogDB::DefaultFolder() + "/VogServer.ini");
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // An origin is scheme, host and port with no slash after them, so the last character of the
    // base URL is cut off.
    ini.write("[Origins]\nallowed=" + m_allowedServer.BaseUrl().chopped(1).toUtf8() + "\n");
    // Closing flushes the buffered text, so the service, a separate process, finds the whole line.
    ini.close();
    QVERIFY2(m_service.Start(false, strError), qPrintable(strError));
}

void TestServerBrowser::allowedPage()
{
    Browser browser;
    QString strError;
    QVERIFY2(browser.Open(m_allowedServer.Url("page.html"), strError), qPrintable(strError));
    const QJsonObject result = WaitForResult(m_allowedServer, browser);
    browser.Stop();
    QVERIFY2(!result.isEmpty(), "the page sent no result");

    const QJsonObject jsonp = result.value("jsonp").toObject();
    QCOMPARE(jsonp.value("code").toString(), QString("task_accept"));
    QCOMPARE(jsonp.value("msg").toString(), QString("The test connection was successful."));
    QCOMPARE(jsonp.value("success").toBool(), true);

    const QJsonObject post = result.value("post").toObject();
    QCOMPARE(post.value("code").toString(), QString("task_accept"));
    const QJsonObject content = post.value("content").toObject();
    QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(content.value("batchId").toString()).hasMatch());
    // The default is the wrong answer on purpose: a missing field reads as true and fails here.
    QCOMPARE(content.value("systemBusy").toBool(true), false);

    // The name with a parenthesis is not echoed: the page gets the bare JSON.
    const QString strParenthesis = result.value("parenthesis").toString();
    QVERIFY2(strParenthesis.startsWith("{"), qPrintable(strParenthesis));
    QVERIFY(!strParenthesis.contains("alert"));
    // fromJson refuses text after the closing brace, so a leftover callback wrapper would give an
    // empty code and fail.
    QCOMPARE(QJsonDocument::fromJson(strParenthesis.toUtf8()).object().value("code").toString(),
             QString("task_accept"));
}

void TestServerBrowser::pageOfAnotherOrigin()
{
    Browser browser;
    QString strError;
    QVERIFY2(browser.Open(m_otherServer.Url("page.html"), strError), qPrintable(strError));
    const QJsonObject result = WaitForResult(m_otherServer, browser);
    browser.Stop();
    QVERIFY2(!result.isEmpty(), "the page sent no result");

    // The refusal names the origin in the same form as the settings list it, without the final
    // slash.
    const QString strRefused =
        QStringLiteral("The web page origin %1 may not use the print service").arg(m_otherServer.BaseUrl().chopped(1));
    for (const char* pszCall : {"jsonp", "post"}) {
        const QJsonObject answer = result.value(pszCall).toObject();
        QCOMPARE(answer.value("code").toString(), QString("param_invalid"));
        QCOMPARE(answer.value("msg").toString(), strRefused);
        // Defaults to true so that an answer lacking the field does not pass as a refusal.
        QCOMPARE(answer.value("success").toBool(true), false);
    }
}

QTEST_GUILESS_MAIN(TestServerBrowser)
#include "tst_serverbrowser.moc"
