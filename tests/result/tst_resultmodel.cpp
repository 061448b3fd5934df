// The result model on its own: cells, rows and columns with their sums, the
// root with its style look-ups, styles and the page model.

#include "result/CExcelRptMeta.h"

#include <QtTest>

#include <functional>
#include <memory>

using CellFactory = std::function<CExcelRptCellBase1*()>;
// Lets QTest carry the factory in a data column. The macro specialises a Qt template and so must
// stand outside the unnamed namespace, ahead of addColumn and QFETCH.
Q_DECLARE_METATYPE(CellFactory)

namespace {

// Builds rows numbered from 1 in the order of the heights: {5, 7} makes row 1 five high and row 2
// seven high. The section's list takes the rows; the tests do not delete them.
CExcelRptRows* MakeRows(CExcelRptSection& section, const QVector<double>& heights)
{
    for (int i = 0; i < heights.size(); ++i) {
        auto* pRow = new CExcelRptRow;
        pRow->SetHeight(heights.at(i));
        section.GetRows()->Add(pRow);
    }
    return section.GetRows();
}

// The font size serves as a mark: two styles may share an id, and the size tells which of them a
// look-up returned.
CStyle* StyleWithId(const std::string& strId, long long nFontSize)
{
    auto* pStyle = new CStyle;
    pStyle->setID(strId);
    pStyle->getFont()->setSize(nFontSize);
    return pStyle;
}

}  // namespace

class TestResultModel : public QObject
{
    Q_OBJECT

private slots:
    void newCells_data();
    void newCells();
    void plainCellIsSmall();
    void rareSettingsKeepTheirValues();
    void cellInterface();
    void cellRecordDefaults();
    void cellWidth_data();
    void cellWidth();
    void cellHeight_data();
    void cellHeight();
    void rowsAndHeights();
    void rootResults();
    void styleLookups();
    void styleCopyAndCss();
    void pageModel();
};

// The rows hold factories, not cells, so a cell is made only when its row runs and belongs to that
// run. Of these kinds only the plain cell keeps the has-text flag and formula, and only the chart
// has no link.
void TestResultModel::newCells_data()
{
    QTest::addColumn<CellFactory>("make");
    QTest::addColumn<bool>("keepsHasText");
    QTest::addColumn<bool>("hasLink");

    QTest::newRow("plain") << CellFactory([] { return new CExcelRptCell; }) << true << true;
    QTest::newRow("picture") << CellFactory([] { return new CExcelRptCellPic; }) << false << true;
    QTest::newRow("diagonal header") << CellFactory([] { return new CExcelRptCellBias; }) << false << true;
    QTest::newRow("chart") << CellFactory([] { return new CExcelRptCellChart; }) << false << false;
    QTest::newRow("barcode") << CellFactory([] { return new CExcelRptCellBarcode; }) << false << true;
    QTest::newRow("html") << CellFactory([] { return new CExcelRptCellHtml; }) << false << true;
}

void TestResultModel::newCells()
{
    QFETCH(CellFactory, make);
    QFETCH(bool, keepsHasText);
    QFETCH(bool, hasLink);
    std::unique_ptr<CExcelRptCellBase1> pCell(make());
    QCOMPARE(pCell->GetCol(), 1LL);
    QCOMPARE(pCell->getRow(), 1LL);
    QCOMPARE(pCell->GetSpanRows(), 0LL);
    QCOMPARE(pCell->GetSpanCols(), 0LL);
    QCOMPARE(pCell->GetEnableCrossPage(), true);
    QCOMPARE(pCell->GetStyleId(), std::string("Default"));
    QCOMPARE(pCell->IsEmptyCell(), false);
    QCOMPARE(pCell->IsDefault(), false);   // every cell owns a link record
    QVERIFY(pCell->GetCellProgressbar());
    QCOMPARE(pCell->GetCellLink() != nullptr, hasLink);
    // On the other kinds these setters have no visible effect: the flag reads back false and the
    // formula empty, so code that works on the base type must not count on them.
    pCell->SetHasText(true);
    QCOMPARE(pCell->GetHasText(), keepsHasText);
    pCell->SetFormula("=A1");
    QCOMPARE(pCell->GetFormula(), keepsHasText ? std::string("=A1") : std::string());
}

// A new member in the plain cell counts against these 136 bytes: a million cells at that size take
// 136 MB before any of their separate data.
void TestResultModel::plainCellIsSmall()
{
    // A large result holds millions of them; links, bars and formulas live apart.
    QVERIFY2(sizeof(CExcelRptCell) <= 136, qPrintable(QString::number(sizeof(CExcelRptCell))));
}

// Settings kept outside the common cell read back as set, and as their
// defaults while unset; two cells sharing a style id keep their own values.
void TestResultModel::rareSettingsKeepTheirValues()
{
    CExcelRptCell plain;
    QCOMPARE(plain.getProgressbarMaxValue(), 100.0f);
    QCOMPARE(plain.getProgressbarWidth(), 15);
    QCOMPARE(plain.getProgressbarShowLabel(), true);
    QCOMPARE(plain.GetFormula(), std::string());
    QCOMPARE(plain.GetAlias(), std::string());
    CExcelRptCell cell;
    cell.setProgressbarMaxValue(50.0f);
    cell.setProgressbarColor(0xFF00);
    cell.SetFormula("=A1");
    cell.SetDownloadFileName("f.xls");
    cell.SetPicPath("http://h/p.png");
    cell.SetAlias("a");
    cell.GetCellLink()->m_strCommand = "open";
    QCOMPARE(cell.getProgressbarMaxValue(), 50.0f);
    QCOMPARE(cell.getProgressbarMinValue(), 0.0f);
    QCOMPARE(cell.getProgressbarColor(), 0xFF00ULL);
    QCOMPARE(cell.GetFormula(), std::string("=A1"));
    QCOMPARE(cell.GetDownloadFileName(), std::string("f.xls"));
    QCOMPARE(cell.GetPicPath(), std::string("http://h/p.png"));
    QCOMPARE(cell.GetAlias(), std::string("a"));
    QCOMPARE(cell.GetCellLink()->m_strCommand, std::string("open"));
    // A write through the pointer from GetCellLink must stay with that cell and not reach a record
    // that unset cells have in common.
    QCOMPARE(plain.GetCellLink()->m_strCommand, std::string());
    cell.SetFormula("");
    QCOMPARE(cell.GetFormula(), std::string());

    // Both cells take their id from one byte array. Setting a new id on one must replace its own
    // reference, not change the bytes the other still reads.
    const QByteArray shared("t");
    plain.ShareStyleId(shared);
    cell.ShareStyleId(shared);
    cell.SetStyleId("u");
    QCOMPARE(plain.GetStyleId(), std::string("t"));
    QCOMPARE(cell.GetStyleId(), std::string("u"));
}

void TestResultModel::cellInterface()
{
    CExcelRptCell cell;
    // Text wins over value: "a" and "1" give "a", an empty text gives "1", and with both empty the
    // result is empty.
    cell.SetText("a");
    cell.SetValue("1");
    QCOMPARE(cell.GetRealValue(), std::string("a"));
    cell.SetText("");
    QCOMPARE(cell.GetRealValue(), std::string("1"));
    cell.SetValue("");
    QCOMPARE(cell.GetRealValue(), std::string());
}

void TestResultModel::cellRecordDefaults()
{
    CExcelRptCell cell;
    QCOMPARE(cell.getProgressbarMaxValue(), 100.0f);
    QCOMPARE(cell.getProgressbarMinValue(), 0.0f);
    QCOMPARE(cell.getProgressbarUnitValue(), 1.0f);
    QCOMPARE(cell.getProgressbarWidth(), 15);
    QCOMPARE(cell.getProgressbarHeight(), 15);
    QCOMPARE(cell.getProgressbarShowLabel(), true);

    CExcelRptCellBarcode barcode;
    QCOMPARE(barcode.getHeight(), 15);
    QCOMPARE(barcode.getModuleWidth(), 0.21);
    QCOMPARE(barcode.getSize(), 100LL);
    QCOMPARE(barcode.isShowText(), true);
    CExcelRptCellBias bias;
    QCOMPARE(bias.GetHeight(), 0);

    CFloatElement element;
    QCOMPARE(element.GetWidth(), 100LL);
    QCOMPARE(element.GetHeight(), 100LL);
    QCOMPARE(element.GetLeft(), 0LL);
    QCOMPARE(element.GetTop(), 0LL);
    QCOMPARE(element.GetImageObject()->getAllowBigView(), true);
}

void TestResultModel::cellWidth_data()
{
    QTest::addColumn<qlonglong>("first");
    QTest::addColumn<qlonglong>("count");
    QTest::addColumn<double>("width");

    // Columns 10, 20 (hidden), 30 (print-hidden), 40.
    QTest::newRow("one column") << 1LL << 1LL << 10.0;
    QTest::newRow("ends on the last column") << 1LL << 4LL << 80.0;
    // 2 + 4 - 1 = 5 lies past column 4, and then the whole sum is 0, not the part that exists. Row
    // heights behave differently, see cellHeight_data.
    QTest::newRow("one column past the last") << 2LL << 4LL << 0.0;
    QTest::newRow("hidden skipped, print-hidden counted") << 2LL << 2LL << 30.0;
    QTest::newRow("first below 1") << 0LL << 2LL << 0.0;
    QTest::newRow("no columns") << 1LL << 0LL << 0.0;
    // 1 plus the largest 64-bit number overflows, so the range check must not add first and count.
    QTest::newRow("huge count") << 1LL << std::numeric_limits<qlonglong>::max() << 0.0;
}

void TestResultModel::cellWidth()
{
    QFETCH(qlonglong, first);
    QFETCH(qlonglong, count);
    QFETCH(double, width);
    CExcelRptSheet sheet(nullptr);
    for (int i = 1; i <= 4; ++i) {
        auto* pCol = new CExcelRptCol;
        pCol->SetIndex(i);
        pCol->SetWidth(10.0 * i);
        pCol->SetHide(i == 2);
        pCol->SetPrintHide(i == 3);
        sheet.GetCols()->append(pCol);
    }
    QCOMPARE(sheet.GetCellWidth(first, count), width);
}

void TestResultModel::cellHeight_data()
{
    QTest::addColumn<bool>("withRoot");
    QTest::addColumn<int>("pagingType");
    QTest::addColumn<qlonglong>("first");
    QTest::addColumn<qlonglong>("count");
    QTest::addColumn<double>("height");

    // Rows 1, 2 (hidden), 4 (print-hidden), 8.
    QTest::newRow("server pages count print-hidden") << true << 0 << 1LL << 4LL << 13.0;
    // Heights 1 and 8 give 9; server pages add the print-hidden 4 and reach 13. The hidden row of
    // height 2 is left out in both.
    QTest::newRow("client pages skip print-hidden") << true << 1 << 1LL << 4LL << 9.0;
    // Asks for rows 3 to 12 where there are 4. The span is cut at the last row, giving 4 + 8 = 12,
    // where column widths would give 0.
    QTest::newRow("span past the last row") << true << 0 << 3LL << 10LL << 12.0;
    QTest::newRow("without root as server pages") << false << 1 << 1LL << 4LL << 13.0;
    QTest::newRow("start past the last row") << true << 0 << 5LL << 1LL << 0.0;
    QTest::newRow("huge count") << true << 0 << 4LL << std::numeric_limits<qlonglong>::max() << 8.0;
}

void TestResultModel::cellHeight()
{
    QFETCH(bool, withRoot);
    QFETCH(int, pagingType);
    QFETCH(qlonglong, first);
    QFETCH(qlonglong, count);
    QFETCH(double, height);
    CExcelRptMeta meta;
    meta.GetCurReportResult()->SetPagingType(static_cast<QjPagingType>(pagingType));
    CExcelRptSection section;
    if (withRoot)
        section.SetExcelRptMeta(&meta);
    CExcelRptRows* pRows = MakeRows(section, {1, 2, 4, 8});
    pRows->at(1)->SetHide(true);
    pRows->at(2)->SetPrintHide(true);
    QCOMPARE(pRows->GetCellHeight(first, count), height);
}

void TestResultModel::rowsAndHeights()
{
    CExcelRptSection section;
    MakeRows(section, {5, 7});
    // Row numbers run from 1. With two rows, 0 and 3 are out of range and give null, and the
    // height of a missing row is 0.
    QCOMPARE(section.GetRow(0), static_cast<CExcelRptRow*>(nullptr));
    QCOMPARE(section.GetRow(3), static_cast<CExcelRptRow*>(nullptr));
    QCOMPARE(section.GetRowHeight(3), 0.0);
    QCOMPARE(section.GetRowHeight(2), 7.0);
    CExcelRptRow* pRow = section.GetRow(1);
    // Setting the original height also sets the current one; setting the current height afterwards
    // leaves the original at 20.
    pRow->SetHeightOriginal(20.0);
    QCOMPARE(pRow->GetHeight(), 20.0);
    pRow->SetHeight(30.0);
    QCOMPARE(pRow->GetHeightOriginal(), 20.0);
    QCOMPARE(pRow->GetHeight(), 30.0);
    auto* pCell = new CExcelRptCell;
    // GetCell looks for the column number, not the position in the list: this first and only cell
    // is found as 3 and not as 1.
    pCell->SetCol(3);
    pRow->GetCells()->append(pCell);
    QCOMPARE(pRow->GetCell(3), static_cast<CExcelRptCellBase1*>(pCell));
    QCOMPARE(pRow->GetCell(1), static_cast<CExcelRptCellBase1*>(nullptr));
}

void TestResultModel::rootResults()
{
    CExcelRptMeta meta;
    QCOMPARE(meta.GetReports()->size(), 1);
    CExcelRptResult* pResult = meta.GetCurReportResult();
    QCOMPARE(meta.GetCurReportResult(), pResult);
    QCOMPARE(pResult->GetPagingType(), QjPagingByHeight);
    // This deletes the result pResult points to, so the pointer is fetched again below before it
    // is used.
    meta.GetReports()->DeleteAll();
    QVERIFY(meta.GetCurReportResult());   // never null
    QCOMPARE(meta.GetReports()->size(), 1);

    pResult = meta.GetCurReportResult();
    // A paging type outside the known ones, here 7, falls back to the server's pages. Height
    // paging has a list of its own.
    QCOMPARE(pResult->GetSheetPages(QjPagingByServer), pResult->GetSheetPages(static_cast<QjPagingType>(7)));
    QVERIFY(pResult->GetSheetPages(QjPagingByHeight) != pResult->GetSheetPages(QjPagingByServer));
    QCOMPARE(pResult->GetSheetPagesCombined(), pResult->GetSheetPagesCombined());

    auto* pSheet = new CExcelRptSheet(&meta);
    pSheet->SetName("Sheet");
    pResult->GetSheets()->append(pSheet);
    QCOMPARE(pResult->GetSheet("Sheet"), pSheet);
    QCOMPARE(pResult->GetSheet("sheet"), static_cast<CExcelRptSheet*>(nullptr));
    QCOMPARE(pResult->GetSheet(""), static_cast<CExcelRptSheet*>(nullptr));

    TimeOfExecution record;
    record.setCurSheetName(QStringLiteral("Sheet"));
    record.setPrintEventType(2);
    meta.setTimeOfExecution(record);
    QCOMPARE(meta.getTimeOfExecution()->getCurSheetName(), QStringLiteral("Sheet"));
    QCOMPARE(meta.getTimeOfExecution()->getPrintEventType(), 2);
}

void TestResultModel::styleLookups()
{
    CExcelRptMeta meta;
    CellStyles* pStyles = meta.getCellStyles();
    pStyles->append(StyleWithId("a", 1));
    pStyles->append(StyleWithId("b", 2));
    QCOMPARE(meta.getCellStyle("b")->getFont()->getSize(), 2LL);
    // An unknown id gives null, and that includes "Default", the id a new cell carries, when no
    // such style was added. Callers have to check.
    QCOMPARE(meta.getCellStyle("Default"), static_cast<CStyle*>(nullptr));
    // Appended between look-ups, as the pager adds derived styles.
    pStyles->append(StyleWithId("a", 3));
    pStyles->append(StyleWithId("c", 4));
    // The look-up has to take in styles appended after an earlier call. With ids a, b, a, c the
    // first a, of size 1, still wins over the later one of size 3.
    QCOMPARE(meta.getCellStyle("a")->getFont()->getSize(), 1LL);   // the first of two
    QCOMPARE(meta.getCellStyle("c")->getFont()->getSize(), 4LL);
    pStyles->DeleteAll();
    // After DeleteAll an old answer would be a dangling pointer, so the look-up must forget it and
    // then find the new style of size 5 under the same id.
    QCOMPARE(meta.getCellStyle("a"), static_cast<CStyle*>(nullptr));
    pStyles->append(StyleWithId("a", 5));
    QCOMPARE(meta.getCellStyle("a")->getFont()->getSize(), 5LL);
    QCOMPARE(meta.getSheetStyle("a"), static_cast<CStyle*>(nullptr));
}

void TestResultModel::styleCopyAndCss()
{
    CStyle style;
    style.setID("s");
    style.getBg()->setPicture(new StylePicture);
    style.getBg()->getPicture()->setPath("http://x/p.png");
    style.getBg()->setQjPictureShowType(static_cast<QjStylePictureShowType>(1));
    style.getBg()->setDwColor(0x00FFFFFF);   // no alpha byte: no colour piece
    style.getBorders()->push_back(new StyleBorder);
    style.getBorders()->back()->setLine(new StyleLine);
    // The changes below go into the copy alone. The original must keep font size 9 and line size
    // 1, which shows that nested objects were copied and not shared.
    std::unique_ptr<CStyle> pCopy(style.clone());
    pCopy->getFont()->setSize(30);
    pCopy->getBorders()->back()->getLine()->setSize(5);
    QCOMPARE(style.getFont()->getSize(), 9LL);
    QCOMPARE(style.getBorders()->back()->getLine()->getSize(), short(1));
    QCOMPARE(pCopy->getID(), std::string("s"));
    QVERIFY(pCopy->getBg()->getPicture() != style.getBg()->getPicture());
    // The copy now has other font and line sizes, yet the CSS is equal, so neither size shows in
    // GetCssStyle here.
    QCOMPARE(pCopy->GetCssStyle(), style.GetCssStyle());
    QVERIFY(!style.GetCssStyle().contains(QStringLiteral("background-color")));
    QVERIFY(style.GetCssStyle().endsWith(QStringLiteral("background-image:url(http://x/p.png);background-repeat:repeat;")));
}

void TestResultModel::pageModel()
{
    CExcelRptSheetPages pages;
    auto* pPage = new CExcelRptSheetPage;
    // Both sections are body sections, with start rows 1 and 2. GetSheetPageSection returns the
    // first, hence the 1 below.
    for (int i = 0; i < 2; ++i) {
        auto* pSection = new CExcelRptSheetPageSection;
        pSection->SetSectionType(QjSectionBody);
        pSection->SetStartRow(i + 1);
        pSection->FindOrAddSpanCell(3, 4)->rowSpan = 2;
        pPage->GetSheetPageSections()->append(pSection);
    }
    pPage->isBandCopy = true;
    pages.append(pPage);
    QCOMPARE(pPage->GetSheetPageSection(QjSectionBody)->GetStartRow(), 1LL);
    QCOMPARE(pPage->GetSheetPageSection(QjSectionReportHeader), static_cast<CExcelRptSheetPageSection*>(nullptr));

    void* pTarget = nullptr;
    pPage->CloneTo(&pTarget);
    // CloneTo hands over a new page through an untyped pointer; the caller owns it and must cast
    // it back to the page type before deleting it.
    std::unique_ptr<CExcelRptSheetPage> pClone(static_cast<CExcelRptSheetPage*>(pTarget));
    QCOMPARE(pClone->isBandCopy, false);
    QCOMPARE(pClone->GetSheetPageSections()->size(), 2);
    QCOMPARE(pClone->GetSheetPageSection(QjSectionBody)->GetSpanCellArray().at(0)->cells.at(0)->rowSpan, 2LL);
    pPage->CloneTo(nullptr);
    pages.RemoveAll();   // sections and pieces go with the pages; the sanitizer build checks it
    QCOMPARE(pages.size(), 0);
    // The original page is gone, so pPage must not be used any more; the clone has sections of its
    // own and keeps both.
    QCOMPARE(pClone->GetSheetPageSections()->size(), 2);

    CExcelRptCombinedRegions regions;
    for (const char* pszName : {"first", "second"}) {
        auto* pRegion = new CExcelRptCombinedRegion;
        pRegion->SetRegionType(QjRegionDetail);
        pRegion->SetSheetName(pszName);
        regions.append(pRegion);
    }
    // Two regions of one type are stored, and the first is returned; a type that is absent gives
    // null.
    QCOMPARE(regions.GetRegion(QjRegionDetail)->GetSheetName(), std::string("first"));
    QCOMPARE(regions.GetRegion(QjRegionPageFooter), static_cast<CExcelRptCombinedRegion*>(nullptr));
}

QTEST_GUILESS_MAIN(TestResultModel)
#include "tst_resultmodel.moc"
