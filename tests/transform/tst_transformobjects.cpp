// Page objects into print objects: texts with their fonts, formats and edit
// flags, background areas, outlines and borders, and pictures given by
// address, as "imagedata:" Base64 or as hexadecimal text.

#include "transformtestutil.h"

#include "FixtureServer.h"
#include "GlobalData.h"
#include "VogDB.h"
#include "PrintObject/Page.h"
#include "PrintObject/PrintObjects.h"
#include "model/pages/CVXRCache.h"
#include "model/pages/VXPages.h"
#include "render/service/printdatatransservice.h"
#include "testsupport.h"

#include <QFile>
#include <QImage>
#include <QLocale>
#include <QtTest>
#include <memory>

using namespace TransformTest;

namespace {

// Where the object sits in the page tree.
enum class Context { Page, Table, HideZeroTable, Column, Header };

// A page holding the object in the given context; the page owns it.
std::unique_ptr<VXPPage> PageWith(VXPObject* pObject, Context context)
{
    // The objects below are plain pointers until Add hands them over; from then on the returned
    // page frees the whole tree.
    auto pPage = std::make_unique<VXPPage>();
    if (context == Context::Page) {
        pPage->Add(pObject);
        return pPage;
    }
    auto* pTable = new VXPTable;
    // Only HideZeroTable switches the option on. The column and header contexts also sit in a
    // table, but one that shows zeros.
    pTable->setHideZero(context == Context::HideZeroTable ? 1 : 0);
    pPage->Add(pTable);
    if (context == Context::Column) {
        // Cells take the column's geometry: the same rectangle as the object.
        VXPCol* pCol = NewColumn(QStringLiteral("Name=c|Left=150|Top=300|Width=1500"));
        pCol->Add(pObject);
        pTable->Add(pCol);
    } else if (context == Context::Header) {
        // A header hangs in the table beside its columns and cells, so the object lies one level
        // deeper than in the Table context.
        auto* pHeader = new VXPHeader;
        pHeader->Add(pObject);
        pTable->Add(pHeader);
    } else {
        pTable->Add(pObject);
    }
    return pPage;
}

// Uses a new service for each call, so nothing carries over from one transformation to the next.
// The result may borrow images from the source page, so the source has to stay alive while the
// result is examined. Without pCache the service is left with no page cache, which the address
// test relies on.
std::unique_ptr<Page> Transform(VXPPage* pSource, CVXRCache* pCache = nullptr)
{
    auto pPage = std::make_unique<Page>();
    PrintDataTransService service;
    if (pCache)
        service.setVXRCache(pCache);
    service.TransformVXP(pPage.get(), pSource);
    return pPage;
}

// The lines of the page whose kind is (or is not) one of the given ones.
QStringList Lines(const Page& page, const QStringList& kinds, bool bInclude)
{
    QStringList selected;
    for (const QString& strLine : DescribePage(page)) {
        // The kind is the first word of the line. Comparing with bInclude lets one condition serve
        // both uses: true keeps the listed kinds, false keeps all the others, in page order either
        // way.
        if (kinds.contains(strLine.section(QLatin1Char(' '), 0, 0)) == bInclude)
            selected << strLine;
    }
    return selected;
}

// Returns an empty array when the file cannot be opened, so callers have to check before building
// rows from it. The expected lines describe the decoded picture as 3x2 pixels.
QByteArray DotPng()
{
    QFile file(VogTest::FixturePath(QStringLiteral("transform/dot.png")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Source units are fifteenths of a pixel: 150/15 = 10, 300/15 = 20, 1500/15 = 100 and 300/15 = 20
// give the rectangle (10,20 100x20) seen in most expected lines. The closing "|" lets a row append
// its own properties directly.
const QString kRect = QStringLiteral("Name=a|Left=150|Top=300|Width=1500|Height=300|");
// What a text prints when the row sets no font, colour, alignment or spacing. If a default of the
// page object changes, this one string has to follow.
const QString kPlainTail = QStringLiteral(" font=宋体/9 fore=0x0 align=0x0 margins=0,0,0,0 multi=0 angle=0 spacing=0,0");

// Expected line for a text at kRect with default looks. The defaults for the flags describe an
// object placed directly on the page: editable, not a header, not hidden when printing.
QString PlainText(const QString& strText, const QString& strFlags = QStringLiteral("edit=1 header=0 hide=0"),
                  const QString& strCol = QString())
{
    return QStringLiteral("Text (10,20 100x20) name=a col=%1 \"%2\"").arg(strCol, strText) + kPlainTail
        + QLatin1Char(' ') + strFlags;
}

}  // namespace

// Lets the enum travel through the test table's addColumn and QFETCH. The macro specialises a Qt
// template and therefore has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Context)

class TestTransformObjects : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name: initTestCase runs once before all tests, init before
    // every test function and every data row, and a slot ending in _data fills the table for the
    // test of the same name. A renamed test needs its _data slot renamed with it.
    void initTestCase();
    void init();
    void texts_data();
    void texts();
    void invisibleParentKeepsChildren();
    void areas_data();
    void areas();
    void outlines_data();
    void outlines();
    void inlinePictures_data();
    void inlinePictures();
    void picturesByAddress();
    void picturePageObjects_data();
    void picturePageObjects();
    void hexText_data();
    void hexText();
};

void TestTransformObjects::initTestCase()
{
    // Number formats follow the process's locale; the expected texts are
    // written in English.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A store without a layout row for these pages.
    VogDB db;
    // A failure here leaves the function at once, and Qt Test then runs none of the tests, so they
    // never start on a store without its table.
    QVERIFY(db.Open());
    QVERIFY(db.InitLocalDataTable());
    db.Close();
}

// Sets process-wide variables again before each row, so a row cannot inherit a template key or
// positions from the one before.
void TestTransformObjects::init()
{
    // No stored layout for these pages: the layout is applied by name and
    // would move the objects.
    keyTempleta = QStringLiteral("objects-test");
    globalData.positionXml.clear();
}

void TestTransformObjects::texts_data()
{
    QTest::addColumn<Context>("context");
    QTest::addColumn<QString>("properties");
    QTest::addColumn<QStringList>("expected");

    // Margins and spacings pass through unscaled, unlike the rectangle: 1,2,3,4 stays 1,2,3,4.
    // PrintHide does not remove the text; it only sets the hide flag.
    QTest::newRow("font, colour, alignment, margins, flags")
        << Context::Page
        << kRect + "Value=abc|ColName=c|FontName=黑体|FontSize=12|FontBold=1|FontItalic=1|FontUnderline=1|"
                   "FontStrikethrough=1|ForeColor=0xff|Align=0x22|Margins=1,2,3,4|MultiRow=1|TextAngle=90|"
                   "TextSpacing=2|LineSpacing=3|PrintHide=1"
        << QStringList{"Text (10,20 100x20) name=a col=c \"abc\" font=黑体/12/b/i/u/s fore=0xff align=0x22 "
                       "margins=1,2,3,4 multi=1 angle=90 spacing=2,3 edit=1 header=0 hide=1"};
    // Texts keep fractions of a pixel: 10/15 = 0.666667, 20/15 = 1.33333, 100/15 = 6.66667 and
    // 5/15 = 0.333333. Pictures, in contrast, are cut to whole pixels.
    QTest::newRow("fractional rectangle")
        << Context::Page << "Name=a|Left=10|Top=20|Width=100|Height=5|Value=x"
        << QStringList{"Text (0.666667,1.33333 6.66667x0.333333) name=a col= \"x\"" + kPlainTail
                       + " edit=1 header=0 hide=0"};
    QTest::newRow("text when the value is empty") << Context::Page << kRect + "Text=Total"
                                                  << QStringList{PlainText("Total")};
    // Value wins although Text is set first, so the choice depends on which is filled and not on
    // the order of the setters.
    QTest::newRow("value before text") << Context::Page << kRect + "Text=Total|Value=12"
                                       << QStringList{PlainText("12")};
    // Format type 6 gives four decimals and a two-digit exponent: 12345 becomes 1.2345e+04.
    QTest::newRow("exponent form") << Context::Page << kRect + "Value=12345|FormatType=6"
                                   << QStringList{PlainText("1.2345e+04")};
    // 1234.5 gains a group separator and is filled up to two decimals. Both separators come from
    // the locale fixed in initTestCase.
    QTest::newRow("number format") << Context::Page << kRect + "Value=1234.5|NumberFormat=#,##0.00"
                                   << QStringList{PlainText("1,234.50")};
    // Angle brackets, quotes and the line break are decoded, while &amp; is expected to stay as
    // written. A general entity decoder would change this text.
    QTest::newRow("entities") << Context::Page << kRect + "Value=&lt;b&gt; &amp; &quot;q&quot;&#xA;y"
                              << QStringList{PlainText("<b> &amp; \"q\"\ny")};
    // An empty expected list means that no Text line at all appears, not a text with empty
    // content. This row and the next two show that sign and decimals do not save a zero from being
    // hidden.
    QTest::newRow("hide zero: 0") << Context::HideZeroTable << kRect + "Value=0" << QStringList{};
    QTest::newRow("hide zero: -0.00") << Context::HideZeroTable << kRect + "Value=-0.00" << QStringList{};
    QTest::newRow("hide zero: +0") << Context::HideZeroTable << kRect + "Value=+0" << QStringList{};
    // Only Value is tested for zero. A zero that comes from Text, used because Value is empty,
    // stays visible.
    QTest::newRow("hide zero: zero text of an empty value")
        << Context::HideZeroTable << kRect + "Text=0" << QStringList{PlainText("0")};
    // The value is not trimmed before the test, so a leading blank makes it an ordinary text, and
    // the blank is kept in the output.
    QTest::newRow("hide zero: blank before 0")
        << Context::HideZeroTable << kRect + "Value= 0" << QStringList{PlainText(" 0")};
    QTest::newRow("hide zero: 0.5") << Context::HideZeroTable << kRect + "Value=0.5"
                                    << QStringList{PlainText("0.5")};
    // A decimal point needs digits on both sides to count as a number, which this row and the next
    // pin down from either side. Most numeric parsers would accept both forms and hide them.
    QTest::newRow("hide zero: 0. is no number") << Context::HideZeroTable << kRect + "Value=0."
                                                << QStringList{PlainText("0.")};
    QTest::newRow("hide zero: .0 is no number") << Context::HideZeroTable << kRect + "Value=.0"
                                                << QStringList{PlainText(".0")};
    QTest::newRow("hide zero: a sign alone") << Context::HideZeroTable << kRect + "Value=-"
                                             << QStringList{PlainText("-")};
    // Only the digits 0 to 9 count. A digit test that follows Unicode would take U+0660 for a zero
    // and hide it.
    QTest::newRow("hide zero: an Arabic-Indic zero is no number")
        << Context::HideZeroTable << kRect + "Value=" + QChar(0x0660)
        << QStringList{PlainText(QString(QChar(0x0660)))};
    QTest::newRow("zero shown without hide zero") << Context::Table << kRect + "Value=0"
                                                  << QStringList{PlainText("0")};
    // A table cell that names a detail column is not editable and carries the column name. The
    // next row, without the name, stays editable.
    QTest::newRow("table cell of a detail column")
        << Context::Table << kRect + "Value=v|ColName=c"
        << QStringList{PlainText("v", "edit=0 header=0 hide=0", "c")};
    QTest::newRow("table text without column") << Context::Table << kRect + "Value=v"
                                               << QStringList{PlainText("v")};
    // The header flag needs both the header position and a column name; the row after this one
    // drops the name and gets header=0. Unlike a table cell, the header text stays editable.
    QTest::newRow("header text of a detail column")
        << Context::Header << kRect + "Value=v|ColName=c"
        << QStringList{PlainText("v", "edit=1 header=1 hide=0", "c")};
    QTest::newRow("header text without column") << Context::Header << kRect + "Value=v"
                                                << QStringList{PlainText("v")};
    // The cell's own font name and bold flag are ignored in favour of the column's defaults. The
    // cell is also not editable even though it names no column itself.
    QTest::newRow("column cell takes the column's font")
        << Context::Column << kRect + "Value=v|FontName=黑体|FontBold=1"
        << QStringList{PlainText("v", "edit=0 header=0 hide=0")};
}

void TestTransformObjects::texts()
{
    QFETCH(Context, context);
    QFETCH(QString, properties);
    QFETCH(QStringList, expected);

    // pSource stays in scope until the comparison is done, since the transformed page may refer to
    // it.
    auto pSource = PageWith(NewObject(properties), context);
    auto pPage = Transform(pSource.get());
    QCOMPARE(Lines(*pPage, {"Text"}, true), expected);
}

// Hiding an object removes its own text, background and borders but not the objects inside it. The
// parent sets a colour and all four borders so that anything leaking through would show up as an
// extra line.
void TestTransformObjects::invisibleParentKeepsChildren()
{
    VXPObject* pParent = NewObject(kRect + "Value=parent|Visible=0|BackColor=0xff|BorderDirection=15|BorderStyle=1");
    // The child's result is (0,0 10x10), not shifted by the parent's 150 and 300: nested objects
    // give their position relative to the page.
    pParent->Add(NewObject("Name=b|Left=0|Top=0|Width=150|Height=150|Value=child"));
    auto pSource = PageWith(pParent, Context::Page);
    auto pPage = Transform(pSource.get());
    QCOMPARE(DescribePage(*pPage),
             QStringList{"Text (0,0 10x10) name=b col= \"child\"" + kPlainTail + " edit=1 header=0 hide=0"});
}

void TestTransformObjects::areas_data()
{
    QTest::addColumn<QString>("properties");
    QTest::addColumn<QStringList>("expected");

    const QString strArea = QStringLiteral("Area (10,20 100x20) ");
    // Colour 0 with the default style counts as no background, so no area is made; the rows below
    // each change one thing that brings an area into being.
    QTest::newRow("opaque, colour 0: no area") << kRect << QStringList{};
    // Colours as the template road writes them: no presence byte.
    QTest::newRow("template colour") << kRect + "BackColor=0xF0F0F0"
                                     << QStringList{strArea + "back=0xf0f0f0 style=0 shape=0 grad=0xffffff,0xffffff,0,0"};
    // The top byte is carried along unchanged and not stripped: 0x01FF0000 prints as 0x1ff0000.
    QTest::newRow("colour with presence byte")
        << kRect + "BackColor=0x01FF0000"
        << QStringList{strArea + "back=0x1ff0000 style=0 shape=0 grad=0xffffff,0xffffff,0,0"};
    // An explicit BackStyle=0 produces an area even with colour 0, where the first row, with the
    // style left at its default, produces none.
    QTest::newRow("transparent style") << kRect + "BackStyle=0"
                                       << QStringList{strArea + "back=0x0 style=0 shape=0 grad=0xffffff,0xffffff,0,0"};
    QTest::newRow("brush style 2") << kRect + "BackStyle=2|BackColor=0xff"
                                   << QStringList{strArea + "back=0xff style=2 shape=0 grad=0xffffff,0xffffff,0,0"};
    // The gradient alone is enough for an area; the plain background colour stays 0. Rows without
    // a gradient show 0xffffff for both gradient colours, the defaults.
    QTest::newRow("gradient") << kRect + "BgColorStyle=2|BgColor1=0xff|BgColor2=0xff00|BgDirection=1"
                              << QStringList{strArea + "back=0x0 style=0 shape=0 grad=0xff,0xff00,1,2"};
    // One object yields two print objects, first the filled area with shape=2 and then the ellipse
    // outline. The outline width is 30/15 = 2.
    QTest::newRow("ellipse area and outline")
        << kRect + "Shape=2|BackColor=0xff|BorderWidth=30"
        << QStringList{strArea + "back=0xff style=0 shape=2 grad=0xffffff,0xffffff,0,0",
                       "Ellipse (10,20 100x20) color=0x0 style=0 width=2 hide=0"};
}

void TestTransformObjects::areas()
{
    QFETCH(QString, properties);
    QFETCH(QStringList, expected);

    // The first row passes kRect alone, which makes "||" here; empty tokens are skipped, so that
    // does no harm. The value gives the page a text whose place before the area can be checked.
    auto pSource = PageWith(NewObject(properties + "|Value=v"), Context::Page);
    auto pPage = Transform(pSource.get());
    QCOMPARE(Lines(*pPage, {"Text"}, false), expected);
    QCOMPARE(Lines(*pPage, {"Text"}, true).size(), 1);   // the text comes first, then the area
    QCOMPARE(DescribePage(*pPage).first(), Lines(*pPage, {"Text"}, true).first());
}

void TestTransformObjects::outlines_data()
{
    QTest::addColumn<Context>("context");
    QTest::addColumn<QString>("properties");
    QTest::addColumn<QStringList>("expected");

    const QString strTail = QStringLiteral(" arrows=0,0 hide=0");
    // Direction 15 asks for all four sides, which come out in the order left, top, right, bottom.
    // Width 30/15 = 2, and the shadow value reaches only the right and bottom lines.
    QTest::newRow("four table borders, shadow right and bottom")
        << Context::Table << kRect + "BorderDirection=15|BorderStyle=1|BorderWidth=30|BorderColor=0xff|Shadow=2"
        << QStringList{"Line (10,20)-(10,40) color=0xff style=1 width=2 table=1 shadow=0" + strTail,
                       "Line (10,20)-(110,20) color=0xff style=1 width=2 table=1 shadow=0" + strTail,
                       "Line (110,20)-(110,40) color=0xff style=1 width=2 table=1 shadow=2" + strTail,
                       "Line (10,40)-(110,40) color=0xff style=1 width=2 table=1 shadow=2" + strTail};
    // Direction 3 selects left and top. Outside a table the lines carry table=0, and PrintHide is
    // passed on to each line instead of suppressing it.
    QTest::newRow("left and top on the page")
        << Context::Page << kRect + "BorderDirection=3|BorderStyle=2|BorderWidth=15|PrintHide=1"
        << QStringList{"Line (10,20)-(10,40) color=0x0 style=2 width=1 table=0 shadow=0 arrows=0,0 hide=1",
                       "Line (10,20)-(110,20) color=0x0 style=2 width=1 table=0 shadow=0 arrows=0,0 hide=1"};
    // Direction 0 switches off every border, even for a side that has a style of its own.
    QTest::newRow("no direction: no lines, whatever the sides")
        << Context::Page << kRect + "BorderDirection=0|BorderStyle=1|BottomBorderStyle=1" << QStringList{};
    // As soon as a side has its own style, only such sides are drawn: direction 1 would ask for
    // the left line, yet just the bottom one appears. Its width is not divided by 15 as
    // BorderWidth is: 2 comes out as 1.
    QTest::newRow("own style of the bottom side only")
        << Context::Page << kRect + "BorderDirection=1|BottomBorderStyle=1|BottomBorderWidth=2|BottomBorderColor=0xff"
        << QStringList{"Line (10,40)-(110,40) color=0xff style=1 width=1 table=0 shadow=0" + strTail};
    // Beyond being zero or not, the direction has no say here: 8 does not keep the left line away.
    // A side without a width of its own comes out 6 wide, and Shadow=2 reaches neither line.
    QTest::newRow("own side styles ignore the direction bits and shadow")
        << Context::Table << kRect + "BorderDirection=8|Shadow=2|LeftBorderStyle=3|BottomBorderStyle=1"
        << QStringList{"Line (10,20)-(10,40) color=0x0 style=3 width=6 table=1 shadow=0" + strTail,
                       "Line (10,40)-(110,40) color=0x0 style=1 width=6 table=1 shadow=0" + strTail};
    // Shape 3 draws one line from the top left to the bottom right corner: from (10,20) to
    // (10+100, 20+20) = (110,40).
    QTest::newRow("diagonal line")
        << Context::Page << kRect + "Shape=3|BorderColor=0xff|BorderStyle=1|BorderWidth=15|LineArrowEnd=1"
        << QStringList{"Line (10,20)-(110,40) color=0xff style=1 width=1 table=0 shadow=0 arrows=0,1 hide=0"};
    // The slant mirrors the line, which now runs from the top right to the bottom left corner. The
    // begin arrow stays with the first point, so it moves to the right end.
    QTest::newRow("slanted line") << Context::Page << kRect + "Shape=3|LineSlant=1|LineArrowBegin=1|BorderWidth=30"
                                  << QStringList{"Line (110,20)-(10,40) color=0x0 style=0 width=2 table=0 shadow=0 "
                                                 "arrows=1,0 hide=0"};
    // The width is cut to whole pixels: 10/15 gives 0. The ellipse is still produced.
    QTest::newRow("thin ellipse") << Context::Page << kRect + "Shape=2|BorderWidth=10"
                                  << QStringList{"Ellipse (10,20 100x20) color=0x0 style=0 width=0 hide=0"};
    QTest::newRow("rounded rectangle") << Context::Page << kRect + "Shape=1|BorderWidth=45|BorderStyle=1|BorderColor=0xff"
                                       << QStringList{"RoundedRect (10,20 100x20) color=0xff style=1 width=3 hide=0"};
    // A shape number without a drawing yields no outline, and the border settings are not used as
    // a fallback.
    QTest::newRow("unknown shape") << Context::Page << kRect + "Shape=5|BorderDirection=15|BorderStyle=1"
                                   << QStringList{};
}

void TestTransformObjects::outlines()
{
    QFETCH(Context, context);
    QFETCH(QString, properties);
    QFETCH(QStringList, expected);

    auto pSource = PageWith(NewObject(properties), context);
    auto pPage = Transform(pSource.get());
    // Texts and areas are left out, so a row says nothing about them; those kinds have tests of
    // their own.
    QCOMPARE(Lines(*pPage, {"Text", "Area"}, false), expected);
}

void TestTransformObjects::inlinePictures_data()
{
    QTest::addColumn<QString>("properties");
    QTest::addColumn<QString>("expected");

    const QByteArray png = DotPng();
    // Stops before any row is made from an empty array, where a missing fixture file would look
    // like a decoding error.
    QVERIFY(!png.isEmpty());
    const QString strBase64 = QString::fromLatin1(png.toBase64());
    // data=0 although the picture came from data: the bytes are decoded into the image, and the
    // print object's raw data stays empty.
    QTest::newRow("hexadecimal, low half first")
        << "PictureData=" + HexLowFirst(png) << "Image (10,20 100x20) name=a image=3x2 data=0 layout=0 align=1,32 hide=0";
    // Hexadecimal text is accepted in the value as well, without any prefix. Stretch changes the
    // layout from 0 to 2.
    QTest::newRow("hexadecimal in the value, stretched, print-hidden")
        << "PictureValue=" + HexLowFirst(png) + "|Stretch=1|PrintHide=1"
        << "Image (10,20 100x20) name=a image=3x2 data=0 layout=2 align=1,32 hide=1";
    QTest::newRow("imagedata") << "PictureValue=imagedata:" + strBase64
                               << "Image (10,20 100x20) name=a image=3x2 data=0 layout=0 align=1,32 hide=0";
    // The prefix is matched without regard to case, and ";" serves as well as ":" between it and
    // the Base64 text.
    QTest::newRow("imagedata in capitals, any separator")
        << "PictureData=IMAGEDATA;" + strBase64 << "Image (10,20 100x20) name=a image=3x2 data=0 layout=0 align=1,32 hide=0";
    // The unusable "ZZ" in the data would show up as a failed image if it were read, so this row
    // proves that the value comes first.
    QTest::newRow("value before data") << "PictureData=ZZ|PictureValue=imagedata:" + strBase64
                                       << "Image (10,20 100x20) name=a image=3x2 data=0 layout=0 align=1,32 hide=0";
    // 4F4F decodes to the two bytes F4 F4, which are no picture. The print object is still made,
    // with an image that holds no pixels.
    QTest::newRow("not an image") << QStringLiteral("PictureData=4F4F")
                                  << "Image (10,20 100x20) name=a image=empty data=0 layout=0 align=1,32 hide=0";
    // Pictures of objects are truncated to whole pixels.
    QTest::newRow("whole pixels") << "Left=155|Top=310|Width=1510|Height=290|PictureData=" + HexLowFirst(png)
                                  << "Image (10,20 100x19) name=a image=3x2 data=0 layout=0 align=1,32 hide=0";
}

void TestTransformObjects::inlinePictures()
{
    QFETCH(QString, properties);
    QFETCH(QString, expected);

    // A row may repeat a key from kRect, and the later one wins. The last row does so: 155/15 =
    // 10, 310/15 = 20, 1510/15 = 100 and 290/15 = 19 after cutting, where rounding would give 101
    // for the width.
    auto pSource = PageWith(NewObject(kRect + properties), Context::Page);
    auto pPage = Transform(pSource.get());
    // Text first (the empty value), then the picture.
    QCOMPARE(Lines(*pPage, {"Image"}, true), QStringList{expected});
    QCOMPARE(DescribePage(*pPage).size(), 2);
}

// Checks how addresses are fetched by counting what reaches a local server: each address once per
// page cache, a failed one without an image, and nothing when there is no cache.
void TestTransformObjects::picturesByAddress()
{
    VogTest::FixtureServer server(VogTest::FixturePath(QStringLiteral("transform")));
    QString strError;
    QVERIFY2(server.Start(strError), qPrintable(strError));

    CVXRCache cache;
    // Replaces the four letters of the scheme with capitals, so the test also covers that an
    // address is recognised whatever its case.
    const QString strDot = server.Url(QStringLiteral("dot.png")).replace(0, 4, QStringLiteral("HTTP"));
    auto pSource = std::make_unique<VXPPage>();
    pSource->Add(NewObject(kRect + "PictureValue=" + strDot));
    pSource->Add(NewObject(kRect + "PictureData=" + strDot));   // same address: from the cache
    pSource->Add(NewObject(kRect + "PictureValue=" + server.Url(QStringLiteral("missing.png"))));
    auto pPage = Transform(pSource.get(), &cache);
    const QString strImage = QStringLiteral("Image (10,20 100x20) name=a image=%1 data=0 layout=0 align=1,32 hide=0");
    // The extra parentheses are needed because the preprocessor would otherwise split the braced
    // list at its commas into further macro arguments.
    QCOMPARE(Lines(*pPage, {"Image"}, true),
             (QStringList{strImage.arg("3x2"), strImage.arg("3x2"), strImage.arg("none")}));
    const QVector<VogTest::FixtureRequest> requests = server.Requests();
    // Three pictures but two requests: the second use of dot.png is answered from the cache, even
    // though one address came from the value and the other from the data.
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).path, QStringLiteral("/dot.png"));
    QCOMPARE(requests.at(1).path, QStringLiteral("/missing.png"));

    // Without a page cache an address gives no image and no request.
    server.ClearRequests();
    auto pAlone = std::make_unique<VXPPage>();
    pAlone->Add(NewObject(kRect + "PictureValue=" + strDot));
    auto pAlonePage = Transform(pAlone.get());
    QCOMPARE(Lines(*pAlonePage, {"Image"}, true), QStringList{strImage.arg("none")});
    QVERIFY(server.Requests().isEmpty());
}

void TestTransformObjects::picturePageObjects_data()
{
    QTest::addColumn<bool>("sheetBack");
    QTest::addColumn<bool>("floatElement");
    QTest::addColumn<QString>("kind");

    QTest::newRow("picture") << false << false << "Image";
    QTest::newRow("floating element") << false << true << "FloatImage";
    QTest::newRow("sheet background") << true << false << "SheetBackImage";
    // With both flags set, the sheet background takes precedence over the floating element.
    QTest::newRow("sheet background first") << true << true << "SheetBackImage";
}

void TestTransformObjects::picturePageObjects()
{
    QFETCH(bool, sheetBack);
    QFETCH(bool, floatElement);
    QFETCH(QString, kind);

    // The pixels are left unset, since only the size and the pointer are checked. The image lives
    // on the stack and is declared before both pages, so it outlives everything that points to it.
    QImage image(4, 5, QImage::Format_RGB32);
    auto pSource = std::make_unique<VXPPage>();
    auto* pPicture = new VXPPicture;
    // Integer division: 155 / 15 = 10, 329 / 15 = 21.
    pPicture->setLeft(155);
    pPicture->setTop(329);
    // Both sizes lie just below the next pixel: 1514/15 = 100 and 44/15 = 2, each with remainder
    // 14. Rounding would give 101 and 3.
    pPicture->setWidth(1514);
    pPicture->setHeight(44);
    // Two full pairs make two bytes, the line break is skipped and the single last digit is
    // dropped, hence data=2 in the expected line.
    pPicture->setData(QStringLiteral("4F12\r\n3"));
    pPicture->setImage(&image);
    // The three settings appear as numbers in the expected line: zoom as layout=3, right and
    // bottom as align=4,64.
    pPicture->setPicLayout(QjPicLayoutZoom);
    pPicture->setHAlign(QjAlignRight);
    pPicture->setVAlign(QjAlignBottom);
    pPicture->setSheetBackImage(sheetBack);
    pPicture->setFloatElement(floatElement);
    pSource->Add(pPicture);

    auto pPage = Transform(pSource.get());
    // A mismatch returns from the test here, so the cast that follows is reached only once the
    // first object is known to be an image.
    QCOMPARE(DescribePage(*pPage), QStringList{kind + " (10,21 100x2) name= image=4x5 data=2 layout=3 align=4,64 hide=0"});
    // The picture's own image is lent, not copied.
    QCOMPARE(static_cast<ImageObject*>(pPage->getPrintObjects().first())->getImage(), &image);
    // Pictures never extend the page.
    QCOMPARE(pPage->getWidth(), 0.0f);
    QCOMPARE(pPage->getHeight(), 0.0f);
}

void TestTransformObjects::hexText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << QString() << QByteArray();
    // The first digit is the low half of the byte: "4F" is 0xF4, not 0x4F.
    QTest::newRow("low half first") << QStringLiteral("4F") << QByteArray("\xF4", 1);
    // The length is passed explicitly, because the bytes begin with a zero, which would otherwise
    // end the string and leave it empty.
    QTest::newRow("several") << QStringLiteral("00FF1A") << QByteArray("\x00\xFF\xA1", 3);
    QTest::newRow("line breaks between pairs") << QStringLiteral("4F\r\n12\n") << QByteArray("\xF4\x21", 2);
    // A line break in the place of the second digit uses up the digit before it: "4" and the break
    // are dropped together, and reading goes on with "12", which gives 0x21.
    QTest::newRow("break as second digit") << QStringLiteral("4\r12") << QByteArray("\x21", 1);
    // A digit without a partner is dropped, not padded with a zero.
    QTest::newRow("odd last digit") << QStringLiteral("4F1") << QByteArray("\xF4", 1);
}

void TestTransformObjects::hexText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    // The decoder is called directly without a service or page, so a failure here points to the
    // text format alone. It reverses what HexLowFirst writes.
    QCOMPARE(PrintDataTransService::Str2ImageData(text), bytes);
}

// Supplies main and the application object. The moc output has to be included below because the
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestTransformObjects)
#include "tst_transformobjects.moc"
