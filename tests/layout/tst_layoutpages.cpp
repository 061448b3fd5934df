// Whole reports through reportdump: how records split into pages and where
// the bands go. Page size is reportdump's 12000 x 15000 twips; every detail
// row is 300 high. A row goes to the next page when its bottom would reach
// the body's bottom (detail top + 300 >= body height).

#include "pagedump.h"

#include <QTest>

using LayoutTest::DumpPage;
using LayoutTest::DumpResult;
using LayoutTest::Range;

Q_DECLARE_METATYPE(QList<QStringList>)

namespace {

QString Words(int nFirst, int nLast)
{
    QStringList words;
    for (int i = nFirst; i <= nLast; ++i)
        words << QStringLiteral("word%1").arg(i, 3, 10, QLatin1Char('0'));
    return words.join(QLatin1Char(' '));
}

}  // namespace

class TestLayoutPages : public QObject
{
    Q_OBJECT

private slots:
    void rowsPerPage_data();
    void rowsPerPage();
    void bandsOnTheirPages();
    void fixedPageFooterOnEveryPage();
    void growingTextContinues();
    void textThatNeverFitsEnds();
};

void TestLayoutPages::rowsPerPage_data()
{
    QTest::addColumn<QString>("strTemplate");
    QTest::addColumn<QString>("strData");
    QTest::addColumn<QList<QStringList>>("pages");   // first detail column's cells per page

    // Page 1 body: 15000 - report header 1000 - page header 400 - page footer
    // 300 = 13300, rows at 0..12900: 44. Later pages: 14300, rows at 0..13800: 47.
    QTest::newRow("five bands, 100 records")
        << "bands.vxr" << "rows100.json"
        << QList<QStringList>{Range("name", 1, 44), Range("name", 45, 91), Range("name", 92, 100)};
    // Record 11 would be the 11th on its page; the last page is filled with
    // blank rows up to 8.
    QTest::newRow("PageMaxRecords 10, PageMinRecords 8, 25 records")
        << "limits.vxr" << "rows25.json"
        << QList<QStringList>{Range("name", 1, 10), Range("name", 11, 20),
                              Range("name", 21, 25) + QStringList{"", "", ""}};
    QTest::newRow("MinRecords 5, 2 records")
        << "minrecords.vxr" << "rows2.json" << QList<QStringList>{{"name1", "name2", "", "", ""}};
    QTest::newRow("MaxRecords 3, 10 records")
        << "maxrecords.vxr" << "rows10.json" << QList<QStringList>{Range("name", 1, 3)};
    // An empty result still lays out one row, with empty values.
    QTest::newRow("no records") << "maxrecords.vxr" << "empty.json" << QList<QStringList>{{""}};
    QTest::newRow("hidden duplicates A A B") << "hidedup.vxr" << "dups.json" << QList<QStringList>{{"A", "B"}};
    // The last shown value is kept over a page break: the second A is hidden
    // at the top of its page too.
    QTest::newRow("hidden duplicate after a page break")
        << "hidedup_pages.vxr" << "dups.json" << QList<QStringList>{{"A"}, {}, {"B"}};
    // Only the detail's OnFormat script runs (after its objects are evaluated).
    QTest::newRow("only the detail's event script runs")
        << "onformat.vxr" << "rows10.json" << QList<QStringList>{{"nil/nil/nil", "nil/nil/1", "nil/nil/2"}};
    // Break before every record: the first body page carries none.
    // A break after a record moves no record on: every page ends with 3 rows.
    QTest::newRow("detail breaks after, PageMinRecords 3")
        << "breakafter.vxr" << "rows2.json" << QList<QStringList>{{"name1", "", ""}, {"name2", "", ""}};
    QTest::newRow("detail breaks before")
        << "breakbefore.vxr" << "rows2.json" << QList<QStringList>{{}, {"name1"}, {"name2"}};
    // 40 rows take 0..12000; record 41's text (about 11300 high) does not
    // fit below them and is kept whole.
    QTest::newRow("kept whole") << "keepwhole.vxr" << "keepwhole.json"
                                << QList<QStringList>{Range("", 1, 40), {"41", "42"}};
    QTest::newRow("growing text splits") << "grow.vxr" << "keepwhole.json"
                                         << QList<QStringList>{Range("", 1, 41), {"42"}};
    // 49 rows (0..14400) fill the page; the report footer starts a page of its own.
    QTest::newRow("report footer does not fit") << "rffull.vxr" << "rows100.json"
                                                << QList<QStringList>{Range("name", 1, 49), {}};
    QTest::newRow("report header breaks after")
        << "rhbreak.vxr" << "rows2.json" << QList<QStringList>{{}, {"name1", "name2"}};
}

void TestLayoutPages::rowsPerPage()
{
    QFETCH(QString, strTemplate);
    QFETCH(QString, strData);
    QFETCH(QList<QStringList>, pages);

    DumpResult result;
    QString strError;
    QVERIFY2(LayoutTest::RunReportDump(strTemplate, strData, result, strError), qPrintable(strError));
    QCOMPARE(result.nEndCode, 1);
    QList<QStringList> actual;
    for (const DumpPage& page : result.pages)
        actual << page.ColumnCells(0);
    QCOMPARE(actual, pages);
}

void TestLayoutPages::bandsOnTheirPages()
{
    DumpResult result;
    QString strError;
    QVERIFY2(LayoutTest::RunReportDump("bands.vxr", "rows100.json", result, strError), qPrintable(strError));
    QCOMPARE(result.events, (QStringList{"NewPageComplete 1", "NewPageComplete 2", "NewPageComplete 3",
                                         "FirstPageComplete 1 \"\""}));
    QCOMPARE(result.pages.size(), 3);

    // Report header on page 1 only; the non-fixed page footer on the body
    // pages but not on the last, which the report footer closes.
    QCOMPARE(result.pages.at(0).TopLevelTexts(), (QStringList{"Title", "PF"}));
    QCOMPARE(result.pages.at(1).TopLevelTexts(), (QStringList{"PF"}));
    QCOMPARE(result.pages.at(2).TopLevelTexts(), (QStringList{"count 100"}));
    // The page footer follows the last row: report header + page header + 44 rows.
    QCOMPARE(result.pages.at(0).TopLevelAdjustBefore("PF"), 1000.0 + 400 + 44 * 300);
    QCOMPARE(result.pages.at(1).TopLevelAdjustBefore("PF"), 400.0 + 47 * 300);
    // The report footer follows the last record: page header + 9 rows.
    QCOMPARE(result.pages.at(2).TopLevelAdjustBefore("count 100"), 400.0 + 9 * 300);

    // Each row's cell carries its row position below the body's top.
    const QList<LayoutTest::DumpLine> cells = result.pages.at(2).ColumnCellLines(1);
    QCOMPARE(cells.size(), 9);
    QCOMPARE(cells.at(0).strText, QStringLiteral("184"));
    QCOMPARE(cells.at(8).y, 8 * 300.0);
}

void TestLayoutPages::fixedPageFooterOnEveryPage()
{
    DumpResult result;
    QString strError;
    QVERIFY2(LayoutTest::RunReportDump("fixedfooter.vxr", "rows100.json", result, strError), qPrintable(strError));
    QCOMPARE(result.pages.size(), 3);
    for (const DumpPage& page : result.pages) {
        QVERIFY(page.TopLevelTexts().contains("PF"));
        QCOMPARE(page.TopLevelAdjustBefore("PF"), 15000.0 - 300);
    }
}

void TestLayoutPages::growingTextContinues()
{
    DumpResult result;
    QString strError;
    QVERIFY2(LayoutTest::RunReportDump("grow.vxr", "keepwhole.json", result, strError), qPrintable(strError));
    QCOMPARE(result.pages.size(), 2);
    const QStringList first = result.pages.at(0).ColumnCells(1);
    const QStringList second = result.pages.at(1).ColumnCells(1);
    QCOMPARE(first.size(), 41);
    QCOMPARE(second.size(), 2);
    // The part that fits stays on page 1, the rest opens page 2, nothing lost.
    QVERIFY(!first.last().isEmpty());
    QVERIFY(!second.first().isEmpty());
    QCOMPARE(first.last() + second.first(), Words(0, 149));
    QCOMPARE(second.last(), QStringLiteral("after"));
}

void TestLayoutPages::textThatNeverFitsEnds()
{
    // The text starts below the page body: it gets one try on a fresh page and
    // is then placed clipped, instead of closing pages without end.
    DumpResult result;
    QString strError;
    QVERIFY2(LayoutTest::RunReportDump("nofit.vxr", "longtext.json", result, strError), qPrintable(strError));
    QCOMPARE(result.nEndCode, 1);
    QCOMPARE(result.pages.size(), 4);
    QCOMPARE(result.pages.at(3).ColumnCells(1), QStringList{"after"});
}

QTEST_GUILESS_MAIN(TestLayoutPages)
#include "tst_layoutpages.moc"
