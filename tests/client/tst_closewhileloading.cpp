// The real vogPrinter on a real X server, its report still loading from a
// slow report server: closing the preview or the progress window, or pressing
// 取消, cancels the load, the task ends cancelled and the process ends.
// Windows are closed as a window manager asks a program to close them.

#include "CRequestInfo.h"
#include "FixtureServer.h"
#include "clienttask.h"
#include "clientwindows.h"
#include "enginetestutil.h"
#include "printtestutil.h"
#include "testsupport.h"
#include "traydisplay.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

using ClientTest::ClientTask;
using ClientTest::VisibleWindows;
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
    QVERIFY2(task.StartOnDisplay(client, strError), qPrintable(strError));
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

    QVERIFY2(ClientTest::CloseUntilEnded(client, windows.first(), key, kWaitMs, strError),
             qPrintable(QStringLiteral("%1 (task state %2)").arg(strError).arg(task.ReadRow()->getStatus())));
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
