// The renderer's paint runs onto PDF files: pages, page numbers, print ranges
// (one without pages refused), the title as every reader reads it, pictures
// that failed asked again by the next print, centring on the sheet, progress
// and cancel, refused runs, and the task state they leave. Every case runs
// twice: painted on the calling thread, and on worker threads.

#include "FixtureServer.h"
#include "GlobalData.h"
#include "VogDB.h"
#include "PrintObject/Page.h"
#include "PrintObject/Paper.h"
#include "PrintObject/PrintReport.h"
#include "dialogs/PrintInfoDialog.h"
#include "render/service/PrintRenderService.h"
#include "model/pages/CVXRCache.h"
#include "model/pages/VXPObject.h"
#include "model/pages/VXPPage.h"
#include "rendertestutil.h"
#include "testsupport.h"
#include "transformtestutil.h"

#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace RenderTest;

namespace {

const QString kTask = QStringLiteral("task-1");

// n pages, each with its number as "[@Page]/[@Pages]" and a body line naming it.
std::shared_ptr<PrintReport> NumberedReport(int nPages)
{
    QVector<std::shared_ptr<Page>> pages;
    for (int i = 1; i <= nPages; ++i) {
        pages << PageOf({MakeText(QStringLiteral("[@Page]/[@Pages]"), QRect(600, 40, 120, 30)),
                         MakeText(QStringLiteral("body of page %1").arg(i), QRect(80, 200, 400, 30)),
                         MakeText(QStringLiteral("sheet @PageNO of @PageCount"), QRect(80, 300, 400, 30))});
    }
    return ReportOf(pages);
}

// The renderer set up for the test, on the threads of the current run.
void SetUpRun(PrintRenderService& renderer, const std::shared_ptr<PrintReport>& pReport, int nPages)
{
    QFETCH_GLOBAL(int, exportThreads);
    SetUpRenderer(renderer, pReport, nPages);
    renderer.setExportThreads(exportThreads);
}

QString LabelText(PrintInfoDialog& dialog)
{
    return dialog.findChild<QLabel*>(QStringLiteral("labelInfo"))->text();
}

}  // namespace

class TestRenderPdf : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();
    void cleanup();

    void pageNumbers_data();
    void pageNumbers();
    void printRanges_data();
    void printRanges();
    void rangeWithoutPagesIsRefused_data();
    void rangeWithoutPagesIsRefused();
    void titleReadsBackInEveryReader_data();
    void titleReadsBackInEveryReader();
    void pagesFromTheCache();
    void failedPictureAskedAgainNextPrint();
    void centredOnTheSheet_data();
    void centredOnTheSheet();
    void cancelKeepsTheEarlierFile_data();
    void cancelKeepsTheEarlierFile();
    void exportLeavesTheTaskToThePreview_data();
    void exportLeavesTheTaskToThePreview();
    void cancelledInThePreview();
    void otherWindowsTakeNoInputWhilePrinting();
    void unwritablePathFails();
    void missingPageFails();
    void secondPaintRefused();
    void refusedRunsWriteNothing_data();
    void refusedRunsWriteNothing();

private:
    QString PdfPath() const { return m_dir.filePath(QStringLiteral("out.pdf")); }
    // n numbered pages of the test's task into PdfPath(), with the print dialog.
    void SetUpNumberedRun(PrintRenderService& renderer, QPrinter& printer, int nPages = 5);
    // Queues a click on the dialog's Cancel that lands with the progress
    // line of the run's first page (1) or second (2).
    void QueueCancelClick(int nPage);

    QTemporaryDir m_dir;
    std::shared_ptr<PrintInfoDialog> m_pDialog;
};

void TestRenderPdf::SetUpNumberedRun(PrintRenderService& renderer, QPrinter& printer, int nPages)
{
    SetUpRun(renderer, NumberedReport(nPages), nPages);
    renderer.setTaskID(kTask);
    renderer.setPrintInfoDlg(m_pDialog);
    SetUpPdfPrinter(printer, PdfPath());
}

// Each progress line lets queued calls run once, and a call queued while
// they run waits for the next line.
void TestRenderPdf::QueueCancelClick(int nPage)
{
    auto* pCancel = m_pDialog->findChild<QPushButton*>(QStringLiteral("pushButtonCancel"));
    const std::function<void()> click = [pCancel]() { QTest::mouseClick(pCancel, Qt::LeftButton); };
    const std::function<void()> clickLater = [pCancel, click]() {
        QMetaObject::invokeMethod(pCancel, click, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(pCancel, nPage == 1 ? click : clickLater, Qt::QueuedConnection);
}

void TestRenderPdf::initTestCase_data()
{
    QTest::addColumn<int>("exportThreads");
    QTest::newRow("one thread") << 1;
    QTest::newRow("three threads") << 3;
}

void TestRenderPdf::init()
{
    QVERIFY(m_dir.isValid());
    AddTask(kTask);
    m_pDialog = std::make_shared<PrintInfoDialog>();
    m_pDialog->show();
    StartPageNo = 1;
}

void TestRenderPdf::cleanup()
{
    m_pDialog.reset();
    StartPageNo = 1;
    QFile::remove(VogDB::DefaultFilePath());
}

void TestRenderPdf::pageNumbers_data()
{
    QTest::addColumn<int>("startPageNo");
    QTest::addColumn<QString>("pageTwo");
    QTest::addColumn<QString>("sheetTwo");

    QTest::newRow("first page 1") << 1 << QStringLiteral("2/5") << QStringLiteral("sheet 2 of 5");
    QTest::newRow("first page 3") << 3 << QStringLiteral("4/7") << QStringLiteral("sheet 4 of 7");
}

void TestRenderPdf::pageNumbers()
{
    QFETCH(int, startPageNo);
    QFETCH(QString, pageTwo);
    QFETCH(QString, sheetTwo);
    StartPageNo = startPageNo;

    PrintRenderService renderer;
    QPrinter printer;
    SetUpNumberedRun(renderer, printer);
    QVERIFY2(renderer.paint(&printer, false), qPrintable(renderer.getLastError()));

    QCOMPARE(PdfPageCount(PdfPath()), 5);
    const QSizeF size = PdfPageSizePoints(PdfPath());
    QVERIFY2(qAbs(size.width() - 595.3) < 1 && qAbs(size.height() - 841.9) < 1,
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    const QString strText = PdfText(PdfPath(), 2);
    QVERIFY2(strText.contains(pageTwo), qPrintable(strText));
    QVERIFY2(strText.contains(QStringLiteral("body of page 2")), qPrintable(strText));
    QVERIFY2(strText.contains(sheetTwo), qPrintable(strText));
    QCOMPARE(ReadTask(kTask)->getStatus(), int(CRequestInfo::Completed));
    QVERIFY(ReadTask(kTask)->getEndTime().isValid());
    QVERIFY(!m_pDialog->isVisible());
}

void TestRenderPdf::printRanges_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("previewOpen");
    QTest::addColumn<QStringList>("bodies");
    QTest::addColumn<QString>("lastProgress");
    QTest::addColumn<int>("state");

    const QString kBody = QStringLiteral("body of page %1");
    QTest::newRow("range 3 to 5 of 4") << 4 << int(QPrinter::PageRange) << 3 << 5 << false
                                       << QStringList{kBody.arg(3), kBody.arg(4)}
                                       << QStringLiteral("正在打印第4页，总共3页。") << int(CRequestInfo::Completed);
    QTest::newRow("all of 3") << 3 << int(QPrinter::AllPages) << 0 << 0 << false
                              << QStringList{kBody.arg(1), kBody.arg(2), kBody.arg(3)}
                              << QStringLiteral("正在打印第3页，总共3页。") << int(CRequestInfo::Completed);
    QTest::newRow("current page from the preview") << 3 << int(QPrinter::CurrentPage) << 0 << 0 << true
                                                   << QStringList{kBody.arg(2)}
                                                   << QStringLiteral("正在打印第2页，总共1页。")
                                                   << int(CRequestInfo::Printed);
}

void TestRenderPdf::printRanges()
{
    QFETCH(int, pages);
    QFETCH(int, range);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, previewOpen);
    QFETCH(QStringList, bodies);
    QFETCH(QString, lastProgress);
    QFETCH(int, state);

    PrintRenderService renderer;
    SetUpRun(renderer, NumberedReport(pages), pages);
    renderer.setPageCurrent(2);
    renderer.setTaskID(kTask);
    renderer.setPrintInfoDlg(m_pDialog);
    QPrinter printer;
    SetUpPdfPrinter(printer, PdfPath());
    printer.setPrintRange(static_cast<QPrinter::PrintRange>(range));
    if (range == QPrinter::PageRange)
        printer.setFromTo(from, to);
    QVERIFY2(renderer.paint(&printer, previewOpen), qPrintable(renderer.getLastError()));

    QCOMPARE(PdfPageCount(PdfPath()), bodies.size());
    for (int i = 0; i < bodies.size(); ++i) {
        const QString strText = PdfText(PdfPath(), i + 1);
        QVERIFY2(strText.contains(bodies.at(i)), qPrintable(strText));
    }
    QCOMPARE(LabelText(*m_pDialog), lastProgress);
    QCOMPARE(ReadTask(kTask)->getStatus(), state);
}

void TestRenderPdf::rangeWithoutPagesIsRefused_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("error");

    const QString kRange = QStringLiteral("打印范围第%1页到第%2页中没有报表的页，报表共3页");
    QTest::newRow("0 to 0") << int(QPrinter::PageRange) << 0 << 0 << kRange.arg(0).arg(0);
    // The printer takes a first page after the last as the last: here 0.
    QTest::newRow("2 to 0") << int(QPrinter::PageRange) << 2 << 0 << kRange.arg(0).arg(0);
    QTest::newRow("4 to 9 of 3") << int(QPrinter::PageRange) << 4 << 9 << kRange.arg(4).arg(9);
    QTest::newRow("selection") << int(QPrinter::Selection) << 0 << 0
                               << QStringLiteral("打印范围中没有报表的页，报表共3页");
}

// A range that holds no page of the report paints nothing, not a blank page
// over the earlier file: the run fails with the reason before anything is
// opened, and the file stays as it was.
void TestRenderPdf::rangeWithoutPagesIsRefused()
{
    QFETCH(int, range);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, error);

    PrintRenderService renderer;
    QPrinter printer;
    SetUpNumberedRun(renderer, printer, 3);
    printer.setPrintRange(static_cast<QPrinter::PrintRange>(range));
    if (from > to)
        QTest::ignoreMessage(QtWarningMsg, "QPrinter::setFromTo: 'from' must be less than or equal to 'to'");
    printer.setFromTo(from, to);
    QFile earlier(PdfPath());
    QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("the earlier export") > 0);
    earlier.close();

    QVERIFY(!renderer.paint(&printer, false));
    QCOMPARE(renderer.getLastError(), error);
    QCOMPARE(renderer.getPaintingThreads(), 0);
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("the earlier export"));
    QCOMPARE(ReadTask(kTask)->getStatus(), int(CRequestInfo::Failed));
    QCOMPARE(ReadTask(kTask)->GetErrorDesc(), error);
}

void TestRenderPdf::titleReadsBackInEveryReader_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("pdfA");

    // The UTF-16 of 服 (U+670D), 不 (U+4E0D) and 稍 (U+7A0D) holds a byte
    // 0x0D, an end of line to a reader of a literal string.
    const QString strIdeographs = QStringLiteral("客户服务不合格稍后报告");
    QTest::newRow("ideographs with a byte 0x0D") << strIdeographs << false;
    QTest::newRow("a carriage return") << QStringLiteral("first\rsecond") << false;
    QTest::newRow("brackets and backslashes") << QStringLiteral("(a) b\\c \\) (") << false;
    QTest::newRow("PDF/A, ideographs with a byte 0x0D") << strIdeographs << true;
}

// The title the renderer is given is the Title pdfinfo, qpdf and Ghostscript
// read, painted on one thread or on several and joined; a PDF/A (always
// painted on one thread) says the same in its XMP metadata.
void TestRenderPdf::titleReadsBackInEveryReader()
{
    QFETCH_GLOBAL(int, exportThreads);
    QFETCH(QString, title);
    QFETCH(bool, pdfA);

    PrintRenderService renderer;
    SetUpRun(renderer, NumberedReport(6), 6);
    renderer.setDocumentTitle(title);
    QPrinter printer;
    SetUpPdfPrinter(printer, PdfPath());
    if (pdfA)
        printer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    QVERIFY2(renderer.paint(&printer, false), qPrintable(renderer.getLastError()));
    QCOMPARE(renderer.getPaintingThreads(), pdfA ? 1 : exportThreads);

    QCOMPARE(PdfTitle(PdfPath()), title);
    QCOMPARE(PdfTitleByQpdf(PdfPath()), title);
    QCOMPARE(PdfTitleByGhostscript(PdfPath()), title);
    const PdfMetadata metadata = PdfXmp(PdfPath());
    QCOMPARE(metadata.strTitle, pdfA ? title : QString());
    QCOMPARE(metadata.strPdfaPart, pdfA ? QStringLiteral("1") : QString());
}

void TestRenderPdf::pagesFromTheCache()
{
    // Pages missing from the page map are transformed from the cache; a print
    // run keeps only the current page, and a page transformed again prints
    // the same.
    CVXRCache cache;
    for (int i = 1; i <= 2; ++i) {
        auto* pCached = new VXPPage;
        pCached->getObjects()->m_Items.append(TransformTest::NewObject(
            QStringLiteral("Name=t|Left=1500|Top=1500|Width=6000|Height=450|FontName=DejaVu Sans|FontSize=10|"
                           "Text=cached page %1")
                .arg(i)));
        QCOMPARE(cache.CachePage(QString(), i, i + 1, pCached, 0), 1);
    }
    PrintRenderService renderer;
    const auto pReport = std::make_shared<PrintReport>();
    SetUpRun(renderer, pReport, 2);
    renderer.setVXRCache(&cache);
    renderer.setTaskID(kTask);
    QPrinter printer;
    SetUpPdfPrinter(printer, PdfPath());
    QVERIFY2(renderer.paint(&printer, false), qPrintable(renderer.getLastError()));

    QCOMPARE(PdfPageCount(PdfPath()), 2);
    const QString strSecond = PdfText(PdfPath(), 2);
    QVERIFY2(strSecond.contains(QStringLiteral("cached page 2")), qPrintable(strSecond));
    const QRect secondInk = InkBounds(PdfRaster(PdfPath(), 2));
    QVERIFY(!secondInk.isEmpty());
    const std::shared_ptr<Page> pFirst = pReport->getPage(1);
    QVERIFY(pFirst);
    QVERIFY(!pReport->getPage(2));

    QVERIFY(renderer.paint(&printer, false));
    QCOMPARE(pReport->getPage(1), pFirst);
    QVERIFY(!pReport->getPage(2));
    QCOMPARE(PdfText(PdfPath(), 2), strSecond);
    QCOMPARE(InkBounds(PdfRaster(PdfPath(), 2)), secondInk);
}

// A picture by address on two pages fails while its server is down: the print
// asks for it once. The next print asks again and shows it, also on the page
// the first print kept.
void TestRenderPdf::failedPictureAskedAgainNextPrint()
{
    VogTest::FixtureServer server(VogTest::FixturePath(QStringLiteral("resmgr")));
    QString strError;
    QVERIFY2(server.Start(strError), qPrintable(strError));
    QVERIFY2(server.SetAnswer("/green.png", VogTest::FixtureAnswer::Status(503, "busy"), strError),
             qPrintable(strError));
    CVXRCache cache;
    for (int i = 1; i <= 2; ++i) {
        auto* pCached = new VXPPage;
        pCached->getObjects()->m_Items.append(TransformTest::NewObject(
            "Name=p|Left=1500|Top=1500|Width=1500|Height=1500|Stretch=1|PictureValue=" + server.Url("green.png")));
        QCOMPARE(cache.CachePage(QString(), i, i + 1, pCached, 0), 1);
    }
    PrintRenderService renderer;
    SetUpRun(renderer, std::make_shared<PrintReport>(), 2);
    renderer.setVXRCache(&cache);
    const auto pictureRequests = [&server]() { return server.Requests().size(); };
    const auto greenOn = [this](int nPage) {
        const QImage raster = PdfRaster(PdfPath(), nPage);
        return NearColor(raster.pixelColor(150, 150), Qt::green);
    };
    QPrinter printer;
    SetUpPdfPrinter(printer, PdfPath());

    QVERIFY2(renderer.paint(&printer, false), qPrintable(renderer.getLastError()));
    QCOMPARE(pictureRequests(), 1);
    QVERIFY(!greenOn(1) && !greenOn(2));

    QVERIFY2(server.ClearAnswers(strError), qPrintable(strError));
    QVERIFY2(renderer.paint(&printer, false), qPrintable(renderer.getLastError()));
    QCOMPARE(pictureRequests(), 2);
    QVERIFY(greenOn(1) && greenOn(2));

    // Once it came, later prints take it from the cache.
    QVERIFY2(renderer.paint(&printer, false), qPrintable(renderer.getLastError()));
    QCOMPARE(pictureRequests(), 2);
}

void TestRenderPdf::centredOnTheSheet_data()
{
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<QPoint>("corner");   // where the page's top-left corner is printed

    // A 600 x 900 page on A4 (793.7 x 1122.5 pixels) with margins of 1 cm (37 pixels):
    // centred, (793.7 - 600) / 2 and (1122.5 - 900) / 2, cut to whole pixels.
    QTest::newRow("at the margins") << false << false << QPoint(37, 37);
    QTest::newRow("across") << true << false << QPoint(96, 37);
    QTest::newRow("down") << false << true << QPoint(37, 111);
    QTest::newRow("both") << true << true << QPoint(96, 111);
}

void TestRenderPdf::centredOnTheSheet()
{
    QFETCH(bool, horizontal);
    QFETCH(bool, vertical);
    QFETCH(QPoint, corner);

    const std::shared_ptr<Page> pPage = PageOf({MakeArea(QRect(0, 0, 60, 40), 0xFF000000)});   // opaque black
    pPage->setWidth(600);
    pPage->setHeight(900);
    PrintRenderService renderer;
    SetUpRun(renderer, ReportOf({pPage}), 1);
    for (auto setMargin : {&Paper::setMarginLeft, &Paper::setMarginTop, &Paper::setMarginRight,
                           &Paper::setMarginBottom})
        (renderer.getPaper().get()->*setMargin)(1.0f);
    renderer.getPaper()->setHCenter(horizontal);
    renderer.getPaper()->setVCenter(vertical);
    QPrinter printer;
    SetUpPdfPrinter(printer, PdfPath());
    QVERIFY2(renderer.paint(&printer, false), qPrintable(renderer.getLastError()));

    QCOMPARE(renderer.getPageLeftMargins(), corner.x());
    QCOMPARE(renderer.getPageTopMargins(), corner.y());
    QCOMPARE(renderer.getPageRightMargins(), horizontal ? corner.x() : 37);
    QCOMPARE(renderer.getPageBottomMargins(), vertical ? corner.y() : 37);
    const QRect ink = InkBounds(PdfRaster(PdfPath(), 1));
    QVERIFY2(qAbs(ink.left() - corner.x()) <= 1 && qAbs(ink.top() - corner.y()) <= 1 &&
                 qAbs(ink.width() - 60) <= 1 && qAbs(ink.height() - 40) <= 1,
             qPrintable(QStringLiteral("ink at %1,%2 %3x%4").arg(ink.left()).arg(ink.top()).arg(ink.width())
                            .arg(ink.height())));
}

void TestRenderPdf::cancelKeepsTheEarlierFile_data()
{
    QTest::addColumn<int>("cancelledAt");   // the page whose progress line the click lands with
    QTest::newRow("before the first page") << 1;
    QTest::newRow("after the first page") << 2;
}

// A cancelled export into a file commits nothing: the file there stays as it
// was, whether the cancel came before the first page or after it.
void TestRenderPdf::cancelKeepsTheEarlierFile()
{
    QFETCH(int, cancelledAt);
    PrintRenderService renderer;
    QPrinter printer;
    SetUpNumberedRun(renderer, printer);
    QFile earlier(PdfPath());
    QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("the earlier export") > 0);
    earlier.close();

    QueueCancelClick(cancelledAt);
    QVERIFY(!renderer.paint(&printer, false));
    QCOMPARE(renderer.getLastError(), QStringLiteral("打印已取消"));

    QCOMPARE(LabelText(*m_pDialog), QStringLiteral("正在打印第%1页，总共5页。").arg(cancelledAt));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("the earlier export"));
    QCOMPARE(ReadTask(kTask)->getStatus(), int(CRequestInfo::Cancelled));

    // The next run, with the dialog shown again, is not cancelled by the old
    // click; the task keeps the end the cancel gave it.
    m_pDialog->show();
    QVERIFY2(renderer.paint(&printer, false), qPrintable(renderer.getLastError()));
    QCOMPARE(PdfPageCount(PdfPath()), 5);
    QCOMPARE(ReadTask(kTask)->getStatus(), int(CRequestInfo::Cancelled));
}

void TestRenderPdf::exportLeavesTheTaskToThePreview_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("failed") << QStringLiteral("failed");
    QTest::newRow("cancelled") << QStringLiteral("cancelled");
}

// An export that did not write its file writes no state: the task is the
// preview's, whose next paint still writes that it shows pages.
void TestRenderPdf::exportLeavesTheTaskToThePreview()
{
    QFETCH(QString, end);
    PrintRenderService renderer;
    QPrinter printer;
    SetUpNumberedRun(renderer, printer);
    if (end == QLatin1String("failed")) {
        printer.setOutputFileName(m_dir.filePath(QStringLiteral("missing/out.pdf")));
    } else {
        QueueCancelClick(1);
    }
    const int nBefore = ReadTask(kTask)->getStatus();
    QVERIFY(!renderer.paintExport(&printer));
    QCOMPARE(ReadTask(kTask)->getStatus(), nBefore);
    QVERIFY(!ReadTask(kTask)->getEndTime().isValid());

    renderer.setPrintMode(false);
    printer.setOutputFileName(PdfPath());
    QVERIFY2(renderer.paint(&printer, true), qPrintable(renderer.getLastError()));
    QCOMPARE(ReadTask(kTask)->getStatus(), int(CRequestInfo::Printed));
}

// A print cancelled from the open preview leaves the task a shown preview. An
// export from the same preview then shows no progress window, and nothing
// cancels it.
void TestRenderPdf::cancelledInThePreview()
{
    PrintRenderService renderer;
    QPrinter printer;
    SetUpNumberedRun(renderer, printer);
    QueueCancelClick(1);
    QVERIFY(!renderer.paint(&printer, true));
    QCOMPARE(renderer.getLastError(), QStringLiteral("打印已取消"));
    QCOMPARE(ReadTask(kTask)->getStatus(), int(CRequestInfo::Printed));
    QVERIFY(ReadTask(kTask)->getEndTime().isValid());
    QVERIFY(!m_pDialog->isVisible());

    QVERIFY2(renderer.paintExport(&printer), qPrintable(renderer.getLastError()));
    QCOMPARE(PdfPageCount(PdfPath()), 5);
    QCOMPARE(ReadTask(kTask)->getStatus(), int(CRequestInfo::Completed));
}

// The progress line lets events run between pages: the user's click on
// another window (the preview's Print again) does not run inside the print.
void TestRenderPdf::otherWindowsTakeNoInputWhilePrinting()
{
    PrintRenderService renderer;
    QPrinter printer;
    SetUpNumberedRun(renderer, printer);
    QWidget preview;
    auto* pPrint = new QPushButton(QStringLiteral("打印"), &preview);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    int nClicks = 0;
    connect(pPrint, &QPushButton::clicked, this, [&nClicks]() { ++nClicks; });
    bool bEventsRan = false;
    QMetaObject::invokeMethod(
        pPrint, [pPrint]() { QTest::mouseClick(pPrint, Qt::LeftButton); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        pPrint, [&]() { bEventsRan = true; }, Qt::QueuedConnection);

    QVERIFY2(renderer.paint(&printer, false), qPrintable(renderer.getLastError()));
    QVERIFY2(bEventsRan, "the progress line let no events run");
    QCOMPARE(nClicks, 0);
    QCOMPARE(PdfPageCount(PdfPath()), 5);
}

void TestRenderPdf::unwritablePathFails()
{
    PrintRenderService renderer;
    SetUpRun(renderer, NumberedReport(2), 2);
    renderer.setTaskID(kTask);
    renderer.setPrintInfoDlg(m_pDialog);
    const QString strPath = m_dir.filePath(QStringLiteral("missing/folder/out.pdf"));
    QPrinter printer;
    SetUpPdfPrinter(printer, strPath);

    QVERIFY(!renderer.paint(&printer, false));
    const QString strError =
        QStringLiteral("无法在打印设备上开始绘制：%1（%2）").arg(strPath, QString::fromLocal8Bit(std::strerror(ENOENT)));
    QCOMPARE(renderer.getLastError(), strError);
    QVERIFY(!QFile::exists(strPath));
    const auto pTask = ReadTask(kTask);
    QCOMPARE(pTask->getStatus(), int(CRequestInfo::Failed));
    QCOMPARE(pTask->GetErrorDesc(), strError);
    QCOMPARE(pTask->GetErrorId(), QStringLiteral("print_exception"));
    QVERIFY(!m_pDialog->isVisible());
}

void TestRenderPdf::missingPageFails()
{
    // Three pages announced, two in the page map and no page cache to make the third.
    PrintRenderService renderer;
    SetUpRun(renderer, NumberedReport(2), 3);
    renderer.setTaskID(kTask);
    QPrinter printer;
    SetUpPdfPrinter(printer, PdfPath());

    QVERIFY(!renderer.paint(&printer, false));
    QCOMPARE(renderer.getLastError(), QStringLiteral("第3页不在页面缓存中"));
    QCOMPARE(ReadTask(kTask)->getStatus(), int(CRequestInfo::Failed));
    QCOMPARE(ReadTask(kTask)->GetErrorDesc(), QStringLiteral("第3页不在页面缓存中"));
}

void TestRenderPdf::secondPaintRefused()
{
    PrintRenderService renderer;
    QPrinter printer;
    SetUpNumberedRun(renderer, printer, 3);
    QPrinter otherPrinter;
    SetUpPdfPrinter(otherPrinter, m_dir.filePath(QStringLiteral("other.pdf")));

    bool bSecondResult = true;
    QString strSecondError;
    QMetaObject::invokeMethod(
        m_pDialog.get(),
        [&]() {
            bSecondResult = renderer.paint(&otherPrinter, false);
            strSecondError = renderer.getLastError();
        },
        Qt::QueuedConnection);
    QVERIFY2(renderer.paint(&printer, false), qPrintable(renderer.getLastError()));

    QVERIFY(!bSecondResult);
    QCOMPARE(strSecondError, QStringLiteral("正在打印，不能同时开始另一次打印"));
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("other.pdf"))));
    QCOMPARE(PdfPageCount(PdfPath()), 3);
    QCOMPARE(ReadTask(kTask)->getStatus(), int(CRequestInfo::Completed));
}

void TestRenderPdf::refusedRunsWriteNothing_data()
{
    QTest::addColumn<bool>("withPaper");
    QTest::addColumn<int>("pageCurrent");
    QTest::addColumn<bool>("dialogClosed");

    QTest::newRow("no paper") << false << 1 << false;
    QTest::newRow("no current page") << true << 0 << true;
}

void TestRenderPdf::refusedRunsWriteNothing()
{
    QFETCH(bool, withPaper);
    QFETCH(int, pageCurrent);
    QFETCH(bool, dialogClosed);

    PrintRenderService renderer;
    SetUpRun(renderer, NumberedReport(2), 2);
    if (!withPaper)
        renderer.setPaper(nullptr);
    renderer.setPageCurrent(pageCurrent);
    renderer.setTaskID(kTask);
    renderer.setPrintInfoDlg(m_pDialog);
    QPrinter printer;
    SetUpPdfPrinter(printer, PdfPath());

    QVERIFY(!renderer.paint(&printer, false));
    QCOMPARE(ReadTask(kTask)->getStatus(), int(CRequestInfo::Waiting));
    QVERIFY(!ReadTask(kTask)->getEndTime().isValid());
    QCOMPARE(m_pDialog->isVisible(), !dialogClosed);
}

QTEST_MAIN(TestRenderPdf)
#include "tst_renderpdf.moc"
