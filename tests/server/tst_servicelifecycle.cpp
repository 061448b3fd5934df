// The service's life with real processes: it outlives the question about a new
// web page (answered on the real dialog under Xvfb with a tray host), settles
// the task of a print client killed in each unfinished state, settles at start
// what a killed service left behind, and listens once port 20200 is free again.

#include "CRequestInfo.h"
#include "VogDB.h"
#include "servicetestutil.h"
#include "traydisplay.h"

#include <QHostAddress>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <csignal>

using namespace VogTest;

namespace {

const int kWaitMs = 30000;
const QByteArray kConnectionTest = R"({"mode": 9999})";

void VerifyGone(const QString& strTaskId)
{
    QString strWhy;
    QVERIFY2(SettledAsGone(strTaskId, strWhy), qPrintable(strWhy));
}

// Runs xdotool; the lines it printed, or an empty list when it failed.
QStringList Xdotool(const QStringList& arguments, bool& bOk)
{
    QProcess xdotool;
    xdotool.start("xdotool", arguments);
    bOk = xdotool.waitForFinished(kWaitMs) && xdotool.exitStatus() == QProcess::NormalExit;
    return QString::fromUtf8(xdotool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The visible windows of the service process under the test's X server.
QStringList VisibleServiceWindows()
{
    bool bOk = false;
    return Xdotool({"search", "--onlyvisible", "--classname", "vogServer"}, bOk);
}

}  // namespace

class TestServiceLifecycle : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void originQuestionKeepsServiceUp_data();
    void originQuestionKeepsServiceUp();
    void killedClientSettled_data();
    void killedClientSettled();
    void abandonedTasksSettledAtStart();
    void listensOncePortIsFree();
};

void TestServiceLifecycle::init()
{
    QVERIFY2(!PortAnswers(), "127.0.0.1:20200 answers before this case's service exists");
}

void TestServiceLifecycle::originQuestionKeepsServiceUp_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("listKey");
    // 拒绝 is the default button and has the focus; one Tab reaches 允许.
    QTest::newRow("allowed") << QStringList{"Tab", "space"} << "task_accept" << "Origins/allowed";
    QTest::newRow("refused") << QStringList{"Return"} << "param_invalid" << "Origins/refused";
}

void TestServiceLifecycle::originQuestionKeepsServiceUp()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, code);
    QFETCH(QString, listKey);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    ServiceProcess service;
    QString strError;
    QVERIFY2(service.Start(false, strError, environment), qPrintable(strError));
    QTRY_VERIFY_WITH_TIMEOUT(!VisibleServiceWindows().isEmpty(), kWaitMs);   // the tray icon
    const QStringList trayWindows = VisibleServiceWindows();

    const QString strOrigin = QStringLiteral("http://%1.example").arg(QTest::currentDataTag());
    QTcpSocket page;
    QByteArray answer;
    page.connectToHost(QStringLiteral("127.0.0.1"), 20200);
    QVERIFY(page.waitForConnected(kWaitMs));
    page.write(GetRequest(kConnectionTest, QString(), "Origin: " + strOrigin.toUtf8() + "\r\n"));
    QVERIFY(page.waitForBytesWritten(kWaitMs));

    // The question is a window of its own beside the tray icon's.
    QTRY_VERIFY_WITH_TIMEOUT(VisibleServiceWindows().size() > trayWindows.size(), kWaitMs);
    QString strDialog;
    for (const QString& strWindow : VisibleServiceWindows()) {
        if (!trayWindows.contains(strWindow))
            strDialog = strWindow;
    }
    QVERIFY2(!strDialog.isEmpty(), "the question's window was not found");
    bool bOk = false;
    Xdotool({"windowfocus", "--sync", strDialog}, bOk);
    QVERIFY(bOk);
    for (const QString& strKey : keys) {
        Xdotool({"key", "--delay", "100", strKey}, bOk);
        QVERIFY(bOk);
    }

    while (page.state() == QAbstractSocket::ConnectedState && page.waitForReadyRead(kWaitMs))
        answer += page.readAll();
    QCOMPARE(JsonOf(BodyOf(answer)).value("code").toString(), code);
    const QSettings settings(QDir::home().filePath(".vogprint/VogServer.ini"), QSettings::IniFormat);
    QVERIFY(settings.value(listKey).toStringList().contains(strOrigin));

    // The question is gone; the service and its tray icon are not: a
    // service that quit with its last window would answer no later request.
    QTRY_COMPARE_WITH_TIMEOUT(VisibleServiceWindows().size(), trayWindows.size(), kWaitMs);
    QCOMPARE(Ask(kConnectionTest).value("code").toString(), QString("task_accept"));
    QVERIFY2(service.IsRunning(), qPrintable(service.Output()));
    QCOMPARE(VisibleServiceWindows().size(), trayWindows.size());
}

void TestServiceLifecycle::killedClientSettled_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("busyBefore");
    QTest::newRow("running") << int(CRequestInfo::Running) << true;
    QTest::newRow("waiting, registered") << int(CRequestInfo::Waiting) << false;
    QTest::newRow("printed, preview open") << int(CRequestInfo::Printed) << false;
}

void TestServiceLifecycle::killedClientSettled()
{
    QFETCH(int, state);
    QFETCH(bool, busyBefore);
    ServiceProcess service;
    QString strError;
    QVERIFY2(service.Start(true, strError), qPrintable(strError));
    QString strTaskId;
    const qint64 nPid = StartHoldingTask(state, strTaskId);
    QVERIFY2(nPid > 0, "the stand-in never reached its state");

    // Alive: the task stays as its client holds it.
    QCOMPARE(SystemBusy(), busyBefore);
    QCOMPARE(StatusCode(strTaskId), QString(state == CRequestInfo::Running ? "running" : "waitting"));
    QCOMPARE(ReadTask(strTaskId)->getStatus(), state);

    QVERIFY(KillClient(nPid));
    QCOMPARE(StatusCode(strTaskId), QString("print_exception"));
    VerifyGone(strTaskId);
    QCOMPARE(SystemBusy(), false);
    QCOMPARE(StatusCode(strTaskId), QString("print_exception"));
}

void TestServiceLifecycle::abandonedTasksSettledAtStart()
{
    QString strError;
    QString strKilled;
    QString strOpen;
    qint64 nKilledClient = 0;
    qint64 nOpenClient = 0;
    {
        ServiceProcess first;
        QVERIFY2(first.Start(true, strError), qPrintable(strError));
        nKilledClient = StartHoldingTask(CRequestInfo::Running, strKilled);
        nOpenClient = StartHoldingTask(CRequestInfo::Printed, strOpen);
        QVERIFY(nKilledClient > 0 && nOpenClient > 0);
        first.Stop();   // killed: nobody settles the rows now
    }
    const auto closeOpenClient = qScopeGuard([nOpenClient] { ::kill(static_cast<pid_t>(nOpenClient), SIGKILL); });
    QVERIFY(KillClient(nKilledClient));
    QCOMPARE(ReadTask(strKilled)->getStatus(), int(CRequestInfo::Running));
    const QString strDone = CreateUUID();
    QVERIFY2(SeedTask(strDone, "{}", QString(), CRequestInfo::Completed, strError), qPrintable(strError));

    ServiceProcess second;
    QVERIFY2(second.Start(true, strError), qPrintable(strError));
    // Settled before the service listens, without any request.
    VerifyGone(strKilled);
    QCOMPARE(ReadTask(strOpen)->getStatus(), int(CRequestInfo::Printed));   // its client lives
    const auto pDone = ReadTask(strDone);
    QCOMPARE(pDone->getStatus(), int(CRequestInfo::Completed));
    QVERIFY(pDone->GetErrorDesc().isEmpty());
    QVERIFY(second.Output().contains("1 tasks whose print client had gone were marked failed."));
}

void TestServiceLifecycle::listensOncePortIsFree()
{
    QTcpServer squatter;
    QVERIFY2(squatter.listen(QHostAddress("127.0.0.1"), 20200), qPrintable(squatter.errorString()));
    ServiceProcess service;
    QString strError;
    QVERIFY2(service.Start(true, strError, QProcessEnvironment::systemEnvironment(), false), qPrintable(strError));
    const QString strInUse = QStringLiteral("Port 20200 is in use at 127.0.0.1; trying again in 5 s.");
    QVERIFY2(service.WaitForOutput(strInUse, kWaitMs), qPrintable(service.Output()));
    QVERIFY(!service.Output().contains("Listening on 127.0.0.1:20200."));

    squatter.close();
    const int nTriesWhileHeld = service.Output().count(strInUse);
    QVERIFY2(service.WaitForOutput("Listening on 127.0.0.1:20200.", kWaitMs), qPrintable(service.Output()));
    QCOMPARE(Ask(kConnectionTest).value("code").toString(), QString("task_accept"));
    // It listens at its next try; one under way as the port was freed may still have found it taken.
    const QString strOutput = service.Output();
    const int nTriesAfter = strOutput.left(strOutput.indexOf("Listening on 127.0.0.1:20200.")).count(strInUse);
    QVERIFY2(nTriesAfter <= nTriesWhileHeld + 1, qPrintable(strOutput));
}

int main(int argc, char* argv[])
{
    return VogTest::ExecOnTrayDisplay<QCoreApplication, TestServiceLifecycle>(argc, argv);
}

#include "tst_servicelifecycle.moc"
