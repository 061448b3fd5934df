// A result read from XML, measured and paged sheet by sheet as a paging run
// does: each sheet with its own zoom, merged pieces across the page cut.

#include "pagingfixture.h"

#include "result/ReadXml.h"
#include "testsupport.h"

#include <QtTest>

using namespace PagingTest;

class TestPagingResult : public QObject
{
    Q_OBJECT

private slots:
    void twoSheetsWithTheirOwnZoom();
};

void TestPagingResult::twoSheetsWithTheirOwnZoom()
{
    CExcelRptMeta meta;
    ReadXml reader;
    QVERIFY2(reader.ReadXmlFromLocal(&meta, VogTest::FixturePath(QStringLiteral("paging/twosheets.xml"))),
             qPrintable(reader.GetLastError()));
    VogMetaStructPaging pager;
    Prepare(pager, meta, 800, 130);
    VogTest::MessageCapture capture;
    for (CExcelRptSheet* sheet : *pager.result->GetSheets()) {
        pager.calcColsWidth(sheet);
        pager.calcSheetWidthZoom(sheet);
        pager.calcRowsHeight(sheet);
        pager.calcCellAutoZoom(sheet);
    }
    PageSheets(pager);

    CExcelRptSheet* wide = pager.result->GetSheet("Wide");
    CExcelRptSheet* narrow = pager.result->GetSheet("Narrow");
    QVERIFY(wide && narrow);
    pager.useSheet(wide);
    QCOMPARE(pager.zoom, 0.8);
    pager.useSheet(narrow);
    QCOMPARE(pager.zoom, 1.0);
    // An 11-point font measured at each sheet's own zoom.
    QVERIFY2(capture.Contains(QStringLiteral("\"wide\" at 9 pt")), qPrintable(capture.Messages().join('\n')));
    QVERIFY2(capture.Contains(QStringLiteral("\"narrow\" at 11 pt")), qPrintable(capture.Messages().join('\n')));

    CExcelRptSheetPages* pages = pager.result->GetSheetPages(QjPagingByHeight);
    QCOMPARE(Describe(pages, true), (QStringList{"Wide:B1-3[1-4]", "Wide:B4-6[1-4]", "Narrow:B1-2[1-2]"}));
    QCOMPARE(DescribePieces(pages), (QStringList{"1.1@2,2<-2,2 2x1 o", "2.1@4,2<-2,2 1x1 c"}));
}

QTEST_MAIN(TestPagingResult)
#include "tst_pagingresult.moc"
