// The page passes of the transformer: adjustments, page extent, detail
// columns, background bands, the user's stored layout from the task store and
// the tables' grid lines.

#include "transformtestutil.h"

#include "GlobalData.h"
#include "PrintObject/Page.h"
#include "PrintObject/PrintObjects.h"
#include "VogDB.h"
#include "model/pages/VXPages.h"
#include "render/service/printdatatransservice.h"
#include "render/service/storedlayout.h"
#include "testsupport.h"

#include <QFile>
#include <QtTest>
#include <memory>

using namespace TransformTest;

namespace {

// Each call uses a new Page and a new service, so whatever carries over between two calls on one
// source lies in the source page or in global state. The source is borrowed and written to: the
// pass marks it as adjusted, which adjustments() relies on. The caller owns the returned page.
std::unique_ptr<Page> Transform(VXPPage* pSource)
{
    auto pPage = std::make_unique<Page>();
    PrintDataTransService service;
    service.TransformVXP(pPage.get(), pSource);
    return pPage;
}

// Picks the DescribePage lines of one kind and keeps their order, so the comparisons also check
// the order in which objects were added to the page.
QStringList Lines(const Page& page, const QString& strKind)
{
    QStringList selected;
    for (const QString& strLine : DescribePage(page)) {
        // The added space makes the kind match as a whole word, not as the start of a longer one.
        if (strLine.startsWith(strKind + QLatin1Char(' ')))
            selected << strLine;
    }
    return selected;
}

// The rectangle of each text, "name (left,top widthxheight)".
QStringList TextRects(const Page& page)
{
    QStringList rects;
    for (const QString& strLine : Lines(page, QStringLiteral("Text"))) {
        const int nOpen = strLine.indexOf(QLatin1Char('('));
        const int nClose = strLine.indexOf(QLatin1Char(')'));
        // 5 is the length of "name=".
        const int nName = strLine.indexOf(QStringLiteral("name=")) + 5;
        rects << strLine.mid(nName, strLine.indexOf(QLatin1Char(' '), nName) - nName) + QLatin1Char(' ')
                     + strLine.mid(nOpen, nClose - nOpen + 1);
    }
    return rects;
}

// The band has no owner until the caller adds it to a page; the same holds for NewAdjust.
VXPBk* NewBand(long lY, unsigned long ulColor, short nStyle)
{
    auto* pBk = new VXPBk;
    pBk->setY(lY);
    pBk->setColor(ulColor);
    pBk->setStyle(nStyle);
    return pBk;
}

VXPAdjust* NewAdjust(int nX, int nY)
{
    auto* pAdjust = new VXPAdjust;
    pAdjust->setX(nX);
    pAdjust->setY(nY);
    return pAdjust;
}

// A table with two named detail columns of three cells each, as the engine
// lays them out: cell tops 0, so the column pass puts them in rows.
VXPTable* NewGridTable(bool bGrowing, const QString& strHeaderHeight)
{
    auto* pTable = new VXPTable;
    pTable->setTableGridLine(true);
    pTable->setTableGridWidth(30);
    // The value needs more than 32 bits; grid_data expects 0xff, so the part above the colour must
    // not reach the line.
    pTable->setTableGridColor(0x1000000FFul);
    pTable->setRowHeight(300);
    if (!strHeaderHeight.isEmpty()) {
        auto* pHeader = new VXPHeader;
        pHeader->setHeight(strHeaderHeight);
        pTable->Add(pHeader);
    }
    const QString strGrow = bGrowing ? QStringLiteral("|HeightGrow=1") : QString();
    VXPCol* pFirst = NewColumn("Name=c1|Left=150|Top=600|Width=1500" + strGrow);
    VXPCol* pSecond = NewColumn(QStringLiteral("Name=c2|Left=1650|Top=600|Width=750"));
    for (int i = 0; i < 3; ++i) {
        // In a growing column the second row is twice as high.
        const QString strHeight = bGrowing && i == 1 ? QStringLiteral("600") : QStringLiteral("300");
        // With bGrowing the heights are 300, 600 and 300, so from the top at 600 the row edges
        // fall at 900, 1500 and 1800 twips, or 60, 100 and 120 pixels.
        pFirst->Add(NewObject("Name=a" + QString::number(i) + "|Height=" + strHeight));
        pSecond->Add(NewObject("Name=b" + QString::number(i) + "|Height=300"));
    }
    pTable->Add(pFirst);
    pTable->Add(pSecond);
    return pTable;
}

// Writes straight to the store and leaves the layout remembered by StoredLayout as it is;
// storedLayoutRememberedUntilSave depends on that. strError is set on failure and keeps its old
// content on success.
bool WriteStoredLayout(const QString& strKey, const QString& strLayout, QString& strError)
{
    VogDB db;
    if (!db.Open() || !db.InitLocalDataTable()) {
        strError = QStringLiteral("task store could not be opened");
        return false;
    }
    LocalData data;
    data.setKey(strKey);
    data.setPrintObjInfo(strLayout);
    const bool bWritten = db.WriteLocalData(data);
    // Closed before the result is looked at, so a failed write closes the store too.
    db.Close();
    if (!bWritten)
        strError = QStringLiteral("layout row not written");
    return bWritten;
}

// A file that can't be opened gives an empty string, not an error. In storedLayout a missing
// fixture therefore shows up as positions that did not move.
QString FixtureText(const QString& strRelative)
{
    QFile file(VogTest::FixturePath(strRelative));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A page with a named free text, a text bound to detail column c1, and
// table c1 with two cells.
std::unique_ptr<VXPPage> LayoutPage()
{
    auto pSource = std::make_unique<VXPPage>();
    pSource->Add(NewObject(QStringLiteral("Name=title|Left=150|Top=150|Width=1500|Height=300|Value=t")));
    pSource->Add(NewObject(QStringLiteral("Name=caption|ColName=c1|Left=150|Top=450|Width=1500|Height=300|Value=c")));
    auto* pTable = new VXPTable;
    pTable->setRowHeight(300);
    VXPCol* pCol = NewColumn(QStringLiteral("Name=c1|Left=150|Top=750|Width=1500"));
    pCol->Add(NewObject(QStringLiteral("Name=cell0|Height=300|Value=x")));
    pCol->Add(NewObject(QStringLiteral("Name=cell1|Height=300|Value=y")));
    pTable->Add(pCol);
    pSource->Add(pTable);
    return pSource;
}

}  // namespace

class TestTransformPasses : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void emptyExtents_data();
    void emptyExtents();
    void adjustments();
    void adjustmentInHeaderShiftsLaterNodes();
    void hideZeroOfTheLastTable();
    void columnCells();
    void bands();
    void grid_data();
    void grid();
    void storedLayout_data();
    void storedLayout();
    void storedLayoutRememberedUntilSave();
    void nullArguments();
};

// Qt Test runs this before each data row as well as before each test without data, so no case
// starts with a layout left in memory by the one before.
void TestTransformPasses::init()
{
    StoredLayout::Forget();
    globalData.positionXml.clear();
    // The data tag gives each row of storedLayout its own key in the store. Tests without data
    // have no tag and share the key "passes-"; of these, storedLayoutRememberedUntilSave is the
    // one that writes a row under it, and it needs to start without one.
    keyTempleta = QStringLiteral("passes-%1").arg(QTest::currentDataTag());
}

void TestTransformPasses::emptyExtents_data()
{
    QTest::addColumn<int>("content");
    QTest::newRow("nothing") << 0;
    QTest::newRow("picture only") << 1;
    QTest::newRow("band only") << 2;
}

// Neither a picture nor a band counts towards the page extent. The picture would otherwise give a
// width of (1500 + 1500) / 15 = 200, and a page without counted objects must give 0 in both
// directions.
void TestTransformPasses::emptyExtents()
{
    QFETCH(int, content);
    auto pSource = std::make_unique<VXPPage>();
    if (content == 1) {
        auto* pPicture = new VXPPicture;
        pPicture->setLeft(1500);
        pPicture->setWidth(1500);
        pPicture->setHeight(1500);
        pSource->Add(pPicture);
    } else if (content == 2) {
        pSource->Add(NewBand(1500, 0xff, 1));
    }
    auto pPage = Transform(pSource.get());
    QCOMPARE(pPage->getWidth(), 0.0f);
    QCOMPARE(pPage->getHeight(), 0.0f);
}

// An adjustment shifts the nodes that follow it, so "before" stays at 10/15 and 20/15 pixels. For
// "a" the fractions are cut before the shift: 10000 + 100 = 10100 twips is 673.333 pixels, and 20
// + 30 = 50 is 3.33333. The picture moves to 1500 twips both ways, which is 100 pixels.
void TestTransformPasses::adjustments()
{
    auto pSource = std::make_unique<VXPPage>();
    pSource->Add(NewObject(QStringLiteral("Name=before|Left=10|Top=20|Width=150|Height=150")));
    pSource->Add(NewAdjust(100, 30));
    pSource->Add(NewObject(QStringLiteral("Name=a|Left=10000.9|Top=20.5|Width=1500|Height=300")));
    auto* pPicture = new VXPPicture;
    pPicture->setLeft(1400);
    pPicture->setTop(1470);
    pSource->Add(pPicture);

    const QStringList expected{"before (0.666667,1.33333 10x10)", "a (673.333,3.33333 100x20)"};
    auto pPage = Transform(pSource.get());
    QCOMPARE(TextRects(*pPage), expected);
    // value(0) gives an empty string when there is no such line, so a missing picture fails the
    // check instead of reading past the list.
    QVERIFY(Lines(*pPage, "Image").value(0).startsWith("Image (100,100 0x0)"));
    // 10100 + 1500 twips wide, 50 + 300 high, in whole pixels.
    QCOMPARE(pPage->getWidth(), 773.0f);
    // The picture's top at 100 pixels does not raise the height, as pictures are left out of the
    // extent.
    QCOMPARE(pPage->getHeight(), 23.0f);
    // This flag stays on the source page and keeps the next transformation from adding the shift
    // again.
    QVERIFY(pSource->getCalcPostion());

    // A second transformation of the same cached page does not shift it again.
    auto pAgain = Transform(pSource.get());
    QCOMPARE(TextRects(*pAgain), expected);
}

// The shift is not confined to the header that holds it. The text in the header moves from (0,0)
// to (10,20), the text after the table from 150 to 300 twips, and the band from 0 to 300.
void TestTransformPasses::adjustmentInHeaderShiftsLaterNodes()
{
    auto pSource = std::make_unique<VXPPage>();
    auto* pTable = new VXPTable;
    auto* pHeader = new VXPHeader;
    pHeader->Add(NewAdjust(150, 300));
    pHeader->Add(NewObject(QStringLiteral("Name=h|Width=150|Height=150")));
    pTable->Add(pHeader);
    pSource->Add(pTable);
    pSource->Add(NewObject(QStringLiteral("Name=after|Left=150|Width=150|Height=150")));
    pSource->Add(NewBand(0, 0xff, 1));

    auto pPage = Transform(pSource.get());
    QCOMPARE(TextRects(*pPage), (QStringList{"h (10,20 10x10)", "after (20,20 10x10)"}));
    // The width of 30 is the shifted right edge of "after": (300 + 150) / 15.
    QVERIFY(Lines(*pPage, "Area").value(0).startsWith("Area (0,20 30x0)"));
}

// One setting holds for the whole page, and it is that of the last table. The zero in the first
// table is hidden although that table asks for 0, and so is the free text standing before the
// second table.
void TestTransformPasses::hideZeroOfTheLastTable()
{
    auto pSource = std::make_unique<VXPPage>();
    auto* pFirst = new VXPTable;
    pFirst->setHideZero(0);
    pFirst->Add(NewObject(QStringLiteral("Name=first|Value=0")));
    auto* pSecond = new VXPTable;
    pSecond->setHideZero(1);
    pSecond->Add(NewObject(QStringLiteral("Name=second|Value=0")));
    pSource->Add(pFirst);
    pSource->Add(NewObject(QStringLiteral("Name=free|Value=0")));
    pSource->Add(pSecond);
    pSource->Add(NewObject(QStringLiteral("Name=shown|Value=1")));

    const QStringList expected{"shown (0,0 0x0)"};
    QCOMPARE(TextRects(*Transform(pSource.get())), expected);
    // The second transformation still takes the tables' setting.
    QCOMPARE(TextRects(*Transform(pSource.get())), expected);
}

// A cell takes left, width, font, colours and border from its column, even where it has values of
// its own: r3 ignores its Left=9000, Width=15 and BorderStyle=0. A top of its own is kept, so
// "own" stays at 3000 twips, 200 pixels, where its row would have put it at 60.
void TestTransformPasses::columnCells()
{
    auto pSource = std::make_unique<VXPPage>();
    auto* pTable = new VXPTable;
    pTable->setRowHeight(300);
    VXPCol* pCol = NewColumn(QStringLiteral("Name=c|Left=150|Top=600|Width=1500|FontName=黑体|FontSize=14|FontBold=1|"
                                            "BackColor=0x1ff0000|ForeColor=0xff|BorderStyle=1|BorderWidth=30|"
                                            "BorderColor=0xff00|BorderDirection=8|Align=0x24"));
    // The index times the row height gives the top: r2 at index 2 lands at 600 + 2 * 300 = 1200
    // twips, 80 pixels, and r3 at 1500, 100 pixels.
    pCol->Add(new VXPAdjust);   // counted: the cells are at indexes 1 to 3
    pCol->Add(NewObject(QStringLiteral("Name=own|Top=3000|Height=300|Value=a|FontName=x")));
    pCol->Add(NewObject(QStringLiteral("Name=r2|Height=300|Value=b")));
    pCol->Add(NewObject(QStringLiteral("Name=r3|Left=9000|Width=15|Height=300|Value=c|BorderStyle=0")));
    pTable->Add(pCol);
    pSource->Add(pTable);

    auto pPage = Transform(pSource.get());
    const QString strText =
        QStringLiteral("Text (10,%1 100x20) name=%2 col= \"%3\" font=黑体/14/b fore=0xff align=0x24 margins=0,0,0,0 "
                       "multi=0 angle=0 spacing=0,0 edit=0 header=0 hide=0");
    const QString strArea = QStringLiteral("Area (10,%1 100x20) back=0x1ff0000 style=0 shape=0 grad=0xffffff,0xffffff,0,0");
    // Both ends share %1, so one arg() call sets them to the same height. The line lies on the
    // cell's lower edge: 200 + 20 = 220 for "own".
    const QString strLine = QStringLiteral("Line (10,%1)-(110,%1) color=0xff00 style=1 width=2 table=1 shadow=0 arrows=0,0 hide=0");
    // Compares the whole page, so the order text, area, line within each cell counts, and one
    // object too many fails.
    QCOMPARE(DescribePage(*pPage),
             (QStringList{strText.arg("200", "own", "a"), strArea.arg(200), strLine.arg(220),
                          strText.arg("80", "r2", "b"), strArea.arg(80), strLine.arg(100),
                          strText.arg("100", "r3", "c"), strArea.arg(100), strLine.arg(120)}));
}

// A band reaches down to the top of the next one, and the last gets height 0. The adjustment moves
// the two bands after it: the second from 0 to 1500 twips, the third from 1500 to 3000, which
// gives tops of 100 and 200 pixels. The column stands before the adjustment and keeps its place.
void TestTransformPasses::bands()
{
    auto pSource = std::make_unique<VXPPage>();
    auto* pCol = NewColumn(QStringLiteral("Left=-300|Width=3300"));
    auto* pTable = new VXPTable;
    pTable->Add(pCol);
    pSource->Add(pTable);
    pSource->Add(NewBand(0, 0xF0F0F0, 1));
    pSource->Add(NewAdjust(0, 1500));
    pSource->Add(NewBand(0, 0x1FF0000, 2));
    pSource->Add(NewBand(1500, 0xFFFFFF, -1));

    auto pPage = Transform(pSource.get());
    // From the left extent -300 to the right extent 3000 (as width), twips to
    // pixels; a band's style 1 is the plain fill (0), like an object's.
    QCOMPARE(DescribePage(*pPage),
             (QStringList{"Area (-20,0 200x100) back=0xf0f0f0 style=0 shape=0 grad=0x0,0x0,0,0",
                          "Area (-20,100 200x100) back=0x1ff0000 style=2 shape=0 grad=0x0,0x0,0,0",
                          "Area (-20,200 200x0) back=0xffffff style=-1 shape=0 grad=0x0,0x0,0,0"}));
    // The page width is the right edge, 3000 / 15, without the 20 pixels left of zero.
    QCOMPARE(pPage->getWidth(), 200.0f);
}

void TestTransformPasses::grid_data()
{
    QTest::addColumn<bool>("growing");
    QTest::addColumn<QString>("headerHeight");
    QTest::addColumn<QStringList>("expected");

    // The chained arg() calls fill x, then top, then bottom; x stands at both ends. Vertical lines
    // run at each column's left and at the right edge of the last column, horizontal ones from 10
    // to 160 across all columns.
    const QString strV = QStringLiteral("Line (%1,%2)-(%1,%3) color=0xff style=0 width=2 table=0 shadow=0 arrows=0,0 hide=0");
    const QString strH = QStringLiteral("Line (10,%1)-(160,%1) color=0xff style=0 width=2 table=0 shadow=0 arrows=0,0 hide=0");
    // Rows at 600, 900 and 1200 twips; the columns' lefts at 150 and 1650, right edge 2400.
    QTest::newRow("two columns of three rows")
        << false << QString()
        << QStringList{strV.arg(10).arg(40).arg(100), strV.arg(110).arg(40).arg(100), strV.arg(160).arg(40).arg(100),
                       strH.arg(40), strH.arg(40), strH.arg(60), strH.arg(80), strH.arg(100)};
    QTest::newRow("header above the rows")
        << false << QStringLiteral("450")
        << QStringList{strV.arg(10).arg(10).arg(100), strV.arg(110).arg(10).arg(100), strV.arg(160).arg(10).arg(100),
                       strH.arg(10), strH.arg(40), strH.arg(60), strH.arg(80), strH.arg(100)};
    // The growing column's second cell is twice as high: its row line moves down.
    QTest::newRow("growing column")
        << true << QString()
        << QStringList{strV.arg(10).arg(40).arg(100), strV.arg(110).arg(40).arg(100), strV.arg(160).arg(40).arg(100),
                       strH.arg(40), strH.arg(40), strH.arg(60), strH.arg(100), strH.arg(120)};
}

// The cells have no border of their own, so the lines found are those of the grid, vertical ones
// first.
void TestTransformPasses::grid()
{
    QFETCH(bool, growing);
    QFETCH(QString, headerHeight);
    QFETCH(QStringList, expected);

    auto pSource = std::make_unique<VXPPage>();
    pSource->Add(NewGridTable(growing, headerHeight));
    auto pPage = Transform(pSource.get());
    QCOMPARE(Lines(*pPage, "Line"), expected);
}

// Values in a layout are pixels, while the source page is in twips.
void TestTransformPasses::storedLayout_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QStringList>("expected");

    const QStringList unmoved{"title (10,10 100x20)", "caption (10,30 100x20)", "cell0 (10,50 100x20)",
                              "cell1 (10,70 100x20)"};
    // An entry found by name places the whole rectangle of "title". The texts tied to column c1
    // change in part: "caption" keeps its top and height, and the cells keep their left and their
    // row tops.
    QTest::newRow("edited layout") << FixtureText(QStringLiteral("transform/layout.xml"))
                                   << QStringList{"title (5,6 70x8)", "caption (40,30 50x20)", "cell0 (10,50 50x12)",
                                                  "cell1 (10,70 50x12)"};
    // A missing height becomes 0 and does not leave the 20 of the source, so an entry that matches
    // has to give all four values.
    QTest::newRow("negative and missing values read as 0")
        << QStringLiteral("<objects><object name=\"title\" left=\"-5\" top=\"x\" width=\"30\"/></objects>")
        << QStringList{"title (0,0 30x0)", "caption (10,30 100x20)", "cell0 (10,50 100x20)", "cell1 (10,70 100x20)"};
    QTest::newRow("names compared with case")
        << QStringLiteral("<objects><object name=\"Title\" left=\"1\"/><object detailColName=\"C1\" left=\"1\"/></objects>")
        << unmoved;
    // The opening part is readable, but a text that isn't closed is dropped as a whole and nothing
    // moves.
    QTest::newRow("not XML") << QStringLiteral("<objects><object name=\"title\" left=\"1\">") << unmoved;
    QTest::newRow("no layout") << QString() << unmoved;
}

// The layout has to be in the store before Transform runs, because the first lookup of a key is
// remembered.
void TestTransformPasses::storedLayout()
{
    QFETCH(QString, layout);
    QFETCH(QStringList, expected);

    QString strError;
    QVERIFY2(WriteStoredLayout(keyTempleta, layout, strError), qPrintable(strError));
    // A row under another key, written last: if the lookup ignored the key, "title" could turn up
    // at left 99.
    QVERIFY2(WriteStoredLayout(QStringLiteral("another template"),
                               QStringLiteral("<objects><object name=\"title\" left=\"99\"/></objects>"), strError),
             qPrintable(strError));

    auto pSource = LayoutPage();
    auto pPage = Transform(pSource.get());
    QCOMPARE(TextRects(*pPage), expected);
    // The text is passed on as stored, even when it could not be read as XML.
    QCOMPARE(globalData.positionXml, layout);
}

// Each Transform here gets a new LayoutPage, so no position carries over in the source. The
// temporary page lives until the end of the statement, long enough for the call.
void TestTransformPasses::storedLayoutRememberedUntilSave()
{
    const QString strLayout = QStringLiteral("<objects><object name=\"title\" left=\"1\" top=\"2\" width=\"3\" height=\"4\"/></objects>");
    const QString strUnmoved = QStringLiteral("title (10,10 100x20)");
    const QString strMoved = QStringLiteral("title (1,2 3x4)");
    // Kept because the test changes the global key and returns to this one later.
    const QString strKey = keyTempleta;
    QString strError;

    // No row for this template: the answer is remembered for its key, so a
    // row written behind the transformer's back is not seen.
    QCOMPARE(TextRects(*Transform(LayoutPage().get())).first(), strUnmoved);
    QVERIFY2(WriteStoredLayout(strKey, strLayout, strError), qPrintable(strError));
    QCOMPARE(TextRects(*Transform(LayoutPage().get())).first(), strUnmoved);

    // Another template key asks the store.
    QVERIFY2(WriteStoredLayout(QStringLiteral("remembered-other"), strLayout, strError), qPrintable(strError));
    keyTempleta = QStringLiteral("remembered-other");
    QCOMPARE(TextRects(*Transform(LayoutPage().get())).first(), strMoved);
    keyTempleta = strKey;
    // Emptied so that the layout of the other key can't be taken for this one. The row written
    // above is still not seen, so asking for a second key has not displaced the answer remembered
    // for the first.
    globalData.positionXml.clear();
    QCOMPARE(TextRects(*Transform(LayoutPage().get())).first(), strUnmoved);

    // After a save the store is read again.
    StoredLayout::Forget();
    QCOMPARE(TextRects(*Transform(LayoutPage().get())).first(), strMoved);
}

// A null source leaves the target page empty. A null target returns before the source is touched,
// so its positions are not yet marked as adjusted and it can still be transformed normally.
void TestTransformPasses::nullArguments()
{
    Page page;
    PrintDataTransService service;
    service.TransformVXP(&page, nullptr);
    QVERIFY(page.getPrintObjects().isEmpty());
    auto pSource = LayoutPage();
    service.TransformVXP(nullptr, pSource.get());
    QVERIFY(!pSource->getCalcPostion());
}

QTEST_MAIN(TestTransformPasses)
#include "tst_transformpasses.moc"
