// Measurement before paging: adaptive column widths, the zoom of each sheet,
// row heights and the fonts of auto-zoom cells, measured with real fonts.

#include "pagingfixture.h"

#include "testsupport.h"

#include <QFont>
#include <QFontMetrics>
#include <QtTest>

using namespace PagingTest;

namespace {

// Put into the cells and measured by TextWidth alike, so expected widths follow from the same
// string.
const QString kText = QStringLiteral("Quarterly revenue 2026");

// Sets the size but not the font name. TextWidth depends on that, as it measures with the name a
// default StyleFont carries.
CStyle* AddStyle(CExcelRptMeta& meta, const std::string& id, int size, bool wrap = false)
{
    auto* style = new CStyle;
    style->setID(id);
    style->getFont()->setSize(size);
    style->getAlign()->setAutoWrap(wrap);
    meta.getCellStyles()->append(style);
    return style;
}

// Pixel width depends on the fonts installed, so the tests state column widths relative to this
// result instead of as fixed numbers.
int TextWidth(int pointSize)
{
    const QFont font(QString::fromStdString(StyleFont().getName()), pointSize, -1, false);
    // columnWidths compares a grown column with this value exactly, so another measure, such as
    // the advance width, could make it fail by a few pixels.
    return QFontMetrics(font).boundingRect(kText).width();
}

// A one-row body whose cell in column 1 carries the text and style.
CExcelRptCellBase1* TextCell(CExcelRptSheet* sheet, const std::string& styleId)
{
    CExcelRptSection* body = AddSection(sheet, QjSectionBody, {20});
    CExcelRptCellBase1* cell = body->GetRow(1)->GetCell(1);
    cell->SetText(kText.toStdString());
    cell->SetStyleId(styleId);
    return cell;
}

}  // namespace

class TestPagingMeasure : public QObject
{
    Q_OBJECT

private slots:
    void columnWidths_data();
    void columnWidths();
    void sheetZoom_data();
    void sheetZoom();
    void eachSheetKeepsItsOwnMeasure();
    void rowHeights();
    void zoomScalesTheMeasuredFont();
    void autoZoom_data();
    void autoZoom();
};

void TestPagingMeasure::columnWidths_data()
{
    QTest::addColumn<int>("widthBelowText");   // column width = text width - this
    QTest::addColumn<int>("maxAboveText");     // maximum = text width + this; -1000: no maximum
    QTest::addColumn<bool>("spans");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<bool>("grows");
    QTest::newRow("no maximum") << 20 << -1000 << false << false << true;
    QTest::newRow("below the maximum") << 20 << 10 << false << false << true;
    // With a text of 130 the column starts at 110 and the maximum is 130. A maximum equal to the
    // text width already keeps the column at 110.
    QTest::newRow("at the maximum") << 20 << 0 << false << false << false;
    // With a text of 130 the column starts at 110 and the maximum is 100. A maximum below the
    // starting width does not hold the column back: it grows to 130.
    QTest::newRow("maximum below the width") << 20 << -30 << false << false << true;
    QTest::newRow("spanning cell") << 20 << -1000 << true << false << false;
    QTest::newRow("wrapping cell") << 20 << -1000 << false << true << false;
}

void TestPagingMeasure::columnWidths()
{
    QFETCH(int, widthBelowText);
    QFETCH(int, maxAboveText);
    QFETCH(bool, spans);
    QFETCH(bool, wrap);
    QFETCH(bool, grows);
    const int textWidth = TextWidth(9);
    CExcelRptMeta meta;
    AddStyle(meta, "s", 9, wrap);
    // The second column gives the spanning cell somewhere to reach; its own width is not checked.
    CExcelRptSheet* sheet = AddSheet(meta, "S", {double(textWidth - widthBelowText), 50});
    CExcelRptCol* col = sheet->GetCol(1);
    col->SetAdaptiveWidth(true);
    // The marker -1000 becomes 0, the value that means no maximum. A real maximum is set relative
    // to the measured text.
    col->SetMaxWidth(maxAboveText == -1000 ? 0 : textWidth + maxAboveText);
    TextCell(sheet, "s")->SetSpanCols(spans ? 2 : 1);
    VogMetaStructPaging pager;
    Prepare(pager, meta, 800, 1000);
    pager.calcColsWidth(sheet);
    QCOMPARE(col->GetWidth(), double(grows ? textWidth : textWidth - widthBelowText));
}

void TestPagingMeasure::sheetZoom_data()
{
    QTest::addColumn<double>("sheetWidth");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<double>("zoom");
    // 800 printable over a sheet of 1000 gives 0.8.
    QTest::newRow("slightly too wide") << 1000.0 << false << 0.8;
    // Fitting would take 800 / 1200, about 0.67. A sheet this much too wide is not shrunk at all
    // and keeps 1.0.
    QTest::newRow("far too wide") << 1200.0 << false << 1.0;
    QTest::newRow("fits") << 700.0 << false << 1.0;
    QTest::newRow("horizontal paging") << 1000.0 << true << 1.0;
}

void TestPagingMeasure::sheetZoom()
{
    QFETCH(double, sheetWidth);
    QFETCH(bool, horizontal);
    QFETCH(double, zoom);
    CExcelRptMeta meta;
    // Two equal halves, each narrower than the page, so the zoom has to come from the sum of the
    // columns.
    CExcelRptSheet* sheet = AddSheet(meta, "S", {sheetWidth / 2, sheetWidth / 2});
    VogMetaStructPaging pager;
    Prepare(pager, meta, 800, 1000);
    pager.horizontalPaging = horizontal;
    pager.calcSheetWidthZoom(sheet);
    QCOMPARE(pager.zoom, zoom);
}

void TestPagingMeasure::eachSheetKeepsItsOwnMeasure()
{
    CExcelRptMeta meta;
    CExcelRptSheet* wide = AddSheet(meta, "A", {500, 500});
    CExcelRptSheet* narrow = AddSheet(meta, "B", {300, 300});
    wide->SetLockCol(1);
    wide->SetPrintBg(false);
    VogMetaStructPaging pager;
    Prepare(pager, meta, 800, 1000);
    // The wide sheet goes first, so its zoom, locked column and background setting must all be
    // replaced when the narrow one is measured.
    pager.calcSheetWidthZoom(wide);
    pager.calcSheetWidthZoom(narrow);
    QCOMPARE(pager.zoom, 1.0);
    QCOMPARE(pager.lockCol, 0);
    QVERIFY(pager.sheetPrintBackground);
    // The pager's fields hold the values of the sheet measured last. useSheet brings back those of
    // an earlier one without measuring again.
    pager.useSheet(wide);
    QCOMPARE(pager.zoom, 0.8);
    QCOMPARE(pager.lockCol, 1);
    QVERIFY(!pager.sheetPrintBackground);
}

void TestPagingMeasure::rowHeights()
{
    CExcelRptMeta meta;
    AddStyle(meta, "wrap", 9, true);
    auto* rowStyle = new RowStyle;
    rowStyle->setID("tall");
    rowStyle->setHeight(25);
    meta.getRowStyles()->append(rowStyle);
    // A column this narrow forces the twelve words onto many lines, while the single letter of row
    // 1 needs one.
    CExcelRptSheet* sheet = AddSheet(meta, "S", {40});
    CExcelRptSection* body = AddSection(sheet, QjSectionBody, {10, 10, 10});
    for (int r = 1; r <= 3; ++r) {
        CExcelRptRow* row = body->GetRow(r);
        row->SetAdaptiveHeight(true);
        row->GetCell(1)->SetStyleId("wrap");
        row->GetCell(1)->SetText(r == 1 ? "a" : QString("word ").repeated(12).toStdString());
    }
    body->GetRow(1)->SetStyleId("tall");
    body->GetRow(2)->SetMaxHeight(40);
    VogMetaStructPaging pager;
    Prepare(pager, meta, 800, 1000);
    pager.calcRowsHeight(sheet);
    QCOMPARE(body->GetRow(1)->GetHeight(), 25.0);   // the style's height; the short text needs less
    QCOMPARE(body->GetRow(2)->GetHeight(), 40.0);   // capped
    // Same text as row 2 but no maximum, which shows that the 40 there is a real cap. The exact
    // height depends on the font, so a lower bound is checked.
    QVERIFY2(body->GetRow(3)->GetHeight() > 60.0, qPrintable(QString::number(body->GetRow(3)->GetHeight())));
}

// The sheet is 1000 wide on a page of 800, so the zoom is 0.8 and an 11-point font is measured at
// 8.8, rounded to 9. The size is read from the message logged during measuring.
void TestPagingMeasure::zoomScalesTheMeasuredFont()
{
    CExcelRptMeta meta;
    AddStyle(meta, "s", 11);
    CExcelRptSheet* sheet = AddSheet(meta, "S", {500, 500});
    CExcelRptCellBase1* cell = TextCell(sheet, "s");
    cell->SetText("x");
    // Rows are measured for their text when their height is adaptive; the zoom must be known by
    // then, so calcSheetWidthZoom runs before calcRowsHeight.
    sheet->GetSections()->first()->GetRow(1)->SetAdaptiveHeight(true);
    VogMetaStructPaging pager;
    Prepare(pager, meta, 800, 1000);
    pager.calcSheetWidthZoom(sheet);
    VogTest::MessageCapture capture;
    pager.calcRowsHeight(sheet);
    QVERIFY2(capture.Contains(QStringLiteral("at 9 pt")), qPrintable(capture.Messages().join('\n')));
}

void TestPagingMeasure::autoZoom_data()
{
    QTest::addColumn<int>("colWidthAbove12pt");   // column width = 12-point text width + this
    QTest::addColumn<int>("spanCols");
    QTest::addColumn<QString>("size");            // "12", "below 12" or "5"
    QTest::newRow("fits at its size") << 2 << 1 << "12";
    QTest::newRow("one point smaller") << -1 << 1 << "below 12";
    // Each column is one pixel too narrow for the text, but the three merged ones hold it easily,
    // so the size stays 12.
    QTest::newRow("merged cell measured over its region") << -1 << 3 << "12";
    QTest::newRow("too wide even at 5 points") << -10000 << 1 << "5";
}

void TestPagingMeasure::autoZoom()
{
    QFETCH(int, colWidthAbove12pt);
    QFETCH(int, spanCols);
    QFETCH(QString, size);
    // The -10000 row would give a negative width; the floor turns it into a column of 2 pixels, in
    // which no size fits and the search ends at 5 points.
    const double width = std::max(2, TextWidth(12) + colWidthAbove12pt);
    CExcelRptMeta meta;
    CStyle* original = AddStyle(meta, "z", 12);
    CExcelRptSheet* sheet = AddSheet(meta, "S", {width, width, width});
    CExcelRptCellBase1* cell = TextCell(sheet, "z");
    cell->SetPrintAutoZoom(true);
    cell->SetSpanCols(spanCols);
    VogMetaStructPaging pager;
    Prepare(pager, meta, 800, 1000);
    pager.calcCellAutoZoom(sheet);

    // The cell gets a style of its own even when its size does not change, so there are two in
    // each data row.
    QCOMPARE(meta.getCellStyles()->size(), 2);
    const QString id = QString::fromStdString(cell->GetStyleId());
    QVERIFY2(QRegularExpression(QStringLiteral("^z\\{[0-9a-f-]{36}\\}$")).match(id).hasMatch(), qPrintable(id));
    const CStyle* own = meta.getCellStyle(cell->GetStyleId());
    QVERIFY(own && own != original);
    // The shared style must keep its size, or other cells using it would shrink too. The literal
    // is long long because QCOMPARE wants both sides of one type.
    QCOMPARE(original->getFont()->getSize(), 12LL);
    const long long found = own->getFont()->getSize();
    // How far the size has to drop depends on the font's metrics, so only the range between the
    // two limits is checked.
    if (size == QLatin1String("below 12"))
        QVERIFY2(found < 12 && found > 5, qPrintable(QString::number(found)));
    else
        QCOMPARE(found, size.toLongLong());
}

// Font metrics need a QGuiApplication, so the guiless main would not do here.
QTEST_MAIN(TestPagingMeasure)
#include "tst_pagingmeasure.moc"
