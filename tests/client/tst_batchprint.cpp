// A new user's first direct print of a batch, with the real vogPrinter on a
// real X server and no VogPrint.ini yet: the batch's preview has ended, so the
// batch counts as printed before, but nobody chose its printer. The print asks
// with the print dialog, unless the page settings name a printer the system
// has: then it goes there at once, and the queue's PDF carries the title.

#include "CRequestInfo.h"
#include "FixtureServer.h"
#include "VogDB.h"
#include "clienttask.h"
#include "clientwindows.h"
#include "enginetestutil.h"
#include "printtestutil.h"
#include "rendertestutil.h"
#include "testsupport.h"
#include "traydisplay.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrinterInfo>
#include <QProcess>
#include <QtTest>

using ClientTest::ClientTask;
using ClientTest::VisibleWindows;
using VogTest::FixtureAnswer;

namespace {

const int kWaitMs = 30000;
const char* const kTemplateKey = "batch-rows";

QString FileText(const QString& strRelative)
{
    QFile file(VogTest::FixturePath(strRelative));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The template's page settings as the page setup dialog keeps them, naming
// the printer by its make and model and its system name.
bool StorePaper(const QString& strPrinter)
{
    const QString strXml =
        QStringLiteral("<paper orientation=\"1\" paperSize=\"9\" paperWidth=\"21\" paperHeight=\"29.7\" marginLeft=\"1\" "
                       "marginRight=\"1\" marginTop=\"1\" marginBottom=\"1\" printerName=\"%1\" "
                       "displayPrinterName=\"%2\"/>")
            .arg(QPrinterInfo::printerInfo(strPrinter).makeAndModel().toHtmlEscaped(), strPrinter);
    VogDB db;
    if (!db.Open() || !db.InitLocalDataTable())
        return false;
    const bool bOk = db.UpdateLocalData({{"paperInfo", strXml}}, {{"key", QString(kTemplateKey)}}, true);
    db.Close();
    return bOk;
}

}  // namespace

class TestBatchPrint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstPrintAfterPreview_data();
    void firstPrintAfterPreview();

private:
    QString Request(int nMode, const QString& strTitle) const;
    // Runs the batch's preview until it has shown its pages, then closes it
    // as the user does: the task ends done.
    void PreviewAndClose(const QString& strBatch);

    VogTest::FixtureServer m_server;
    PrintTest::CupsQueues m_queues;
};

void TestBatchPrint::initTestCase()
{
    QString strError;
    if (!PrintTest::FindCupsQueues(m_queues, strError))
        QFAIL(qPrintable(strError));
    QVERIFY2(m_server.Start(strError), qPrintable(strError));
    const QString strTemplate = EngineTest::Envelope(FileText("templateroad/rows.vxr"));
    const QString strData = EngineTest::Envelope(FileText("layout/rows100.json"));
    QVERIFY2(m_server.SetAnswer("/rows", FixtureAnswer::Json(strTemplate), strError), qPrintable(strError));
    QVERIFY2(m_server.SetAnswer("/data", FixtureAnswer::Json(strData), strError), qPrintable(strError));
}

// Every case starts as a new user: no settings, no store.
void TestBatchPrint::init()
{
    QDir(QDir::homePath() + QStringLiteral("/.vogprint")).removeRecursively();
}

void TestBatchPrint::cleanup()
{
    QString strError;
    QVERIFY2(PrintTest::CancelOwnJobs(strError), qPrintable(strError));
}

QString TestBatchPrint::Request(int nMode, const QString& strTitle) const
{
    const QJsonObject request{{"title", strTitle},
                              {"fileTypeName", "vxr"},
                              {"mode", nMode},
                              {"templateUrl", QJsonObject{{"url", m_server.Url("rows")}, {"key", kTemplateKey}}},
                              {"dataUrl", QJsonObject{{"url", m_server.Url("data")}}}};
    return QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact));
}

void TestBatchPrint::PreviewAndClose(const QString& strBatch)
{
    ClientTask preview;
    QString strError;
    QVERIFY2(preview.Seed(Request(1, QStringLiteral("Rows preview")), strError, strBatch), qPrintable(strError));
    QProcess client;
    QVERIFY2(preview.StartOnDisplay(client, strError), qPrintable(strError));
    const auto stopClient = qScopeGuard([&client] {
        client.kill();
        client.waitForFinished(kWaitMs);
    });
    QTRY_COMPARE_WITH_TIMEOUT(preview.ReadRow()->getStatus(), int(CRequestInfo::Printed), kWaitMs);
    const QStringList windows = VisibleWindows(client.processId());
    QCOMPARE(windows.size(), 1);
    QVERIFY2(ClientTest::CloseUntilEnded(client, windows.first(), QString(), kWaitMs, strError), qPrintable(strError));
    QCOMPARE(preview.ReadRow()->getStatus(), int(CRequestInfo::Completed));
    QVERIFY(!QFile::exists(QDir::homePath() + QStringLiteral("/.vogprint/VogPrint.ini")));
}

void TestBatchPrint::firstPrintAfterPreview_data()
{
    QTest::addColumn<bool>("paperNamesQueue");
    QTest::newRow("paper names no printer: asks") << false;
    QTest::newRow("paper names an installed printer: prints there") << true;
}

void TestBatchPrint::firstPrintAfterPreview()
{
    QFETCH(bool, paperNamesQueue);
    const QString strBatch = CreateUUID();
    if (paperNamesQueue)
        QVERIFY(StorePaper(m_queues.strQueue));
    PreviewAndClose(strBatch);
    if (QTest::currentTestFailed())
        return;

    ClientTask print;
    const QString strTitle = QStringLiteral("Rows ") + print.Id().left(8);
    QString strError;
    QVERIFY2(print.Seed(Request(0, strTitle), strError, strBatch), qPrintable(strError));
    const QDateTime started = QDateTime::currentDateTime();
    QProcess client;
    QVERIFY2(print.StartOnDisplay(client, strError), qPrintable(strError));
    const auto stopClient = qScopeGuard([&client] {
        client.kill();
        client.waitForFinished(kWaitMs);
    });

    if (!paperNamesQueue) {
        // The dialog asks; closing it cancels the print, and nothing is printed.
        QStringList dialogs;
        const QDeadlineTimer deadline(kWaitMs);
        while (dialogs.isEmpty() && client.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            client.waitForFinished(100);
            dialogs = VisibleWindows(client.processId(), QStringLiteral("打印"));
        }
        QVERIFY2(!dialogs.isEmpty(), qPrintable(QStringLiteral("no print dialog: the client ended with task state %1 (%2)")
                                                    .arg(print.ReadRow()->getStatus())
                                                    .arg(print.ReadRow()->GetErrorDesc())));
        QVERIFY2(ClientTest::CloseUntilEnded(client, dialogs.first(), QString(), kWaitMs, strError), qPrintable(strError));
        const auto pRow = print.ReadRow();
        QCOMPARE(pRow->getStatus(), int(CRequestInfo::Cancelled));
        QCOMPARE(pRow->GetErrorDesc(), QStringLiteral("用户取消打印"));
        return;
    }

    QVERIFY2(client.waitForFinished(kWaitMs), "the direct print did not end by itself");
    QCOMPARE(client.exitCode(), 0);
    const auto pRow = print.ReadRow();
    QCOMPARE(pRow->getStatus(), int(CRequestInfo::Completed));
    QString strPdf;
    QVERIFY2(PrintTest::AwaitPrintOnChosenQueue(m_queues, {"name1", "name2", "name3"}, started, PrintTest::PrintWaitMs(),
                                                strError, &strPdf, strTitle),
             qPrintable(strError));
    // The job carries the request's title: the queue names its file by it
    // (the wait above looks for that name), and gives it to the PDF, in
    // parentheses.
    QCOMPARE(RenderTest::PdfTitle(strPdf), QStringLiteral("(%1)").arg(strTitle));
}

int main(int argc, char* argv[])
{
    return VogTest::ExecOnTrayDisplay<QApplication, TestBatchPrint>(argc, argv);
}

#include "tst_batchprint.moc"
