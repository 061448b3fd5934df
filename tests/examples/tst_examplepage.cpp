// The example page as a user meets it: the example report server started with
// its one command, the page opened in headless Chromium, the built service and
// print client printing to the private CUPS queue, and the printed PDF read
// back. The page's origin is allowed in advance (with no screen the service
// refuses unknown origins without asking); the batch's printer choice is
// stored, as after a first print of the batch, so no print dialog shows.

#include "VogDB.h"
#include "browser.h"
#include "printtestutil.h"
#include "rendertestutil.h"
#include "servicetestutil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

namespace {

const int kPrintWaitMs = 120000;

// python3 examples/server.py on a free port, stopped by its process id.
class ExampleServer
{
public:
    ~ExampleServer()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(10000);
    }

    bool Start(QString& strError)
    {
        const QString strPython = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (strPython.isEmpty()) {
            strError = QStringLiteral("python3 is not installed");
            return false;
        }
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(strPython, {QStringLiteral("-u"), QStringLiteral(VOG_EXAMPLES_DIR "/server.py"),
                                    QStringLiteral("--port"), QStringLiteral("0")});
        static const QRegularExpression kAddress(QStringLiteral("Example page: (http://127\\.0\\.0\\.1:\\d+)/"));
        for (int nWaited = 0; nWaited < 30000; nWaited += 100) {
            const QRegularExpressionMatch match = kAddress.match(Output());
            if (match.hasMatch()) {
                m_strOrigin = match.captured(1);
                return true;
            }
            m_process.waitForReadyRead(100);
        }
        strError = QStringLiteral("the example server gave no address: ") + Output();
        return false;
    }

    QString Origin() const { return m_strOrigin; }

    // Everything the server printed so far: requests and the page's log lines.
    QString Output()
    {
        m_output += m_process.readAll();
        return QString::fromUtf8(m_output);
    }

private:
    QProcess m_process;
    QByteArray m_output;
    QString m_strOrigin;
};

}  // namespace

class TestExamplePage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void directPrint_data();
    void directPrint();

private:
    ExampleServer m_server;
    VogTest::ServiceProcess m_service;
    PrintTest::CupsQueues m_queues;
};

void TestExamplePage::initTestCase()
{
    QString strError;
    QVERIFY2(PrintTest::FindCupsQueues(m_queues, strError), qPrintable(strError));
    QVERIFY2(m_server.Start(strError), qPrintable(strError));
    QDir().mkpath(VogDB::DefaultFolder());
    {
        QSettings ini(VogDB::DefaultFolder() + QStringLiteral("/VogServer.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Origins/allowed"), QStringList{m_server.Origin()});
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QVERIFY2(m_service.StartBuilt(strError, environment), qPrintable(strError));
}

void TestExamplePage::directPrint_data()
{
    QTest::addColumn<QString>("action");      // the page's button, named in its address
    QTest::addColumn<QStringList>("rows");    // lines of the printed page
    QTest::addColumn<QString>("serverCall");  // a call the print client made to the report server
    QTest::addColumn<QPointF>("margins");     // left and top paper margins in cm, where the text starts
    // The order list asks for its own paper with 2 cm margins; the result's
    // sheet names no paper and gets the sheet defaults of 1.8 and 1.9 cm.
    QTest::newRow("order list") << "print"
                                << QStringList{"客户 城市 金额", "东方贸易 上海 1200", "北辰商行 北京 860",
                                               "南山书店 深圳 430", "合计 2490"}
                                << "GET /report/orders.json" << QPointF(2.0, 2.0);
    QTest::newRow("finished result") << "resultPrint" << QStringList{"月份 销售额", "一月 2490", "三月 2875"}
                                     << "GET /demo/api/vogReport/globalevent/execute" << QPointF(1.8, 1.9);
}

void TestExamplePage::directPrint()
{
    QFETCH(QString, action);
    QFETCH(QStringList, rows);
    QFETCH(QString, serverCall);
    QFETCH(QPointF, margins);

    // A batch whose first print is done and whose printer choice is stored.
    const QString strBatch = CreateUUID();
    QString strError;
    QVERIFY2(VogTest::SeedTask(CreateUUID(), QStringLiteral("{\"mode\":0}"), strBatch, CRequestInfo::Completed,
                               strError),
             qPrintable(strError));
    {
        QSettings ini(VogDB::DefaultFolder() + QStringLiteral("/VogPrint.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Print/batch"), strBatch);
        ini.setValue(QStringLiteral("Print/name"), m_queues.strQueue);
        ini.setValue(QStringLiteral("Print/grid"), false);
    }

    const int nOutputBefore = m_server.Output().size();   // earlier cases' lines
    VogTest::Browser browser;
    QVERIFY2(browser.Open(QStringLiteral("%1/page.html?run=%2&batch=%3").arg(m_server.Origin(), action, strBatch),
                          strError),
             qPrintable(strError));

    QString strPdf;
    QVERIFY2(PrintTest::AwaitPrintOnChosenQueue(m_queues, rows, kPrintWaitMs, strError, &strPdf),
             qPrintable(strError + QStringLiteral("\nexample server: ") + m_server.Output()
                        + QStringLiteral("\nservice: ") + m_service.Output()));

    // The text starts at the paper's left margin (the renderer moves the page
    // by whole pixels at 96 dpi, and the first glyphs sit a little inside
    // their boxes) and below its top margin (how far below depends on the
    // vertical alignment in the first box).
    const QRectF bounds = RenderTest::PdfTextBounds(strPdf, 1);
    const QPointF marginPoints = margins * 72 / 2.54;
    const QString strBounds = QStringLiteral("text from (%1, %2) pt, margins (%3, %4) pt")
                                  .arg(bounds.left()).arg(bounds.top()).arg(marginPoints.x()).arg(marginPoints.y());
    QVERIFY2(bounds.left() > marginPoints.x() - 1 && bounds.left() < marginPoints.x() + 6, qPrintable(strBounds));
    QVERIFY2(bounds.top() > marginPoints.y() - 1, qPrintable(strBounds));

    // The page polled the task's state until it ended, and told its server.
    static const QRegularExpression kEnded(QStringLiteral("page: task ([0-9a-f]{32}) ended: task_accept"));
    const auto caseOutput = [&]() { return m_server.Output().mid(nOutputBefore); };
    QTRY_VERIFY2_WITH_TIMEOUT(kEnded.match(caseOutput()).hasMatch(), qPrintable(caseOutput()), kPrintWaitMs);
    const QString strTaskId = kEnded.match(caseOutput()).captured(1);
    const auto pRow = VogTest::ReadTask(strTaskId);
    QVERIFY(pRow);
    QCOMPARE(pRow->getStatus(), int(CRequestInfo::Completed));
    QCOMPARE(pRow->getTaskBatch(), strBatch);
    // The after-print event may reach the server after the page saw the end state.
    QTRY_VERIFY2_WITH_TIMEOUT(caseOutput().contains(serverCall), qPrintable(caseOutput()), kPrintWaitMs);
    browser.Stop();
}

QTEST_GUILESS_MAIN(TestExamplePage)
#include "tst_examplepage.moc"
