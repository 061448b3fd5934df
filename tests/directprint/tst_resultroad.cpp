// The result road in the real vogPrinter process: a mode-0 result task whose
// batch has a done task prints through the CUPS queue without a dialog, with
// the report server's print events before and after, and the queue keeps the
// job under the request's title (no line breaks, bounded in length); a result
// that cannot be paged ends the task as failed with its text. The job comes
// out in the colours of the batch's printer as the user has it set up
// (lpoptions), whichever printer was the user's default. Behind a gate
// that stalls or drops the scheduler's connection where the client creates
// the job or uploads its document, the task fails with what happened, and a
// job created without its whole document is cancelled; where only the answer
// to the upload is lost, the job's own state tells whether it printed, and a
// state that cannot be asked is told as such.

#include "FixtureServer.h"
#include "clienttask.h"
#include "printtestutil.h"
#include "rendertestutil.h"
#include "schedulergate.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QtTest>

using ClientTest::ClientTask;

namespace {

QByteArray FixtureBytes(const QString& strName)
{
    QFile file(VogTest::FixturePath(QStringLiteral("directprint/") + strName));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The user's print settings (lpoptions), which libcups reads from the HOME of
// every program the test runs.
QString UserPrintSettings()
{
    return QDir::homePath() + QStringLiteral("/.cups/lpoptions");
}

}  // namespace

class TestResultRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void printsWithBatchChoice_data();
    void printsWithBatchChoice();
    void failsWithoutPages_data();
    void failsWithoutPages();
    void printsInThePrintersColours_data();
    void printsInThePrintersColours();
    void failsWhenSchedulerFails_data();
    void failsWhenSchedulerFails();

private:
    bool StartServer(const QByteArray& result, QString& strError);
    // Seeds a direct print of a batch whose earlier task printed to strPrinter
    // (the chosen queue when empty).
    bool SeedBatchPrint(const ClientTask& task, const QString& strTitle, QString& strError,
                        const QString& strPrinter = QString());

    std::unique_ptr<VogTest::FixtureServer> m_pServer;
    PrintTest::CupsQueues m_queues;
};

void TestResultRoad::initTestCase()
{
    QString strError;
    QVERIFY2(PrintTest::FindCupsQueues(m_queues, strError), qPrintable(strError));
}

void TestResultRoad::init()
{
    QDir(QDir::homePath() + QStringLiteral("/.vogprint")).removeRecursively();
    QFile::remove(UserPrintSettings());
    m_pServer = std::make_unique<VogTest::FixtureServer>();
}

void TestResultRoad::cleanup()
{
    QString strError;
    QVERIFY2(PrintTest::CancelOwnJobs(strError), qPrintable(strError));
}

bool TestResultRoad::StartServer(const QByteArray& result, QString& strError)
{
    const VogTest::FixtureAnswer ok = VogTest::FixtureAnswer::Json(R"({"success":true})");
    return m_pServer->Start(strError) &&
           m_pServer->SetAnswer(QStringLiteral("/ctx/qjServlet"),
                                VogTest::FixtureAnswer::Status(200, PrintTest::ResultEnvelope(result),
                                                               QStringLiteral("text/xml")),
                                strError) &&
           m_pServer->SetAnswer(QStringLiteral("/ctx/api/vogReport/globalevent/execute"), ok, strError);
}

bool TestResultRoad::SeedBatchPrint(const ClientTask& task, const QString& strTitle, QString& strError,
                                    const QString& strPrinter)
{
    // An earlier task of the batch is done and left its printer choice.
    const QString strBatch = CreateUUID();
    const QString strRequest = PrintTest::ResultRequest(0, strTitle, m_pServer->Port(), QStringLiteral("orders.rsx"));
    if (!PrintTest::SeedTask(CreateUUID(), strRequest, strBatch, CRequestInfo::Completed, strError))
        return false;
    {
        QSettings ini(QDir::homePath() + QStringLiteral("/.vogprint/VogPrint.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Print/batch"), strBatch);
        // Not the default queue.
        ini.setValue(QStringLiteral("Print/name"), strPrinter.isEmpty() ? m_queues.strQueue : strPrinter);
        ini.setValue(QStringLiteral("Print/grid"), false);
    }
    return task.Seed(strRequest, strError, strBatch);
}

void TestResultRoad::printsWithBatchChoice_data()
{
    QTest::addColumn<QString>("title");      // %1: a part of the task's id
    QTest::addColumn<QString>("jobName");    // as the queue keeps it
    QTest::addColumn<bool>("namesFile");     // the queue names its PDF by the title

    const QString strLong(12000, QChar(0x793A));
    QTest::newRow("plain") << "orders %1" << "orders %1" << true;
    // A line break would forge a line of the queue's page log.
    QTest::newRow("line breaks") << "orders %1\nroot vogpdf 7 5000\r\n" << "orders %1 root vogpdf 7 5000  "
                                 << false;
    QTest::newRow("3 Chinese characters") << QStringLiteral("订单%1表") << QStringLiteral("订单%1表") << false;
    QTest::newRow("300 Chinese characters") << QString(292, QChar(0x8BA2)) + "%1" << QString(292, QChar(0x8BA2)) + "%1"
                                            << false;
    // 36,000 bytes: libcups cannot send it and the job waited for its time-out.
    QTest::newRow("12,000 Chinese characters") << strLong.left(11992) + "%1" << strLong.left(10922) << false;
}

void TestResultRoad::printsWithBatchChoice()
{
    QFETCH(QString, title);
    QFETCH(QString, jobName);
    QFETCH(bool, namesFile);

    QString strError;
    QVERIFY2(StartServer(FixtureBytes(QStringLiteral("rows.xml")), strError), qPrintable(strError));
    const ClientTask task;
    const QString strTitle = title.arg(task.Id().left(8));
    QVERIFY2(SeedBatchPrint(task, strTitle, strError), qPrintable(strError));

    qint64 nPid = 0;
    const QDateTime printedFrom = QDateTime::currentDateTime();
    const int nLastJob = PrintTest::LastJobId(m_queues.strQueue);
    QVERIFY2(task.Run(nPid, strError), qPrintable(strError));

    const auto pRow = task.ReadRow();
    QCOMPARE(pRow->getStatus(), CRequestInfo::Completed);
    QVERIFY(pRow->getEndTime().isValid());
    QVERIFY2(pRow->GetErrorDesc().isEmpty(), qPrintable(pRow->GetErrorDesc()));

    // The result is fetched, then the before-print and the after-print events.
    const QVector<VogTest::FixtureRequest> requests = m_pServer->Requests();
    QStringList calls;
    for (const VogTest::FixtureRequest& request : requests)
        calls << request.path + QLatin1Char(' ') + request.QueryValue(QStringLiteral("triggerTimeType"));
    QCOMPARE(calls, (QStringList{"/ctx/qjServlet ", "/ctx/api/vogReport/globalevent/execute 1002",
                                 "/ctx/api/vogReport/globalevent/execute 1001"}));
    for (int i = 1; i < 3; ++i) {
        QCOMPARE(requests[i].method, QStringLiteral("GET"));
        QCOMPARE(requests[i].QueryValue(QStringLiteral("cacheId")), QStringLiteral("cache-7"));
        QCOMPARE(requests[i].QueryValue(QStringLiteral("vog_session_key")), QStringLiteral("sk-9"));
    }

    // The result comes out of the batch's printer, and only there.
    const QStringList rows{QStringLiteral("RowAlpha 101"), QStringLiteral("RowBeta 202"),
                           QStringLiteral("RowGamma 303")};
    QVERIFY2(PrintTest::AwaitPrintOnChosenQueue(m_queues, rows, printedFrom, PrintTest::PrintWaitMs(), strError, nullptr,
                                                namesFile ? strTitle : QString()),
             qPrintable(strError));
    QString strJobName;
    QVERIFY2(PrintTest::JobNameAfter(m_queues.strQueue, nLastJob, strJobName, strError), qPrintable(strError));
    QCOMPARE(strJobName, jobName.arg(task.Id().left(8)));
}

void TestResultRoad::failsWithoutPages_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("errorDesc");
    QTest::newRow("no sheets") << "nosheets.xml" << QStringLiteral("中间结果中没有工作表");
}

// Load-only mode: the failure is written and the process ends by itself.
void TestResultRoad::failsWithoutPages()
{
    QFETCH(QString, fixture);
    QFETCH(QString, errorDesc);

    QString strError;
    QVERIFY2(StartServer(FixtureBytes(fixture), strError), qPrintable(strError));
    const ClientTask task;
    QVERIFY2(task.Seed(PrintTest::ResultRequest(2, QStringLiteral("empty"), m_pServer->Port(), QStringLiteral("empty.rsx")),
                       strError),
             qPrintable(strError));
    qint64 nPid = 0;
    QVERIFY2(task.Run(nPid, strError), qPrintable(strError));

    const auto pRow = task.ReadRow();
    QCOMPARE(pRow->getStatus(), CRequestInfo::Failed);
    QCOMPARE(pRow->GetErrorDesc(), errorDesc);
    QVERIFY(pRow->getEndTime().isValid());
}

void TestResultRoad::printsInThePrintersColours_data()
{
    QTest::addColumn<QString>("previous");      // the user's default printer: the print starts there
    QTest::addColumn<QString>("chosen");        // the batch's printer
    QTest::addColumn<QStringList>("settings");  // the user's lpoptions besides the default
    QTest::addColumn<bool>("grey");             // the job's document shows no colour

    const QString strColour = m_queues.strQueue;   // cups-pdf: a colour printer
    const QString strGrey = m_queues.strRawQueue;   // grey by its own default
    const QString strGreyInstance = strColour + QStringLiteral("/grey");
    const QString strColourInstance = strGrey + QStringLiteral("/colour");
    const QStringList instances{QStringLiteral("Dest %1 print-color-mode=monochrome").arg(strGreyInstance),
                                QStringLiteral("Dest %1 print-color-mode=color").arg(strColourInstance)};
    QTest::newRow("colour printer after a grey default") << strGrey << strColour << QStringList() << false;
    QTest::newRow("colour printer after itself") << strColour << strColour << QStringList() << false;
    QTest::newRow("grey printer after a colour default") << strColour << strGrey << QStringList() << true;
    QTest::newRow("grey instance after a colour default") << strColour << strGreyInstance << instances << true;
    QTest::newRow("colour instance of a grey printer after a grey instance")
        << strGreyInstance << strColourInstance << instances << false;
    // A driver's colour choice decides over the queue's colour mode.
    QTest::newRow("the user's grey driver choice after a grey default")
        << strGrey << strColour << QStringList{QStringLiteral("Dest %1 ColorModel=Gray").arg(strColour)} << true;
}

void TestResultRoad::printsInThePrintersColours()
{
    QFETCH(QString, previous);
    QFETCH(QString, chosen);
    QFETCH(QStringList, settings);
    QFETCH(bool, grey);

    QVERIFY(QDir().mkpath(QFileInfo(UserPrintSettings()).path()));
    QFile lpoptions(UserPrintSettings());
    QVERIFY(lpoptions.open(QIODevice::WriteOnly));
    lpoptions.write((QStringList{QStringLiteral("Default ") + previous} + settings).join('\n').toUtf8() + '\n');
    lpoptions.close();

    QString strError;
    QVERIFY2(StartServer(FixtureBytes(QStringLiteral("colours.xml")), strError), qPrintable(strError));
    const ClientTask task;
    const QString strTitle = QStringLiteral("colours %1").arg(task.Id().left(8));
    QVERIFY2(SeedBatchPrint(task, strTitle, strError, chosen), qPrintable(strError));
    const QString strQueue = chosen.section(QLatin1Char('/'), 0, 0);
    const int nLastJob = PrintTest::LastJobId(strQueue);
    const QDateTime printedFrom = QDateTime::currentDateTime();
    qint64 nPid = 0;
    QVERIFY2(task.Run(nPid, strError), qPrintable(strError));
    const auto pRow = task.ReadRow();
    QVERIFY2(pRow->getStatus() == CRequestInfo::Completed, qPrintable(pRow->GetErrorDesc()));

    // What the printer got: the document as sent, or what cups-pdf made of it.
    const QList<int> jobs = PrintTest::JobsAfter(strQueue, nLastJob);
    QCOMPARE(jobs.size(), 1);
    QString strState;
    QVERIFY2(PrintTest::AwaitJobEnd(jobs.first(), PrintTest::PrintWaitMs(), strState, strError), qPrintable(strError));
    QString strPdf = PrintTest::SpooledDocument(m_queues, jobs.first());
    // The text on the fading background: what cups-pdf makes of it reads as no text.
    const QStringList rows{QStringLiteral("ColourRed 101"), QStringLiteral("ColourText 303")};
    if (strQueue == m_queues.strQueue)
        QVERIFY2(PrintTest::AwaitPrintOnChosenQueue(m_queues, rows, printedFrom, PrintTest::PrintWaitMs(), strError,
                                                    &strPdf),
                 qPrintable(strError));
    for (const QString& strRow : rows)
        QVERIFY2(RenderTest::PdfText(strPdf, 1).simplified().contains(strRow), qPrintable(RenderTest::PdfText(strPdf, 1)));
    QCOMPARE(RenderTest::HasColour(RenderTest::PdfRaster(strPdf, 1)), !grey);
}

void TestResultRoad::failsWhenSchedulerFails_data()
{
    QTest::addColumn<QStringList>("rules");   // of the gate: what it does to which requests; none: it passes all
    QTest::addColumn<int>("silence");         // seconds a scheduler that stops answering is waited for
    QTest::addColumn<QString>("errorDesc");   // %1: the queue, %2: the gate's socket, %3: the job; empty: printed
    QTest::addColumn<QString>("jobState");    // of the job created; empty: none was

    // A case that waits out the silence waits a short one; the others a long one, which no answer nears.
    const int nShort = 4;
    const int nLong = 10;
    const QString strSilent = QStringLiteral("打印机 %1 的打印服务器 %2 在 %5 秒内没有应答")
                                  .replace(QLatin1String("%5"), QString::number(nShort));
    const QString strDropped = QStringLiteral("打印机 %1 的打印服务器 %2 断开了连接");
    QTest::newRow("through the gate") << QStringList() << nLong << QString() << "completed";
    QTest::newRow("job never created") << QStringList{"stall", "create-job"} << nShort << strSilent << QString();
    QTest::newRow("dropped at the job's creation") << QStringList{"drop", "create-job"} << nLong << strDropped
                                                   << QString();
    // The scheduler holds the job without its document until it is cancelled.
    QTest::newRow("upload never answered") << QStringList{"stall", "send-document"} << nShort << strSilent
                                           << "canceled";
    QTest::newRow("dropped at the upload") << QStringList{"drop", "send-document"} << nLong << strDropped
                                           << "canceled";
    // The scheduler has the whole document: the job's state says so.
    QTest::newRow("answer to the upload lost") << QStringList{"lose-answer", "send-document"} << nLong << QString()
                                               << "completed";
    QTest::newRow("upload answered after the silence") << QStringList{"hold-answer", "send-document"} << nShort
                                                       << QString() << "completed";
    // Printed, but nobody can tell the client.
    QTest::newRow("answer lost, the job's state not to be asked")
        << QStringList{"lose-answer", "send-document", "drop", "get-job-attributes"} << nLong
        << QStringLiteral("无法确定打印机 %1 的作业 %3 是否收到了完整的文档：%4；询问作业状态时，%4。"
                          "重新打印之前，请先查看该打印机的队列（lpstat -W all -o %1）")
               .replace(QLatin1String("%4"), strDropped)
        << "completed";
}

void TestResultRoad::failsWhenSchedulerFails()
{
    QFETCH(QStringList, rules);
    QFETCH(int, silence);
    QFETCH(QString, errorDesc);
    QFETCH(QString, jobState);

    QString strError;
    QVERIFY2(StartServer(FixtureBytes(QStringLiteral("rows.xml")), strError), qPrintable(strError));
    const ClientTask task;
    QVERIFY2(SeedBatchPrint(task, QStringLiteral("gate %1").arg(task.Id().left(8)), strError), qPrintable(strError));
    // A scheduler that stops answering is given up after this silence.
    QSettings(QDir::homePath() + QStringLiteral("/.vogprint/VogPrint.ini"), QSettings::IniFormat)
        .setValue(QStringLiteral("Network/silenceSeconds"), silence);
    PrintTest::SchedulerGate gate;
    QVERIFY2(gate.Start(rules, strError), qPrintable(strError));
    ClientTest::RemoveDayLog();

    const int nLastJob = PrintTest::LastJobId(m_queues.strQueue);
    const QByteArray scheduler = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", QFile::encodeName(gate.Socket()));
    qint64 nPid = 0;
    const bool bRan = task.Run(nPid, strError);
    qputenv("CUPS_SERVER", scheduler);
    QVERIFY2(bRan, qPrintable(strError));

    const QList<int> jobs = PrintTest::JobsAfter(m_queues.strQueue, nLastJob);
    QCOMPARE(jobs.size(), jobState.isEmpty() ? 0 : 1);
    const auto pRow = task.ReadRow();
    const QString strReason = QString(errorDesc).replace(QLatin1String("%3"), QString::number(jobs.value(0)))
                                  .arg(m_queues.strQueue, gate.Socket());
    QCOMPARE(pRow->GetErrorDesc(), strReason);
    QCOMPARE(pRow->getStatus(), errorDesc.isEmpty() ? CRequestInfo::Completed : CRequestInfo::Failed);
    // Not a failure to print again at once: the tray says so.
    QCOMPARE(pRow->GetErrorId() == CRequestInfo::UnconfirmedPrintId(), strReason.startsWith(QStringLiteral("无法确定")));
    if (!rules.isEmpty())
        QCOMPARE(gate.Told().split(QLatin1Char('\n')).first(), rules.mid(0, 2).join(QLatin1Char(' ')));
    const QString strLog = ClientTest::DayLog();
    QVERIFY2(strLog.contains(strReason), qPrintable(strLog));
    QCOMPARE(strLog.contains(QStringLiteral("接受了打印任务")), errorDesc.isEmpty());

    if (jobState.isEmpty())
        return;
    QString strState;
    QVERIFY2(PrintTest::AwaitJobEnd(jobs.first(), PrintTest::PrintWaitMs(), strState, strError), qPrintable(strError));
    QCOMPARE(strState, jobState);
}

QTEST_GUILESS_MAIN(TestResultRoad)
#include "tst_resultroad.moc"
