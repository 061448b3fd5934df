// The example page as a user meets it: the example report server started with
// its one command, the page opened in headless Chromium, the built service and
// print client printing to the private CUPS queue, and the printed PDF read
// back. The page's origin is allowed in advance (with no screen the service
// refuses unknown origins without asking); the batch's printer choice is
// stored, as after a first print of the batch, so no print dialog shows.
// The printed order list is then read as a reader of the paper would: two
// pages, each with its page footer and page number, amounts in one right-
// aligned column, texts inside their cells and centred in their height.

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
#include <algorithm>

namespace {

const double kPointsPerTwip = 1.0 / 20;

// Where the example template puts the page's table: the paper's left margin
// (2 cm), a cell's inner margin (120 twips) and the left and right edges of
// two columns, in twips from the margin.
const double kMarginPoints = 2.0 * 72 / 2.54;
const double kInnerMarginPoints = 120 * kPointsPerTwip;
const double kCustomerLeftPoints = kMarginPoints + 3000 * kPointsPerTwip;
const double kAmountRightPoints = kMarginPoints + 9600 * kPointsPerTwip;
// The page footer band's height; its texts lie in it, above the bottom margin.
const double kFooterPoints = 400 * kPointsPerTwip;

using RenderTest::PdfWord;

// The words of the same line as a word, from left to right: their vertical
// middles lie within half the word's height of its middle.
QVector<PdfWord> LineOf(const QVector<PdfWord>& words, const PdfWord& word)
{
    QVector<PdfWord> line;
    for (const PdfWord& other : words) {
        if (qAbs(other.box.center().y() - word.box.center().y()) < word.box.height() / 2)
            line.append(other);
    }
    std::sort(line.begin(), line.end(),
              [](const PdfWord& a, const PdfWord& b) { return a.box.left() < b.box.left(); });
    return line;
}

bool IsDark(QRgb pixel)
{
    return qGray(pixel) < 160;
}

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
    void cleanup();
    void directPrint_data();
    void directPrint();
    void orderListPages_data();
    void orderListPages();
    void orderListCells();
    void pageFooterAtTheFoot();

private:
    ExampleServer m_server;
    VogTest::ServiceProcess m_service;
    PrintTest::CupsQueues m_queues;
    QString m_strOrderListPdf;   // the order list directPrint printed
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
                                << QStringList{"示例订单清单", "单号 下单日期 客户 城市 金额",
                                               "10001 2024-03-01 东方贸易 上海 8,509.78",
                                               "10002 2024-03-03 北辰商行 南京 902.09"}
                                << "GET /report/orders.json" << QPointF(2.0, 2.0);
    QTest::newRow("finished result") << "resultPrint" << QStringList{"月份 销售额", "一月 2490", "三月 2875"}
                                     << "GET /demo/api/vogReport/globalevent/execute" << QPointF(1.8, 1.9);
}

void TestExamplePage::cleanup()
{
    QString strError;
    QVERIFY2(PrintTest::CancelOwnJobs(strError), qPrintable(strError));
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
    const QDateTime printedFrom = QDateTime::currentDateTime();
    VogTest::Browser browser;
    QVERIFY2(browser.Open(QStringLiteral("%1/page.html?run=%2&batch=%3").arg(m_server.Origin(), action, strBatch),
                          strError),
             qPrintable(strError));

    QString strPdf;
    QVERIFY2(PrintTest::AwaitPrintOnChosenQueue(m_queues, rows, printedFrom, PrintTest::PrintWaitMs(), strError, &strPdf),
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
    if (action == QLatin1String("print"))
        m_strOrderListPdf = strPdf;

    // The page polled the task's state until it ended, and told its server.
    static const QRegularExpression kEnded(QStringLiteral("page: task ([0-9a-f]{32}) ended: task_accept"));
    const auto caseOutput = [&]() { return m_server.Output().mid(nOutputBefore); };
    QTRY_VERIFY2_WITH_TIMEOUT(kEnded.match(caseOutput()).hasMatch(), qPrintable(caseOutput()), PrintTest::PrintWaitMs());
    const QString strTaskId = kEnded.match(caseOutput()).captured(1);
    const auto pRow = VogTest::ReadTask(strTaskId);
    QVERIFY(pRow);
    QCOMPARE(pRow->getStatus(), int(CRequestInfo::Completed));
    QCOMPARE(pRow->getTaskBatch(), strBatch);
    // The after-print event may reach the server after the page saw the end state.
    QTRY_VERIFY2_WITH_TIMEOUT(caseOutput().contains(serverCall), qPrintable(caseOutput()), PrintTest::PrintWaitMs());
    browser.Stop();
}

void TestExamplePage::orderListPages_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("rows");   // lines of the page, in this order
    // The page footer is fixed, so the last page, which the report footer
    // closes, shows it too.
    QTest::newRow("first page") << 1
                                << QStringList{"单号 下单日期 客户 城市 金额", "10001 2024-03-01 东方贸易 上海 8,509.78",
                                               "打印服务示例 第 1 页，共 2 页"};
    QTest::newRow("last page") << 2
                               << QStringList{"单号 下单日期 客户 城市 金额", "10048 2024-05-30 雅致服饰 武汉 7,480.94",
                                              "合计 688,664.11", "打印服务示例 第 2 页，共 2 页"};
}

void TestExamplePage::orderListPages()
{
    QFETCH(int, page);
    QFETCH(QStringList, rows);
    QVERIFY2(!m_strOrderListPdf.isEmpty(), "the order list was not printed");
    QCOMPARE(RenderTest::PdfPageCount(m_strOrderListPdf), 2);
    QStringList lines;
    for (const QString& strLine : RenderTest::PdfText(m_strOrderListPdf, page).split(QLatin1Char('\n')))
        lines << strLine.simplified();
    lines.removeAll(QString());
    int nFrom = 0;
    for (const QString& strRow : rows) {
        const int nAt = lines.indexOf(strRow, nFrom);
        QVERIFY2(nAt >= 0, qPrintable(QStringLiteral("\"%1\" not in order on page %2:\n%3")
                                          .arg(strRow).arg(page).arg(lines.join(QLatin1Char('\n')))));
        nFrom = nAt + 1;
    }
    // The footer is the page's last line.
    QCOMPARE(lines.last(), rows.last());
}

// On every page: each amount ends at the right edge of its column less the
// inner margin (so all amounts line up on the right), each customer starts
// an inner margin inside its column, and every text of an order's line and of
// the column headings sits in the vertical middle of its cell (measured
// between the rules above and below it, so a rule drawn apart from the cell's
// border, such as a table grid over an empty strip, shows).
void TestExamplePage::orderListCells()
{
    QVERIFY2(!m_strOrderListPdf.isEmpty(), "the order list was not printed");
    static const QRegularExpression kOrderId(QStringLiteral("^100\\d\\d$"));
    static const QRegularExpression kAmount(QStringLiteral("^\\d{1,3}(,\\d{3})*\\.\\d\\d$"));
    const double dPixelsPerPoint = 96.0 / 72;
    // The glyphs end a little inside their advance; the page moves by whole pixels.
    const double dAmountRight = kAmountRightPoints - kInnerMarginPoints;
    int nOrders = 0;
    int nAmounts = 0;
    int nHeadings = 0;
    for (int nPage = 1; nPage <= 2; ++nPage) {
        const QVector<PdfWord> words = RenderTest::PdfWords(m_strOrderListPdf, nPage);
        const QImage raster = RenderTest::PdfRaster(m_strOrderListPdf, nPage);
        QVERIFY(!raster.isNull());
        // The rules above and below the word, in the customers' column left of its text.
        const auto cellMiddle = [&](const PdfWord& word) {
            const int nX = qRound((kCustomerLeftPoints + kInnerMarginPoints / 2) * dPixelsPerPoint);
            const int nMiddle = qRound(word.box.center().y() * dPixelsPerPoint);
            int nTop = nMiddle;
            while (nTop > 0 && !IsDark(raster.pixel(nX, nTop)))
                --nTop;
            int nBottom = nMiddle;
            while (nBottom < raster.height() - 1 && !IsDark(raster.pixel(nX, nBottom)))
                ++nBottom;
            return (nTop + nBottom) / 2.0 / dPixelsPerPoint;
        };
        for (const PdfWord& amount : words) {
            if (!kAmount.match(amount.strText).hasMatch())
                continue;
            ++nAmounts;
            QVERIFY2(amount.box.right() > dAmountRight - 2 && amount.box.right() < dAmountRight + 1,
                     qPrintable(QStringLiteral("page %1: %2 ends at %3 pt, the amounts' column at %4 pt")
                                    .arg(nPage).arg(amount.strText).arg(amount.box.right()).arg(dAmountRight)));
        }
        for (const PdfWord& first : words) {
            const bool bOrder = kOrderId.match(first.strText).hasMatch();
            const bool bHeading = first.strText == QStringLiteral("单号");
            if (!bOrder && !bHeading)
                continue;
            (bOrder ? nOrders : nHeadings) += 1;
            const QVector<PdfWord> line = LineOf(words, first);
            QCOMPARE(line.size(), 5);   // id, date, customer, city, amount
            const PdfWord& customer = line.at(2);
            const PdfWord& amount = line.at(4);
            const QString strWhere = QStringLiteral("line %1 on page %2: customer at %3 pt, amount %4")
                                         .arg(first.strText).arg(nPage).arg(customer.box.left()).arg(amount.strText);
            if (bOrder) {
                QVERIFY2(kAmount.match(amount.strText).hasMatch(), qPrintable(strWhere));
                QVERIFY2(customer.box.left() > kCustomerLeftPoints + kInnerMarginPoints - 1
                             && customer.box.left() < kCustomerLeftPoints + kInnerMarginPoints + 2,
                         qPrintable(strWhere));
            }
            const double dCellMiddle = cellMiddle(customer);
            for (const PdfWord& word : line) {
                QVERIFY2(qAbs(word.box.center().y() - dCellMiddle) < 1.5,
                         qPrintable(QStringLiteral("%1: \"%2\" has its middle at %3 pt, its cell at %4 pt")
                                        .arg(strWhere, word.strText).arg(word.box.center().y()).arg(dCellMiddle)));
            }
        }
    }
    QCOMPARE(nOrders, 48);
    QCOMPARE(nAmounts, 49);   // and the total
    QCOMPARE(nHeadings, 2);
}

// The page footer is fixed: it stands at the same height on every page, the
// last one too, in its band right above the bottom margin.
void TestExamplePage::pageFooterAtTheFoot()
{
    QVERIFY2(!m_strOrderListPdf.isEmpty(), "the order list was not printed");
    const double dBandBottom = RenderTest::PdfPageSizePoints(m_strOrderListPdf).height() - kMarginPoints;
    QList<double> tops;
    for (int nPage = 1; nPage <= 2; ++nPage) {
        QRectF footer;
        for (const PdfWord& word : RenderTest::PdfWords(m_strOrderListPdf, nPage)) {
            if (word.strText == QStringLiteral("打印服务示例"))
                footer = word.box;
        }
        QVERIFY2(!footer.isNull(), qPrintable(QStringLiteral("page %1 has no footer").arg(nPage)));
        QVERIFY2(footer.top() >= dBandBottom - kFooterPoints && footer.bottom() <= dBandBottom,
                 qPrintable(QStringLiteral("page %1: the footer from %2 to %3 pt, its band from %4 to %5 pt")
                                .arg(nPage).arg(footer.top()).arg(footer.bottom())
                                .arg(dBandBottom - kFooterPoints).arg(dBandBottom)));
        tops << footer.top();
    }
    QVERIFY2(qAbs(tops.at(0) - tops.at(1)) < 0.5,
             qPrintable(QStringLiteral("the footer at %1 pt on page 1, at %2 pt on page 2").arg(tops.at(0)).arg(tops.at(1))));
}

QTEST_GUILESS_MAIN(TestExamplePage)
#include "tst_examplepage.moc"
