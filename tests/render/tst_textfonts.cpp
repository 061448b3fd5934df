// The fonts of a paint run: one per text style, each with the text's
// family, size, weight, style, lines and spacing on the painter's font.

#include "GlobalData.h"
#include "PrintObject/TextObject.h"
#include "render/service/textfonts.h"

#include <QtTest>
#include <functional>

namespace {

// The starting style of the tests: two texts made here agree in style until a test changes one of
// them.
TextObject PlainText()
{
    TextObject text;
    text.setFontName(QStringLiteral("DejaVu Sans"));
    text.setFontSize(10);
    return text;
}

}  // namespace

// The tests ask one TextFonts for several texts and compare the fonts it hands out, without
// painting.
class TestTextFonts : public QObject
{
    Q_OBJECT

private slots:
    void styleGivesItsOwnFont_data();
    void styleGivesItsOwnFont();
    void sameStyleSameFont();
    void newBaseFontTakesEffect();
};

using Change = std::function<void(TextObject&)>;
using Check = std::function<bool(const QFont&)>;
// QTest passes column values through QVariant, so both function types must be declared before the
// first addColumn that uses them.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Check)

void TestTextFonts::styleGivesItsOwnFont_data()
{
    // A row pairs a change to the plain text with a check that its font must pass and the plain
    // font must fail.
    QTest::addColumn<Change>("change");
    QTest::addColumn<Check>("check");

    QTest::newRow("family") << Change([](TextObject& t) { t.setFontName(QStringLiteral("DejaVu Serif")); })
                            << Check([](const QFont& f) { return f.family() == QStringLiteral("DejaVu Serif"); });
    // Points to pixels at 96 per inch, truncated: 14 pt is 18 px.
    QTest::newRow("size") << Change([](TextObject& t) { t.setFontSize(14); })
                          << Check([](const QFont& f) { return f.pixelSize() == 18; });
    // On this weight scale 50 is normal and 75 is bold.
    QTest::newRow("bold") << Change([](TextObject& t) { t.setFontBold(true); })
                          << Check([](const QFont& f) { return f.weight() == 75; });
    QTest::newRow("italic") << Change([](TextObject& t) { t.setFontItalic(true); })
                            << Check([](const QFont& f) { return f.style() == QFont::StyleItalic; });
    QTest::newRow("underline") << Change([](TextObject& t) { t.setFontUnderline(true); })
                               << Check([](const QFont& f) { return f.underline(); });
    QTest::newRow("strike-out") << Change([](TextObject& t) { t.setFontStrikethrough(true); })
                                << Check([](const QFont& f) { return f.strikeOut(); });
    QTest::newRow("letter spacing") << Change([](TextObject& t) { t.setTextSpacing(3); })
                                    << Check([](const QFont& f) { return f.letterSpacing() == 3; });
}

void TestTextFonts::styleGivesItsOwnFont()
{
    QFETCH(Change, change);
    QFETCH(Check, check);

    // The plain style first, so that the changed one must not take its font.
    TextFonts fonts;
    const QFont base;
    const TextObject plain = PlainText();
    // Held as a copy, so it still shows the first font after the next call to Of.
    const QFont plainFont = fonts.Of(base, plain);
    QCOMPARE(plainFont.pixelSize(), 13);
    QCOMPARE(plainFont.weight(), 50);
    TextObject changed = PlainText();
    change(changed);
    const QFont& font = fonts.Of(base, changed);
    QVERIFY(check(font));
    // Proves that the check can tell the two styles apart; one that is true for both would test
    // nothing.
    QVERIFY(!check(plainFont));
    // Asking for the plain style again shows that the changed one did not replace it.
    QCOMPARE(fonts.Of(base, plain), plainFont);
}

void TestTextFonts::sameStyleSameFont()
{
    TextFonts fonts;
    const QFont base;
    const TextObject first = PlainText();
    TextObject second = PlainText();
    second.setText(QStringLiteral("another text"));
    second.setForeColor(0xFF);
    // Compares addresses, so an equal but separate font fails: text and colour are not part of the
    // style.
    QCOMPARE(&fonts.Of(base, first), &fonts.Of(base, second));
}

void TestTextFonts::newBaseFontTakesEffect()
{
    TextFonts fonts;
    const TextObject text = PlainText();
    QFont base;
    // Kerning is on by default and is not set from the text, so it shows whether the font really
    // comes from the given base.
    QVERIFY(fonts.Of(base, text).kerning());
    base.setKerning(false);
    // The same style was asked for a moment ago with the old base; its font must not be handed out
    // again, even without Clear.
    QVERIFY(!fonts.Of(base, text).kerning());
    fonts.Clear();
    QVERIFY(!fonts.Of(base, text).kerning());
}

QTEST_MAIN(TestTextFonts)
#include "tst_textfonts.moc"
