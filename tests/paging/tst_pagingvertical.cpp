// Vertical paging of sheets by the printable height, page header and footer
// markers on server pages, and the order of a combined page.

#include "pagingfixture.h"

#include <QtTest>

using namespace PagingTest;

// Each test builds sheets in memory, pages them and compares the pages as text, one string per
// page. An entry names the sheet and the section: RH and RF for report header and footer, PH and
// PF for the page header and footer markers, B for the body, with first and last row where rows
// are shown. An empty string is a page without sections.
class TestPagingVertical : public QObject
{
    Q_OBJECT

private slots:
    void cuts_data();
    void cuts();
    void batchPrintSharesPages_data();
    void batchPrintSharesPages();
    void serverPagesGetOwnMarkersOnce();
    void noServerPagesEverySheetWhole();
    void combinedPageOrder_data();
    void combinedPageOrder();
};

void TestPagingVertical::cuts_data()
{
    QTest::addColumn<QVector<double>>("reportHeader");
    QTest::addColumn<QVector<double>>("pageHeader");
    QTest::addColumn<QVector<double>>("pageFooter");
    QTest::addColumn<QVector<double>>("body");
    QTest::addColumn<QVector<double>>("reportFooter");
    // A flat list of pairs: {10, 1} breaks before row 10, {20, 2} breaks after row 20.
    QTest::addColumn<QVector<int>>("breaks");   // body row, break kind, ...
    QTest::addColumn<int>("height");
    QTest::addColumn<QStringList>("pages");

    const QVector<double> none;
    // 49 rows of 20 use 980. Row 50 would bring the page to 1000 and already starts the next one.
    QTest::newRow("rows over the page") << none << none << none << Repeat(20, 60) << none << QVector<int>{} << 1000
                                        << QStringList{"S:B1-49", "S:B50-60"};
    // Header and footer take 50 of each page's height: with 47 rows the first page uses 990, and
    // row 48 would make it 1010.
    QTest::newRow("page header and footer per page")
        << none << QVector<double>{30} << QVector<double>{20} << Repeat(20, 60) << none << QVector<int>{} << 1000
        << QStringList{"S:PH S:B1-47 S:PF", "S:PF S:PH S:B48-60 S:PF"};
    QTest::newRow("break before row 10") << none << none << none << Repeat(20, 20) << none << QVector<int>{10, 1}
                                         << 1000 << QStringList{"S:B1-9", "S:B10-20"};
    // The break opens a new page even though nothing follows, so an empty page is expected at the
    // end. In the next case the report footer fills that page.
    QTest::newRow("break after the last row") << none << none << none << Repeat(20, 20) << none
                                              << QVector<int>{20, 2} << 1000 << QStringList{"S:B1-20", ""};
    QTest::newRow("break after the last row, report footer follows")
        << none << none << none << Repeat(20, 20) << QVector<double>{20} << QVector<int>{20, 2} << 1000
        << QStringList{"S:B1-20", "S:RF1-1"};
    QTest::newRow("break after row 1") << none << none << none << Repeat(20, 5) << none << QVector<int>{1, 2} << 1000
                                       << QStringList{"S:B1-1", "S:B2-5"};
    QTest::newRow("break before row 1 after a report header")
        << QVector<double>{20, 20} << none << none << Repeat(20, 5) << none << QVector<int>{1, 1} << 1000
        << QStringList{"S:RH1-2", "S:B1-5"};
    // The page holding just the report header gets no page header or footer markers; they appear
    // with the body.
    QTest::newRow("break before row 1 with page header and footer")
        << QVector<double>{20, 20} << QVector<double>{10} << QVector<double>{10} << Repeat(20, 5) << none
        << QVector<int>{1, 1} << 1000 << QStringList{"S:RH1-2", "S:PH S:B1-5 S:PF"};
    QTest::newRow("row 1 does not fit below a report header")
        << QVector<double>{980} << none << none << Repeat(20, 3) << none << QVector<int>{} << 1000
        << QStringList{"S:RH1-1", "S:B1-3"};
    // No break is set here: the cut comes from the height. Two body rows use 40 of 50, and the
    // first footer row would make it 60.
    QTest::newRow("break before row 1 of a report footer")
        << none << none << none << Repeat(20, 2) << Repeat(20, 2) << QVector<int>{} << 50
        << QStringList{"S:B1-2", "S:RF1-2"};
    // Each row adds 1, not 1.9, to the height used. Adding the full heights would end the page
    // after 57 rows at the latest, since 58 rows need 110.2.
    QTest::newRow("fractional heights add their integer part")
        << none << none << none << Repeat(1.9, 120) << none << QVector<int>{} << 110
        << QStringList{"S:B1-99", "S:B100-120"};
    // A row that fits on no page is not split and does not stop the paging; the rows before and
    // after it go on pages of their own.
    QTest::newRow("a row taller than the page takes a page of its own")
        << none << none << none << QVector<double>{20, 2000, 20} << none << QVector<int>{} << 1000
        << QStringList{"S:B1-1", "S:B2-2", "S:B3-3"};
    QTest::newRow("report header, body and footer on one page")
        << QVector<double>{20} << none << none << Repeat(20, 3) << QVector<double>{20} << QVector<int>{} << 1000
        << QStringList{"S:RH1-1 S:B1-3 S:RF1-1"};
}

void TestPagingVertical::cuts()
{
    QFETCH(QVector<double>, reportHeader);
    QFETCH(QVector<double>, pageHeader);
    QFETCH(QVector<double>, pageFooter);
    QFETCH(QVector<double>, body);
    QFETCH(QVector<double>, reportFooter);
    QFETCH(QVector<int>, breaks);
    QFETCH(int, height);
    QFETCH(QStringList, pages);

    CExcelRptMeta meta;
    CExcelRptSheet* sheet = AddSheet(meta, "S", {100, 100});
    // An empty list leaves the section out altogether instead of adding one without rows. The body
    // is added in every case.
    if (!reportHeader.isEmpty())
        AddSection(sheet, QjSectionReportHeader, reportHeader);
    if (!pageHeader.isEmpty())
        AddSection(sheet, QjSectionPageHeader, pageHeader);
    if (!pageFooter.isEmpty())
        AddSection(sheet, QjSectionPageFooter, pageFooter);
    CExcelRptSection* bodySection = AddSection(sheet, QjSectionBody, body);
    // Takes the list two at a time: the row number, counted from 1, then the break kind cast to
    // the enum.
    for (int i = 0; i + 1 < breaks.size(); i += 2)
        bodySection->GetRow(breaks[i])->SetPageBreak(static_cast<QjPageBreak>(breaks[i + 1]));
    if (!reportFooter.isEmpty())
        AddSection(sheet, QjSectionReportFooter, reportFooter);

    VogMetaStructPaging pager;
    Prepare(pager, meta, 800, height);
    PageSheets(pager);
    QCOMPARE(Describe(meta.GetCurReportResult()->GetSheetPages(QjPagingByHeight)), pages);
}

void TestPagingVertical::batchPrintSharesPages_data()
{
    QTest::addColumn<bool>("batch");
    QTest::addColumn<QStringList>("pages");
    QTest::newRow("each sheet on its own pages") << false << QStringList{"A:B1-30", "A:B31-40", "B:B1-30"};
    // Sheet A leaves 10 rows, 100 high, on its second page. 20 rows of B fill that page to 300,
    // the same height as a full page of 30 rows, and the last 10 go on.
    QTest::newRow("batch print continues below") << true << QStringList{"A:B1-30", "A:B31-40 B:B1-20", "B:B21-30"};
}

void TestPagingVertical::batchPrintSharesPages()
{
    QFETCH(bool, batch);
    QFETCH(QStringList, pages);
    CExcelRptMeta meta;
    AddSection(AddSheet(meta, "A", {100}), QjSectionBody, Repeat(10, 40));
    AddSection(AddSheet(meta, "B", {100}), QjSectionBody, Repeat(10, 30));
    VogMetaStructPaging pager;
    Prepare(pager, meta, 800, 310);
    // Set after Prepare and before PageSheets, which has to see it.
    pager.batchPrint = batch;
    PageSheets(pager);
    QCOMPARE(Describe(meta.GetCurReportResult()->GetSheetPages(QjPagingByHeight)), pages);
}

void TestPagingVertical::serverPagesGetOwnMarkersOnce()
{
    CExcelRptMeta meta;
    CExcelRptSheet* a = AddSheet(meta, "A", {100});
    AddSection(a, QjSectionPageHeader, {10, 10});
    AddSection(a, QjSectionPageFooter, {10});
    AddSection(a, QjSectionBody, Repeat(10, 20));
    AddSection(AddSheet(meta, "B", {100}), QjSectionBody, Repeat(10, 5));
    CExcelRptSheetPages* pages = meta.GetCurReportResult()->GetSheetPages(QjPagingByServer);
    // Builds a page as it stands before paging, with one body section and no markers. The caller
    // gives the first and last row, both included.
    const auto serverPage = [&](CExcelRptSheet* sheet, long long first, long long last) {
        auto* page = new CExcelRptSheetPage;
        auto* section = new CExcelRptSheetPageSection;
        section->SetSectionType(QjSectionBody);
        section->SetStartRow(first);
        section->SetEndRow(last);
        section->SetSheetName(sheet->GetName());
        page->GetSheetPageSections()->append(section);
        pages->append(page);
    };
    serverPage(a, 1, 10);
    serverPage(a, 11, 20);
    serverPage(meta.GetCurReportResult()->GetSheets()->at(1), 1, 5);

    VogMetaStructPaging pager;
    Prepare(pager, meta, 800, 1000);
    pager.pagingType = QjPagingByServer;
    PageSheets(pager);
    // The second run must find the markers of the first and add none, or each page of A would list
    // them twice.
    PageSheets(pager);
    // Markers go behind the existing body section, header first. A's page header has two rows but
    // gives one marker, and B, with no such sections, gets none.
    const QStringList expected{"A:B1-10 A:PH A:PF", "A:B11-20 A:PH A:PF", "B:B1-5"};
    QCOMPARE(Describe(pages), expected);
}

void TestPagingVertical::noServerPagesEverySheetWhole()
{
    CExcelRptMeta meta;
    CExcelRptSheet* a = AddSheet(meta, "A", {100});
    AddSection(a, QjSectionReportHeader, {10});
    AddSection(a, QjSectionBody, Repeat(10, 3));
    AddSection(AddSheet(meta, "B", {100}), QjSectionBody, Repeat(10, 2));
    VogMetaStructPaging pager;
    Prepare(pager, meta, 800, 1000);
    pager.pagingType = QjPagingByServer;
    PageSheets(pager);
    // By now the pages made by the first run exist, and the second must not add the sheets again.
    PageSheets(pager);
    const QStringList expected{"A:RH1-1 A:B1-3", "B:B1-2"};
    QCOMPARE(Describe(meta.GetCurReportResult()->GetSheetPages(QjPagingByServer)), expected);
}

void TestPagingVertical::combinedPageOrder_data()
{
    QTest::addColumn<bool>("footerAfter");
    QTest::addColumn<bool>("lastWithDetail");
    QTest::addColumn<QString>("page");
    // The footer sheet F moves behind the report footer sheet E and shows once. When the page is
    // not the last with detail, F is expected on both sides of E.
    QTest::newRow("footer after report footer on the last detail page")
        << true << true << "R:RH1-1 H:RH1-1 D:PH D:B1-2 D:PF E:RF1-1 F:RF1-1";
    QTest::newRow("footer after report footer, not the last detail page")
        << true << false << "R:RH1-1 H:RH1-1 D:PH D:B1-2 D:PF F:RF1-1 E:RF1-1 F:RF1-1";
    QTest::newRow("footer before report footer") << false << true
                                                 << "R:RH1-1 H:RH1-1 D:PH D:B1-2 D:PF F:RF1-1 E:RF1-1";
}

void TestPagingVertical::combinedPageOrder()
{
    QFETCH(bool, footerAfter);
    QFETCH(bool, lastWithDetail);
    QFETCH(QString, page);
    CExcelRptMeta meta;
    // The master carries the regions and the combined page but has no sections, so its name does
    // not appear in the expected text.
    CExcelRptSheet* master = AddSheet(meta, "M", {100});
    AddSection(AddSheet(meta, "R", {100}), QjSectionReportHeader, {10});
    // Each region's sheet shows by one section of its own.
    AddSection(AddSheet(meta, "H", {100}), QjSectionReportHeader, {10});
    // This sheet has just a body, yet the expected page frames it with PH and PF: in a combined
    // page the markers do not depend on the sheet having those sections.
    AddSection(AddSheet(meta, "D", {100}), QjSectionBody, {10, 10});
    AddSection(AddSheet(meta, "F", {100}), QjSectionReportFooter, {10});
    AddSection(AddSheet(meta, "E", {100}), QjSectionReportFooter, {10});
    // Indexed by region type, so the order must match the enum from QjRegionReportHeader to
    // QjRegionReportFooter, with values from 0 to 4.
    const char* names[] = {"R", "H", "D", "F", "E"};
    for (int type = QjRegionReportHeader; type <= QjRegionReportFooter; ++type) {
        auto* region = new CExcelRptCombinedRegion;
        region->SetRegionType(static_cast<QjRegionType>(type));
        region->SetSheetName(names[type]);
        master->GetExcelRptCombinedRegions()->append(region);
    }
    AddCombinedPage(master)->SetLastPageWithDetailArea(lastWithDetail);

    VogMetaStructPaging pager;
    Prepare(pager, meta, 800, 1000);
    pager.pageFooterAfterReportFooter = footerAfter;
    pager.calcCombinedVPageing();
    // Repeated to show that a second run leaves the one page with the same sections instead of
    // adding to it.
    pager.calcCombinedVPageing();
    QCOMPARE(Describe(meta.GetCurReportResult()->GetSheetPagesCombined()), QStringList{page});
}

QTEST_MAIN(TestPagingVertical)
#include "tst_pagingvertical.moc"
