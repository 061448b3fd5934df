// The real vogPrinter on a real X server, its report still loading from a
// slow report server: closing the preview or the progress window, or pressing
// 取消, cancels the load, the task ends cancelled and the process ends.
// Windows are closed as a window manager asks a program to close them.

#include "CRequestInfo.h"
#include "FixtureServer.h"
#include "clienttask.h"
#include "enginetestutil.h"
#include "printtestutil.h"
#include "testsupport.h"
#include "traydisplay.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <xcb/xcb.h>

using ClientTest::ClientTask;
using VogTest::FixtureAnswer;

namespace {

const int kWaitMs = 30000;
// Far longer than any wait of the test: the body never comes while it runs.
const int kSlowBodyMs = 600000;

QString FileText(const QString& strRelative)
{
    QFile file(VogTest::FixturePath(strRelative));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The visible windows of a process, as xdotool finds them by their _NET_WM_PID.
QStringList VisibleWindows(qint64 nPid)
{
    QProcess xdotool;
    xdotool.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(nPid)});
    xdotool.waitForFinished(kWaitMs);
    return QString::fromUtf8(xdotool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

xcb_atom_t Atom(xcb_connection_t* pConnection, const char* szName)
{
    xcb_intern_atom_reply_t* pReply =
        xcb_intern_atom_reply(pConnection, xcb_intern_atom(pConnection, 0, strlen(szName), szName), nullptr);
    const xcb_atom_t atom = pReply ? pReply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(pReply);
    return atom;
}

// Asks the window to close, as a window manager does for its close button.
bool AskToClose(const QString& strWindow)
{
    xcb_connection_t* pConnection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(pConnection)) {
        xcb_disconnect(pConnection);
        return false;
    }
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = strWindow.toUInt();
    event.type = Atom(pConnection, "WM_PROTOCOLS");
    event.data.data32[0] = Atom(pConnection, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // Checked, so the request check below waits for the server's answer: a
    // message flushed and disconnected at once can be dropped with the
    // connection before the server has passed it on.
    const xcb_void_cookie_t cookie = xcb_send_event_checked(pConnection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                                                            reinterpret_cast<const char*>(&event));
    xcb_generic_error_t* pError = xcb_request_check(pConnection, cookie);
    const bool bSent = pError == nullptr && !xcb_connection_has_error(pConnection);
    free(pError);
    xcb_disconnect(pConnection);
    return bSent;
}

bool PressKey(const QString& strWindow, const QString& strKey)
{
    QProcess xdotool;
    xdotool.start("xdotool", {"windowfocus", "--sync", strWindow, "key", strKey});
    return xdotool.waitForFinished(kWaitMs) && xdotool.exitCode() == 0;
}

}  // namespace

class TestCloseWhileLoading : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void closedWhileLoading_data();
    void closedWhileLoading();

private:
    VogTest::FixtureServer m_server;
};

void TestCloseWhileLoading::initTestCase()
{
    QString strError;
    QVERIFY2(m_server.Start(strError), qPrintable(strError));
    const QString strTemplate = EngineTest::Envelope(FileText("templateroad/rows.vxr"));
    const QString strData = EngineTest::Envelope(FileText("layout/rows100.json"));
    QVERIFY2(m_server.SetAnswer("/rows", FixtureAnswer::Json(strTemplate), strError), qPrintable(strError));
    QVERIFY2(m_server.SetAnswer("/data", FixtureAnswer::Json(strData), strError), qPrintable(strError));
    QVERIFY2(m_server.SetAnswer("/slowrows", FixtureAnswer::SlowBody(kSlowBodyMs, FixtureAnswer::Json(strTemplate)),
                                strError),
             qPrintable(strError));
    QVERIFY2(m_server.SetAnswer("/slowdata", FixtureAnswer::SlowBody(kSlowBodyMs, FixtureAnswer::Json(strData)),
                                strError),
             qPrintable(strError));
    QVERIFY2(m_server.SetAnswer("/ctx/qjServlet", FixtureAnswer::SlowBody(kSlowBodyMs, FixtureAnswer::Status(200, "<R/>")),
                                strError),
             qPrintable(strError));
}

void TestCloseWhileLoading::closedWhileLoading_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("templatePath");   // empty: a finished result is loaded
    QTest::addColumn<QString>("dataPath");
    QTest::addColumn<QString>("slowPath");
    QTest::addColumn<QString>("key");   // empty: the window is closed
    QTest::newRow("preview closed, template under way") << 1 << "slowrows" << "data" << "/slowrows" << QString();
    QTest::newRow("preview closed, data under way") << 1 << "rows" << "slowdata" << "/slowdata" << QString();
    QTest::newRow("direct print, progress window closed") << 0 << "slowrows" << "data" << "/slowrows" << QString();
    // The cancel button has the progress window's only focus.
    QTest::newRow("direct print, 取消 pressed") << 0 << "slowrows" << "data" << "/slowrows" << "space";
    QTest::newRow("preview closed, result under way") << 1 << QString() << QString() << "/ctx/qjServlet"
                                                      << QString();
}

void TestCloseWhileLoading::closedWhileLoading()
{
    QFETCH(int, mode);
    QFETCH(QString, templatePath);
    QFETCH(QString, dataPath);
    QFETCH(QString, slowPath);
    QFETCH(QString, key);
    m_server.ClearRequests();
    const QJsonObject request{{"title", "Rows"},
                              {"fileTypeName", "vxr"},
                              {"mode", mode},
                              {"templateUrl", QJsonObject{{"url", m_server.Url(templatePath)}}},
                              {"dataUrl", QJsonObject{{"url", m_server.Url(dataPath)}}}};
    const QString strRequest = templatePath.isEmpty()
                                   ? PrintTest::ResultRequest(mode, "Result", m_server.Port(), "r.rsx")
                                   : QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact));
    ClientTask task;
    QString strError;
    QVERIFY2(task.Seed(strRequest, strError), qPrintable(strError));

    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    client.setProcessEnvironment(environment);
    client.start(QStringLiteral(VOG_PRINTER_PROGRAM), {task.Id()});
    QVERIFY2(client.waitForStarted(kWaitMs), qPrintable(client.errorString()));
    const auto stopClient = qScopeGuard([&client] {
        if (client.state() != QProcess::NotRunning) {
            client.kill();
            client.waitForFinished(kWaitMs);
        }
    });

    // The slow download is under way and the task runs.
    const auto slowAsked = [&] {
        for (const VogTest::FixtureRequest& received : m_server.Requests()) {
            if (received.path == slowPath)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(slowAsked(), kWaitMs);
    QCOMPARE(task.ReadRow()->getStatus(), int(CRequestInfo::Running));
    QTRY_VERIFY_WITH_TIMEOUT(!VisibleWindows(client.processId()).isEmpty(), kWaitMs);
    const QStringList windows = VisibleWindows(client.processId());
    QCOMPARE(windows.size(), 1);   // the preview, or a direct print's progress window

    // A request that reaches the window before the program has taken it over
    // is lost, as a first click can be: asked again, as a person would.
    // A slow client (a sanitizer build) may take its window down and still be
    // ending when the next try comes: a try that finds the window gone is no
    // failure.
    for (int nTry = 0; nTry < 10 && client.state() != QProcess::NotRunning; ++nTry) {
        const bool bSent = key.isEmpty() ? AskToClose(windows.first()) : PressKey(windows.first(), key);
        QVERIFY2(bSent || !VisibleWindows(client.processId()).contains(windows.first()),
                 "the request to close could not reach the window, which is still shown");
        client.waitForFinished(1000);
    }
    QVERIFY2(client.state() == QProcess::NotRunning || client.waitForFinished(kWaitMs),
             qPrintable(QStringLiteral("the client did not end after the load was cancelled (state %1)")
                            .arg(task.ReadRow()->getStatus())));
    QCOMPARE(client.exitStatus(), QProcess::NormalExit);
    QCOMPARE(client.exitCode(), 0);
    const auto pRow = task.ReadRow();
    QCOMPARE(pRow->getStatus(), int(CRequestInfo::Cancelled));
    QCOMPARE(pRow->GetErrorDesc(), QString("用户在加载完成前取消了任务"));
    QVERIFY(pRow->getEndTime().isValid());
}

int main(int argc, char* argv[])
{
    return VogTest::ExecOnTrayDisplay<QCoreApplication, TestCloseWhileLoading>(argc, argv);
}

#include "tst_closewhileloading.moc"
