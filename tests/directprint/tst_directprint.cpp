// Direct print of a template task in the test's own process, with the print
// dialog pressed as a user would: cancelling ends the task as cancelled,
// printing stores the chosen printer for the template and as the batch's
// choice and the queue's PDF shows the report, and the preview choice carries
// the task on as a preview. The dialog offers the scheduler's default queue
// first; the test chooses the other one, and the PDF must come out there. A
// queue that refuses the job shows so in the dialog and fails the task with
// its reason, and a batch's stored printer that is gone or refuses jobs is not
// taken: the dialog asks. The printer picked prints in its own colours,
// whatever the user's default the dialog offered first. While the scheduler
// takes the job the program stays live: 取消 in the progress window cancels
// the job on the scheduler, and the task with it; one too late to cancel,
// whose state cannot then be asked, or that the scheduler keeps no record
// of, is told as maybe printed, naming the job as what is missing; one the
// queue's policy refuses to cancel while the job waits is told as a print
// that will come. The printer a print was set up on last is offered again by
// its name, never an instance of it in its place.

#include "FixtureServer.h"
#include "GlobalData.h"
#include "PrintObject/Paper.h"
#include "VogDB.h"
#include "NetworkLimits.h"
#include "VogPrint.h"
#include "dialogs/PrintInfoDialog.h"
#include "dialogs/VXRPrintDialog.h"
#include "printtestutil.h"
#include "privatescheduler.h"
#include "rendertestutil.h"
#include "schedulergate.h"
#include "testsupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include <cups/cups.h>

namespace {

// The template is fetched and laid out before the dialog shows.
const int kDialogWaitMs = 30000;

QString Envelope(const QString& strFixture)
{
    QFile file(VogTest::FixturePath(QStringLiteral("engine/") + strFixture));
    const QString strContent = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"success", true}, {"content", strContent}}).toJson(QJsonDocument::Compact));
}

QString IniPath()
{
    return QDir::homePath() + QStringLiteral("/.vogprint/VogPrint.ini");
}

// The user's print settings (lpoptions), which libcups reads from the HOME.
bool WriteUserPrintSettings(const QStringList& lines)
{
    QFile lpoptions(QDir::homePath() + QStringLiteral("/.cups/lpoptions"));
    return QDir().mkpath(QDir::homePath() + QStringLiteral("/.cups")) && lpoptions.open(QIODevice::WriteOnly)
           && lpoptions.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) > 0;
}

// A scheduler that stops answering is given up after this silence, which a
// cancel that goes unanswered waits out. A held answer is waited for as long:
// the raw queue's jobs end well within it.
const int kSilenceSeconds = 8;

}  // namespace

class TestDirectPrint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void templateDialog_data();
    void templateDialog();
    void storedPrinterNotTaken_data();
    void storedPrinterNotTaken();
    void printsInThePickedPrintersColours_data();
    void printsInThePickedPrintersColours();
    void lastPrinterOfferedAgain_data();
    void lastPrinterOfferedAgain();
    void cancelledWhileTheSchedulerTakesIt_data();
    void cancelledWhileTheSchedulerTakesIt();

private:
    // Seeds a mode-0 template task of the batch and runs the controller on it;
    // once the print dialog shows, presses its button ("print" after choosing
    // strQueue, "preview" or "cancel"). False when no dialog showed.
    // pStrPreselected gets the printer the dialog offered, pStrState the state
    // it shows for strQueue.
    bool PrintWithDialog(const QString& strTaskId, const QString& strBatch, const QString& strButton,
                         const QString& strQueue, QString* pStrPreselected = nullptr, QString* pStrState = nullptr,
                         const QString& strTemplate = QStringLiteral("tpl"));
    QString Request(const QString& strTitle, const QString& strTemplate = QStringLiteral("tpl"), int nMode = 0) const;
    // A batch whose earlier task printed to strPrinter, as the client keeps it.
    bool SeedPrintedBatch(const QString& strBatch, const QString& strPrinter, QString& strError) const;
    // Ends the controller of the case as the process would end.
    void EndPrint();

    VogTest::FixtureServer m_server;
    PrintTest::CupsQueues m_queues;
    std::unique_ptr<VogPrint> m_pPrint;   // of the running case, ended in cleanup
};

void TestDirectPrint::initTestCase()
{
    QString strError;
    if (!PrintTest::FindCupsQueues(m_queues, strError))
        QFAIL(qPrintable(strError));
    QVERIFY2(m_server.Start(strError), qPrintable(strError));
    QVERIFY2(m_server.SetAnswer(QStringLiteral("/tpl"), VogTest::FixtureAnswer::Json(Envelope("plain.vxr")), strError),
             qPrintable(strError));
    QVERIFY2(m_server.SetAnswer(QStringLiteral("/data"), VogTest::FixtureAnswer::Json(Envelope("data.json")), strError),
             qPrintable(strError));
    QVERIFY2(m_server.SetAnswer(QStringLiteral("/colours"),
                                VogTest::FixtureAnswer::Json(Envelope("../templateroad/background.vxr")), strError),
             qPrintable(strError));
    // Its paper is the user's to choose: the page settings stored for it apply.
    QVERIFY2(m_server.SetAnswer(QStringLiteral("/arbitrary"), VogTest::FixtureAnswer::Json(Envelope("arbitrary.vxr")),
                                strError),
             qPrintable(strError));
    // Read once a process, before any case empties the settings' folder.
    QSettings(IniPath(), QSettings::IniFormat).setValue(QStringLiteral("Network/silenceSeconds"), kSilenceSeconds);
    QCOMPARE(NetworkLimits::Current().nSilenceSeconds, kSilenceSeconds);
}

void TestDirectPrint::init()
{
    QDir(QDir::homePath() + QStringLiteral("/.vogprint")).removeRecursively();
    QDir(QDir::homePath() + QStringLiteral("/.cups")).removeRecursively();
}

// The controller ends the process with a quit, which also ends every later
// event loop (the next case's dialog) until the application's own loop has
// run once: it runs here and ends at once.
void TestDirectPrint::cleanup()
{
    EndPrint();
    QString strError;
    QVERIFY2(PrintTest::CancelOwnJobs(strError), qPrintable(strError));
}

void TestDirectPrint::EndPrint()
{
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    m_pPrint.reset();
}

QString TestDirectPrint::Request(const QString& strTitle, const QString& strTemplate, int nMode) const
{
    const QJsonObject request{{"title", strTitle},
                              {"fileTypeName", "vxr"},
                              {"mode", nMode},
                              {"templateUrl", QJsonObject{{"url", m_server.Url(strTemplate)}, {"key", "plain-key"}}},
                              {"dataUrl", QJsonObject{{"url", m_server.Url(QStringLiteral("data"))}}}};
    return QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact));
}

bool TestDirectPrint::SeedPrintedBatch(const QString& strBatch, const QString& strPrinter, QString& strError) const
{
    if (!PrintTest::SeedTask(CreateUUID(), Request(QStringLiteral("earlier")), strBatch, CRequestInfo::Completed,
                             strError))
        return false;
    QSettings ini(IniPath(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Print/batch"), strBatch);
    ini.setValue(QStringLiteral("Print/name"), strPrinter);
    ini.setValue(QStringLiteral("Print/grid"), false);
    return true;
}

bool TestDirectPrint::PrintWithDialog(const QString& strTaskId, const QString& strBatch, const QString& strButton,
                                      const QString& strQueue, QString* pStrPreselected, QString* pStrState,
                                      const QString& strTemplate)
{
    QString strError;
    if (!PrintTest::SeedTask(strTaskId, Request(QStringLiteral("plain ") + strTaskId.left(8), strTemplate), strBatch,
                             CRequestInfo::Waiting, strError)) {
        qWarning().noquote() << strError;
        return false;
    }
    // Presses the dialog's button once it shows, as a user would.
    QPointer<VXRPrintDialog> pSeen;
    bool bPressed = false;
    QTimer watcher;
    watcher.setInterval(20);
    connect(&watcher, &QTimer::timeout, this, [&]() {
        auto* pDialog = qobject_cast<VXRPrintDialog*>(QApplication::activeModalWidget());
        if (!pDialog || pDialog == pSeen)
            return;
        pSeen = pDialog;
        bPressed = true;
        auto* pBox = pDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (strButton == QLatin1String("print")) {
            if (!PrintTest::ChoosePrinter(*pDialog, strQueue, pStrPreselected))
                qWarning().noquote() << strQueue << "is not offered";
            if (pStrState)
                *pStrState = pDialog->findChild<QLabel*>(QStringLiteral("labelStats"))->text();
            QTest::mouseClick(pBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        }
        else if (strButton == QLatin1String("preview"))
            QTest::mouseClick(pDialog->findChild<QPushButton*>(QStringLiteral("buttonPrintView")), Qt::LeftButton);
        else
            QTest::mouseClick(pBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    watcher.start();

    m_pPrint = std::make_unique<VogPrint>();
    m_pPrint->Init(strTaskId);
    // Until the dialog was pressed, or the task ended without one.
    QDeadlineTimer deadline(kDialogWaitMs);
    while (!bPressed && !deadline.hasExpired()
           && !CRequestInfo::IsEndState(PrintTest::ReadTask(strTaskId)->getStatus()))
        QTest::qWait(20);
    return bPressed;
}

void TestDirectPrint::templateDialog_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("refusingQueue");   // print to the queue that refuses jobs
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("errorDesc");
    QTest::newRow("cancel") << "cancel" << false << int(CRequestInfo::Cancelled) << QStringLiteral("用户取消打印");
    QTest::newRow("print") << "print" << false << int(CRequestInfo::Completed) << QString();
    QTest::newRow("preview") << "preview" << false << int(CRequestInfo::Printed) << QString();
    // Handed to a queue that takes no job, the print is not done.
    QTest::newRow("print to a queue that refuses jobs") << "print" << true << int(CRequestInfo::Failed)
                                                        << QStringLiteral("打印机 %1 不接受新的打印任务");
}

void TestDirectPrint::templateDialog()
{
    QFETCH(QString, button);
    QFETCH(bool, refusingQueue);
    QFETCH(int, state);
    QFETCH(QString, errorDesc);

    const QString strTaskId = CreateUUID();
    const QString strBatch = CreateUUID();
    const QString strQueue = refusingQueue ? m_queues.strRejectingQueue : m_queues.strQueue;
    const QDateTime printedFrom = QDateTime::currentDateTime();
    const int nLastJob = PrintTest::LastJobId(strQueue);
    QString strPreselected;
    QString strState;
    QVERIFY2(PrintWithDialog(strTaskId, strBatch, button, strQueue, &strPreselected, &strState),
             "the print dialog did not show");
    const bool bPrinted = button == QLatin1String("print");
    if (bPrinted) {
        QCOMPARE(strPreselected, m_queues.strDefaultQueue);
        // Other tests' jobs may keep the shared queue busy: its printer's state is its own.
        QCOMPARE(strState == QStringLiteral("不接受新的打印任务"), refusingQueue);
    }
    QTRY_COMPARE_WITH_TIMEOUT(int(PrintTest::ReadTask(strTaskId)->getStatus()), state, PrintTest::PrintWaitMs());
    const auto pRow = PrintTest::ReadTask(strTaskId);
    QCOMPARE(pRow->GetErrorDesc(), errorDesc.contains("%1") ? errorDesc.arg(strQueue) : errorDesc);
    QCOMPARE(pRow->GetStartTime().isValid(), true);

    // The chosen printer is kept for the template and as the batch's choice.
    VogDB db;
    QVERIFY(db.Open());
    LocalData stored;
    QVERIFY(db.ReadLocalData(&stored, QStringLiteral("key = ?"), {QStringLiteral("plain-key")}));
    db.Close();
    QCOMPARE(!stored.getPaperInfo().isEmpty(), bPrinted);
    QCOMPARE(QFile::exists(IniPath()), bPrinted);
    if (!bPrinted)
        return;
    Paper paper;
    QVERIFY(paper.Read(stored.getPaperInfo(), true));
    QCOMPARE(paper.getPrinterName(), QPrinterInfo::printerInfo(strQueue).makeAndModel());
    const QSettings ini(IniPath(), QSettings::IniFormat);
    QCOMPARE(ini.value(QStringLiteral("Print/batch")).toString(), strBatch);
    QCOMPARE(ini.value(QStringLiteral("Print/name")).toString(), strQueue);
    QCOMPARE(ini.value(QStringLiteral("Print/grid")).toBool(), true);
    QString strError;
    if (refusingQueue) {
        QCOMPARE(PrintTest::LastJobId(strQueue), nLastJob);   // the queue holds no job of it
        return;
    }
    // The report's rows, grouped by city, come out of the chosen queue as text.
    const QStringList rows{QStringLiteral("李四"), QStringLiteral("张三"), QStringLiteral("王五")};
    QVERIFY2(PrintTest::AwaitPrintOnChosenQueue(m_queues, rows, printedFrom, PrintTest::PrintWaitMs(), strError,
                                                nullptr, QStringLiteral("plain ") + strTaskId.left(8)),
             qPrintable(strError));
}

void TestDirectPrint::storedPrinterNotTaken_data()
{
    QTest::addColumn<QString>("printer");   // empty: the queue that refuses jobs
    QTest::newRow("removed from the system") << "vog-removed-queue";
    QTest::newRow("refuses jobs") << QString();
}

// A later print of a batch whose stored printer cannot take it asks with the
// print dialog instead of printing there.
void TestDirectPrint::storedPrinterNotTaken()
{
    QFETCH(QString, printer);
    const QString strPrinter = printer.isEmpty() ? m_queues.strRejectingQueue : printer;

    const QString strBatch = CreateUUID();
    QString strError;
    QVERIFY2(SeedPrintedBatch(strBatch, strPrinter, strError), qPrintable(strError));
    const QString strTaskId = CreateUUID();
    const bool bAsked = PrintWithDialog(strTaskId, strBatch, QStringLiteral("cancel"), QString());
    const auto pRow = PrintTest::ReadTask(strTaskId);
    QVERIFY2(bAsked, qPrintable(QStringLiteral("no print dialog: the task ended with state %1 (%2)")
                                    .arg(pRow->getStatus())
                                    .arg(pRow->GetErrorDesc())));
    QTRY_COMPARE_WITH_TIMEOUT(int(PrintTest::ReadTask(strTaskId)->getStatus()), int(CRequestInfo::Cancelled),
                              kDialogWaitMs);
    QCOMPARE(PrintTest::ReadTask(strTaskId)->GetErrorDesc(), QStringLiteral("用户取消打印"));
}

void TestDirectPrint::printsInThePickedPrintersColours_data()
{
    QTest::addColumn<QString>("previous");   // the user's default printer, which the dialog offers first
    QTest::addColumn<QString>("picked");
    QTest::addColumn<bool>("grey");          // the job shows no colour
    const QString strGreyInstance = m_queues.strQueue + QStringLiteral("/grey");
    QTest::newRow("colour printer picked, a grey one offered") << m_queues.strRawQueue << m_queues.strQueue << false;
    QTest::newRow("grey instance picked, a colour one offered") << m_queues.strQueue << strGreyInstance << true;
}

void TestDirectPrint::printsInThePickedPrintersColours()
{
    QFETCH(QString, previous);
    QFETCH(QString, picked);
    QFETCH(bool, grey);
    QVERIFY(WriteUserPrintSettings({QStringLiteral("Default ") + previous,
                                    QStringLiteral("Dest %1/grey print-color-mode=monochrome").arg(m_queues.strQueue)}));

    const QString strTaskId = CreateUUID();
    const QDateTime printedFrom = QDateTime::currentDateTime();
    const int nLastJob = PrintTest::LastJobId(m_queues.strQueue);
    QString strPreselected;
    QVERIFY2(PrintWithDialog(strTaskId, CreateUUID(), QStringLiteral("print"), picked, &strPreselected, nullptr,
                             QStringLiteral("colours")),
             "the print dialog did not show");
    QCOMPARE(strPreselected, previous);
    QTRY_COMPARE_WITH_TIMEOUT(int(PrintTest::ReadTask(strTaskId)->getStatus()), int(CRequestInfo::Completed),
                              PrintTest::PrintWaitMs());
    // cups-pdf has written its file whole once the job has ended.
    const QList<int> jobs = PrintTest::JobsAfter(m_queues.strQueue, nLastJob);
    QCOMPARE(jobs.size(), 1);
    QString strPdf;
    QString strError;
    QString strState;
    QVERIFY2(PrintTest::AwaitJobEnd(jobs.first(), PrintTest::PrintWaitMs(), strState, strError), qPrintable(strError));
    QVERIFY2(PrintTest::AwaitPrintOnChosenQueue(m_queues, {}, printedFrom, PrintTest::PrintWaitMs(), strError, &strPdf,
                                                QStringLiteral("plain ") + strTaskId.left(8)),
             qPrintable(strError));
    QCOMPARE(RenderTest::HasColour(RenderTest::PdfRaster(strPdf, 1)), !grey);
}

void TestDirectPrint::lastPrinterOfferedAgain_data()
{
    QTest::addColumn<QString>("printer");   // picked at the first print, offered at the second
    QTest::addColumn<QString>("colour");    // the second job's print-color-mode
    const QString strGreyInstance = m_queues.strQueue + QStringLiteral("/grey");
    // The grey instance has the queue's make and model, and comes after it.
    QTest::newRow("the colour queue, not its grey instance") << m_queues.strQueue << "color";
    QTest::newRow("the grey instance") << strGreyInstance << "monochrome";
}

// The print dialog stores the printer with the template's page settings;
// the next print of the template offers it, and prints in its colours.
void TestDirectPrint::lastPrinterOfferedAgain()
{
    QFETCH(QString, printer);
    QFETCH(QString, colour);
    QVERIFY(WriteUserPrintSettings({QStringLiteral("Default ") + m_queues.strRawQueue,
                                    QStringLiteral("Dest %1/grey print-color-mode=monochrome").arg(m_queues.strQueue)}));
    const QString strFirstTask = CreateUUID();
    QVERIFY2(PrintWithDialog(strFirstTask, CreateUUID(), QStringLiteral("print"), printer, nullptr, nullptr,
                             QStringLiteral("arbitrary")),
             "the first print dialog did not show");
    QTRY_COMPARE_WITH_TIMEOUT(int(PrintTest::ReadTask(strFirstTask)->getStatus()), int(CRequestInfo::Completed),
                              PrintTest::PrintWaitMs());
    EndPrint();

    const QString strTaskId = CreateUUID();
    const int nLastJob = PrintTest::LastJobId(m_queues.strQueue);
    QString strOffered;
    QVERIFY2(PrintWithDialog(strTaskId, CreateUUID(), QStringLiteral("print"), printer, &strOffered, nullptr,
                             QStringLiteral("arbitrary")),
             "the second print dialog did not show");
    QCOMPARE(strOffered, printer);
    QTRY_COMPARE_WITH_TIMEOUT(int(PrintTest::ReadTask(strTaskId)->getStatus()), int(CRequestInfo::Completed),
                              PrintTest::PrintWaitMs());
    // The job asks its driver for the colours of the printer offered.
    const QList<int> jobs = PrintTest::JobsAfter(m_queues.strQueue, nLastJob);
    QCOMPARE(jobs.size(), 1);
    QMap<QString, QString> attributes;
    QString strError;
    QVERIFY2(PrintTest::JobAttributes(jobs.first(), attributes, strError), qPrintable(strError));
    QCOMPARE(attributes.value(QStringLiteral("print-color-mode")), colour);
}

void TestDirectPrint::cancelledWhileTheSchedulerTakesIt_data()
{
    QTest::addColumn<QString>("queue");      // "raw" (its jobs end at once), "keeping" (stopped: its jobs wait;
                                             // only an administrator cancels one), "forgetting" (the raw queue of
                                             // a scheduler that forgets ended jobs at once), else the PDF queue
    QTest::addColumn<bool>("fromPreview");   // printed with the preview's 打印 and its print dialog
    QTest::addColumn<QStringList>("gate");   // what the gate before the scheduler does (SchedulerGate)
    // 取消 is pressed once the gate met the upload ("upload"), once the job
    // holds its document ("document"), has ended ("ended") or is forgotten ("forgotten")
    QTest::addColumn<QString>("cancelOnce");
    QTest::addColumn<int>("asked");          // password windows shown, each closed: the user has no such password
    QTest::addColumn<int>("state");          // of the task afterwards
    QTest::addColumn<QString>("error");      // a pattern of its error; %1: the queue, %2: the job
    QTest::addColumn<QString>("jobState");   // once it has ended; empty: it is not awaited
    const QStringList stalled{"stall", "send-document"};
    const QStringList held{"hold-answer", "send-document"};
    QTest::newRow("direct print") << QString() << false << stalled << "upload" << 0 << int(CRequestInfo::Cancelled)
                                  << QString() << "canceled";
    // The preview stays, for another print.
    QTest::newRow("print from the preview") << QString() << true << stalled << "upload" << 0
                                            << int(CRequestInfo::Printed) << QString() << "canceled";
    // Too late to cancel, and what became of the job cannot be asked: it may have printed.
    QTest::newRow("cancelled after the job's end, its state not to be asked")
        << "raw" << false << QStringList{"hold-answer", "send-document", "drop", "get-job-attributes"} << "ended"
        << 0 << int(CRequestInfo::Failed)
        << QStringLiteral("无法确定打印机 %1 的作业 %2 是否会打印：取消作业时，打印服务器回答“.+”；询问作业状态时，"
                          "打印机 %1 的打印服务器 .+ 断开了连接。请先查看该打印机的队列（lpstat -W all -o %1）")
        << "completed";
    // The scheduler keeps no record of it: the job is what it does not know, not the queue.
    QTest::newRow("cancelled after the job's end, the scheduler keeping no record of it")
        << "forgetting" << false << held << "forgotten" << 0 << int(CRequestInfo::Failed)
        << QStringLiteral("无法确定打印机 %1 的作业 %2 是否会打印：取消作业时，打印服务器回答“.+”；询问作业状态时，"
                          "打印机 %1 的作业 %2 不存在。请先查看该打印机的队列（lpstat -W all -o %1）")
        << QString();
    // The cancel itself goes unanswered: the windows keep running meanwhile.
    QTest::newRow("cancel not answered")
        << QString() << false << QStringList{"stall", "send-document", "stall", "cancel-job"} << "upload" << 0
        << int(CRequestInfo::Failed)
        << QStringLiteral("无法确定打印机 %1 的作业 %2 是否会打印：取消作业时，打印机 %1 的打印服务器 .+ 在 %3 秒内没有"
                          "应答。请先查看该打印机的队列（lpstat -W all -o %1）")
               .replace(QLatin1String("%3"), QString::number(kSilenceSeconds))
        << QString();
    // The queue's policy refuses the cancel (it asks for an administrator's
    // password) while the job waits with its document: it will print, and
    // the task is done with that said.
    QTest::newRow("cancel refused while the job waits")
        << "keeping" << false << held << "document" << 1 << int(CRequestInfo::Completed)
        << QStringLiteral("打印机 %1 的作业 %2 没有取消：打印服务器拒绝取消（“.+”），该作业仍会打印") << QString();
}

// The scheduler takes the job, and stops answering before the upload's end
// (or holds its answer); the user presses 取消 meanwhile. Nothing else shows
// but a window asking for a password where the scheduler wants one.
void TestDirectPrint::cancelledWhileTheSchedulerTakesIt()
{
    QFETCH(QString, queue);
    QFETCH(bool, fromPreview);
    QFETCH(QStringList, gate);
    QFETCH(QString, cancelOnce);
    QFETCH(int, asked);
    QFETCH(int, state);
    QFETCH(QString, error);
    QFETCH(QString, jobState);

    QString strError;
    VogTest::PrivateScheduler forgetting;
    if (queue == QLatin1String("forgetting"))
        QVERIFY2(forgetting.Start(VogTest::PrivateScheduler::Queues::TestQueues, strError, 0,
                                  VogTest::PrivateScheduler::Jobs::Forgotten),
                 qPrintable(strError));
    QString strQueue = m_queues.strQueue;
    if (queue == QLatin1String("keeping"))
        strQueue = m_queues.strKeepingQueue;
    else if (queue == QLatin1String("raw") || queue == QLatin1String("forgetting"))
        strQueue = m_queues.strRawQueue;
    const QString strBatch = CreateUUID();
    QVERIFY2(SeedPrintedBatch(strBatch, strQueue, strError), qPrintable(strError));
    PrintTest::SchedulerGate schedulerGate;
    QVERIFY2(schedulerGate.Start(gate, strError, forgetting.Server()), qPrintable(strError));
    const QByteArray gateSocket = QFile::encodeName(schedulerGate.Socket());
    cupsSetServer(gateSocket.constData());
    const auto schedulerBack = qScopeGuard([] { cupsSetServer(nullptr); });

    // As the user sees the windows: the preview's print dialog prints to the
    // queue, and 取消 is pressed once the row's moment has come.
    const int nLastJob = PrintTest::LastJobId(strQueue);
    const QString strTaskId = CreateUUID();
    int nJob = 0;   // the job of the print, once the client kept it in the task's row
    bool bCancelled = false;
    bool bLiveWhileCancelling = false;   // the windows ran while the scheduler held the cancel
    int nAsked = 0;
    QPointer<QWidget> pAnswered;
    QStringList unexpected;
    // Asked through the gate, by the questions its rules leave alone.
    const auto cancelMoment = [&]() {
        if (!schedulerGate.Told().contains(gate.mid(0, 2).join(QLatin1Char(' '))))
            return false;
        if (cancelOnce == QLatin1String("upload"))
            return true;
        if (cancelOnce == QLatin1String("ended"))
            return !PrintTest::JobsAfter(strQueue, nLastJob, CUPS_WHICHJOBS_COMPLETED).isEmpty();
        // The client keeps its job in the task's row before the document goes.
        if (nJob == 0)
            nJob = PrintTest::ReadTask(strTaskId)->GetPrintJobId();
        if (cancelOnce == QLatin1String("forgotten"))
            return nJob > 0 && !PrintTest::JobsAfter(strQueue, nLastJob).contains(nJob);
        QMap<QString, QString> attributes;
        QString strAsked;
        return nJob > 0 && PrintTest::JobAttributes(nJob, attributes, strAsked)
               && attributes.value(QStringLiteral("number-of-documents")).toInt() > 0;
    };
    QTimer watcher;
    watcher.setInterval(50);
    connect(&watcher, &QTimer::timeout, this, [&]() {
        QWidget* pModal = QApplication::activeModalWidget();
        if (auto* pBox = qobject_cast<QMessageBox*>(pModal)) {
            unexpected << pBox->text();
            pBox->close();
        }
        if (auto* pDialog = qobject_cast<VXRPrintDialog*>(pModal)) {
            PrintTest::ChoosePrinter(*pDialog, strQueue);
            QTest::mouseClick(pDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                                  ->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        }
        // The print support's window that asks for a password, closed.
        for (QLineEdit* pEdit : pModal ? pModal->findChildren<QLineEdit*>() : QList<QLineEdit*>()) {
            if (pEdit->echoMode() == QLineEdit::Password && pModal != pAnswered) {
                pAnswered = pModal;
                ++nAsked;
                QTest::keyClick(pModal, Qt::Key_Escape);
                return;
            }
        }
        if (schedulerGate.Told().contains(QStringLiteral("stall cancel-job"))
            && !CRequestInfo::IsEndState(PrintTest::ReadTask(strTaskId)->getStatus()))
            bLiveWhileCancelling = true;
        if (bCancelled || !cancelMoment())
            return;
        for (QWidget* pWindow : QApplication::topLevelWidgets()) {
            if (qobject_cast<PrintInfoDialog*>(pWindow) && pWindow->isVisible()) {
                QTest::mouseClick(pWindow->findChild<QPushButton*>(QStringLiteral("pushButtonCancel")),
                                  Qt::LeftButton);
                bCancelled = true;
            }
        }
    });
    watcher.start();

    QVERIFY2(PrintTest::SeedTask(strTaskId,
                                 Request(QStringLiteral("cancelled ") + strTaskId.left(8), QStringLiteral("tpl"),
                                         fromPreview ? 1 : 0),
                                 strBatch, CRequestInfo::Waiting, strError),
             qPrintable(strError));
    m_pPrint = std::make_unique<VogPrint>();
    m_pPrint->Init(strTaskId);
    if (fromPreview) {
        QTRY_COMPARE_WITH_TIMEOUT(int(PrintTest::ReadTask(strTaskId)->getStatus()), int(CRequestInfo::Printed),
                                  PrintTest::PrintWaitMs());
        QWidget* pPreview = nullptr;
        for (QWidget* pWindow : QApplication::topLevelWidgets()) {
            if (pWindow->inherits("PrintPreview") && pWindow->isVisible())
                pPreview = pWindow;
        }
        QVERIFY2(pPreview, "no preview shows");
        QWidget* pPrint = pPreview->findChild<QToolBar*>(QStringLiteral("toolBar"))
                              ->widgetForAction(pPreview->findChild<QAction*>(QStringLiteral("actionPrint")));
        QTest::mouseClick(pPrint, Qt::LeftButton);
        QVERIFY(pPreview->isVisible());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(CRequestInfo::IsEndState(PrintTest::ReadTask(strTaskId)->getStatus()),
                                 PrintTest::PrintWaitMs());
    }
    QVERIFY2(bCancelled, "the progress window could not be reached while the scheduler took the job");
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join('\n')));
    QCOMPARE(nAsked, asked);
    // Asked on the scheduler's own socket: the gate's rules would meet the questions.
    const QByteArray scheduler = QFile::encodeName(forgetting.Server());
    cupsSetServer(scheduler.isEmpty() ? nullptr : scheduler.constData());
    const QList<int> jobs = PrintTest::JobsAfter(strQueue, nLastJob);
    // A scheduler that forgets ended jobs lists none.
    QCOMPARE(jobs.size(), queue == QLatin1String("forgetting") ? 0 : 1);
    if (!jobs.isEmpty())
        nJob = jobs.first();
    const auto pRow = PrintTest::ReadTask(strTaskId);
    QCOMPARE(pRow->getStatus(), state);
    const QRegularExpression expected(QRegularExpression::anchoredPattern(
        QString(error).replace(QLatin1String("%1"), strQueue).replace(QLatin1String("%2"), QString::number(nJob))));
    QVERIFY2(expected.match(pRow->GetErrorDesc()).hasMatch(), qPrintable(pRow->GetErrorDesc()));
    QCOMPARE(pRow->GetErrorId() == CRequestInfo::UnconfirmedPrintId(), error.startsWith(QStringLiteral("无法确定")));
    QCOMPARE(bLiveWhileCancelling, gate.contains(QStringLiteral("cancel-job")));
    if (jobState.isEmpty())
        return;
    QString strState;
    QVERIFY2(PrintTest::AwaitJobEnd(nJob, PrintTest::PrintWaitMs(), strState, strError), qPrintable(strError));
    QCOMPARE(strState, jobState);
}

QTEST_MAIN(TestDirectPrint)
#include "tst_directprint.moc"
