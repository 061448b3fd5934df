// The text of PDF exports, painted on one thread and on several: each font
// embedded once and the threaded file hardly larger; the text read back the
// pages' text and no glyph drawn beyond the pages' own.

#include "exportreports.h"
#include "rendertestutil.h"

#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

using namespace RenderTest;

namespace {

// ChineseReport's pages, which ChineseText holds too.
const QString kChineseReport = QStringLiteral("Chinese report");

}  // namespace

class TestExportText : public QObject
{
    Q_OBJECT

private slots:
    void eachFontOnce_data();
    void eachFontOnce();
    void textIsThePagesText_data();
    void textIsThePagesText();
    void everyIdeographIsReadBack_data();
    void everyIdeographIsReadBack();

private:
    using MakeReport = std::function<std::shared_ptr<PrintReport>()>;
    // The file of the report strReport names exported on the threads asked;
    // false with the renderer's error. A report exported the same way again
    // writes the same file, so a case reads the file an earlier one wrote.
    bool Exported(const QString& strReport, const MakeReport& report, int nPages, int nThreads, QString& strPath,
                  QString& strError);
    // Exports the report on the threads asked and reads it back as
    // textIsThePagesText says.
    void ExpectTextReadBack(const QString& strReport, const TextReport& report, int nPages, int nThreads, int nFaces);

    QTemporaryDir m_dir;
    QHash<QString, QString> m_exports;   // the file of each export made, by what it exported
};

bool TestExportText::Exported(const QString& strReport, const MakeReport& report, int nPages, int nThreads,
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

void TestExportText::eachFontOnce_data()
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
void TestExportText::eachFontOnce()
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
                              : boldFamily.isEmpty() ? kChineseReport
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
    for (const int nPage : {1, pages / 2, pages}) {
        QCOMPARE(PdfText(strMany, nPage), PdfText(strOne, nPage));
        QVERIFY2(PdfRaster(strMany, nPage) == PdfRaster(strOne, nPage),
                 qPrintable(QStringLiteral("page %1 differs").arg(nPage)));
    }
}

void TestExportText::textIsThePagesText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("threads");
    for (const int nThreads : {1, 4}) {
        const QString strRoad = nThreads == 1 ? QStringLiteral("one thread") : QStringLiteral("four threads");
        QTest::newRow(qPrintable(QStringLiteral("report, ") + strRoad)) << QStringLiteral("report") << nThreads;
        QTest::newRow(qPrintable(QStringLiteral("Type 1, ") + strRoad)) << QStringLiteral("Type 1") << nThreads;
    }
}

// What a reader extracts is what the pages show: the character maps are
// right, no glyph is drawn but the pages' own (Ghostscript's text device
// counts glyphs drawn anywhere), and a face without font tables is embedded
// once per style.
void TestExportText::textIsThePagesText()
{
    QFETCH(QString, text);
    QFETCH(int, threads);
    const int nPages = 64;
    if (text == QLatin1String("Type 1"))
        ExpectTextReadBack(QStringLiteral("Type 1 text in Nimbus Sans"), Type1Text(nPages, QStringLiteral("Nimbus Sans")),
                           nPages, threads, 2);
    else
        ExpectTextReadBack(kChineseReport, ChineseText(nPages, false), nPages, threads, 1);
}

void TestExportText::everyIdeographIsReadBack_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("one thread") << 1;
    QTest::newRow("four threads") << 4;
}

// The same for a font of many runs of consecutive characters, whose character
// map has many blocks. Each ideograph once: more pages would only slow the
// reading back.
void TestExportText::everyIdeographIsReadBack()
{
    QFETCH(int, threads);
    const int nPages = PagesOfEveryIdeograph();
    ExpectTextReadBack(QStringLiteral("every ideograph"), ChineseText(nPages, true), nPages, threads, 1);
}

void TestExportText::ExpectTextReadBack(const QString& strReport, const TextReport& report, int nPages, int nThreads,
                                        int nFaces)
{
    QString strPath;
    QString strError;
    QVERIFY2(Exported(strReport, [&report]() { return report.pReport; }, nPages, nThreads, strPath, strError),
             qPrintable(strError));

    const int nDiffering = CharactersDiffering(PdfTextWithoutSpaces(strPath), report.strText);
    QVERIFY2(nDiffering == 0, qPrintable(QStringLiteral("%1 of %2 characters read back differ")
                                             .arg(nDiffering)
                                             .arg(report.strText.size())));
    QCOMPARE(PdfGlyphsDrawn(strPath), report.strText.size());
    QCOMPARE(PdfErrors(strPath), QString());
    QStringList faces;
    for (const QString& strFont : PdfFonts(strPath))
        faces << strFont.section(QLatin1Char('+'), -1);   // without the subset's letters
    QVERIFY2(QStringList(faces).removeDuplicates() == 0, qPrintable(faces.join(QStringLiteral(", "))));
    QCOMPARE(faces.size(), nFaces);
}

QTEST_MAIN(TestExportText)
#include "tst_exporttext.moc"
