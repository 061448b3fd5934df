// PDF exports painted on worker threads: every page the same as painted on
// one thread and at its place, whatever the number of threads, the printer's
// sheet layout or the print range; font names the workers did not find reach
// the program's list.

#include "GlobalData.h"
#include "PrintObject/Page.h"
#include "PrintObject/Paper.h"
#include "PrintObject/PrintReport.h"
#include "render/service/PrintRenderService.h"
#include "rendertestutil.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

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

TextObject* Styled(TextObject* pText, const QString& strFont, float fAngle, bool bMultiRow)
{
    pText->setFontName(strFont);
    pText->setTextAngle(fAngle);
    pText->setMultiRow(bMultiRow);
    return pText;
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

}  // namespace

class TestExportThreads : public QObject
{
    Q_OBJECT

private slots:
    void samePagesAsOneThread_data();
    void samePagesAsOneThread();
    void missingFontsReachTheProgram();

private:
    // The report exported with the given threads into `strPath`.
    bool Export(int nThreads, const QString& strPath, bool bSheetMargins, int nFrom, int nTo, QString& strError);

    QTemporaryDir m_dir;
    QImage m_opaque = Picture(false);
    QImage m_alpha = Picture(true);
};

bool TestExportThreads::Export(int nThreads, const QString& strPath, bool bSheetMargins, int nFrom, int nTo,
                               QString& strError)
{
    PrintRenderService renderer;
    SetUpRenderer(renderer, RichReport(m_opaque, m_alpha, 12), 12);
    renderer.setExportThreads(nThreads);
    QPrinter printer;
    SetUpPdfPrinter(printer, strPath);
    printer.setDocName(QStringLiteral("threads"));
    if (bSheetMargins) {
        // The printer's own margins, and the paper's that move each page.
        renderer.getPaper()->setMarginLeft(1.5f);
        renderer.getPaper()->setMarginTop(0.8f);
        printer.setFullPage(false);
        printer.setPageMargins(QMarginsF(12, 9, 6, 3), QPageLayout::Millimeter);
    }
    if (nFrom > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(nFrom, nTo);
    }
    const bool bPainted = renderer.paint(&printer, false);
    strError = renderer.getLastError();
    return bPainted;
}

void TestExportThreads::samePagesAsOneThread_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<bool>("sheetMargins");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");

    QTest::newRow("two threads") << 2 << false << 0 << 0;
    QTest::newRow("five threads") << 5 << false << 0 << 0;
    QTest::newRow("a thread per page") << 12 << false << 0 << 0;
    QTest::newRow("sheet margins") << 3 << true << 0 << 0;
    QTest::newRow("pages 4 to 9") << 4 << false << 4 << 9;
}

void TestExportThreads::samePagesAsOneThread()
{
    QFETCH(int, threads);
    QFETCH(bool, sheetMargins);
    QFETCH(int, from);
    QFETCH(int, to);
    QVERIFY(m_dir.isValid());
    const QString strOne = m_dir.filePath(QStringLiteral("one.pdf"));
    const QString strMany = m_dir.filePath(QStringLiteral("many.pdf"));
    QString strError;
    QVERIFY2(Export(1, strOne, sheetMargins, from, to, strError), qPrintable(strError));
    QVERIFY2(Export(threads, strMany, sheetMargins, from, to, strError), qPrintable(strError));

    const int nPages = from > 0 ? to - from + 1 : 12;
    QCOMPARE(PdfPageCount(strOne), nPages);
    QCOMPARE(PdfPageCount(strMany), nPages);
    QCOMPARE(PdfPageSizePoints(strMany), PdfPageSizePoints(strOne));
    for (int nPage = 1; nPage <= nPages; ++nPage) {
        const QString strText = PdfText(strMany, nPage);
        QVERIFY2(strText.contains(QStringLiteral("page %1 of 12").arg(nPage + qMax(0, from - 1))), qPrintable(strText));
        QCOMPARE(strText, PdfText(strOne, nPage));
        const QImage many = PdfRaster(strMany, nPage);
        QVERIFY(!many.isNull());
        QVERIFY2(many == PdfRaster(strOne, nPage), qPrintable(QStringLiteral("page %1 differs").arg(nPage)));
    }
}

void TestExportThreads::missingFontsReachTheProgram()
{
    globalData.fontFamilies = QFontDatabase().families();
    globalData.missingFonts.clear();
    QString strError;
    QVERIFY2(Export(4, m_dir.filePath(QStringLiteral("fonts.pdf")), false, 0, 0, strError), qPrintable(strError));
    const QSet<QString> expected{QStringLiteral("No Such Family 0"), QStringLiteral("No Such Family 1"),
                                 QStringLiteral("No Such Family 2")};
    QCOMPARE(globalData.missingFonts, expected);
}

QTEST_MAIN(TestExportThreads)
#include "tst_exportthreads.moc"
