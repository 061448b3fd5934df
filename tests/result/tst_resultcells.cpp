// Cell elements of every kind read from one row, and the server image
// addresses of barcode cells.

#include "GlobalData.h"
#include "resulttestutil.h"

#include <QtTest>

// The tests share one model: initTestCase reads the fixture once, and the test functions then look
// at single cells of its first row by column number. They must not change the model, or the result
// would depend on the order they run in.
class TestResultCells : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void plainCells();
    void pictureAndChartPaths_data();
    void pictureAndChartPaths();
    void diagonalHeader();
    void barcodeAddresses_data();
    void barcodeAddresses();
    void htmlCell();

private:
    const CExcelRptCellBase1* Cell(long long nCol) const;

    CExcelRptMeta m_meta;
};

// If the fixture cannot be read, QtTest skips the remaining tests, so Cell() may follow its
// pointers without checking them.
void TestResultCells::initTestCase()
{
    globalData.minLogLevel = QtWarningMsg;
    QString strError;
    QVERIFY2(ResultTest::ReadFixture("cells.xml", &m_meta, strError), qPrintable(strError));
}

const CExcelRptCellBase1* TestResultCells::Cell(long long nCol) const
{
    // The cast is needed because SheetAt takes a non-const model; the cell is handed out as const,
    // so the tests still cannot alter it.
    CExcelRptSheet* pSheet = ResultTest::SheetAt(const_cast<CExcelRptMeta&>(m_meta), 0);
    return pSheet->GetSection(QjSectionBody)->GetRow(1)->GetCell(nCol);
}

void TestResultCells::plainCells()
{
    // A cell that sets nothing shows the defaults: a span of 1 by 1, cross-page and background
    // printing on, and the style "Default".
    const CExcelRptCellBase1* pEmpty = Cell(1);
    QCOMPARE(pEmpty->GetCellType(), QjCellNormal);
    QCOMPARE(pEmpty->GetSpanRows(), 1LL);
    QCOMPARE(pEmpty->GetSpanCols(), 1LL);
    QCOMPARE(pEmpty->GetEnableCrossPage(), true);
    QCOMPARE(pEmpty->GetPrintBg(), true);
    QCOMPARE(pEmpty->GetName(), std::string());
    QCOMPARE(pEmpty->GetStyleId(), std::string("Default"));

    // A cell with its settings filled in. Most expected values differ from the defaults above, so
    // a setting that was not read cannot go unnoticed.
    const auto* pCell = dynamic_cast<const CExcelRptCell*>(Cell(2));
    QVERIFY(pCell);
    QCOMPARE(pCell->GetName(), std::string("c2"));
    QCOMPARE(pCell->GetRealValue(), std::string("a"));
    QCOMPARE(pCell->GetValue(), std::string("1"));
    QCOMPARE(pCell->GetHasText(), true);
    QCOMPARE(pCell->GetSpanRows(), 3LL);
    QCOMPARE(pCell->GetSpanCols(), 0LL);   // empty element: 0, not 1
    QCOMPARE(pCell->GetEnableCrossPage(), false);
    QCOMPARE(pCell->GetStyleId(), std::string("bc"));
    QCOMPARE(static_cast<int>(pCell->GetSectionAlignType()), 1);
    QCOMPARE(pCell->GetHide(), true);
    QCOMPARE(pCell->GetPrintHide(), true);
    QCOMPARE(pCell->GetPrintAutoZoom(), true);
    QCOMPARE(static_cast<int>(pCell->GetContentDisplayMode()), 2);
    QCOMPARE(pCell->GetPrintBg(), false);
    QCOMPARE(pCell->getProgressbarMaxValue(), 50.5f);
    QCOMPARE(pCell->getProgressbarMinValue(), -1.0f);
    QCOMPARE(pCell->getProgressbarUnitValue(), 2.0f);
    QCOMPARE(pCell->getProgressbarBgColor(), 255ULL);   // red written as 0xRRGGBB
    // Pure green cannot show the byte order, as it sits in the middle byte either way. The
    // background colour above does: red, 0xFF0000 when written, is held as 255, that is, in the
    // lowest byte.
    QCOMPARE(pCell->getProgressbarColor(), 0xFF00ULL);
    QCOMPARE(pCell->getProgressbarPlaceType(), 1);
    QCOMPARE(pCell->getProgressbarWidth(), 20);
    QCOMPARE(pCell->getProgressbarHeight(), 8);
    QCOMPARE(pCell->getProgressbarShowLabel(), false);
    QCOMPARE(pCell->getProgressbarFillType(), 2);
    QCOMPARE(pCell->getProgressbarBorderRadius(), 4);
}

void TestResultCells::pictureAndChartPaths_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("path");

    QTest::newRow("relative picture") << 3 << int(QjCellPicture) << QStringLiteral("http://h:80/ctx/upload/a.png");
    // An address anywhere in the path, not just at its start, keeps the host path from being
    // added.
    QTest::newRow("address inside the text") << 4 << int(QjCellPicture) << QStringLiteral("see http://x/b.png");
    // An empty path stays empty instead of turning into the bare host path, which would look like
    // a picture to load.
    QTest::newRow("empty path") << 5 << int(QjCellPicture) << QString();
    QTest::newRow("chart") << 6 << int(QjCellChart) << QStringLiteral("http://h:80/ctx/chart/c.png");
}

void TestResultCells::pictureAndChartPaths()
{
    QFETCH(int, col);
    QFETCH(int, kind);
    QFETCH(QString, path);
    // The cast gives null for a cell of another class, so class and kind are checked separately.
    // They have to agree, because DumpModel chooses its static_cast by the kind alone.
    const auto* pCell = dynamic_cast<const CExcelRptCellPicBase*>(Cell(col));
    QVERIFY(pCell);
    QCOMPARE(int(pCell->GetCellType()), kind);
    QCOMPARE(QString::fromStdString(pCell->GetPicPath()), path);
    QCOMPARE(pCell->GetHasText(), false);   // only plain cells keep it
}

void TestResultCells::diagonalHeader()
{
    const auto* pChart = dynamic_cast<const CExcelRptCellChart*>(Cell(6));
    QCOMPARE(pChart->GetChartID(), std::string("ch"));
    QCOMPARE(pChart->GetChartData(), std::string("d"));   // read after the skipped "Key"
    // A chart without a link has a null pointer, not an empty link object, so users of the link
    // must test for it.
    QCOMPARE(pChart->GetCellLink(), static_cast<CExcelRptCellLink*>(nullptr));

    const auto* pBias = dynamic_cast<const CExcelRptCellBias*>(Cell(7));
    QVERIFY(pBias);
    // The items stay one string with | between them; the reader does not split them.
    QCOMPARE(pBias->GetItems(), std::string("甲|乙"));
    QCOMPARE(pBias->GetBarData(), std::string("x|y"));
    QCOMPARE(pBias->GetDirection(), 1);
    QCOMPARE(pBias->GetWidth(), 30);
    QCOMPARE(pBias->GetHeight(), 20);
}

void TestResultCells::barcodeAddresses_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("address");

    // The value is escaped twice: the blank becomes %20, and then its percent sign becomes %25,
    // which gives %2520. One decoding by the server therefore still leaves an escaped text.
    QTest::newRow("QR code, blank in the value")
        << 8 << QStringLiteral("http://h:80/ctx/CreateBarcodeServlet?type=qrcode&msg=hello%2520world&size=120&errorCorrect=M");
    // Shows the same double step for : and /, which end up as %253A and %252F. The errorCorrect
    // parameter is kept even when it has no value.
    QTest::newRow("QR code of an address")
        << 9 << QStringLiteral("http://h:80/ctx/CreateBarcodeServlet?type=qrcode&msg=http%253A%252F%252Fa%252Fb&size=100&errorCorrect=");
    // The type is compared with case, so only "qrcode" takes the short form with size and
    // errorCorrect. Anything else gets orientation, module width and font. The font name is
    // escaped twice like the message: 宋 is E5 AE 8B and so becomes %25E5%25AE%258B.
    QTest::newRow("upper-case QRCODE is a general barcode")
        << 10
        << QStringLiteral("http://h:80/ctx/CreateBarcodeServlet?type=QRCODE&orientation=90&showText=false&msg=12%25203"
                          "&height=40&moduleWidth=0.21&fontName=%25E5%25AE%258B%25E4%25BD%2593&fontSize=12pt");
    // The font name and size still have to be present when the style cannot be found. The module
    // width is written with six significant digits, 0.333333.
    QTest::newRow("missing style: default font")
        << 11
        << QStringLiteral("http://h:80/ctx/CreateBarcodeServlet?type=code128&orientation=0&showText=true&msg=9"
                          "&height=15&moduleWidth=0.333333&fontName=%25E5%25AE%258B%25E4%25BD%2593&fontSize=9pt");
}

void TestResultCells::barcodeAddresses()
{
    QFETCH(int, col);
    QFETCH(QString, address);
    const auto* pBarcode = dynamic_cast<const CExcelRptCellBarcode*>(Cell(col));
    QVERIFY(pBarcode);
    QCOMPARE(pBarcode->GetCellType(), QjCellBarcode);
    QCOMPARE(QString::fromStdString(pBarcode->GetPicPath()), address);
}

// The markup is kept as the cell's value, tags included.
void TestResultCells::htmlCell()
{
    const CExcelRptCellBase1* pHtml = Cell(12);
    QVERIFY(dynamic_cast<const CExcelRptCellHtml*>(pHtml));
    QCOMPARE(pHtml->GetCellType(), QjCellHtml);
    QCOMPARE(pHtml->GetValue(), std::string("<b>x</b>"));
}

QTEST_GUILESS_MAIN(TestResultCells)
#include "tst_resultcells.moc"
