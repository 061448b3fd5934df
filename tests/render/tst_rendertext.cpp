// Text drawing: font size, line breaks, alignment, line spacing, rotation,
// clipping, layouts kept for repeated texts and the missing-font list.

#include "GlobalData.h"
#include "PrintObject/Page.h"
#include "PrintObject/Paper.h"
#include "PrintObject/PrintReport.h"
#include "render/service/PrintRenderService.h"
#include "rendertestutil.h"

#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

using namespace RenderTest;

namespace {

// Smaller than the 400x300 raster and away from its edges, so that ink outside the box shows up
// instead of falling off the image.
const QRect kBox(20, 20, 300, 200);

// The raster of one text drawn alone at the page origin.
QImage Draw(TextObject* pText)
{
    // Draw takes over the text and deletes it on return; a caller must not use the pointer
    // afterwards.
    std::unique_ptr<TextObject> pOwned(pText);
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // A new renderer for each call has no lines kept from earlier texts, which makes the result
    // usable as a reference. The zero margins make box coordinates equal to raster coordinates.
    PrintRenderService renderer;
    renderer.setPageLeftMargins(0);
    renderer.setPageTopMargins(0);
    renderer.DrawText(painter, pText);
    return image;
}

// The low hex digit of nAlign is horizontal and the high one vertical: 0x11 is left and top, 0x22
// centred both ways, 0x14 right and top.
TextObject* Text(const QString& strText, unsigned int nAlign, int nLineSpacing = 0, bool bMultiRow = false)
{
    TextObject* pText = MakeText(strText, kBox);
    pText->setAlign(nAlign);
    pText->setLineSpacing(nLineSpacing);
    pText->setMultiRow(bMultiRow);
    return pText;
}

}  // namespace

// Most tests draw one text straight onto an image and measure its ink or compare it with another
// drawing. Line breaks go through a full paint and are read back from the PDF, and the page clip
// is tested through Render.
class TestRenderText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InitStore(); }
    void pixelSize_data();
    void pixelSize();
    void lineBreaks_data();
    void lineBreaks();
    void alignment_data();
    void alignment();
    void trailingLineSpacing();
    void nearlyUprightAnglesDrawUpright();
    void rotatedText();
    void longTextClipped();
    void overflowingTextOnPageKeepsPageClip();
    void repeatedTextKeepsItsOwnLayout_data();
    void repeatedTextKeepsItsOwnLayout();
    void missingFontsOnce();
};

void TestRenderText::pixelSize_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("pixels");

    QTest::newRow("9 pt") << 9 << 12;
    QTest::newRow("10 pt") << 10 << 13;
    // Points times 96 / 72, cut to whole pixels. 11 pt is 14.67 and must give 14; this is the row
    // that would catch rounding, since 13.33 becomes 13 either way.
    QTest::newRow("11 pt") << 11 << 14;
}

void TestRenderText::pixelSize()
{
    QFETCH(int, points);
    QFETCH(int, pixels);

    TextObject* pText = Text(QStringLiteral("Hg█"), 0x11);
    pText->setFontSize(points);
    const QRect drawn = InkBounds(Draw(pText));

    QImage reference(400, 300, QImage::Format_RGB32);
    reference.fill(Qt::white);
    QPainter painter(&reference);
    // The reference is drawn by Qt alone, so the sizes match only while MakeText uses this family
    // too.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    painter.setFont(font);
    painter.drawText(kBox, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Hg█"));
    painter.end();
    // Compares the extent of the ink and not its position, which pixelSize does not test.
    QCOMPARE(drawn.size(), InkBounds(reference).size());
}

void TestRenderText::lineBreaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("multiRow");
    QTest::addColumn<QStringList>("lines");

    // In a single line a line feed vanishes, with or without a carriage return before it, while a
    // lone carriage return turns into a space.
    QTest::newRow("CR LF in one line") << QStringLiteral("Alpha\r\nBeta") << false << QStringList{"AlphaBeta"};
    QTest::newRow("LF in one line") << QStringLiteral("Alpha\nBeta") << false << QStringList{"AlphaBeta"};
    QTest::newRow("CR in one line") << QStringLiteral("Alpha\rBeta") << false << QStringList{"Alpha Beta"};
    QTest::newRow("LF in many rows") << QStringLiteral("Alpha\nBeta") << true << QStringList{"Alpha", "Beta"};
}

void TestRenderText::lineBreaks()
{
    QFETCH(QString, text);
    QFETCH(bool, multiRow);
    QFETCH(QStringList, lines);

    QTemporaryDir dir;
    const QString strPath = dir.filePath(QStringLiteral("text.pdf"));
    PrintRenderService renderer;
    TextObject* pText = MakeText(text, QRect(100, 100, 300, 100));
    pText->setMultiRow(multiRow);
    SetUpRenderer(renderer, ReportOf({PageOf({pText})}), 1);
    QPrinter printer;
    SetUpPdfPrinter(printer, strPath);
    QVERIFY2(renderer.paint(&printer, false), qPrintable(renderer.getLastError()));

    QStringList found;
    for (const QString& strLine : PdfText(strPath, 1).split(QLatin1Char('\n'))) {
        // Blank lines and outer spaces of the extracted text do not count. The space inside "Alpha
        // Beta" is kept, as it is what the row for CR tests.
        if (!strLine.trimmed().isEmpty())
            found << strLine.trimmed();
    }
    QCOMPARE(found, lines);
}

void TestRenderText::alignment_data()
{
    QTest::addColumn<unsigned int>("align");
    QTest::addColumn<QString>("edge");

    QTest::newRow("left top") << 0x11u << "left top";
    QTest::newRow("right") << 0x14u << "right top";
    // When bits for both sides are set, right wins.
    QTest::newRow("left and right is right") << 0x15u << "right top";
    QTest::newRow("centre") << 0x22u << "hcentre vcentre";
    QTest::newRow("bottom") << 0x41u << "left bottom";
    QTest::newRow("all vertical bits is bottom") << 0x81u << "left bottom";
}

void TestRenderText::alignment()
{
    QFETCH(unsigned int, align);
    QFETCH(QString, edge);

    // The letters have no descenders, so the ink of a bottom-aligned line ends at the baseline, a
    // little above the edge of the box. The vertical tolerances below allow for such gaps.
    const QRect ink = InkBounds(Draw(Text(QStringLiteral("Hxxxxxxx"), align)));
    QVERIFY(!ink.isEmpty());
    const auto near = [](int a, int b, int nTolerance) { return qAbs(a - b) <= nTolerance; };
    const QString strInk = QStringLiteral("ink %1,%2 %3x%4").arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height());
    // The words of edge are looked up independently, so one row can check a horizontal and a
    // vertical edge. The h and v prefixes keep the two centre words apart.
    if (edge.contains(QLatin1String("left")))
        QVERIFY2(near(ink.left(), kBox.left(), 3), qPrintable(strInk));
    if (edge.contains(QLatin1String("right")))
        QVERIFY2(near(ink.right(), kBox.right(), 4), qPrintable(strInk));
    if (edge.contains(QLatin1String("hcentre")))
        QVERIFY2(near(ink.center().x(), kBox.center().x(), 3), qPrintable(strInk));
    if (edge.contains(QLatin1String("top")))
        QVERIFY2(near(ink.top(), kBox.top(), 5), qPrintable(strInk));
    if (edge.contains(QLatin1String("bottom")))
        QVERIFY2(near(ink.bottom(), kBox.bottom(), 5), qPrintable(strInk));
    if (edge.contains(QLatin1String("vcentre")))
        QVERIFY2(near(ink.center().y(), kBox.center().y(), 4), qPrintable(strInk));
}

void TestRenderText::trailingLineSpacing()
{
    // The spacing after the last line counts in the block, so a centred block
    // with spacing 10 sits half of it higher.
    const QRect plain = InkBounds(Draw(Text(QStringLiteral("Hx"), 0x21, 0)));
    const QRect spaced = InkBounds(Draw(Text(QStringLiteral("Hx"), 0x21, 10)));
    QCOMPARE(spaced.top(), plain.top() - 5);

    // With top alignment the first line stays in place. The gap between the lines adds 10 to the
    // ink; the spacing after the last line leaves no ink and does not show.
    const QRect twoPlain = InkBounds(Draw(Text(QStringLiteral("Hx\nHx"), 0x11, 0, true)));
    const QRect twoSpaced = InkBounds(Draw(Text(QStringLiteral("Hx\nHx"), 0x11, 10, true)));
    QCOMPARE(twoSpaced.top(), twoPlain.top());
    QCOMPARE(twoSpaced.height(), twoPlain.height() + 10);
}

void TestRenderText::nearlyUprightAnglesDrawUpright()
{
    const QImage upright = Draw(Text(QStringLiteral("Hxxxxxxx"), 0x11));
    for (float fAngle : {0.5f, -0.5f}) {
        TextObject* pText = Text(QStringLiteral("Hxxxxxxx"), 0x11);
        pText->setTextAngle(fAngle);
        // The images have to be equal pixel for pixel, so even a slight tilt or a different
        // smoothing fails.
        QCOMPARE(Draw(pText), upright);
    }
}

void TestRenderText::rotatedText()
{
    TextObject* pText = Text(QStringLiteral("HHHHHHHHHH"), 0x11);
    pText->setTextAngle(90);
    const QRect ink = InkBounds(Draw(pText));
    // Ten letters in a row are far wider than high, so the tall ink shows the turn. The direction
    // of the turn is not checked.
    QVERIFY2(ink.height() > 3 * ink.width(), qPrintable(QStringLiteral("%1x%2").arg(ink.width()).arg(ink.height())));
    QVERIFY(kBox.contains(ink));
}

void TestRenderText::longTextClipped()
{
    QStringList words;
    for (int i = 0; i < 200; ++i)
        words << QStringLiteral("word%1").arg(i);
    TextObject* pText = Text(words.join(QLatin1Char(' ')), 0x11, 0, true);
    // The box now covers rows 20 to 69, far too few for 200 wrapped words.
    pText->setHeight(50);
    const QRect ink = InkBounds(Draw(pText));
    QVERIFY(ink.top() >= kBox.top());
    QVERIFY2(ink.bottom() < kBox.top() + 50, qPrintable(QString::number(ink.bottom())));
    // Together with the check above, the ink must end between rows 61 and 69: the text fills the
    // box up to the cut instead of stopping early.
    QVERIFY(ink.bottom() > kBox.top() + 40);
}

void TestRenderText::overflowingTextOnPageKeepsPageClip()
{
    // Print margins of 5 cm clip the page to 415 x 747 pixels; a line too
    // long for its box is cut at the box, and what follows it is clipped by
    // the page again, not by the box.
    std::shared_ptr<Paper> pPaper = A4Paper();
    pPaper->setPrintMarginLeft(5);
    pPaper->setPrintMarginTop(5);
    PrintRenderService renderer;
    renderer.setPaper(pPaper);
    renderer.setPageLeftMargins(0);
    renderer.setPageTopMargins(0);
    // The first text sets a narrow clip of its own, the second lies inside the page clip but
    // outside that box, and the third starts at x 500, beyond the page clip at 415.
    const std::shared_ptr<Page> pPage = PageOf({MakeText(QString(40, QLatin1Char('W')), QRect(20, 20, 100, 30)),
                                                MakeText(QStringLiteral("after"), QRect(20, 100, 200, 30)),
                                                MakeText(QStringLiteral("beyond"), QRect(500, 100, 200, 30))});
    QImage image(800, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.Render(painter, pPage.get());
    painter.end();

    // This strip holds the first text alone. Its ink must end just before x 120, the edge of the
    // box, and not much earlier, so the line is cut and not dropped.
    const QRect cut = InkBounds(image.copy(0, 0, 800, 60));
    QVERIFY2(cut.right() < 120 && cut.right() > 110, qPrintable(QString::number(cut.right())));
    // Were the clip of the first box still set, this text at y 100 would be invisible.
    QVERIFY(!InkBounds(image.copy(0, 90, 300, 50)).isEmpty());
    // Were the clip removed altogether instead of set back to that of the page, "beyond" would
    // appear here.
    QVERIFY(InkBounds(image.copy(420, 90, 380, 50)).isEmpty());
}

void TestRenderText::repeatedTextKeepsItsOwnLayout_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("lineSpacing");
    QTest::addColumn<unsigned int>("align");

    // This row repeats the first text exactly, so kept lines may serve again. The others change
    // something that the kept lines must not hide.
    QTest::newRow("as first drawn") << 10 << false << 300 << 0 << 0x11u;
    QTest::newRow("larger") << 14 << false << 300 << 0 << 0x11u;
    QTest::newRow("bold") << 10 << true << 300 << 0 << 0x11u;
    QTest::newRow("narrow box") << 10 << false << 60 << 0 << 0x11u;
    // The narrow box forces several lines; on a single line at the top the spacing would change
    // nothing visible.
    QTest::newRow("narrow box, spaced lines") << 10 << false << 60 << 8 << 0x11u;
    QTest::newRow("centred") << 10 << false << 300 << 0 << 0x22u;
}

void TestRenderText::repeatedTextKeepsItsOwnLayout()
{
    QFETCH(int, points);
    QFETCH(bool, bold);
    QFETCH(int, width);
    QFETCH(int, lineSpacing);
    QFETCH(unsigned int, align);
    // Builds a new object on each call: one for the shared renderer and one that Draw takes over
    // and deletes.
    const auto text = [&] {
        TextObject* pText = Text(QStringLiteral("Hxx Hxx Hxx Hxx"), align, lineSpacing, true);
        pText->setFontSize(points);
        pText->setFontBold(bold);
        pText->setWidth(width);
        return std::unique_ptr<TextObject>(pText);
    };

    // One renderer on one device keeps the lines of the texts it drew: the
    // same words in another font, box or spacing must not take them.
    PrintRenderService renderer;
    renderer.setPageLeftMargins(0);
    renderer.setPageTopMargins(0);
    QImage image(400, 300, QImage::Format_RGB32);
    // The image is wiped before each drawing, so the comparison sees the latest text without the
    // first one beneath it.
    const auto drawShared = [&](TextObject* pText) {
        image.fill(Qt::white);
        QPainter painter(&image);
        renderer.DrawText(painter, pText);
    };
    const std::unique_ptr<TextObject> pFirst(Text(QStringLiteral("Hxx Hxx Hxx Hxx"), 0x11, 0, true));
    drawShared(pFirst.get());
    const std::unique_ptr<TextObject> pText = text();
    drawShared(pText.get());

    // Draw uses a renderer that has seen no other text, so a layout wrongly taken from pFirst
    // shows up as a difference.
    QCOMPARE(image, Draw(text().release()));
}

void TestRenderText::missingFontsOnce()
{
    // Names the only family counted as installed. The setting stays in globalData, so a test added
    // after this one would run with it.
    globalData.fontFamilies = QStringList{QStringLiteral("DejaVu Sans")};
    globalData.missingFonts.clear();
    for (int i = 0; i < 2; ++i) {
        TextObject* pText = Text(QStringLiteral("x"), 0x11);
        pText->setFontName(QStringLiteral("No Such Family"));
        Draw(pText);
        // Switches back to a known family between the two uses, so the missing one is asked for
        // anew and the known one must not be listed.
        Draw(Text(QStringLiteral("y"), 0x11));
    }
    QCOMPARE(globalData.missingFonts, QSet<QString>{QStringLiteral("No Such Family")});
}

QTEST_MAIN(TestRenderText)
#include "tst_rendertext.moc"
