// Cell emission: which page objects a cell yields, in which order, and what
// the style, hide-zero and the drawn pictures put into them.

#include "FixtureServer.h"
#include "model/pages/VXPObject.h"
#include "model/pages/VXPPage.h"
#include "model/pages/VXPPicture.h"
#include "result/CExcelRptCell.h"
#include "result/CExcelRptMeta.h"
#include "result/CStyle.h"
#include "result/paging/VogMetaStructPaging.h"

#include <QtTest>

namespace {

// A pager over a result root that holds one cell style "S"; the objects of
// the cells it emits go to a list the fixture owns.
struct Emission
{
    // Gives the pager what addCell works on: the result root for style lookups, the page and its
    // object list. The cursor of 10 becomes the top, in pixels, of the cell emitted.
    Emission()
    {
        auto* style = new CStyle;
        style->setID("S");
        meta.getCellStyles()->append(style);
        pager.meta = &meta;
        pager.page = &page;
        pager.pageObjects = &objects;
        pager.yCursor = 10;
    }
    // Looks the style up by its ID, so it relies on the "S" that the constructor appended. The
    // reference changes that style in place, which has to happen before addCell reads it.
    CStyle& style() { return *meta.getCellStyle("S"); }
    void addBorder(int nPos)
    {
        auto* border = new StyleBorder;
        border->setBorderPos(static_cast<QjBorderPos>(nPos));
        auto* line = new StyleLine;
        line->setStyle(static_cast<QjLineStyle>(2));
        line->setSize(3);
        line->setColor(0x0000FF);
        border->setLine(line);
        style().getBorders()->push_back(border);
    }
    // A cell's text object is appended after its picture, so the last object is the text. last()
    // needs a list that is not empty; the cast gives null for another kind of object.
    VXPObject* text() { return dynamic_cast<VXPObject*>(objects.m_Items.last()); }
    // An index past the end gives null instead of a failed access, so a test can check the result
    // with QVERIFY.
    VXPPicture* picture(int nIndex) { return dynamic_cast<VXPPicture*>(objects.m_Items.value(nIndex)); }

    CExcelRptMeta meta;
    VXPPage page;
    // Refers to the list inside page, so page has to be declared above it: members are built in
    // order of declaration.
    CObjectArray<VXPBase*>& objects = *page.getObjects();
    VogMetaStructPaging pager;
};

const QString kGreenPng = QStringLiteral(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGNg+M8AAAICAQB7CYF4AAAAAElFTkSuQmCC");

} // namespace

class TestCellEmission : public QObject
{
    Q_OBJECT

private slots:
    void plainValue_data();
    void plainValue();
    void styleReachesTextObject();
    void borders_data();
    void borders();
    void diagonalHeader_data();
    void diagonalHeader();
    void pictureCellShowingText_data();
    void pictureCellShowingText();
    void htmlCell_data();
    void htmlCell();
    void htmlDisplayModeOfPlainCell();
    void progressBarOfHiddenCell();
    void failedDownloadLeavesTextOnly();
    void imagesLiveWithTheRun();
    void alikeBarsShareAnImage();
    void secondBarSharesByItsLook_data();
    void secondBarSharesByItsLook();
};

void TestCellEmission::plainValue_data()
{
    QTest::addColumn<int>("formatType");
    QTest::addColumn<bool>("hideZero");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hasText");
    QTest::addColumn<QString>("printed");
    // Zero is judged by value, not by spelling: "0.00" and "0" are hidden under format types 1 and
    // 4, while type 2 below prints its "0.00".
    QTest::newRow("number zero hidden") << 1 << true << "0.00" << "" << false << "";
    QTest::newRow("type 4 zero hidden") << 4 << true << "0" << "" << false << "";
    QTest::newRow("date type prints zero") << 2 << true << "0.00" << "" << false << "0.00";
    QTest::newRow("hide-zero off") << 1 << false << "0" << "" << false << "0";
    // A dash counts as zero under type 1, and so does "N/A" under type 4; the type 2 cell prints
    // the same "N/A".
    QTest::newRow("dash reads zero") << 1 << true << "-" << "" << false << "";
    QTest::newRow("N/A reads zero under type 4") << 4 << true << "N/A" << "" << false << "";
    QTest::newRow("text of a date cell prints") << 2 << true << "N/A" << "" << false << "N/A";
    QTest::newRow("number not zero prints") << 1 << true << "0.01" << "" << false << "0.01";
    // Hiding comes first: the value 0 is hidden although the cell carries a flagged text of its
    // own, "nil".
    QTest::newRow("hidden zero ignores the cell text") << 1 << true << "0" << "nil" << true << "";
    // A cell text counts when it is flagged and not empty; otherwise the value prints, as "5" does
    // here and in the unflagged row.
    QTest::newRow("flagged empty text prints value") << 0 << false << "5" << "" << true << "5";
    QTest::newRow("flagged text") << 0 << false << "5" << "five" << true << "five";
    QTest::newRow("unflagged text") << 0 << false << "5" << "five" << false << "5";
}

void TestCellEmission::plainValue()
{
    QFETCH(int, formatType);
    QFETCH(bool, hideZero);
    QFETCH(QString, value);
    QFETCH(QString, text);
    QFETCH(bool, hasText);
    QFETCH(QString, printed);
    Emission run;
    run.style().getNumberFormat()->setType(static_cast<QjFormatType>(formatType));
    run.pager.hideZero = hideZero;
    CExcelRptCell cell;
    cell.SetStyleId("S");
    cell.SetValue(value.toStdString());
    cell.SetText(text.toStdString());
    cell.SetHasText(hasText);
    run.pager.addCell(&cell, 20, 100, 30);
    // A hidden value still leaves its text object on the page, with nothing in it.
    QCOMPARE(run.objects.m_Items.size(), 1);
    QCOMPARE(run.text()->getValue(), printed);
}

void TestCellEmission::styleReachesTextObject()
{
    Emission run;
    run.style().getAlign()->setHAlign(static_cast<_QjAlign>(2));
    run.style().getAlign()->setVAlign(static_cast<_QjAlign>(0x20));
    run.style().getFont()->setSize(11);
    // The zoom shrinks the font but not the position and size: the geometry expected below comes
    // from the pixels given, without the factor 0.8.
    run.pager.zoom = 0.8;
    CExcelRptCell cell;
    cell.SetName("A1");
    cell.SetStyleId("S");
    run.pager.addCell(&cell, 20, 100, 30);
    VXPObject* text = run.text();
    QCOMPARE(text->getCellName(), QString("A1"));
    // Both alignments share one number: 2 | 0x20 = 2 + 32 = 34.
    QCOMPARE(text->getAlign(), 34u);
    // 11 * 0.8 = 8.8, cut to 8 and not rounded to 9.
    QCOMPARE(text->getFontSize(), 8L);
    // The page counts 15 units to a pixel: the cursor of 10 gives a top of 150, the left of 20
    // gives 300.
    QCOMPARE(text->getTop(), double(10 * 15));
    QCOMPARE(text->getLeft(), 20.0 * 15);
    QCOMPARE(text->getWidth(), 100.0 * 15);
    QCOMPARE(text->getHeight(), 30.0 * 15);
}

void TestCellEmission::borders_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<short>("leftStyle");
    QTest::addColumn<short>("rightStyle");
    // A value streamed into a row must have exactly the type of its column, hence the short(...)
    // around the style numbers.
    QTest::newRow("16 is left") << 16 << short(2) << short(0);
    QTest::newRow("32 is right") << 32 << short(0) << short(2);
    QTest::newRow("64 is ignored") << 64 << short(0) << short(0);
}

void TestCellEmission::borders()
{
    QFETCH(int, position);
    QFETCH(short, leftStyle);
    QFETCH(short, rightStyle);
    Emission run;
    run.addBorder(position);
    CExcelRptCell cell;
    cell.SetStyleId("S");
    run.pager.addCell(&cell, 0, 50, 20);
    QCOMPARE(run.text()->getBorderDirection(), short(1));
    QCOMPARE(run.text()->getLeftBorderStyle(), leftStyle);
    QCOMPARE(run.text()->getRightBorderStyle(), rightStyle);
}

void TestCellEmission::diagonalHeader_data()
{
    QTest::addColumn<QString>("barData");
    QTest::addColumn<bool>("lineDrawn");
    // The bar data splits at "|": "Month||Region" makes three items with an empty middle one.
    // "Month" alone makes no header, yet its picture is still emitted.
    QTest::newRow("two texts") << "Month|Region" << true;
    QTest::newRow("no separator: plain canvas") << "Month" << false;
    QTest::newRow("empty middle text") << "Month||Region" << true;
}

void TestCellEmission::diagonalHeader()
{
    QFETCH(QString, barData);
    QFETCH(bool, lineDrawn);
    Emission run;
    CExcelRptCellBias cell;
    cell.SetCellType(QjCellBias);
    cell.SetBarData(barData.toStdString());
    run.pager.addCell(&cell, 0, 100, 40);
    QCOMPARE(run.objects.m_Items.size(), 2);
    VXPPicture* picture = run.picture(0);
    QVERIFY(picture && picture->getImage());
    QCOMPARE(picture->getImage()->size(), QSize(100, 40));
    QCOMPARE(int(picture->getHAlign()), 1);
    QCOMPARE(int(picture->getVAlign()), 0x20);
    QVERIFY(run.text());
    // Both layouts cross the middle of the cell's lower half at x = 30.
    const QImage& image = *picture->getImage();
    bool bDark = false;
    // Column 30 is searched in rows 9 to 23. The single diagonal of a 100 by 40 cell passes at 30
    // * 40 / 100 = 12; of the two lines for three texts the steeper, towards (61, 39), passes at
    // about 19. qGray leaves out alpha, so the plain canvas must be light in its colour values to
    // count as not dark.
    for (int y = 0; y < 40; ++y)
        bDark = bDark || (qGray(image.pixel(30, y)) < 128 && y > 8 && y < 24);
    QCOMPARE(bDark, lineDrawn);
}

void TestCellEmission::pictureCellShowingText_data()
{
    QTest::addColumn<bool>("hideZero");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("printed");
    QTest::newRow("text, hide-zero on") << true << "abc" << "";
    QTest::newRow("dash, hide-zero on") << true << "—" << "";
    // With hide-zero on, this kind of cell prints nothing in any of these rows, even for "123",
    // where a plain cell would hide just a zero. With it off, even "0" prints.
    QTest::newRow("number, hide-zero on") << true << "123" << "";
    QTest::newRow("text, hide-zero off") << false << "abc" << "abc";
    QTest::newRow("zero, hide-zero off") << false << "0" << "0";
}

void TestCellEmission::pictureCellShowingText()
{
    QFETCH(bool, hideZero);
    QFETCH(QString, value);
    QFETCH(QString, printed);
    Emission run;
    run.pager.hideZero = hideZero;
    CExcelRptCellPic cell;
    cell.SetCellType(QjCellPicture);
    cell.SetStyleId("S");
    cell.SetContentDisplayMode(static_cast<QjCellContentDisplayMode>(99));
    cell.SetValue(value.toStdString());
    // Display mode 99 shows the value as text: the picture is never asked for.
    cell.SetPicPath("http://127.0.0.1:1/never.png");
    run.pager.addCell(&cell, 0, 80, 20);
    QCOMPARE(run.objects.m_Items.size(), 1);
    QCOMPARE(run.text()->getValue(), printed);
}

void TestCellEmission::htmlCell_data()
{
    QTest::addColumn<QString>("styleId");   // the cell's style: "S" centred and wrapped, "Default", none
    QTest::addColumn<VogTest::FixtureAnswer>("answer");
    QTest::addColumn<bool>("pictured");
    QTest::addColumn<QString>("css");   // how the cell's style text in the sent document begins

    // This text follows from what htmlCell puts into style "S": alignment 2 gives center, 16 gives
    // top, and wrapping gives white-space normal. A change in one place needs the same change in
    // the other.
    const QString strOwn = QStringLiteral("text-align:center;vertical-align:top;white-space:normal;");
    const VogTest::FixtureAnswer rendered =
        VogTest::FixtureAnswer::Json("{\"success\":true,\"content\":\"" + kGreenPng + "\"}");
    QTest::newRow("own style") << "S" << rendered << true << strOwn;
    // The cell's style text would follow the fixed start "overflow: hidden;". For the default
    // style the attribute closes right there, which shows that nothing was added.
    QTest::newRow("default style sends none") << "Default" << rendered << true << "\"><div";
    // The HTTP request itself succeeds here and the refusal is in the JSON body; the next row
    // fails by HTTP status. Both end without a picture.
    QTest::newRow("refused: text object only")
        << "S" << VogTest::FixtureAnswer::Json("{\"success\":false,\"msg\":\"x\"}") << false << strOwn;
    QTest::newRow("server error: text object only") << "S" << VogTest::FixtureAnswer::Status(500, "{}") << false
                                                    << strOwn;
}

void TestCellEmission::htmlCell()
{
    QFETCH(QString, styleId);
    QFETCH(VogTest::FixtureAnswer, answer);
    QFETCH(bool, pictured);
    QFETCH(QString, css);

    VogTest::FixtureServer server;
    QString strError;
    QVERIFY2(server.Start(strError), qPrintable(strError));
    // addCell asks for the picture while it runs, so the answer, the host path and the authId have
    // to be set before it.
    QVERIFY2(server.SetAnswer("/api/html/image", answer, strError), qPrintable(strError));
    Emission run;
    run.style().getAlign()->setHAlign(static_cast<_QjAlign>(2));
    run.style().getAlign()->setVAlign(static_cast<_QjAlign>(16));
    run.style().getAlign()->setAutoWrap(true);
    auto* defaultStyle = new CStyle;
    defaultStyle->setID("Default");
    run.meta.getCellStyles()->append(defaultStyle);
    run.meta.SetHostPath(server.BaseUrl().toStdString());
    run.meta.SetAuthId("tok-7");

    CExcelRptCellHtml cell;
    cell.SetCellType(QjCellHtml);
    cell.SetStyleId(styleId.toStdString());
    cell.SetValue("<b>合计</b>");
    // The fractions tell two ways of cutting apart: the request carries whole pixels, width 100
    // and height 30, while the picture takes 100.7 * 15 = 1510.5 and cuts that to 1510. Cutting
    // the pixels first would give 1500.
    run.pager.addCell(&cell, 20, 100.7, 30.2);

    QCOMPARE(run.objects.m_Items.size(), pictured ? 2 : 1);
    QCOMPARE(run.text()->getValue(), QString());
    if (pictured) {
        VXPPicture* picture = run.picture(0);
        QVERIFY(picture && picture->getImage());
        QCOMPARE(picture->getImage()->pixelColor(0, 0), QColor(Qt::green));
        QCOMPARE(picture->getLeft(), 20L * 15);
        QCOMPARE(picture->getWidth(), long(100.7 * 15));
        QCOMPARE(int(picture->getHAlign()), 1);
        QCOMPARE(int(picture->getVAlign()), 0x20);
    }
    const QVector<VogTest::FixtureRequest> requests = server.Requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].Header("authId"), QString("tok-7"));
    const QStringList fields = requests[0].MultipartFields();
    // Field 0 is the HTML document. Height comes before width, and the comparison depends on that
    // order.
    QCOMPARE(fields.mid(1), (QStringList{"height=30", "width=100"}));
    QVERIFY2(fields[0].contains("display:table-cell;overflow: hidden;" + css), qPrintable(fields[0]));
    QVERIFY(fields[0].contains("<b>合计</b></div>"));
}

void TestCellEmission::htmlDisplayModeOfPlainCell()
{
    // A plain cell showing HTML keeps its picture even when rendering fails,
    // and its text object never prints the markup.
    VogTest::FixtureServer server;
    QString strError;
    QVERIFY2(server.Start(strError), qPrintable(strError));
    QVERIFY2(server.SetAnswer("/api/html/image", VogTest::FixtureAnswer::Status(500, "{}"), strError),
             qPrintable(strError));
    Emission run;
    run.meta.SetHostPath(server.BaseUrl().toStdString());
    CExcelRptCell cell;
    cell.SetStyleId("S");
    cell.SetContentDisplayMode(static_cast<QjCellContentDisplayMode>(1));
    cell.SetValue("<i>x</i>");
    run.pager.addCell(&cell, 0, 60, 20);
    QCOMPARE(run.objects.m_Items.size(), 2);
    QVERIFY(run.picture(0));
    QVERIFY(!run.picture(0)->getImage());
    QCOMPARE(run.text()->getValue(), QString());
    QCOMPARE(server.Requests().size(), 1);
}

void TestCellEmission::progressBarOfHiddenCell()
{
    Emission run;
    CExcelRptCell cell;
    // Hiding the cell empties its text but does not suppress the bar.
    cell.SetHide(true);
    cell.SetValue("50");
    cell.SetContentDisplayMode(static_cast<QjCellContentDisplayMode>(2));
    cell.setProgressbarMaxValue(100);
    cell.setProgressbarHeight(10);
    cell.setProgressbarColor(0xFF0000);
    run.pager.addCell(&cell, 0, 102, 20);
    QCOMPARE(run.objects.m_Items.size(), 2);
    QVERIFY(run.picture(0) && run.picture(0)->getImage());
    // The bar is 2 pixels narrower than the cell, 102 - 2 = 100, and takes the height set for it,
    // 10, not the cell's 20.
    QCOMPARE(run.picture(0)->getImage()->size(), QSize(100, 10));
    QCOMPARE(run.text()->getValue(), QString());
}

void TestCellEmission::failedDownloadLeavesTextOnly()
{
    Emission run;
    for (QjCellType eType : {QjCellPicture, QjCellBarcode, QjCellChart}) {
        CExcelRptCellPic cell;
        cell.SetCellType(eType);
        cell.SetPicPath("http://127.0.0.1:1/missing.png");
        // Emptied on each pass; otherwise the objects of the earlier cell types would add to the
        // count below.
        run.objects.removeAll();
        run.pager.addCell(&cell, 0, 50, 20);
        QCOMPARE(run.objects.m_Items.size(), 1);
        QVERIFY(run.text());
    }
}

void TestCellEmission::imagesLiveWithTheRun()
{
    Emission run;
    CExcelRptCellBias cell;
    cell.SetCellType(QjCellBias);
    cell.SetBarData("a|b");
    for (int i = 0; i < 3; ++i)
        run.pager.addCell(&cell, 0, 60, 20);
    // Every picture shows an image of its own, kept by the page.
    QSet<QImage*> shown;
    // The list holds text objects too, and the cast passes over them. A set counts each address
    // once, so three entries mean three distinct images, while a missing image would enter as
    // null.
    for (VXPBase* object : run.objects.m_Items) {
        if (auto* picture = dynamic_cast<VXPPicture*>(object))
            shown.insert(picture->getImage());
    }
    QCOMPARE(shown.size(), 3);
    QVERIFY(!shown.contains(nullptr));
}

void TestCellEmission::alikeBarsShareAnImage()
{
    // Bars of one size and value share an image; another value or a label
    // drawn from the cell's own text gets an image of its own.
    Emission run;
    QVector<QImage*> images;
    const QVector<QPair<QString, bool>> bars{{"50", false}, {"50", false}, {"60", false}, {"50", true}, {"50", true}};
    for (const auto& bar : bars) {
        CExcelRptCell cell;
        cell.SetValue(bar.first.toStdString());
        cell.SetContentDisplayMode(static_cast<QjCellContentDisplayMode>(2));
        cell.setProgressbarMaxValue(100);
        cell.setProgressbarHeight(10);
        cell.setProgressbarShowLabel(bar.second);
        run.pager.addCell(&cell, 0, 102, 20);
        // The picture sits just before the text object that addCell appends last, hence the second
        // entry from the end.
        images << run.picture(run.objects.m_Items.size() - 2)->getImage();
    }
    QVERIFY(!images.contains(nullptr));
    QCOMPARE(images[1], images[0]);
    QVERIFY(images[2] != images[0]);
    // Two bars that show a label do not share even with each other, though their value and size
    // are the same.
    QVERIFY(images[3] != images[0] && images[4] != images[3]);
}

// A bar's look (value, size, range, colours, shape) decides whether it takes
// the image of a bar met before: equal looks and looks that draw alike (a
// value written another way that fills the same share) share it, any
// difference that shows gets an image of its own.
void TestCellEmission::secondBarSharesByItsLook_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<double>("width");
    QTest::addColumn<unsigned long long>("color");
    QTest::addColumn<float>("maximum");
    QTest::addColumn<int>("radius");
    QTest::addColumn<bool>("shared");
    // The first bar in the test is fixed at these figures, so each row below differs from it in
    // one of them.
    QTest::newRow("the same look") << "40" << 102.0 << 0xFF00ULL << 100.0f << 0 << true;
    QTest::newRow("the value written otherwise") << "40.0" << 102.0 << 0xFF00ULL << 100.0f << 0 << true;
    QTest::newRow("another value") << "41" << 102.0 << 0xFF00ULL << 100.0f << 0 << false;
    QTest::newRow("another width") << "40" << 103.0 << 0xFF00ULL << 100.0f << 0 << false;
    QTest::newRow("another colour") << "40" << 102.0 << 0xFFULL << 100.0f << 0 << false;
    // Against a maximum of 80 the same 40 fills half of the bar instead of 40 percent.
    QTest::newRow("another range") << "40" << 102.0 << 0xFF00ULL << 80.0f << 0 << false;
    QTest::newRow("another corner") << "40" << 102.0 << 0xFF00ULL << 100.0f << 4 << false;
}

void TestCellEmission::secondBarSharesByItsLook()
{
    QFETCH(QString, value);
    QFETCH(double, width);
    QFETCH(unsigned long long, color);
    QFETCH(float, maximum);
    QFETCH(int, radius);
    QFETCH(bool, shared);
    Emission run;
    // Adds a bar without a label, since a labelled one gets an image of its own and sharing could
    // not be seen. Returns the image its picture shows.
    auto addBar = [&run](const QString& strValue, double dWidth, unsigned long long nColor, float fMax, int nRadius) {
        CExcelRptCell cell;
        cell.SetValue(strValue.toStdString());
        cell.SetContentDisplayMode(static_cast<QjCellContentDisplayMode>(2));
        cell.setProgressbarMaxValue(fMax);
        cell.setProgressbarHeight(10);
        cell.setProgressbarColor(nColor);
        cell.setProgressbarBorderRadius(nRadius);
        cell.setProgressbarShowLabel(false);
        run.pager.addCell(&cell, 0, dWidth, 20);
        return run.picture(run.objects.m_Items.size() - 2)->getImage();
    };
    QImage* first = addBar("40", 102.0, 0xFF00ULL, 100.0f, 0);
    QImage* second = addBar(value, width, color, maximum, radius);
    QVERIFY(first && second);
    // Pointers are compared, not pixels: two images that look alike but are separate objects count
    // as not shared.
    QCOMPARE(second == first, shared);
    // The same look once more finds the image it was given.
    QCOMPARE(addBar(value, width, color, maximum, radius), second);
}

QTEST_MAIN(TestCellEmission)
#include "tst_cellemission.moc"
