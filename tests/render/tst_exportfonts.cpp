// The fonts of PDF exports painted on several threads: each font embedded
// once, as on one thread, the threaded file hardly larger, and its pages the
// same. What the exported text reads: tst_exporttext.

#include "exportreports.h"
#include "rendertestutil.h"

#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

using namespace RenderTest;

class TestExportFonts : public QObject
{
    Q_OBJECT

private slots:
    void eachFontOnce_data();
    void eachFontOnce();

private:
    using MakeReport = std::function<std::shared_ptr<PrintReport>()>;
    // The file of the report strReport names exported on the threads asked;
    // false with the renderer's error. A report exported the same way again
    // writes the same file, so a case reads the file an earlier one wrote.
    bool Exported(const QString& strReport, const MakeReport& report, int nPages, int nThreads, QString& strPath,
                  QString& strError);

    QTemporaryDir m_dir;
    QHash<QString, QString> m_exports;   // the file of each export made, by what it exported
};

bool TestExportFonts::Exported(const QString& strReport, const MakeReport& report, int nPages, int nThreads,
                               QString& strPath, QString& strError)
{
    const QString strExport = QStringLiteral("%1, %2 pages, %3 threads").arg(strReport).arg(nPages).arg(nThreads);
    strPath = m_exports.value(strExport);
    if (!strPath.isEmpty())
        return true;
    strPath = m_dir.filePath(QStringLiteral("export-%1.pdf").arg(m_exports.size()));
    ExportRun run;
    run.report = report;
    run.nPages = nPages;
    run.nThreads = nThreads;
    if (!ExportReport(run, strPath, strError))
        return false;
    m_exports.insert(strExport, strPath);
    return true;
}

void TestExportFonts::eachFontOnce_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("threads");
    QTest::addColumn<QString>("boldFamily");   // empty: the report without bold lines
    QTest::addColumn<bool>("type1");           // Latin lines of a Type 1 face of the family instead

    QTest::newRow("64 pages, 2 threads") << 64 << 2 << QString() << false;
    QTest::newRow("96 pages, 3 threads") << 96 << 3 << QString() << false;
    QTest::newRow("96 pages, 8 threads") << 96 << 8 << QString() << false;
    QTest::newRow("96 pages, 4 threads, emboldened by the engine") << 96 << 4 << QStringLiteral("WenQuanYi Micro Hei")
                                                                   << false;
    QTest::newRow("96 pages, 4 threads, a bold face and an emboldened one") << 96 << 4 << QStringLiteral("DejaVu Sans")
                                                                            << false;
    // Z003 from its Type 1 file: no font tables, and no bold of its own.
    QTest::newRow("96 pages, 4 threads, a Type 1 face emboldened by the engine") << 96 << 4 << QStringLiteral("Z003")
                                                                                 << true;
}

// Each part met other characters first, and with bold lines a regular face
// and a bold the engine makes of it in another order; the joined file still
// embeds each font once and is hardly larger than the one-thread file.
void TestExportFonts::eachFontOnce()
{
    QFETCH(int, pages);
    QFETCH(int, threads);
    QFETCH(QString, boldFamily);
    QFETCH(bool, type1);
    const MakeReport report = [pages, boldFamily, type1]() {
        if (type1)
            return Type1Text(pages, boldFamily).pReport;
        return boldFamily.isEmpty() ? ChineseReport(pages) : ChineseReportWithBold(pages, boldFamily);
    };
    const QString strReport = type1                 ? QStringLiteral("Type 1 text in %1").arg(boldFamily)
                              : boldFamily.isEmpty() ? QStringLiteral("Chinese report")
                                                     : QStringLiteral("Chinese report with bold in %1").arg(boldFamily);
    QString strOne;
    QString strMany;
    QString strError;
    QVERIFY2(Exported(strReport, report, pages, 1, strOne, strError), qPrintable(strError));
    QVERIFY2(Exported(strReport, report, pages, threads, strMany, strError), qPrintable(strError));

    QStringList fonts = PdfFonts(strMany);
    QCOMPARE(fonts, PdfFonts(strOne));
    QCOMPARE(fonts.removeDuplicates(), 0);
    const double dRatio = static_cast<double>(QFileInfo(strMany).size()) / QFileInfo(strOne).size();
    QVERIFY2(dRatio <= 1.10, qPrintable(QStringLiteral("threaded file %1 % of one thread's").arg(dRatio * 100)));
    QCOMPARE(PdfErrors(strMany), QString());
    // Every page's text, read in one run a file; the pixels of three pages.
    const QStringList texts = PdfPageTexts(strMany);
    QCOMPARE(texts.size(), pages);
    QCOMPARE(texts, PdfPageTexts(strOne));
    for (const int nPage : {1, pages / 2, pages}) {
        QVERIFY2(PdfRaster(strMany, nPage) == PdfRaster(strOne, nPage),
                 qPrintable(QStringLiteral("page %1 differs").arg(nPage)));
    }
}

QTEST_MAIN(TestExportFonts)
#include "tst_exportfonts.moc"
