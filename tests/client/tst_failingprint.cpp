// A direct print that fails, as its user sees it: the real service, on an X
// server with a tray host, starts the real print client, which prints to a
// real CUPS scheduler. Whatever the road of the failure (the template or the
// result not fetched, the template not laid out, no printer installed, no
// scheduler answering, the queue refusing the job or a document larger than
// the scheduler takes, the client killed), the client shows no window of its
// own but its progress, and the print dialog where it asks for the printer;
// it ends, and the reason is told once: by the tray, in the words stored with
// the task, cut after 300 characters. A print whose queue's answer was lost
// and cannot be asked again is told as one that may have printed.

#include "CRequestInfo.h"
#include "FixtureServer.h"
#include "ProcessStat.h"
#include "clientwindows.h"
#include "enginetestutil.h"
#include "printtestutil.h"
#include "privatescheduler.h"
#include "schedulergate.h"
#include "servicetestutil.h"
#include "traydisplay.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using VogTest::FixtureAnswer;

namespace {

const int kWaitMs = 30000;
const QString kTray = QStringLiteral("Tray message: ");
const QString kFailed = QStringLiteral("打印失败：");
const QString kPrintDialog = QStringLiteral("打印");
// The scheduler takes no request larger than this: a page's PDF is larger.
const qint64 kMaxRequestBytes = 4096;

// The scheduler a row prints to: the shared one, one of the row's own without
// any printer, whose default printer refuses jobs, that takes no request
// larger than kMaxRequestBytes, or behind a gate that loses the answer to the
// upload and keeps the job from being asked; or none at all.
enum class Scheduler { Shared, NoPrinter, RefusingDefault, SmallRequests, Stopped, AnswerLost };

bool ClientRuns(qint64 nPid)
{
    ProcessStat stat;
    return nPid > 0 && ProcessStat::Read(nPid, stat) && !stat.HasEnded() && stat.name == "vogPrinter";
}

// Makes the scheduler's queue that refuses every job its default printer, the
// one the print dialog offers first.
bool MakeRefusingDefault(const QString& strServer, QString& strError)
{
    QProcess lpadmin;
    lpadmin.setProcessChannelMode(QProcess::MergedChannels);
    lpadmin.start(QStringLiteral("/usr/sbin/lpadmin"),
                  {QStringLiteral("-h"), strServer, QStringLiteral("-d"), QStringLiteral("vogrejecting")});
    const bool bDone = lpadmin.waitForFinished(kWaitMs) && lpadmin.exitCode() == 0;
    strError = QStringLiteral("lpadmin could not make vogrejecting the default: ") + QString::fromUtf8(lpadmin.readAll());
    return bDone;
}

}  // namespace

class TestFailingPrint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void toldOnceByTheTray_data();
    void toldOnceByTheTray();

private:
    QByteArray TemplateRequest(const QString& strTemplatePath) const;
    QByteArray ResultRequest() const;

    VogTest::FixtureServer m_reports;
};

void TestFailingPrint::initTestCase()
{
    QString strError;
    QVERIFY2(EngineTest::ServePlainReport(m_reports, strError), qPrintable(strError));
    QVERIFY2(m_reports.SetAnswer(QStringLiteral("/broken.vxr"),
                                 FixtureAnswer::Json(EngineTest::Envelope(QStringLiteral("<Report><Section"))), strError),
             qPrintable(strError));
    QVERIFY2(m_reports.SetAnswer(QStringLiteral("/hang.vxr"), FixtureAnswer::Hang(), strError), qPrintable(strError));
    QVERIFY2(!qEnvironmentVariableIsEmpty("CUPS_SERVER"), "no private CUPS scheduler (run through run-cups.sh)");
}

// A client that still runs (one that waits for an answer nobody gives)
// outlives its service: it is ended here.
void TestFailingPrint::cleanup()
{
    VogTest::EndRunningClients();
}

QByteArray TestFailingPrint::TemplateRequest(const QString& strTemplatePath) const
{
    return VogTest::TemplateRequest(0, true, m_reports.Url(strTemplatePath), m_reports.Url(QStringLiteral("data.json")));
}

QByteArray TestFailingPrint::ResultRequest() const
{
    QJsonObject request =
        QJsonDocument::fromJson(PrintTest::ResultRequest(0, QStringLiteral("Result"), m_reports.Port(),
                                                         QStringLiteral("missing.rsx"))
                                    .toUtf8())
            .object();
    request.insert(QStringLiteral("async"), true);
    return QJsonDocument(request).toJson(QJsonDocument::Compact);
}

void TestFailingPrint::toldOnceByTheTray_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("scheduler");
    QTest::addColumn<bool>("kill");             // the client is killed once it runs
    QTest::addColumn<QString>("reasonStart");   // of the reason stored, and told by the tray; %1: the scheduler
    QTest::addColumn<QString>("told");          // the tray's words before the reason
    QTest::newRow("template not fetched")
        << TemplateRequest(QStringLiteral("missing.vxr")) << int(Scheduler::Shared) << false
        << QStringLiteral("加载模板文件失败。\r\n错误信息：HTTP请求出错，方法（ GET ）地址（ %1 ）错误码（ 404 ）")
               .arg(m_reports.Url(QStringLiteral("missing.vxr")))
        << kFailed;
    const QString strLongPath = QStringLiteral("missing-%1.vxr").arg(QString(300, QLatin1Char('x')));
    QTest::newRow("template not fetched, a reason of more than 300 characters")
        << TemplateRequest(strLongPath) << int(Scheduler::Shared) << false
        << QStringLiteral("加载模板文件失败。\r\n错误信息：HTTP请求出错，方法（ GET ）地址（ %1 ）错误码（ 404 ）")
               .arg(m_reports.Url(strLongPath))
        << kFailed;
    QTest::newRow("template not laid out")
        << TemplateRequest(QStringLiteral("broken.vxr")) << int(Scheduler::Shared) << false
        << QStringLiteral("加载模板文件失败。\r\n错误信息：Template content invalid.\r\n请求地址:%1")
               .arg(m_reports.Url(QStringLiteral("broken.vxr")))
        << kFailed;
    QTest::newRow("result not fetched") << ResultRequest() << int(Scheduler::Shared) << false
                                        << QStringLiteral("发送POST请求出错：错误码（ 404 ) 地址（ %1 ）")
                                               .arg(m_reports.Url(QStringLiteral("ctx/qjServlet")))
                                        << kFailed;
    QTest::newRow("no printer installed") << TemplateRequest(QStringLiteral("plain.vxr")) << int(Scheduler::NoPrinter)
                                          << false << QStringLiteral("没有可用的打印机，无法开始打印") << kFailed;
    QTest::newRow("no scheduler answers") << TemplateRequest(QStringLiteral("plain.vxr")) << int(Scheduler::Stopped)
                                          << false << QStringLiteral("无法连接打印服务器 %1") << kFailed;
    // The user presses 打印 for the printer the dialog offers, which refuses the job.
    QTest::newRow("queue refuses the job") << TemplateRequest(QStringLiteral("plain.vxr"))
                                           << int(Scheduler::RefusingDefault) << false
                                           << QStringLiteral("打印机 vogrejecting 不接受新的打印任务") << kFailed;
    // The scheduler answers 413 as it stops reading the document.
    QTest::newRow("document larger than the scheduler takes")
        << TemplateRequest(QStringLiteral("plain.vxr")) << int(Scheduler::SmallRequests) << false
        << QStringLiteral("打印文档超过了打印机 vogdefault 的打印服务器 %1 接受的大小") << kFailed;
    QTest::newRow("queue's answer lost, the job not to be asked")
        << TemplateRequest(QStringLiteral("plain.vxr")) << int(Scheduler::AnswerLost) << false
        << QStringLiteral("无法确定打印机 vogdefault 的作业") << QStringLiteral("打印结果不明：");
    // Nothing tells the end but the client's end itself.
    QTest::newRow("client killed") << TemplateRequest(QStringLiteral("hang.vxr")) << int(Scheduler::Shared) << true
                                   << QStringLiteral("打印程序意外退出，任务未完成") << kFailed;
}

void TestFailingPrint::toldOnceByTheTray()
{
    QFETCH(QByteArray, request);
    QFETCH(int, scheduler);
    QFETCH(bool, kill);
    QFETCH(QString, reasonStart);
    QFETCH(QString, told);

    QString strError;
    VogTest::PrivateScheduler ownScheduler;
    PrintTest::SchedulerGate gate;
    QTemporaryDir nowhere;
    QString strServer = qEnvironmentVariable("CUPS_SERVER");
    switch (Scheduler(scheduler)) {
    case Scheduler::Shared:
        break;
    case Scheduler::NoPrinter:
    case Scheduler::RefusingDefault:
    case Scheduler::SmallRequests:
    case Scheduler::AnswerLost: {
        const bool bNoPrinter = Scheduler(scheduler) == Scheduler::NoPrinter;
        const bool bSmall = Scheduler(scheduler) == Scheduler::SmallRequests;
        QVERIFY2(ownScheduler.Start(bNoPrinter ? VogTest::PrivateScheduler::Queues::None
                                               : VogTest::PrivateScheduler::Queues::TestQueues,
                                    strError, bSmall ? kMaxRequestBytes : 0),
                 qPrintable(strError));
        strServer = ownScheduler.Server();
        if (Scheduler(scheduler) == Scheduler::RefusingDefault)
            QVERIFY2(MakeRefusingDefault(strServer, strError), qPrintable(strError));
        if (Scheduler(scheduler) == Scheduler::AnswerLost) {
            QVERIFY2(gate.Start({"lose-answer", "send-document", "drop", "get-job-attributes"}, strError, strServer),
                     qPrintable(strError));
            strServer = gate.Socket();
        }
        break;
    }
    case Scheduler::Stopped:
        strServer = nowhere.filePath(QStringLiteral("cups.sock"));
        break;
    }
    // Service and client on the tray's X server, printing to the row's scheduler.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("CUPS_SERVER"), strServer);
    VogTest::ServiceProcess service;
    QVERIFY2(service.StartBuilt(strError, environment), qPrintable(strError));

    const QJsonObject answer = VogTest::Ask(request);
    QCOMPARE(answer.value(QStringLiteral("code")).toString(), QStringLiteral("task_accept"));
    const QString strTaskId = answer.value(QStringLiteral("content")).toObject().value(QStringLiteral("taskId")).toString();

    // Watches the client's windows until it has ended and the tray has told,
    // pressing 打印 in the print dialog where the row expects one; a window the
    // row does not expect ends the watch at once. The progress box has no
    // title of its own: X names it after the program. A key that reaches the
    // dialog before the program has taken it over is lost, as a first click
    // can be: a dialog still shown a second later is pressed again.
    const bool bAsks = Scheduler(scheduler) == Scheduler::RefusingDefault
                       || Scheduler(scheduler) == Scheduler::SmallRequests || Scheduler(scheduler) == Scheduler::AnswerLost;
    const QString strTold = kTray + told;
    bool bKilled = false;
    QSet<QString> expected{QStringLiteral("vogPrinter")};
    if (bAsks)
        expected += {kPrintDialog, QStringLiteral("打印正在进行...")};
    QStringList unexpected;
    QHash<QString, QDeadlineTimer> pressAgain;   // by print dialog
    qint64 nPid = 0;
    const QDeadlineTimer deadline(kWaitMs);
    while (!deadline.hasExpired() && unexpected.isEmpty()) {
        QTest::qWait(100);
        if (nPid <= 0) {
            nPid = VogTest::ReadTask(strTaskId)->GetPrintPID();
            continue;
        }
        if (kill && !bKilled)
            bKilled = ::kill(static_cast<pid_t>(nPid), SIGKILL) == 0;
        if (!ClientRuns(nPid) && service.Output().contains(strTold))
            break;
        for (const QString& strWindow : ClientTest::VisibleWindows(nPid)) {
            // No title: the window went between the search and the question.
            const QString strTitle = ClientTest::WindowTitle(strWindow);
            if (strTitle.isEmpty())
                continue;
            if (!expected.contains(strTitle)) {
                unexpected << strTitle;
            } else if (strTitle == kPrintDialog && pressAgain.value(strWindow).hasExpired()) {
                // The dialog may have gone meanwhile: a key that finds no window is no failure.
                ClientTest::PressKey(strWindow, QStringLiteral("Return"));
                pressAgain.insert(strWindow, QDeadlineTimer(1000));
            }
        }
    }
    const auto pRow = VogTest::ReadTask(strTaskId);
    QVERIFY2(unexpected.isEmpty(), qPrintable(QStringLiteral("the client showed \"%1\" (task state %2: %3)")
                                                  .arg(unexpected.join(QStringLiteral("\", \"")))
                                                  .arg(pRow->getStatus())
                                                  .arg(pRow->GetErrorDesc())));
    QVERIFY2(!ClientRuns(nPid), qPrintable(QStringLiteral("the client still runs after %1 s (task state %2: %3)")
                                               .arg(kWaitMs / 1000)
                                               .arg(pRow->getStatus())
                                               .arg(pRow->GetErrorDesc())));
    QCOMPARE(pressAgain.size(), bAsks ? 1 : 0);   // print dialogs shown
    QCOMPARE(bKilled, kill);
    QCOMPARE(pRow->getStatus(), int(CRequestInfo::Failed));
    const QString strReason = pRow->GetErrorDesc();
    QVERIFY2(strReason.startsWith(reasonStart.arg(strServer)), qPrintable(strReason));
    QVERIFY2(service.WaitForOutput(strTold, kWaitMs), "the tray did not tell the failure");
    const QString strOutput = service.Output();
    QCOMPARE(strOutput.count(kTray), 1);
    // A tray message holds a few lines.
    const QString strShown = strReason.size() > 300 ? strReason.left(300) + QStringLiteral("…") : strReason;
    QVERIFY2(strOutput.contains(strTold + strShown + QLatin1Char('\n')), qPrintable(strOutput));
}

int main(int argc, char* argv[])
{
    return VogTest::ExecOnTrayDisplay<QCoreApplication, TestFailingPrint>(argc, argv);
}

#include "tst_failingprint.moc"
