// PDF exports painted on worker threads: every page the same as painted on
// one thread and at its place, whatever the number of threads, the printer's
// sheet layout, the paper's centring or the print range, also for pages the
// workers make from the page cache (table rows, the stored layout, pictures by
// address and written into the page); font names the workers did not find
// reach the program's list; parts the joiner refuses give the file painted on
// one thread; parts past the memory limit go to files, and a part that cannot
// fails the export with the cause, as a worker that throws does and a
// printer's part cut short by a full disk. And which runs get threads at
// all: as the gate answers, and as the renderer paints them (a print to the
// private CUPS queue among them, and the PDF version each writes). What the
// exported text reads: tst_exporttext.

#include "FixtureServer.h"
#include "GlobalData.h"
#include "PrintObject/Page.h"
#include "PrintObject/Paper.h"
#include "PrintObject/PrintReport.h"
#include "render/service/PrintRenderService.h"
#include "render/service/exporttarget.h"
#include "render/service/exportthreads.h"
#include "render/service/onethreadpdfpart.h"
#include "render/service/pdfpartjoiner.h"
#include "render/service/storedlayout.h"
#include "model/pages/CVXRCache.h"
#include "model/pages/VXPages.h"
#include "exportreports.h"
#include "printtestutil.h"
#include "readonlyfolder.h"
#include "rendertestutil.h"
#include "testmounts.h"
#include "testsupport.h"
#include "transformtestutil.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFontDatabase>
#include <QPainter>
#include <QPrinter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <new>

using namespace RenderTest;

namespace {

QImage Picture(bool bAlpha)
{
    QImage image(48, 32, bAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(bAlpha ? QColor(0, 0, 255, 128) : QColor(200, 60, 0));
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 24, 16), Qt::darkGreen);
    painter.drawLine(0, 31, 47, 0);
    return image;
}

// Pages that use what a page can hold, each a little different: Latin and
// Chinese text in two fonts, a font that is not installed, rotated, wrapped
// and overflowing text, page numbers, pictures of every layout with and
// without transparency, a background picture and a filled area.
std::shared_ptr<PrintReport> RichReport(QImage& opaque, QImage& alpha, int nPages)
{
    QVector<std::shared_ptr<Page>> pages;
    for (int i = 1; i <= nPages; ++i) {
        const int nShift = (i % 5) * 7;
        pages << PageOf({
            MakeImage<SheetBackImageObject>(i % 2 ? &opaque : &alpha, QRect(0, 0, 120, 80), 1),
            MakeText(QStringLiteral("page %1 of @PageCount, [@Page]/[@Pages]").arg(i), QRect(80, 40, 400, 30)),
            Styled(MakeText(QStringLiteral("发票第%1页 合计金额 ¥%2").arg(i).arg(i * 1234.5), QRect(80, 90, 400, 30)),
                   QStringLiteral("WenQuanYi Micro Hei"), 0, false),
            Styled(MakeText(QStringLiteral("serif text overflowing its narrow box on page %1").arg(i),
                            QRect(80, 140, 120 + nShift, 24)),
                   QStringLiteral("DejaVu Serif"), 0, false),
            Styled(MakeText(QStringLiteral("wrapped words in a box holding several lines of them, page %1").arg(i),
                            QRect(300, 140, 150, 90)),
                   QStringLiteral("DejaVu Sans"), 0, true),
            Styled(MakeText(QStringLiteral("turned %1").arg(i), QRect(500, 150, 120, 40)),
                   QStringLiteral("DejaVu Sans"), 90, false),
            Styled(MakeText(QStringLiteral("missing font %1").arg(i), QRect(80, 250, 300, 30)),
                   QStringLiteral("No Such Family %1").arg(i % 3), 0, false),
            MakeImage(&opaque, QRect(80 + nShift, 320, 48, 32), 0),
            MakeImage(&alpha, QRect(160, 320, 100, 60), 1),
            MakeImage(&opaque, QRect(280, 320, 96, 40), 2),
            MakeImage(&alpha, QRect(400, 320, 90, 90), 3, 2, 0x40),
            MakeImage<FloatElementImageObject>(&alpha, QRect(520, 320, 48, 32), 99),
            MakeArea(QRect(80, 450 + nShift, 200, 40), 0xFF3060C0),
        });
    }
    return ReportOf(pages);
}

// The hexadecimal picture text of a PNG of one colour with a dark corner.
QString InlinePicture(const QColor& colour)
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(colour);
    QPainter(&image).fillRect(QRect(0, 0, 10, 10), Qt::black);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    image.save(&png, "PNG");
    return TransformTest::HexLowFirst(png.data());
}

// Cached pages as the engine leaves them, for the workers to make: a title,
// a table of two detail columns of eight rows, a picture by address (green
// on odd pages, red and blue on even ones) and a picture written into the
// page (three kinds in turn). Made anew for every export: transforming
// changes the cached pages.
std::unique_ptr<CVXRCache> CachedReport(const VogTest::FixtureServer& server, int nPages)
{
    using TransformTest::NewColumn;
    using TransformTest::NewObject;
    const QString strFont = QStringLiteral("|FontName=DejaVu Sans|FontSize=10");
    const QString strText = strFont + QStringLiteral("|Value=");
    const QStringList inline_{InlinePicture(Qt::yellow), InlinePicture(Qt::cyan), InlinePicture(Qt::magenta)};
    auto pCache = std::make_unique<CVXRCache>();
    for (int i = 1; i <= nPages; ++i) {
        auto* pPage = new VXPPage;
        pPage->Add(NewObject("Name=title|Left=1500|Top=750|Width=6000|Height=450" + strText
                             + QStringLiteral("report page %1").arg(i)));
        auto* pTable = new VXPTable;
        pTable->setRowHeight(450);
        VXPCol* pFirst = NewColumn(QStringLiteral("Name=c1|Left=1500|Top=1500|Width=3000") + strFont);
        VXPCol* pSecond = NewColumn(QStringLiteral("Name=c2|Left=4500|Top=1500|Width=3000") + strFont);
        for (int nRow = 1; nRow <= 8; ++nRow) {
            pFirst->Add(NewObject(QStringLiteral("Name=a%1|Height=450").arg(nRow) + strText
                                  + QStringLiteral("row %1.%2").arg(i).arg(nRow)));
            pSecond->Add(NewObject(QStringLiteral("Name=b%1|Height=450").arg(nRow) + strText
                                   + QString::number(i * 1000 + nRow * 7)));
        }
        pTable->Add(pFirst);
        pTable->Add(pSecond);
        pPage->Add(pTable);
        pPage->Add(NewObject("Name=logo|Left=9000|Top=1500|Width=1500|Height=1500|Stretch=1|PictureValue="
                             + server.Url(i % 2 ? QStringLiteral("green.png") : QStringLiteral("red-blue.png"))));
        pPage->Add(NewObject("Name=stamp|Left=9000|Top=4500|Width=1500|Height=1500|Stretch=1|PictureData="
                             + inline_.at(i % 3)));
        pCache->CachePage(QString(), i, i + 1, pPage, 0);
    }
    return pCache;
}

// Every page the same in text and pixels in both files.
void CompareAllPages(const QString& strExpected, const QString& strActual, int nPages)
{
    QCOMPARE(PdfPageCount(strActual), nPages);
    const QStringList actualTexts = PdfPageTexts(strActual);
    QCOMPARE(actualTexts.size(), nPages);
    QCOMPARE(actualTexts, PdfPageTexts(strExpected));
    const QVector<QImage> actual = PdfRasters(strActual);
    const QVector<QImage> expected = PdfRasters(strExpected);
    QCOMPARE(actual.size(), nPages);
    QCOMPARE(expected.size(), nPages);
    for (int i = 0; i < nPages; ++i) {
        QVERIFY(!actual.at(i).isNull());
        QVERIFY2(actual.at(i) == expected.at(i), qPrintable(QStringLiteral("page %1 differs").arg(i + 1)));
    }
}

}  // namespace

class TestExportThreads : public QObject
{
    Q_OBJECT

private slots:
    void samePagesAsOneThread_data();
    void samePagesAsOneThread();
    void cachedPagesSameAsOneThread_data();
    void cachedPagesSameAsOneThread();
    void missingFontsReachTheProgram();
    void workerThatThrowsFailsTheExport();
    void partThatCannotGoToAFileFailsWithTheCause();
    void refusedPartsArePaintedOnOneThread();
    void partsPastTheMemoryLimitGoToFiles();
    void fullDiskNamesItsCause_data();
    void fullDiskNamesItsCause();
    void printerPartCutShortFailsTheExport();
    void threadsOnlyWherePartsWriteTheSame_data();
    void threadsOnlyWherePartsWriteTheSame();
    void paintTakesTheThreadsTheGateGives_data();
    void paintTakesTheThreadsTheGateGives();

private:
    using Run = ExportRun;
    // The report exported as the run says into `strPath`; the rich report
    // when the run names none.
    bool Export(Run run, const QString& strPath, QString& strError);
    // A printer the gate tells apart: "pdf" (a colour PDF 1.4 into strPath),
    // "grey" (grey-scale), "pdfa" (PDF/A), "pdf16" (PDF 1.6), "current" (the
    // current page alone) and "printer" (the private CUPS queue).
    void SetUpGatePrinter(QPrinter& device, const QString& strKind, const QString& strPath);

    QTemporaryDir m_dir;
    PrintTest::CupsQueues m_queues;   // found when a case first prints to a queue
    QImage m_opaque = Picture(false);
    QImage m_alpha = Picture(true);
};

bool TestExportThreads::Export(Run run, const QString& strPath, QString& strError)
{
    if (!run.report)
        run.report = [this, nPages = run.nPages]() { return RichReport(m_opaque, m_alpha, nPages); };
    return ExportReport(run, strPath, strError);
}

void TestExportThreads::samePagesAsOneThread_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<bool>("sheetMargins");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("centred");   // pages smaller than the sheet, centred on it


    QTest::newRow("two threads") << 2 << false << 0 << 0 << false;
    QTest::newRow("five threads") << 5 << false << 0 << 0 << false;
    QTest::newRow("a thread per page") << 12 << false << 0 << 0 << false;
    QTest::newRow("sheet margins") << 3 << true << 0 << 0 << false;
    QTest::newRow("pages 4 to 9") << 4 << false << 4 << 9 << false;
    QTest::newRow("centred, sheet margins") << 3 << true << 2 << 7 << true;
}

void TestExportThreads::samePagesAsOneThread()
{
    QFETCH(int, threads);
    QFETCH(bool, sheetMargins);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, centred);
    QVERIFY(m_dir.isValid());
    const QString strOne = m_dir.filePath(QStringLiteral("one.pdf"));
    const QString strMany = m_dir.filePath(QStringLiteral("many.pdf"));
    QString strError;
    Run run;
    run.bSheetMargins = sheetMargins;
    run.nFrom = from;
    run.nTo = to;
    if (centred) {
        // Each page of a size of its own: its corner is worked out for each,
        // from the printer's margins.
        run.report = [this]() {
            std::shared_ptr<PrintReport> pReport = RichReport(m_opaque, m_alpha, 12);
            for (int i = 1; i <= 12; ++i) {
                pReport->getPage(i)->setWidth(640 + i * 6);
                pReport->getPage(i)->setHeight(900 + i * 9);
            }
            return pReport;
        };
        run.configure = [](PrintRenderService& renderer) {
            renderer.getPaper()->setHCenter(true);
            renderer.getPaper()->setVCenter(true);
        };
    }
    QVERIFY2(Export(run, strOne, strError), qPrintable(strError));
    run.nThreads = threads;
    QVERIFY2(Export(run, strMany, strError), qPrintable(strError));

    const int nPages = from > 0 ? to - from + 1 : 12;
    const PdfInfo one = PdfInfoOf(strOne);
    const PdfInfo many = PdfInfoOf(strMany);
    QCOMPARE(one.nPages, nPages);
    QCOMPARE(many.nPages, nPages);
    QCOMPARE(many.pageSizePoints, one.pageSizePoints);
    const QStringList texts = PdfPageTexts(strMany);
    for (int nPage = 1; nPage <= texts.size(); ++nPage) {
        const QString& strText = texts.at(nPage - 1);
        QVERIFY2(strText.contains(QStringLiteral("page %1 of 12").arg(nPage + qMax(0, from - 1))), qPrintable(strText));
    }
    CompareAllPages(strOne, strMany, nPages);
    QCOMPARE(PdfFonts(strMany), PdfFonts(strOne));
    // The renderer's title, kept through the join of the parts.
    QCOMPARE(one.strTitle, kExportTitle);
    QCOMPARE(many.strTitle, kExportTitle);
}

void TestExportThreads::cachedPagesSameAsOneThread_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<QString>("layout");   // the stored layout; empty: none
    QTest::addColumn<QPoint>("logo");      // a point inside the picture by address, pixels

    const QString strLayout = QStringLiteral(
        "<objects><object name=\"title\" left=\"200\" top=\"40\" width=\"300\" height=\"30\"/>"
        "<object name=\"c2\" detailColName=\"c2\" left=\"420\" width=\"150\" height=\"30\"/>"
        "<object name=\"logo\" left=\"300\" top=\"700\" width=\"80\" height=\"80\"/></objects>");
    QTest::newRow("three threads, no stored layout") << 3 << QString() << QPoint(650, 150);
    QTest::newRow("three threads, stored layout") << 3 << strLayout << QPoint(340, 740);
    QTest::newRow("five threads, stored layout") << 5 << strLayout << QPoint(340, 740);
}

// Pages the workers make from the page cache (all but the page on screen,
// page 1): the same as one thread makes them, with the stored layout and
// every picture, each address asked for once a run.
void TestExportThreads::cachedPagesSameAsOneThread()
{
    QFETCH(int, threads);
    QFETCH(QString, layout);
    QFETCH(QPoint, logo);
    VogTest::FixtureServer server(VogTest::FixturePath(QStringLiteral("resmgr")));
    QString strError;
    QVERIFY2(server.Start(strError), qPrintable(strError));
    const int nPages = 12;
    std::unique_ptr<CVXRCache> pCache;
    int nPainting = 0;
    Run run;
    run.nPages = nPages;
    run.report = []() { return std::make_shared<PrintReport>(); };
    run.configure = [&](PrintRenderService& renderer) {
        pCache = CachedReport(server, nPages);
        renderer.setVXRCache(pCache.get());
    };
    run.pPaintingThreads = &nPainting;
    const QString strOne = m_dir.filePath(QStringLiteral("cached-one.pdf"));
    const QString strMany = m_dir.filePath(QStringLiteral("cached-many.pdf"));
    StoredLayout::Forget();
    globalData.positionXml = layout;
    // Threads first: they are the ones to decode the pictures written into the pages.
    run.nThreads = threads;
    const bool bMany = Export(run, strMany, strError);
    const int nManyPainting = nPainting;
    const int nManyRequests = server.Requests().size();
    run.nThreads = 1;
    const bool bOne = bMany && Export(run, strOne, strError);
    globalData.positionXml.clear();
    QVERIFY2(bMany && bOne, qPrintable(strError));
    QCOMPARE(nManyPainting, threads);
    QCOMPARE(nManyRequests, 2);
    QCOMPARE(server.Requests().size(), 4);

    CompareAllPages(strOne, strMany, nPages);
    // Pictures on the page on screen (1) and on one a worker made (3).
    for (const auto& [nPage, stamp] : {std::pair<int, QColor>{1, Qt::cyan}, {3, Qt::yellow}}) {
        const QImage page = PdfRaster(strMany, nPage);
        QVERIFY2(NearColor(page.pixelColor(logo), Qt::green),
                 qPrintable(QStringLiteral("page %1: no picture by address at its place").arg(nPage)));
        QVERIFY2(NearColor(page.pixelColor(680, 380), stamp),
                 qPrintable(QStringLiteral("page %1: no picture written into the page").arg(nPage)));
    }
    const QString strText = PdfText(strMany, 5);
    QVERIFY2(strText.contains(QStringLiteral("report page 5")) && strText.contains(QStringLiteral("row 5.8"))
                 && strText.contains(QStringLiteral("5056")),
             qPrintable(strText));
    if (!layout.isEmpty()) {
        const QRectF title = PdfWords(strMany, 5).value(0).box;
        QVERIFY2(qAbs(title.left() - 200 * 0.75) < 2, qPrintable(QStringLiteral("title at %1").arg(title.left())));
    }
}

void TestExportThreads::missingFontsReachTheProgram()
{
    globalData.fontFamilies = QFontDatabase().families();
    globalData.missingFonts.clear();
    QString strError;
    Run run;
    run.nThreads = 4;
    QVERIFY2(Export(run, m_dir.filePath(QStringLiteral("fonts.pdf")), strError), qPrintable(strError));
    const QSet<QString> expected{QStringLiteral("No Such Family 0"), QStringLiteral("No Such Family 1"),
                                 QStringLiteral("No Such Family 2")};
    QCOMPARE(globalData.missingFonts, expected);
}

// A worker that throws (here a print object whose class cannot be told)
// fails the export with a text; the program goes on, and an earlier file
// stays as it was.
void TestExportThreads::workerThatThrowsFailsTheExport()
{
    struct ThrowingText : TextObject
    {
        TextObject* GetClassType() override { throw std::bad_alloc(); }
    };
    const QString strTarget = m_dir.filePath(QStringLiteral("throws.pdf"));
    {
        QFile earlier(strTarget);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("the earlier export");
    }
    Run run;
    run.nThreads = 3;
    run.report = [this]() {
        std::shared_ptr<PrintReport> pReport = RichReport(m_opaque, m_alpha, 12);
        pReport->getPage(7)->AddObject(new ThrowingText);
        return pReport;
    };
    QString strError;
    QVERIFY(!Export(run, strTarget, strError));
    QCOMPARE(strError, QStringLiteral("导出PDF的线程出错：std::bad_alloc"));
    QFile earlier(strTarget);
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("the earlier export"));
}

// Parts past a limit of a few KiB go to files, but neither the target's
// folder (a file system with no file to make beyond the export's own) nor the
// temporary folder (read-only) takes one: the export fails with that cause,
// and the earlier file stays as it was.
void TestExportThreads::partThatCannotGoToAFileFailsWithTheCause()
{
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString strFolder = base.filePath(QStringLiteral("folder"));
    const QString strReadOnly = base.filePath(QStringLiteral("read-only"));
    QVERIFY(QDir().mkpath(strFolder) && QDir().mkpath(strReadOnly));
    VogTest::TestMounts mounts;
    VogTest::ReadOnlyFolder readOnly;
    QString strError;
    // Files for the folder itself, the earlier file and the export's own.
    QVERIFY2(mounts.SmallDisk(strFolder, 1 << 20, strError, 3), qPrintable(strError));
    const QString strTarget = strFolder + QStringLiteral("/report.pdf");
    {
        QFile file(strTarget);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the earlier export");
    }
    QVERIFY2(readOnly.Make(strReadOnly, strError), qPrintable(strError));
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(strReadOnly));
    Run run;
    run.nThreads = 3;
    run.configure = [](PrintRenderService& renderer) { renderer.setPartMemoryLimit(4096); };
    const bool bPainted = Export(run, strTarget, strError);
    qputenv("TMPDIR", savedTemp);
    QVERIFY(!bPainted);
    QCOMPARE(strError, QStringLiteral("写入失败：%1：无法创建临时文件：%2")
                           .arg(strTarget, QString::fromLocal8Bit(std::strerror(EROFS))));
    QFile earlier(strTarget);
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("the earlier export"));
}

// A part the joiner refuses (here one damaged on purpose, as a part of a
// newer Qt's engine could be) fails nothing: the run paints the export again
// on one thread, says why in the log, and the user gets the whole file.
void TestExportThreads::refusedPartsArePaintedOnOneThread()
{
    const QString strOne = m_dir.filePath(QStringLiteral("refused-one.pdf"));
    const QString strMany = m_dir.filePath(QStringLiteral("refused-many.pdf"));
    Run run;
    QString strError;
    QVERIFY2(Export(run, strOne, strError), qPrintable(strError));
    run.nThreads = 3;
    int nJoins = 0;
    run.configure = [&nJoins](PrintRenderService& renderer) {
        renderer.setPartJoin([&nJoins](const std::vector<PdfPartJoiner::Part>& parts, QIODevice& out, QString& strJoinError) {
            ++nJoins;
            std::vector<PdfPartJoiner::Part> damaged = parts;
            damaged.front().bytes.replace("xref", "xfer");
            return PdfPartJoiner::Join(damaged, out, strJoinError);
        });
    };
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^PDF分段无法合并：第1段.*; the export is painted again on one thread$")));
    QVERIFY2(Export(run, strMany, strError), qPrintable(strError));
    QCOMPARE(nJoins, 1);
    CompareAllPages(strOne, strMany, 12);
}

// With a memory limit smaller than a part, every part goes to a temporary
// file beside the target; the file is the same, and no temporary file stays.
void TestExportThreads::partsPastTheMemoryLimitGoToFiles()
{
    QTemporaryDir target;
    QVERIFY(target.isValid());
    const QString strOne = m_dir.filePath(QStringLiteral("limit-one.pdf"));
    const QString strMany = target.filePath(QStringLiteral("limit-many.pdf"));
    Run run;
    QString strError;
    QVERIFY2(Export(run, strOne, strError), qPrintable(strError));
    run.nThreads = 3;
    run.configure = [](PrintRenderService& renderer) { renderer.setPartMemoryLimit(4096); };
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^PDF export: 3 of 3 parts were kept in files beside ")));
    QVERIFY2(Export(run, strMany, strError), qPrintable(strError));
    CompareAllPages(strOne, strMany, 12);
    QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("limit-many.pdf")});
}

void TestExportThreads::fullDiskNamesItsCause_data()
{
    QTest::addColumn<int>("threads");

    QTest::newRow("one thread") << 1;
    QTest::newRow("three threads") << 3;
}

// A disk that fills up during the export: the run fails naming the cause, and
// a file the export was to replace stays as it was, on one thread as on
// several.
void TestExportThreads::fullDiskNamesItsCause()
{
    QFETCH(int, threads);
    QTemporaryDir disk;
    QVERIFY(disk.isValid());
    VogTest::TestMounts mounts;
    QString strError;
    QVERIFY2(mounts.SmallDisk(disk.path(), 256 << 10, strError), qPrintable(strError));
    const QString strTarget = disk.filePath(QStringLiteral("report.pdf"));
    {
        QFile earlier(strTarget);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("the earlier export");
    }
    Run run;
    run.nThreads = threads;
    run.report = []() { return ChineseReport(64); };
    run.nPages = 64;
    const bool bPainted = Export(run, strTarget, strError);
    QFile earlier(strTarget);
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    const QByteArray earlierBytes = earlier.readAll();
    earlier.close();
    const QStringList entries = QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QVERIFY(!bPainted);
    // The cause in the process's language: as the C library names it (one
    // thread) or as Qt's file device does (the parts' road).
    const QString strPrefix = QStringLiteral("写入失败：%1：").arg(strTarget);
    QVERIFY2(strError.startsWith(strPrefix), qPrintable(strError));
    const QStringList causes{QString::fromLocal8Bit(std::strerror(ENOSPC)), qt_error_string(ENOSPC)};
    QVERIFY2(causes.contains(strError.mid(strPrefix.size())), qPrintable(strError));
    QCOMPARE(earlierBytes, QByteArray("the earlier export"));
    QCOMPARE(entries, QStringList{QStringLiteral("report.pdf")});
}

// The printer's own engine writes the part of a grey-scale export, into a
// file beside the target, and reports no failed write: on a full disk the
// part is cut short, which its end tells. Given a target with room for it
// (the part's folder apart), the part fails the export with the cause.
void TestExportThreads::printerPartCutShortFailsTheExport()
{
    QTemporaryDir disk;
    QVERIFY(disk.isValid());
    VogTest::TestMounts mounts;
    QString strError;
    QVERIFY2(mounts.SmallDisk(disk.path(), 64 << 10, strError), qPrintable(strError));
    const QString strTarget = m_dir.filePath(QStringLiteral("cut.pdf"));
    QPrinter printer;
    SetUpPdfPrinter(printer, strTarget);
    printer.setColorMode(QPrinter::GrayScale);
    OneThreadPdfPart part(printer, disk.path(), 1 << 20);
    QVERIFY2(part.Open(strError), qPrintable(strError));
    // Pictures of noise, which no compression makes smaller: 90 KB a page.
    QImage noise(300, 300, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, QRandomGenerator::global()->generate());
    }
    QPainter painter;
    QVERIFY(painter.begin(&part.device()));
    for (int nPage = 0; nPage < 4; ++nPage) {
        QVERIFY(nPage == 0 || part.device().newPage());
        painter.drawImage(0, 0, noise);
    }
    painter.end();

    ExportTarget target(strTarget);
    QVERIFY2(target.Open(strError), qPrintable(strError));
    QVERIFY2(!part.WriteTo(target, strError), "a part cut short was written as whole");
    QCOMPARE(strError, QStringLiteral("写入失败：%1：%2").arg(strTarget, QString::fromLocal8Bit(std::strerror(ENOSPC))));
}

void TestExportThreads::threadsOnlyWherePartsWriteTheSame_data()
{
    QTest::addColumn<QString>("printer");   // how the printer is set up, see the test
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("pageOnScreen");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("cores");
    QTest::addColumn<int>("threads");

    QTest::newRow("colour PDF, chosen by pages") << "pdf" << 200 << true << 0 << 8 << 6;
    QTest::newRow("colour PDF, fewer cores") << "pdf" << 200 << true << 0 << 2 << 2;
    QTest::newRow("colour PDF, at most eight") << "pdf" << 5000 << true << 0 << 64 << 8;
    QTest::newRow("colour PDF, too few pages") << "pdf" << 63 << true << 0 << 8 << 1;
    QTest::newRow("asked for three") << "pdf" << 10 << true << 3 << 1 << 3;
    QTest::newRow("asked for more than pages") << "pdf" << 4 << true << 9 << 8 << 4;
    QTest::newRow("asked for one") << "pdf" << 200 << true << 1 << 8 << 1;
    QTest::newRow("grey-scale") << "grey" << 200 << true << 0 << 8 << 1;
    QTest::newRow("PDF/A") << "pdfa" << 200 << true << 3 << 8 << 1;
    QTest::newRow("PDF 1.6") << "pdf16" << 200 << true << 3 << 8 << 1;
    QTest::newRow("a printer") << "printer" << 200 << true << 3 << 8 << 1;
    QTest::newRow("the current page alone") << "current" << 200 << true << 3 << 8 << 1;
    QTest::newRow("no page on screen") << "pdf" << 200 << false << 3 << 8 << 1;
}

void TestExportThreads::threadsOnlyWherePartsWriteTheSame()
{
    QFETCH(QString, printer);
    QFETCH(int, pages);
    QFETCH(bool, pageOnScreen);
    QFETCH(int, asked);
    QFETCH(int, cores);
    QFETCH(int, threads);
    QPrinter device;
    SetUpGatePrinter(device, printer, m_dir.filePath(QStringLiteral("gate.pdf")));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(ExportThreads::For(device, pages, pageOnScreen, asked, cores), threads);
}

void TestExportThreads::paintTakesTheThreadsTheGateGives_data()
{
    QTest::addColumn<QString>("printer");   // as SetUpGatePrinter sets it up
    QTest::addColumn<int>("threads");       // that paint the run
    QTest::addColumn<QString>("version");   // of the PDF written
    QTest::addColumn<QString>("pdfaPart");  // the PDF/A part its metadata names; empty: none
    QTest::newRow("colour PDF") << "pdf" << 3 << "1.4" << "";
    QTest::newRow("grey-scale") << "grey" << 1 << "1.4" << "";
    QTest::newRow("PDF/A") << "pdfa" << 1 << "1.4" << "1";
    QTest::newRow("PDF 1.6") << "pdf16" << 1 << "1.6" << "";
    QTest::newRow("a printer") << "printer" << 1 << "" << "";
    QTest::newRow("the current page alone") << "current" << 1 << "1.4" << "";
}

// The renderer asks the gate on every run: with three threads asked, only a
// colour PDF of 1.4 is painted on them; every other run paints on the GUI
// thread, whole, and a PDF/A or PDF 1.6 is written as that (PDF/A-1b is of
// version 1.4, with the part in its metadata).
void TestExportThreads::paintTakesTheThreadsTheGateGives()
{
    QFETCH(QString, printer);
    QFETCH(int, threads);
    QFETCH(QString, version);
    QFETCH(QString, pdfaPart);
    const PrintTest::OwnJobsCancelled jobsCancelled;
    const int nPages = 6;
    const QString strMark = QStringLiteral("gate%1").arg(QDateTime::currentMSecsSinceEpoch());
    QVector<std::shared_ptr<Page>> pages;
    for (int i = 1; i <= nPages; ++i)
        pages << PageOf({MakeText(QStringLiteral("%1 page %2").arg(strMark).arg(i), QRect(80, 40, 400, 30))});
    PrintRenderService renderer;
    SetUpRenderer(renderer, ReportOf(pages), nPages);
    renderer.setExportThreads(3);
    QPrinter device;
    const QString strPath = m_dir.filePath(printer + QStringLiteral(".pdf"));
    SetUpGatePrinter(device, printer, strPath);
    if (QTest::currentTestFailed())
        return;
    const QDateTime printedFrom = QDateTime::currentDateTime();
    QVERIFY2(renderer.paint(&device, false), qPrintable(renderer.getLastError()));
    QCOMPARE(renderer.getPaintingThreads(), threads);
    if (printer == QLatin1String("printer")) {
        QString strError;
        QVERIFY2(PrintTest::AwaitPrintOnChosenQueue(m_queues, {strMark + QStringLiteral(" page 1")}, printedFrom,
                                                    PrintTest::PrintWaitMs(), strError),
                 qPrintable(strError));
        return;
    }
    QCOMPARE(PdfPageCount(strPath), printer == QLatin1String("current") ? 1 : nPages);
    QCOMPARE(PdfText(strPath, 1).simplified(), strMark + QStringLiteral(" page 1"));
    QCOMPARE(PdfVersion(strPath), version);
    QCOMPARE(PdfXmp(strPath).strPdfaPart, pdfaPart);
}

void TestExportThreads::SetUpGatePrinter(QPrinter& device, const QString& strKind, const QString& strPath)
{
    SetUpPdfPrinter(device, strPath);
    if (strKind == QLatin1String("grey"))
        device.setColorMode(QPrinter::GrayScale);
    else if (strKind == QLatin1String("pdfa"))
        device.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    else if (strKind == QLatin1String("pdf16"))
        device.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
    else if (strKind == QLatin1String("current"))
        device.setPrintRange(QPrinter::CurrentPage);
    else if (strKind == QLatin1String("printer")) {
        QString strError;
        QVERIFY2(!m_queues.strQueue.isEmpty() || PrintTest::FindCupsQueues(m_queues, strError), qPrintable(strError));
        device.setOutputFileName(QString());
        device.setOutputFormat(QPrinter::NativeFormat);
        device.setPrinterName(m_queues.strQueue);
        QVERIFY2(device.outputFormat() == QPrinter::NativeFormat && device.printerName() == m_queues.strQueue,
                 qPrintable(QStringLiteral("the print queue %1 is not offered").arg(m_queues.strQueue)));
    }
}

QTEST_MAIN(TestExportThreads)
#include "tst_exportthreads.moc"
