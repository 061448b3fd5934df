// A two-sheet result read from XML, paged for A4 into the page cache and
// exported through the renderer: the PDF has the pages the pager announced,
// every sheet's first and last body rows, the diagonal header's line, the
// progress bar's fill and the picture the fixture server served; a picture
// that failed is asked for once a paging run, and again in the next run.

#include "FixtureServer.h"
#include "PrintObject/Paper.h"
#include "PrintObject/PrintReport.h"
#include "VxEvents.h"
#include "model/pages/CVXRCache.h"
#include "render/service/PrintRenderService.h"
#include "rendertestutil.h"
#include "result/ReadXml.h"
#include "result/paging/VogMetaStructPaging.h"
#include "testsupport.h"

#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

using namespace RenderTest;

namespace {

const QString kTask = QStringLiteral("result-pdf");

// Geometry of the fixture on a margin-free A4 page, in pixels at 96 dpi: rows
// start 10 pixels down; the report header row is 30 high, the page header 60.
const QRect kDiagonalCell(0, 40, 120, 60);    // column 1 of the page header
const QRect kFirstBarCell(380, 100, 200, 30);   // column 4 of body row 1, at 100 %
const QRect kFirstPictureCell(580, 100, 120, 30);

// Whether a pixel within two pixels of the point is dark.
bool DarkNear(const QImage& image, const QPoint& point)
{
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const QColor color = image.pixelColor(point + QPoint(dx, dy));
            if (color.red() < 128 && color.green() < 128 && color.blue() < 128)
                return true;
        }
    }
    return false;
}

int CountNear(const QImage& image, const QRect& rect, const QColor& color)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            n += NearColor(image.pixelColor(x, y), color) ? 1 : 0;
    }
    return n;
}

}  // namespace

class TestResultPdf : public QObject
{
    Q_OBJECT

private slots:
    void pagedResultToPdf();
    void failedPictureAskedAgainNextRun();
};

void TestResultPdf::pagedResultToPdf()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    VogTest::FixtureServer server(VogTest::FixturePath(QStringLiteral("assembly")));
    QString strError;
    QVERIFY2(server.Start(strError), qPrintable(strError));

    CExcelRptMeta meta;
    meta.SetHostPath(server.Url(QString()).toStdString());
    ReadXml reader;
    QVERIFY2(reader.ReadXmlFromLocal(&meta, VogTest::FixturePath(QStringLiteral("assembly/twosheets.xml"))),
             qPrintable(reader.GetLastError()));

    int announced = -1;
    const QMetaObject::Connection connection =
        QObject::connect(VxEvents::get(), &VxEvents::NewPageComplete, [&announced](void*, int pages) {
            announced = pages;
        });
    CVXRCache cache;
    const std::shared_ptr<Paper> paper = A4Paper();
    {
        VogMetaStructPaging pager;
        pager.reportPaging(&meta, &cache, paper.get(), false);
    }
    QObject::disconnect(connection);
    // Orders: 80 body rows under a 90-pixel header; Items: 40 rows of 30 pixels.
    QVERIFY2(announced >= 4, qPrintable(QString::number(announced)));

    AddTask(kTask);
    PrintRenderService renderer;
    const auto report = std::make_shared<PrintReport>();
    SetUpRenderer(renderer, report, announced);
    renderer.setPaper(paper);
    renderer.setVXRCache(&cache);
    renderer.setTaskID(kTask);
    const QString pdf = dir.filePath(QStringLiteral("result.pdf"));
    QPrinter printer;
    SetUpPdfPrinter(printer, pdf);
    QVERIFY2(renderer.paint(&printer, false), qPrintable(renderer.getLastError()));
    QCOMPARE(PdfPageCount(pdf), announced);

    QStringList texts;
    for (int page = 1; page <= announced; ++page)
        texts << PdfText(pdf, page);
    QVERIFY2(texts.first().contains(QStringLiteral("Orders of the quarter")), qPrintable(texts.first()));
    QVERIFY2(texts.first().contains(QStringLiteral("ORD-R001")), qPrintable(texts.first()));
    QVERIFY2(texts.last().contains(QStringLiteral("ITM-R040")), qPrintable(texts.last()));
    const QString all = texts.join('\f');
    for (const char* row : {"ORD-R080", "ITM-R001", "pair 40"})
        QVERIFY2(all.contains(row), qPrintable(row));
    // The page header and footer of Orders on each of its pages, and only there.
    const int ordersPages = static_cast<int>(std::count_if(texts.begin(), texts.end(), [](const QString& text) {
        return text.contains(QStringLiteral("ORD-R"));
    }));
    QCOMPARE(all.count(QStringLiteral("Orders footer")), ordersPages);
    QCOMPARE(all.count(QStringLiteral("Progress")), ordersPages);

    const QImage first = PdfRaster(pdf, 1);
    first.save(dir.filePath(QStringLiteral("page1.png")));
    if (!qEnvironmentVariableIsEmpty("VOG_KEEP_PNG"))
        first.save(qEnvironmentVariable("VOG_KEEP_PNG"));
    // The diagonal runs from the header cell's top-left to its bottom-right corner.
    for (double t : {0.3, 0.5, 0.7}) {
        const QPoint point(kDiagonalCell.left() + static_cast<int>(t * kDiagonalCell.width()),
                           kDiagonalCell.top() + static_cast<int>(t * kDiagonalCell.height()));
        QVERIFY2(DarkNear(first, point), qPrintable(QStringLiteral("no line near %1,%2").arg(point.x()).arg(point.y())));
    }
    // A full bar fills most of its cell's width in the bar colour.
    const int barRow = kFirstBarCell.center().y();
    const int filled = CountNear(first, QRect(kFirstBarCell.left(), barRow, kFirstBarCell.width(), 1), Qt::green);
    QVERIFY2(filled > kFirstBarCell.width() / 2, qPrintable(QString::number(filled)));
    QVERIFY2(CountNear(first, kFirstPictureCell, Qt::blue) >= 40 * 20 / 2,
             qPrintable(QString::number(CountNear(first, kFirstPictureCell, Qt::blue))));
}

// The picture shown in three cells fails while the server is down: the run
// asks for it once. The next run (a page setup or an export pages the result
// again) asks once more and shows it.
void TestResultPdf::failedPictureAskedAgainNextRun()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    VogTest::FixtureServer server(VogTest::FixturePath(QStringLiteral("assembly")));
    QString strError;
    QVERIFY2(server.Start(strError), qPrintable(strError));
    QVERIFY2(server.SetAnswer("/blue.png", VogTest::FixtureAnswer::Status(503, "busy"), strError),
             qPrintable(strError));

    CExcelRptMeta meta;
    meta.SetHostPath(server.Url(QString()).toStdString());
    ReadXml reader;
    QVERIFY2(reader.ReadXmlFromLocal(&meta, VogTest::FixturePath(QStringLiteral("assembly/twosheets.xml"))),
             qPrintable(reader.GetLastError()));
    const auto pictureRequests = [&server]() {
        int n = 0;
        for (const VogTest::FixtureRequest& request : server.Requests())
            n += request.path == QStringLiteral("/blue.png") ? 1 : 0;
        return n;
    };
    const std::shared_ptr<Paper> paper = A4Paper();
    CVXRCache cache;
    const auto pageAndExport = [&](const QString& strPdf) {
        cache.UnRegister();
        {
            VogMetaStructPaging pager;
            pager.reportPaging(&meta, &cache, paper.get(), false);
        }
        PrintRenderService renderer;
        SetUpRenderer(renderer, std::make_shared<PrintReport>(), 1);
        renderer.setPaper(paper);
        renderer.setVXRCache(&cache);
        QPrinter printer;
        SetUpPdfPrinter(printer, strPdf);
        return renderer.paint(&printer, false) ? PdfRaster(strPdf, 1) : QImage();
    };

    const QImage without = pageAndExport(dir.filePath(QStringLiteral("down.pdf")));
    QVERIFY(!without.isNull());
    QCOMPARE(pictureRequests(), 1);
    QCOMPARE(CountNear(without, kFirstPictureCell, Qt::blue), 0);

    QVERIFY2(server.ClearAnswers(strError), qPrintable(strError));
    const QImage with = pageAndExport(dir.filePath(QStringLiteral("up.pdf")));
    QCOMPARE(pictureRequests(), 2);
    QVERIFY2(CountNear(with, kFirstPictureCell, Qt::blue) >= 40 * 20 / 2,
             qPrintable(QString::number(CountNear(with, kFirstPictureCell, Qt::blue))));

    // Once it came, the picture is served from the cache.
    pageAndExport(dir.filePath(QStringLiteral("again.pdf")));
    QCOMPARE(pictureRequests(), 2);
}

QTEST_MAIN(TestResultPdf)
#include "tst_resultpdf.moc"
