// Column bands, the page order of band copies, and the pieces of merged
// cells that vertical and horizontal page limits cut.

#include "pagingfixture.h"

#include <QtTest>

using namespace PagingTest;

class TestPagingHorizontal : public QObject
{
    Q_OBJECT

private slots:
    void bands_data();
    void bands();
    void printOrder_data();
    void printOrder();
    void bandsOnlyTheSheetsOwnPages();
    void switchingOffRestoresColumns();
    void mergedPieces_data();
    void mergedPieces();
};

// All rows share a printable width of 800, set in bands(), so eight columns of 100 fill one band.
void TestPagingHorizontal::bands_data()
{
    QTest::addColumn<QVector<double>>("widths");
    QTest::addColumn<QVector<int>>("hidden");
    QTest::addColumn<int>("lockCol");
    QTest::addColumn<QString>("bands");
    QTest::newRow("ten columns") << Repeat(100, 10) << QVector<int>{} << 0 << "1-8 9-10";
    QTest::newRow("sixteen columns") << Repeat(100, 16) << QVector<int>{} << 0 << "1-8 9-16";
    // The locked columns take 200 of every later band, leaving 600 for six new columns: 9-14, then
    // 15-16. Band 1 already contains them and loses nothing.
    QTest::newRow("two locked columns repeat on later bands") << Repeat(100, 16) << QVector<int>{} << 2
                                                              << "1-8 9-14 15-16";
    // A hidden column uses no width, so columns 1-9 hold eight visible ones, 800 in all.
    QTest::newRow("hidden column 3 is skipped") << Repeat(100, 10) << QVector<int>{3} << 0 << "1-9 10-10";
    // The band's range still begins at 1, although the first visible column is 2.
    QTest::newRow("band 1 starts at column 1 when it is hidden") << Repeat(100, 10) << QVector<int>{1} << 0
                                                                 << "1-9 10-10";
    // A column of 900 can never fit into 800. It must still be placed, alone, and no empty band
    // may come before it.
    QTest::newRow("over-wide first column gets a band of its own")
        << QVector<double>{900, 100, 100} << QVector<int>{} << 0 << "1-1 2-3";
    QTest::newRow("over-wide middle column") << QVector<double>{100, 900, 100} << QVector<int>{} << 0
                                             << "1-1 2-2 3-3";
    // The width limit is inclusive: 8 x 100 = 800 stays in one band, with no empty band behind it.
    QTest::newRow("exact fit") << Repeat(100, 8) << QVector<int>{} << 0 << "1-8";
}

void TestPagingHorizontal::bands()
{
    QFETCH(QVector<double>, widths);
    QFETCH(QVector<int>, hidden);
    QFETCH(int, lockCol);
    QFETCH(QString, bands);
    CExcelRptMeta meta;
    CExcelRptSheet* sheet = AddSheet(meta, "S", widths);
    for (int col : hidden)
        sheet->GetCol(col)->SetHide(true);
    sheet->SetLockCol(lockCol);
    VogMetaStructPaging pager;
    Prepare(pager, meta, 800, 1000);
    // The bands are asked for directly rather than through PageSheets, so the sheet is made
    // current here first.
    pager.useSheet(sheet);
    QStringList found;
    for (const VogMetaStructPaging::Band& band : pager.calcColumnBands(sheet))
        found << QStringLiteral("%1-%2").arg(band.first).arg(band.second);
    QCOMPARE(found.join(' '), bands);
}

// A width of 400 gives the bands 1-4, 5-8 and 9-10. Downwards, 49 rows of 20 make 980; row 50
// would reach exactly 1000 and moves to the next page, so unlike the width, the height limit is
// not inclusive.
void TestPagingHorizontal::printOrder_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("pages");
    QTest::newRow("each page followed by its bands")
        << 0
        << QStringList{"S:B1-49[1-4]",  "*S:B1-49[5-8]",  "*S:B1-49[9-10]",
                       "S:B50-60[1-4]", "*S:B50-60[5-8]", "*S:B50-60[9-10]"};
    // The copies are grouped by band: both row ranges for columns 5-8 come before either one for
    // 9-10.
    QTest::newRow("all pages once per band")
        << 1
        << QStringList{"S:B1-49[1-4]",  "S:B50-60[1-4]",  "*S:B1-49[5-8]",
                       "*S:B50-60[5-8]", "*S:B1-49[9-10]", "*S:B50-60[9-10]"};
}

void TestPagingHorizontal::printOrder()
{
    QFETCH(int, order);
    QFETCH(QStringList, pages);
    CExcelRptMeta meta;
    AddSection(AddSheet(meta, "S", Repeat(100, 10)), QjSectionBody, Repeat(20, 60));
    VogMetaStructPaging pager;
    Prepare(pager, meta, 400, 1000);
    pager.horizontalPaging = true;
    pager.printOrderType = order;
    PageSheets(pager);
    QCOMPARE(Describe(meta.GetCurReportResult()->GetSheetPages(QjPagingByHeight), true), pages);
}

// Both sheets share one page list. When B is divided, A's pages are already in it and must not be
// copied again, and B, only 200 wide, needs no copies at all.
void TestPagingHorizontal::bandsOnlyTheSheetsOwnPages()
{
    CExcelRptMeta meta;
    AddSection(AddSheet(meta, "A", Repeat(100, 10)), QjSectionBody, Repeat(20, 3));
    AddSection(AddSheet(meta, "B", Repeat(100, 2)), QjSectionBody, Repeat(20, 3));
    VogMetaStructPaging pager;
    Prepare(pager, meta, 400, 1000);
    pager.horizontalPaging = true;
    PageSheets(pager);
    const QStringList expected{"A:B1-3[1-4]", "*A:B1-3[5-8]", "*A:B1-3[9-10]", "B:B1-3[1-2]"};
    QCOMPARE(Describe(meta.GetCurReportResult()->GetSheetPages(QjPagingByHeight), true), expected);
}

void TestPagingHorizontal::switchingOffRestoresColumns()
{
    CExcelRptMeta meta;
    CExcelRptSheet* sheet = AddSheet(meta, "S", Repeat(100, 10));
    AddSection(sheet, QjSectionBody, Repeat(20, 3));
    // PageSheets makes no pages for this paging type, so the test supplies one that covers all ten
    // columns.
    auto* page = new CExcelRptSheetPage;
    auto* section = new CExcelRptSheetPageSection;
    section->SetSectionType(QjSectionBody);
    section->SetStartRow(1);
    section->SetEndRow(3);
    section->SetStartCol(1);
    section->SetEndCol(10);
    section->SetSheetName("S");
    page->GetSheetPageSections()->append(section);
    CExcelRptSheetPages* pages = meta.GetCurReportResult()->GetSheetPages(QjPagingByServer);
    pages->append(page);

    VogMetaStructPaging pager;
    Prepare(pager, meta, 400, 1000);
    pager.pagingType = QjPagingByServer;
    pager.horizontalPaging = true;
    PageSheets(pager);
    QCOMPARE(Describe(pages, true), (QStringList{"S:B1-3[1-4]", "*S:B1-3[5-8]", "*S:B1-3[9-10]"}));
    // The second run works on the list the first one left behind. It has to remove the two band
    // copies and widen the remaining page from columns 1-4 back to 1-10.
    pager.horizontalPaging = false;
    PageSheets(pager);
    QCOMPARE(Describe(pages, true), QStringList{"S:B1-3[1-10]"});
}

void TestPagingHorizontal::mergedPieces_data()
{
    QTest::addColumn<QVector<int>>("region");   // row, col, rows, cols
    QTest::addColumn<QStringList>("pieces");
    // Pages hold rows 1-10, 11-20, 21-30; bands are columns 1-8 and 9-10.
    // Pages in order: rows 1-10 band 1, band 2, rows 11-20 band 1, band 2, ...
    QTest::newRow("cut by a page's last row") << QVector<int>{8, 2, 5, 1}
                                              << QStringList{"1.1@8,2<-8,2 3x1 o", "3.1@11,2<-8,2 2x1 c"};
    // The region covers columns 7-9: two columns fall into band 1 and one into band 2, which is
    // the next page in the list.
    QTest::newRow("cut by a band's last column") << QVector<int>{1, 7, 1, 3}
                                                 << QStringList{"1.1@1,7<-1,7 1x2 o", "2.1@1,9<-1,7 1x1 c"};
    // Rows 9-11 and columns 7-9 are cut at row 10 and column 8, giving four pieces. Only the one
    // that holds the top left cell is marked "o"; the others still name (9, 7) as their source.
    QTest::newRow("cut both ways") << QVector<int>{9, 7, 3, 3}
                                   << QStringList{"1.1@9,7<-9,7 2x2 o", "2.1@9,9<-9,7 2x1 c", "3.1@11,7<-9,7 1x2 c",
                                                  "4.1@11,9<-9,7 1x1 c"};
    // A region that no limit cuts yields no piece at all, not a single whole one.
    QTest::newRow("wholly inside a page") << QVector<int>{2, 2, 2, 2} << QStringList{};
    // Starting on a page's first row must not be mistaken for continuing from the page before.
    QTest::newRow("on a page's first row, inside it") << QVector<int>{11, 4, 1, 2} << QStringList{};
    // Rows 5-24 split into 6 + 10 + 4 = 20. The page numbers go 1, 3, 5 because a copy for band 2
    // follows each page.
    QTest::newRow("a long region over three pages")
        << QVector<int>{5, 1, 20, 1}
        << QStringList{"1.1@5,1<-5,1 6x1 o", "3.1@11,1<-5,1 10x1 c", "5.1@21,1<-5,1 4x1 c"};
}

void TestPagingHorizontal::mergedPieces()
{
    QFETCH(QVector<int>, region);
    QFETCH(QStringList, pieces);
    CExcelRptMeta meta;
    CExcelRptSection* body = AddSection(AddSheet(meta, "S", Repeat(100, 10)), QjSectionBody, Repeat(20, 30));
    Merge(body, region[0], region[1], region[2], region[3]);
    VogMetaStructPaging pager;
    // Ten rows of 20 make 200 and an eleventh would make 220, so a height of 210 gives ten rows a
    // page without resting on the exact-fit case.
    Prepare(pager, meta, 800, 210);
    pager.horizontalPaging = true;
    PageSheets(pager);
    CExcelRptSheetPages* pages = meta.GetCurReportResult()->GetSheetPages(QjPagingByHeight);
    // Three row ranges times two bands. This is checked first because the page numbers in the
    // expected pieces depend on it.
    QCOMPARE(Describe(pages).size(), 6);
    QCOMPARE(DescribePieces(pages), pieces);
}

QTEST_MAIN(TestPagingHorizontal)
#include "tst_paginghorizontal.moc"
