// Page assembly: sheet pages made by hand become cached pages; what each page
// holds, in which order and where.

#include "GlobalData.h"
#include "model/pages/CVXRCache.h"
#include "model/pages/VXPObject.h"
#include "model/pages/VXPPage.h"
#include "model/pages/VXPPicture.h"
#include "pagingfixture.h"
#include "result/CStyle.h"
#include "testsupport.h"

#include <QtTest>

using namespace PagingTest;

namespace {

// Gives every cell of the section the value "<prefix><row>" (one column) or
// "<prefix><row>.<col>".
void Fill(CExcelRptSection* section, const QString& prefix)
{
    // The suffix depends on the row's cell count: a lone cell in row 2 with prefix "AB" reads
    // "AB2", while the third of several cells in row 1 with prefix "c" reads "c1.3". The expected
    // lists of the tests are spelled this way.
    for (CExcelRptRow* row : *section->GetRows()) {
        for (CExcelRptCellBase1* cell : *row->GetCells()) {
            const QString suffix = row->GetCells()->size() == 1
                                       ? QString::number(row->GetRow())
                                       : QStringLiteral("%1.%2").arg(row->GetRow()).arg(cell->GetCol());
            cell->SetValue((prefix + suffix).toStdString());
        }
    }
}

// A pager over a fresh result, assembling into its own cache.
struct Assembly
{
    // Sets by hand the pager fields that sheetsPaging works from, so a test starts directly at
    // assembly with its own page list. The 40 by 60 paper is small on purpose for the background
    // test, which compares an image of that size.
    Assembly()
    {
        pager.meta = &meta;
        pager.cache = &cache;
        pager.result = meta.GetCurReportResult();
        pager.availableWidth = 800;
        pager.availableHeight = 1000;
        pager.paperWidth = 40;
        pager.paperHeight = 60;
    }
    // A one-column sheet with the given sections of one-pixel-less-than-20 rows.
    CExcelRptSheet* Sheet(const std::string& name, const QVector<QPair<QjSectionType, int>>& sections)
    {
        // A single column 100 wide makes Fill leave out column numbers. Rows are 20 high and the
        // first starts at 10, so the tops on a page run 10, 30, 50 and so on.
        CExcelRptSheet* sheet = AddSheet(meta, name, {100});
        for (const auto& part : sections) {
            static const QHash<int, QString> prefixes{{QjSectionReportHeader, "RH"}, {QjSectionPageHeader, "PH"},
                                                      {QjSectionBody, "B"}, {QjSectionPageFooter, "PF"},
                                                      {QjSectionReportFooter, "RF"}};
            Fill(AddSection(sheet, part.first, Repeat(20, part.second)),
                 QString::fromStdString(name) + prefixes.value(part.first));
        }
        return sheet;
    }
    // Pages are cached in the order they are appended, so the order of these calls fixes the page
    // numbers. Without an argument the page joins the by-height list; a combined report passes its
    // own list.
    CExcelRptSheetPage* Page(CExcelRptSheetPages* pages = nullptr)
    {
        auto* page = new CExcelRptSheetPage;
        (pages ? pages : meta.GetCurReportResult()->GetSheetPages(QjPagingByHeight))->append(page);
        return page;
    }
    // Page headers and footers can leave the rows at 0 to 0 and still appear with their row; body
    // and report sections are given their real first and last row. Columns 1 to 99 reach past the
    // last column of these sheets, which adds nothing to the page.
    static CExcelRptSheetPageSection* Section(CExcelRptSheetPage* page, const std::string& sheet, QjSectionType type,
                                              long long first = 0, long long last = 0, long long firstCol = 1,
                                              long long lastCol = 99)
    {
        auto* section = new CExcelRptSheetPageSection;
        section->SetSectionType(type);
        section->SetSheetName(sheet);
        section->SetStartRow(first);
        section->SetEndRow(last);
        section->SetStartCol(firstCol);
        section->SetEndCol(lastCol);
        page->GetSheetPageSections()->append(section);
        return section;
    }
    void Run() { pager.sheetsPaging(meta.GetCurReportResult()->GetSheets()); }

    // Page numbers start at 1. The result is null past the last page, and Pages relies on that to
    // stop counting.
    VXPPage* Cached(int n) { return cache.GetCachePage(n)->CurPage; }
    int Pages()
    {
        int n = 0;
        while (Cached(n + 1))
            ++n;
        return n;
    }
    // The text objects of page n as "value" or, withPlace, "value@left,top" in pixels.
    QStringList Texts(int n, bool withPlace = false)
    {
        // Keeps the order of the page's object list, so the tests check drawing order too. Objects
        // that are not VXPObject are skipped. Page n must exist, as Cached(n) is dereferenced.
        QStringList texts;
        for (VXPBase* object : Cached(n)->getObjects()->m_Items) {
            auto* text = dynamic_cast<VXPObject*>(object);
            if (!text)
                continue;
            texts << (withPlace ? QStringLiteral("%1@%2,%3")
                                      .arg(text->getValue())
                                      .arg(text->getLeft() / TWIP)
                                      .arg(text->getTop() / TWIP)
                                : text->getValue());
        }
        return texts;
    }
    QVector<VXPPicture*> Pictures(int n)
    {
        QVector<VXPPicture*> pictures;
        for (VXPBase* object : Cached(n)->getObjects()->m_Items) {
            if (auto* picture = dynamic_cast<VXPPicture*>(object))
                pictures << picture;
        }
        return pictures;
    }

    // Members are destroyed in reverse order, so the pager, which points to the other two, goes
    // first. Keep it declared last.
    CExcelRptMeta meta;
    CVXRCache cache;
    VogMetaStructPaging pager;
};

}  // namespace

// Each test fills its own Assembly with sheets and sheet pages, runs it and compares the cached
// objects, so no state passes between tests. A slot ending in _data supplies the rows for the test
// of the same name.
class TestPageAssembly : public QObject
{
    Q_OBJECT

private slots:
    void sectionsInPageOrder();
    void pageFooterAfterReportFooter_data();
    void pageFooterAfterReportFooter();
    void unknownSheetIsSkipped();
    void emptySheetPageIsAnEmptyPage();
    void cursorAndHiddenRows();
    void widthCutOff();
    void frozenColumnsOnEveryBand();
    void mergedPieces();
    void pageWideFooterText();
    void floatingElements();
    void colourBackgroundCarriesOn();
};

// Sections must be stacked in the order they were added: five rows of 20 give tops from 10 to 90.
// "AB1" is missing because the body section starts at row 2.
void TestPageAssembly::sectionsInPageOrder()
{
    Assembly run;
    run.Sheet("A", {{QjSectionReportHeader, 1}, {QjSectionPageHeader, 1}, {QjSectionBody, 3},
                    {QjSectionPageFooter, 1}});
    CExcelRptSheetPage* page = run.Page();
    Assembly::Section(page, "A", QjSectionReportHeader, 1, 1);
    Assembly::Section(page, "A", QjSectionPageHeader);
    Assembly::Section(page, "A", QjSectionBody, 2, 3);
    Assembly::Section(page, "A", QjSectionPageFooter);
    run.Run();
    QCOMPARE(run.Pages(), 1);
    QCOMPARE(run.Texts(1, true),
             (QStringList{"ARH1@0,10", "APH1@0,30", "AB2@0,50", "AB3@0,70", "APF1@0,90"}));
    QCOMPARE(run.pager.pageCount, 1);
}

// The sheet pages list the page footer before the report footer. The first row expects that order
// kept, the second expects the flag to swap the two, and the third expects mode 40 to leave the
// order alone even with the flag set.
void TestPageAssembly::pageFooterAfterReportFooter_data()
{
    QTest::addColumn<bool>("after");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("lastPageOfA");
    QTest::addColumn<QStringList>("lastPageOfB");
    QTest::newRow("footer after the body") << false << 0 << QStringList{"APH1", "AB3", "APF1", "ARF1"}
                                           << QStringList{"BPH1", "BB3", "BPF1", "BRF1"};
    QTest::newRow("footer after the report footer") << true << 0 << QStringList{"APH1", "AB3", "ARF1", "APF1"}
                                                    << QStringList{"BPH1", "BB3", "BRF1", "BPF1"};
    QTest::newRow("combined report ignores it") << true << 40 << QStringList{"APH1", "AB3", "APF1", "ARF1"}
                                                << QStringList{"BPH1", "BB3", "BPF1", "BRF1"};
}

void TestPageAssembly::pageFooterAfterReportFooter()
{
    QFETCH(bool, after);
    QFETCH(int, mode);
    QFETCH(QStringList, lastPageOfA);
    QFETCH(QStringList, lastPageOfB);
    // Two sheets of two pages each: the footer rule looks at each sheet's own
    // last page, not at the page's position in the whole list.
    Assembly run;
    run.pager.pageFooterAfterReportFooter = after;
    run.pager.mode = mode;
    // In mode 40 the run takes its pages from the combined list, so they must be added there; a
    // null pointer makes Page use the by-height list.
    CExcelRptSheetPages* pages =
        mode == 40 ? run.meta.GetCurReportResult()->GetSheetPagesCombined() : nullptr;
    for (const std::string name : {"A", "B"}) {
        run.Sheet(name, {{QjSectionPageHeader, 1}, {QjSectionBody, 3}, {QjSectionPageFooter, 1},
                         {QjSectionReportFooter, 1}});
        CExcelRptSheetPage* first = run.Page(pages);
        Assembly::Section(first, name, QjSectionPageHeader);
        Assembly::Section(first, name, QjSectionBody, 1, 2);
        Assembly::Section(first, name, QjSectionPageFooter);
        CExcelRptSheetPage* second = run.Page(pages);
        Assembly::Section(second, name, QjSectionPageHeader);
        Assembly::Section(second, name, QjSectionBody, 3, 3);
        Assembly::Section(second, name, QjSectionPageFooter);
        // Only a sheet's second page has a report footer, so pages 1 and 3 come out the same in
        // each data row. Page 2 is the last of A but not of the run, which tells the per-sheet
        // rule from one that looks at the whole list.
        Assembly::Section(second, name, QjSectionReportFooter, 1, 1);
    }
    run.Run();
    QCOMPARE(run.Pages(), 4);
    QCOMPARE(run.Texts(1), (QStringList{"APH1", "AB1", "AB2", "APF1"}));
    QCOMPARE(run.Texts(2), lastPageOfA);
    QCOMPARE(run.Texts(3), (QStringList{"BPH1", "BB1", "BB2", "BPF1"}));
    QCOMPARE(run.Texts(4), lastPageOfB);
}

void TestPageAssembly::unknownSheetIsSkipped()
{
    Assembly run;
    run.Sheet("A", {{QjSectionBody, 2}});
    CExcelRptSheetPage* first = run.Page();
    // No sheet has this name. The section is dropped with a message, while the next section of the
    // same page and the following page are still assembled.
    Assembly::Section(first, "gone", QjSectionBody, 1, 1);
    Assembly::Section(first, "A", QjSectionBody, 1, 1);
    Assembly::Section(run.Page(), "A", QjSectionBody, 2, 2);
    VogTest::MessageCapture capture;
    run.Run();
    QVERIFY2(capture.Contains(QStringLiteral("page assembly: no sheet named \"gone\" on page 1 - section skipped")),
             qPrintable(capture.Messages().join('\n')));
    QCOMPARE(run.Pages(), 2);
    QCOMPARE(run.Texts(1), QStringList{"AB1"});
    QCOMPARE(run.Texts(2), QStringList{"AB2"});
}

void TestPageAssembly::emptySheetPageIsAnEmptyPage()
{
    Assembly run;
    run.Sheet("A", {{QjSectionBody, 1}});
    // This page gets no sections but must still take a page number, so that the page with "AB1"
    // stays number 2.
    run.Page();
    Assembly::Section(run.Page(), "A", QjSectionBody, 1, 1);
    run.Run();
    QCOMPARE(run.Pages(), 2);
    QCOMPARE(run.Cached(1)->getObjects()->m_Items.size(), 0);
    QCOMPARE(run.Texts(2), QStringList{"AB1"});
}

void TestPageAssembly::cursorAndHiddenRows()
{
    Assembly run;
    CExcelRptSheet* sheet = AddSheet(run.meta, "A", {100});
    // Row heights count in whole pixels, so 20.6 moves the cursor by 20. Hidden row 3 adds
    // nothing, and row 4 starts at 10 + 20 + 20 = 50; adding up the fractions first would give 51.
    CExcelRptSection* body = AddSection(sheet, QjSectionBody, {20.6, 20.6, 30, 10});
    Fill(body, "r");
    body->GetRow(3)->SetPrintHide(true);
    // A visible row whose only cell is skipped still moves the cursor.
    body->GetRow(2)->GetCell(1)->SetPrintHide(true);
    Assembly::Section(run.Page(), "A", QjSectionBody, 1, 4);
    run.Run();
    QCOMPARE(run.Texts(1, true), (QStringList{"r1@0,10", "r4@0,50"}));
}

void TestPageAssembly::widthCutOff()
{
    Assembly run;
    // Four columns of 100 start at 0, 100, 200 and 300. Only a cell's start is held against the
    // width of 200, so the third is kept although it ends at 300, and the fourth is dropped.
    run.pager.availableWidth = 200;
    Fill(AddSection(AddSheet(run.meta, "A", Repeat(100, 4)), QjSectionBody, {20}), "c");
    Assembly::Section(run.Page(), "A", QjSectionBody, 1, 1);
    run.Run();
    // The cell starting exactly at the available width is still emitted.
    QCOMPARE(run.Texts(1, true), (QStringList{"c1.1@0,10", "c1.2@100,10", "c1.3@200,10"}));
}

void TestPageAssembly::frozenColumnsOnEveryBand()
{
    Assembly run;
    CExcelRptSheet* sheet = AddSheet(run.meta, "A", Repeat(50, 8));
    // Locked columns 1 and 2 are placed in front of the band, although the section covers only
    // columns 5 to 8. They take 2 * 50 pixels, so column 5 starts at 100.
    sheet->SetLockCol(2);
    Fill(AddSection(sheet, QjSectionBody, {20}), "c");
    Assembly::Section(run.Page(), "A", QjSectionBody, 1, 1, 5, 8);
    run.Run();
    QCOMPARE(run.Texts(1, true), (QStringList{"c1.1@0,10", "c1.2@50,10", "c1.5@100,10", "c1.6@150,10",
                                              "c1.7@200,10", "c1.8@250,10"}));
}

void TestPageAssembly::mergedPieces()
{
    Assembly run;
    CExcelRptSheet* sheet = AddSheet(run.meta, "A", Repeat(50, 3));
    CExcelRptSection* body = AddSection(sheet, QjSectionBody, Repeat(20, 4));
    Fill(body, "c");
    Merge(body, 1, 1, 4, 2);
    // The page holds rows 3 and 4: a piece of the region restarts at column 1
    // of row 3; column 2 of row 3 has no piece of its own and stays empty.
    CExcelRptSheetPageSection* section = Assembly::Section(run.Page(), "A", QjSectionBody, 3, 4);
    // The piece is keyed by where it starts on this page and takes its text from the source cell
    // (1, 1), whose row is not on the page. Its spans count only what lies on the page: two
    // columns of 50 and two rows of 20 give the 100 by 40 checked below.
    _SpanCell* piece = section->FindOrAddSpanCell(3, 1);
    piece->sourceRow = 1;
    piece->sourceCol = 1;
    piece->rowSpan = 2;
    piece->colSpan = 2;
    run.Run();
    QCOMPARE(run.Texts(1, true), (QStringList{"c1.1@0,10", "c3.3@100,10", "c4.3@100,30"}));
    const auto* origin = dynamic_cast<VXPObject*>(run.Cached(1)->getObjects()->m_Items.first());
    QCOMPARE(origin->getWidth() / TWIP, 100.0);
    QCOMPARE(origin->getHeight() / TWIP, 40.0);
}

// A footer cell with a section alignment is laid across the page instead of in its own column.
// "f1.2" must therefore appear on both column bands, at left 0, 300 wide and ahead of the ordinary
// footer cells, although column 2 lies outside the second band.
void TestPageAssembly::pageWideFooterText()
{
    Assembly run;
    run.pager.horizontalPaging = true;
    run.pager.availableWidth = 300;
    CExcelRptSheet* sheet = AddSheet(run.meta, "A", Repeat(100, 3));
    Fill(AddSection(sheet, QjSectionBody, {20}), "b");
    CExcelRptSection* footer = AddSection(sheet, QjSectionPageFooter, {20});
    Fill(footer, "f");
    auto* style = new CStyle;
    style->setID("s");
    run.meta.getCellStyles()->append(style);
    auto* centred = static_cast<CExcelRptCell*>(footer->GetRow(1)->GetCell(2));
    centred->SetSectionAlignType(static_cast<QjSectionAlignType>(2));
    centred->SetStyleId("s");
    for (int band = 0; band < 2; ++band) {
        CExcelRptSheetPage* page = run.Page();
        // Band 0 covers columns 1 to 2 and band 1 columns 3 to 4. The sheet has three columns, so
        // the second page shows column 3 alone.
        Assembly::Section(page, "A", QjSectionBody, 1, 1, 1 + band * 2, 2 + band * 2);
        Assembly::Section(page, "A", QjSectionPageFooter, 0, 0, 1 + band * 2, 2 + band * 2);
    }
    run.Run();
    QCOMPARE(run.Texts(1, true), (QStringList{"b1.1@0,10", "b1.2@100,10", "f1.2@0,30", "f1.1@0,30"}));
    QCOMPARE(run.Texts(2, true), (QStringList{"b1.3@0,10", "f1.2@0,30", "f1.3@0,30"}));
    const auto* wide = dynamic_cast<VXPObject*>(run.Cached(2)->getObjects()->m_Items.at(1));
    QCOMPARE(wide->getWidth() / TWIP, 300.0);
    QCOMPARE(wide->getAlign(), 34u);
}

void TestPageAssembly::floatingElements()
{
    Assembly run;
    CExcelRptSheet* sheet = AddSheet(run.meta, "A", {100});
    CExcelRptSection* body = AddSection(sheet, QjSectionBody, Repeat(20, 2));
    Fill(body, "b");
    // The anchored element refers to this cell by name. Row 2 goes on the second page, so the
    // element has to follow it there, while the loose one stays on the first.
    static_cast<CExcelRptCell*>(body->GetRow(2)->GetCell(1))->SetName("anchor");
    auto* loose = new CFloatElement;
    loose->SetLeft(5);
    loose->SetTop(6);
    auto* anchored = new CFloatElement;
    anchored->SetRelativeCell("anchor");
    anchored->SetLeft(1);
    anchored->SetTop(2);
    sheet->GetFloatElements()->append(loose);
    sheet->GetFloatElements()->append(anchored);
    Assembly::Section(run.Page(), "A", QjSectionBody, 1, 1);
    Assembly::Section(run.Page(), "A", QjSectionBody, 2, 2);
    run.Run();
    const QVector<VXPPicture*> first = run.Pictures(1);
    QCOMPARE(first.size(), 1);
    QCOMPARE(first[0]->getLeft(), 5L * TWIP);
    QCOMPARE(first[0]->getTop(), 6L * TWIP);
    QVERIFY(first[0]->getFloatElement());
    const QVector<VXPPicture*> second = run.Pictures(2);
    QCOMPARE(second.size(), 1);
    QCOMPARE(second[0]->getLeft(), 1L * TWIP);
    // The anchor cell starts at 10 on its page, so an offset of 2 gives 12. The loose element is
    // placed from the page's origin and gets no such 10 added.
    QCOMPARE(second[0]->getTop(), 12L * TWIP);
}

void TestPageAssembly::colourBackgroundCarriesOn()
{
    // Declared outside the inner block so that it outlives the pager and the model, and the pages
    // are read after both are destroyed.
    CVXRCache cache;
    {
        Assembly run;
        auto* style = new CStyle;
        style->setID("blue");
        // Blue is the highest of the three bytes here, unlike Qt's #RRGGBB, so 0xFF0000 is pure
        // blue.
        style->getBg()->setDwColor(0xFF0000);   // 0x00BBGGRR
        run.meta.getSheetStyles()->append(style);
        run.Sheet("A", {{QjSectionBody, 1}})->SetStyleId("blue");
        // B has no style of its own, so its page is expected to keep the background drawn for A.
        run.Sheet("B", {{QjSectionBody, 1}});
        Assembly::Section(run.Page(), "A", QjSectionBody, 1, 1);
        Assembly::Section(run.Page(), "B", QjSectionBody, 1, 1);
        // Must come before Run, or the pages would land in the cache that dies with this block.
        run.pager.cache = &cache;
        run.Run();
    }
    // The pager is gone; the pages still show the colour it drew.
    for (int n = 1; n <= 2; ++n) {
        VXPPage* page = cache.GetCachePage(n)->CurPage;
        QVERIFY(page);
        // The background has to be the first object, ahead of the cell texts, and as large as the
        // paper rather than the available area.
        auto* background = dynamic_cast<VXPPicture*>(page->getObjects()->m_Items.first());
        QVERIFY(background && background->getSheetBackImage());
        QCOMPARE(background->getWidth(), 40L * TWIP);
        QVERIFY(background->getImage());
        QCOMPARE(background->getImage()->size(), QSize(40, 60));
        QCOMPARE(background->getImage()->pixelColor(3, 3), QColor(Qt::blue));
    }
}

QTEST_MAIN(TestPageAssembly)
#include "tst_pageassembly.moc"
