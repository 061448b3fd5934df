// The text of PDF exports, painted on one thread and on several: the text
// read back the pages' text, no glyph drawn beyond the pages' own, and each
// face embedded once per style. The fonts of threaded exports:
// tst_exportfonts.

#include "exportreports.h"
#include "rendertestutil.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

using namespace RenderTest;

class TestExportText : public QObject
{
    Q_OBJECT

private slots:
    void textIsThePagesText_data();
    void textIsThePagesText();
    void everyIdeographIsReadBack_data();
    void everyIdeographIsReadBack();

private:
    // Exports the report on the threads asked and reads it back as
    // textIsThePagesText says.
    void ExpectTextReadBack(const TextReport& report, int nPages, int nThreads, int nFaces);

    QTemporaryDir m_dir;
};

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
    const bool bType1 = text == QLatin1String("Type 1");
    ExpectTextReadBack(bType1 ? Type1Text(nPages, QStringLiteral("Nimbus Sans")) : ChineseText(nPages, false), nPages,
                       threads, bType1 ? 2 : 1);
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
    ExpectTextReadBack(ChineseText(nPages, true), nPages, threads, 1);
}

void TestExportText::ExpectTextReadBack(const TextReport& report, int nPages, int nThreads, int nFaces)
{
    const QString strPath = m_dir.filePath(QStringLiteral("text.pdf"));
    ExportRun run;
    run.report = [&report]() { return report.pReport; };
    run.nPages = nPages;
    run.nThreads = nThreads;
    QString strError;
    QVERIFY2(ExportReport(run, strPath, strError), qPrintable(strError));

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
