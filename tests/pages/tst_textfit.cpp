// Text fitting of template objects: line breaks, the part that fits a
// height, and the ends of every loop. Measured with the WenQuanYi Micro Hei
// font (package fonts-wqy-microhei), so Chinese and Latin text measure the
// same on every machine.

#include "textfitreference.h"
#include "testsupport.h"

#include "model/VXReport/VXRReport/CVXObject.h"
#include "model/pages/CVXTextFit.h"

#include <QFontInfo>
#include <QRandomGenerator>
#include <QtTest>
#include <vector>

using namespace PageTest;

namespace {

const QString g_strFont = QStringLiteral("WenQuanYi Micro Hei");

// Turns a text into one wchar_t per code point, which takes a wchar_t of 32 bits, and closes it
// with a 0. Callers that need the length subtract 1 from the size.
std::vector<wchar_t> Ucs4(const QString& strText)
{
    const QVector<uint> codes = strText.toUcs4();
    std::vector<wchar_t> text(codes.begin(), codes.end());
    text.push_back(0);
    return text;
}

// An object whose text box is exactly nRoom twips wide.
void SetUp(CVXObject& object, long nRoom, bool bMultiRow = true)
{
    // The font must be the one Width() measures with, or boxes sized by Width() would not fit
    // their texts. For nRoom 300 the right edge is 321, and 321 - 0 - 0 - 0 - 21 gives 300 as long
    // as the left and right margins are 0.
    object.setFontName(g_strFont);
    object.setFontSize(12);
    object.setMultiRow(bMultiRow);
    // The text box is Right - Left - MarginLeft - MarginRight - 21 wide.
    object.SetRectLogic(0, 0, static_cast<int>(nRoom) + 21, -1000);
}

CVXTextFit Fitter()
{
    // This object is gone once the function returns, while the callers go on measuring, so the
    // fitter has to work from what it took over when it was built.
    CVXObject object;
    SetUp(object, 0);
    return CVXTextFit(object);
}

int Width(const QString& strText, int nSpacing = 0)
{
    const std::vector<wchar_t> text = Ucs4(strText);
    // GetTextWidth returns width and height packed into one long; this takes the width. The size
    // includes the closing 0, which must not be measured.
    return PackedTextWidth(Fitter().GetTextWidth(text.data(), static_cast<unsigned>(text.size() - 1), nSpacing));
}

int LineHeight()
{
    const std::vector<wchar_t> text = Ucs4(QStringLiteral("字"));
    return PackedTextHeight(Fitter().GetTextWidth(text.data(), 1, 0));
}

// The lines the text breaks into, one TestDrawHeight at a time with a single
// line allowed, each continuing with the rest of the one before.
QStringList Lines(const QString& strText, long nRoom)
{
    QStringList lines;
    // Serves as input and output: each call reads its text from here and leaves the unfitted rest
    // in it for the next pass.
    QString strRest = strText;
    for (int nGuard = 0; nGuard < 100000; ++nGuard) {
        // A new object for each pass, because TestDrawHeight cuts the value of the object it works
        // on.
        CVXObject object;
        SetUp(object, nRoom, false);
        object.setValue(strRest);
        long nHeight = 0;
        short nOverflow = 0;
        // The height of 100000 never limits a single line, so only the width decides where to
        // break. For "ab cd" in a box as wide as "ab c" the first pass leaves "ab " in the object
        // and "cd" in strRest, and the second ends with "cd" and no overflow.
        object.TestDrawHeight(0, 100000, nHeight, &strRest, nOverflow);
        const QString strLine = object.getValue().toString();
        // Overflow with an empty line means no progress. The rest would be the same text again,
        // and the loop would repeat it until the guard runs out.
        if (nOverflow == 1 && strLine.isEmpty()) {
            lines << QStringLiteral("(nothing fits)");
            return lines;
        }
        lines << strLine;
        // The overflow flag has to end the loop, not an empty rest: when everything fits, strRest
        // is left as it was, as emptyValue shows.
        if (nOverflow == 0)
            return lines;
    }
    lines << QStringLiteral("(no end)");
    return lines;
}

QString LongText(const QString& strKind, int nLength)
{
    // A fixed seed: the same text on every run.
    QRandomGenerator random(7);
    const QStringList words{"print", "report", "a", "page", "objects", "fitting", "twips", "of", "the", "总计"};
    QString strText;
    while (strText.size() < nLength) {
        if (strKind == QLatin1String("latin")) {
            // Leaves out the last word, the Chinese one: the list has ten entries, and bounded(9)
            // gives 0 to 8.
            strText += words.at(random.bounded(words.size() - 1)) + QLatin1Char(' ');
        } else if (strKind == QLatin1String("chinese")) {
            // bounded() excludes its limit, so the characters run from 0x4E00 to 0x9FA4. Each is a
            // single QChar, so a later cut cannot split one.
            strText += QChar(0x4E00 + random.bounded(0x51A5));
        } else if (strKind == QLatin1String("mixed")) {
            // Four equally likely picks. The last one gives a line feed once in twenty times, so
            // about one pick in eighty breaks the line by force.
            const int nPick = random.bounded(4);
            if (nPick == 0)
                strText += QChar(0x4E00 + random.bounded(0x51A5));
            else if (nPick == 1)
                strText += words.at(random.bounded(words.size())) + QLatin1Char(' ');
            else if (nPick == 2)
                strText += QStringLiteral("金额：1,234.50元，");
            else
                strText += random.bounded(20) == 0 ? QStringLiteral("\n") : QStringLiteral("数据");
        } else {
            // Any other kind, such as "word", ends up here: letters without a single space, so a
            // line never finds a space to break after.
            strText += QChar('a' + random.bounded(26));
        }
    }
    // The loop adds whole words and phrases and can overshoot, so the text is cut to the exact
    // length.
    return strText.left(nLength);
}

}  // namespace

// Qt Test calls initTestCase before all other slots and skips the rest when it fails, so the later
// tests may take the font and a positive line height for granted.
class TestTextFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void measureOneLine();
    void lineBreaks_data();
    void lineBreaks();
    void fitHeight_data();
    void fitHeight();
    void emptyValue();
    void singleRowTakesFirstLine();
    void nothingFits();
    void modeAndRestText();
    void sameAsLiteralRule_data();
    void sameAsLiteralRule();
    void loopsEnd_data();
    void loopsEnd();
    void noFontSizeWarning();
    void computeDeltas();
};

void TestTextFit::initTestCase()
{
    // Without this font Chinese falls back to whatever the machine has and
    // the widths below mean nothing.
    QFont font(g_strFont);
    // QFontInfo tells which font is really used, while QFont::family() would only repeat the name
    // asked for.
    QVERIFY2(QFontInfo(font).family() == g_strFont, "install the package fonts-wqy-microhei");
    QVERIFY(LineHeight() > 0);
    // The boxes below assume ideographs wider than narrow Latin letters.
    QVERIFY(Width(QStringLiteral("世")) > Width(QStringLiteral("ii")));
}

void TestTextFit::measureOneLine()
{
    const std::vector<wchar_t> text = Ucs4(QStringLiteral("abc"));
    const CVXTextFit fit = Fitter();
    // No characters means no size at all: neither the spacing of 50 nor a line height may appear
    // in the result.
    QCOMPARE(fit.GetTextWidth(text.data(), 0, 50), 0L);
    const long lPlain = fit.GetTextWidth(text.data(), 3, 0);
    const long lSpaced = fit.GetTextWidth(text.data(), 3, 10);
    // Spacing counts between characters only: three letters have two gaps, and 2 * 10 makes 20.
    QCOMPARE(PackedTextWidth(lSpaced), PackedTextWidth(lPlain) + 20);
    QCOMPARE(PackedTextHeight(lSpaced), PackedTextHeight(lPlain));
    QCOMPARE(PackedTextWidth(lPlain) % 15, 0);   // whole pixels, in twips
    // The height sits in the upper 32 bits and the width in the lower. A width of -3 is stored as
    // 0xFFFFFFFD and must not spill its sign into the height; reading it back restores the sign.
    QCOMPARE(PackTextSize(-3, 7), (7L << 32) | 0xFFFFFFFDL);
    QCOMPARE(PackedTextWidth(PackTextSize(-3, 7)), -3);
}

void TestTextFit::lineBreaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fits");   // the longest text that fits the box's width
    QTest::addColumn<QStringList>("lines");

    // The "d" no longer fits, so the line goes back to the last space. The space stays at the end
    // of the first line.
    QTest::newRow("latin: after the last space") << "ab cd" << "ab c" << QStringList{"ab ", "cd"};
    QTest::newRow("latin: words") << "the quick brown fox" << "the quick br"
                                  << QStringList{"the quick ", "brown fox"};
    // With no space to go back to, the letter that overflows is kept, so five letters land in a
    // box made for four.
    QTest::newRow("no space: the overflowing letter stays") << "ABCDEFGH" << "ABCD" << QStringList{"ABCDE", "FGH"};
    QTest::newRow("chinese") << "一二三四五" << "一二三" << QStringList{"一二三", "四五"};
    QTest::newRow("chinese: the last ideograph stays") << "一二三" << "一" << QStringList{"一", "二三"};
    QTest::newRow("mixed: before an ideograph") << "hello 世界和平" << "hello 世界"
                                                << QStringList{"hello 世界", "和平"};
    // A line feed belongs to the line it ends, so an empty line consists of the line feed alone.
    QTest::newRow("line feeds") << "ab\ncd\n\nef" << "abcdef" << QStringList{"ab\n", "cd\n", "\n", "ef"};
    // 50 letters fit and the overflowing one stays, which makes 51 a line: 3 * 51 is 153, and the
    // remaining 47 fit whole.
    QTest::newRow("one very long word") << QString(200, QLatin1Char('x')) << QString(50, QLatin1Char('x'))
                                        << QStringList{QString(51, 'x'), QString(51, 'x'), QString(51, 'x'),
                                                       QString(47, 'x')};
    // The box has width 0. Each letter overflows at once but is kept, so the text still moves on
    // by one letter per line.
    QTest::newRow("box narrower than a letter") << "abc" << "" << QStringList{"a", "b", "c"};
    // A break falls before an ideograph and not after it, so here the line stays empty and Lines()
    // stops with its marker.
    QTest::newRow("box narrower than an ideograph") << "世界" << "" << QStringList{"(nothing fits)"};
    QTest::newRow("all fits") << "总计 100 元" << "总计 100 元" << QStringList{"总计 100 元"};
}

void TestTextFit::lineBreaks()
{
    QFETCH(QString, text);
    QFETCH(QString, fits);
    QFETCH(QStringList, lines);
    QCOMPARE(Lines(text, Width(fits)), lines);
}

void TestTextFit::fitHeight_data()
{
    // Fifteen ideographs, three to a line: five lines of height h.
    QTest::addColumn<int>("roomLines");   // the available height in line heights ...
    QTest::addColumn<int>("roomExtra");   // ... plus so many twips
    QTest::addColumn<int>("lines");       // lines that fit

    // The first line is accepted whatever the height, so a growing row always gets ahead.
    QTest::newRow("no room: one line all the same") << 0 << 0 << 1;
    QTest::newRow("one line") << 1 << 0 << 1;
    QTest::newRow("almost two") << 2 << -1 << 1;
    QTest::newRow("two") << 2 << 0 << 2;
    // The 120 extra twips must stay below one line height, or a third line would fit.
    QTest::newRow("two and a half") << 2 << 120 << 2;
    QTest::newRow("four") << 4 << 0 << 4;
    QTest::newRow("exactly all") << 5 << 0 << 5;
    QTest::newRow("far more than all") << 100 << 0 << 5;
}

void TestTextFit::fitHeight()
{
    QFETCH(int, roomLines);
    QFETCH(int, roomExtra);
    QFETCH(int, lines);
    const QString strText = QStringLiteral("一二三四五六七八九十甲乙丙丁戊");
    const int h = LineHeight();

    CVXObject object;
    SetUp(object, Width(QStringLiteral("一二三")));
    object.setMarginTop(30);
    object.setMarginBottom(45);
    object.setValue(strText);
    QString strRest;
    long nHeight = 0;
    // Neither 0 nor 1, so a call that failed to write the flag would be noticed.
    short nOverflow = -1;
    // The height given covers the lines alone: two lines fit into exactly 2 * h, although the
    // reported height also holds the margins, a twip per line and 20 more.
    QCOMPARE(object.TestDrawHeight(1, roomLines * h + roomExtra, nHeight, &strRest, nOverflow), 0L);

    // Each line costs one twip on top of its height. For two lines that is 2 * h + 2, and with the
    // margins and the 20 the reported height is 2 * h + 97.
    const long lUsed = static_cast<long>(lines) * h + lines;
    QCOMPARE(nHeight, lUsed + 30 + 45 + 20);
    QCOMPARE(nOverflow, short(lines < 5 ? 1 : 0));
    // Three ideographs to a line: with two lines the object keeps the first six, and the rest
    // starts at the seventh.
    QCOMPARE(object.getValue().toString(), strText.left(3 * lines));
    QCOMPARE(strRest, lines < 5 ? strText.mid(3 * lines) : QString());
    // Bottom = Top - MarginTop - MarginBottom - used - 20.
    QCOMPARE(static_cast<long>(object.getBottom()), 0 - 30 - 45 - lUsed - 20);
}

void TestTextFit::emptyValue()
{
    CVXObject object;
    SetUp(object, 3000);
    object.setMarginTop(15);
    object.setMarginBottom(30);
    long nHeight = 0;
    short nOverflow = -1;
    // A marker text shows that the rest is not even cleared when nothing overflows, so callers
    // must look at the flag first.
    QString strRest = QStringLiteral("untouched");
    object.TestDrawHeight(1, 5000, nHeight, &strRest, nOverflow);
    QCOMPARE(nHeight, 15L + 30 + 21);
    QCOMPARE(nOverflow, short(0));
    QCOMPARE(strRest, QStringLiteral("untouched"));
    // The same 66 twips as the reported height above, with the 21 split into 10, 1 and 10.
    QCOMPARE(object.getBottom(), 0 - 15 - 10 - 1 - 30 - 10);
}

void TestTextFit::singleRowTakesFirstLine()
{
    CVXObject object;
    SetUp(object, 3000, false);
    object.setValue(QStringLiteral("A\nB"));
    QString strRest;
    long nHeight = 0;
    short nOverflow = 0;
    object.TestDrawHeight(0, 5000, nHeight, &strRest, nOverflow);
    QCOMPARE(nOverflow, short(1));
    // The box is wide enough for both letters, so it is the line feed that ends the single row. It
    // stays with the "A" and does not open the rest.
    QCOMPARE(strRest, QStringLiteral("B"));
    QCOMPARE(object.getValue().toString(), QStringLiteral("A\n"));
    QCOMPARE(nHeight, static_cast<long>(LineHeight()) + 1 + 20);
}

void TestTextFit::nothingFits()
{
    // The first character is wider than the box and an ideograph follows it.
    CVXObject object;
    SetUp(object, Width(QStringLiteral("W")) - 1);
    object.setValue(QStringLiteral("W世界"));
    QString strRest;
    long nHeight = 0;
    short nOverflow = 0;
    object.TestDrawHeight(1, 5000, nHeight, &strRest, nOverflow);
    QCOMPARE(nOverflow, short(1));
    // No line was used, so only the fixed 20 remain, without the twip that each line adds.
    QCOMPARE(nHeight, 20L);
    QCOMPARE(strRest, QStringLiteral("W世界"));
    // An invalid QVariant would also turn into an empty text, so the type is checked separately:
    // the value must still be a string.
    QCOMPARE(object.getValue().type(), QVariant::String);
    QCOMPARE(object.getValue().toString(), QString());
}

void TestTextFit::modeAndRestText()
{
    CVXObject object;
    SetUp(object, Width(QStringLiteral("一")));
    object.setValue(QStringLiteral("一二三"));
    const int nBottom = object.getBottom();
    long nHeight = 0;
    short nOverflow = 0;
    // Without a place for the rest the value is not cut, so no text is lost although overflow is
    // reported. The first argument 0 leaves Bottom where it was, whereas fitHeight passes 1 and
    // sees it move.
    object.TestDrawHeight(0, LineHeight(), nHeight, nullptr, nOverflow);
    QCOMPARE(nOverflow, short(1));
    QCOMPARE(object.getBottom(), nBottom);
    QCOMPARE(object.getValue().toString(), QStringLiteral("一二三"));
}

void TestTextFit::sameAsLiteralRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fits");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<int>("roomLines");

    for (const char* pszKind : {"latin", "chinese", "mixed", "word"}) {
        const QString strText = LongText(QLatin1String(pszKind), 10000);
        QTest::addRow("%s, 10000, narrow, all", pszKind) << strText << "一二三四五六" << 0 << 100000;
        QTest::addRow("%s, 10000, wide, 40 lines", pszKind) << strText << QString(20, QChar(0x4E00)) << 0 << 40;
        // The spacing goes into the box width as well as the fitter, so that the ten ideographs
        // still fill the box exactly.
        QTest::addRow("%s, 10000, spaced, all", pszKind) << strText << QString(10, QChar(0x4E00)) << 40 << 100000;
    }
    QTest::newRow("single line fits whole") << LongText("latin", 300) << QString(300, QChar(0x4E00)) << 0 << 10;
    QTest::newRow("spaces and breaks") << "  a  b \n\n c   dd  \n e" << "a b" << 0 << 50;
    QTest::newRow("repeated empty lines reach the bottom") << "ii\n世世" << "ii" << 0 << 10;
}

// The fitter measures a few prefixes per line instead of every one; it must
// break exactly where the literal rule breaks.
void TestTextFit::sameAsLiteralRule()
{
    QFETCH(QString, text);
    QFETCH(QString, fits);
    QFETCH(int, spacing);
    QFETCH(int, roomLines);

    CVXObject object;
    SetUp(object, Width(fits, spacing));
    object.setSpacingCol(spacing);
    const CVXTextFit fit(object);
    const std::vector<wchar_t> ucs4 = Ucs4(text);
    QRect rect;
    // Y falls towards the bottom of the page, so the bottom lies below -10 with a smaller number.
    // setCoords stores the corners as given and does not swap them.
    rect.setCoords(0, -10, Width(fits, spacing), -10 - roomLines * LineHeight());

    const ReferenceFit expected = ReferenceJustify(fit, ucs4.data(), rect, spacing, true);
    // Had the reference loop been stopped before its end, its numbers would say nothing about
    // where the text breaks.
    QVERIFY(expected.bEnded);
    // Start values that no fit can produce, so results left unwritten cannot match.
    long lUsed = -1;
    long lConsumed = -1;
    fit.Justify(0, ucs4.data(), rect, 0, lUsed, lConsumed);
    QCOMPARE(lConsumed, expected.lConsumed);
    QCOMPARE(lUsed, expected.lUsed);

    // Line by line, one line at a time, as a growing row continues on the
    // next page: every break in the same place.
    CVXObject single;
    SetUp(single, Width(fits, spacing), false);
    single.setSpacingCol(spacing);
    const CVXTextFit singleFit(single);
    std::size_t nStart = 0;
    for (int nLine = 0; ucs4[nStart] != 0 && nLine < 20000; ++nLine) {
        const ReferenceFit line = ReferenceJustify(singleFit, ucs4.data() + nStart, rect, spacing, false);
        singleFit.Justify(0, ucs4.data() + nStart, rect, 0, lUsed, lConsumed);
        QCOMPARE(lConsumed, line.lConsumed);
        QCOMPARE(lUsed, line.lUsed);
        // Both sides agree that nothing fits. The start would not move any more, so going on would
        // only repeat the same comparison.
        if (lConsumed == 0)
            break;
        nStart += static_cast<std::size_t>(lConsumed);
    }
}

void TestTextFit::loopsEnd_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("room");
    QTest::addColumn<long>("roomHeight");
    QTest::addColumn<long>("consumed");
    QTest::addColumn<long>("used");

    // No line was ever measured before the empty line, so every line is 0
    // high and the bottom is never reached: the rest does not fit.
    QTest::newRow("empty line without height") << "ab\n世界" << 0 << 5000L << 3L << 4L;
    QTest::newRow("only line feeds") << "\n\n\n" << 1000 << 5000L << 3L << 3L;
    QTest::newRow("box of no width, latin") << "abc" << 0 << 5000L << 3L << 3L;
    QTest::newRow("negative width") << "abc" << -500 << 5000L << 3L << 3L;
    QTest::newRow("negative room height") << "一二三" << 0 << -100L << 0L << 0L;
    // The height exceeds 32 bits and must give the same result as 5000 above. Cut down to a signed
    // 32 bit number it would turn negative.
    QTest::newRow("huge room height") << "ab\n世界" << 0 << 4000000000L << 3L << 4L;
}

void TestTextFit::loopsEnd()
{
    QFETCH(QString, text);
    QFETCH(int, room);
    QFETCH(long, roomHeight);
    QFETCH(long, consumed);
    QFETCH(long, used);

    CVXObject object;
    SetUp(object, room);
    object.setValue(text);
    QString strRest;
    long nHeight = 0;
    short nOverflow = 0;
    object.TestDrawHeight(0, roomHeight, nHeight, &strRest, nOverflow);
    // The value left in the object is the consumed part. It is counted in code points, the unit
    // the fitter works in, and it is cut only because a place for the rest is passed.
    QCOMPARE(object.getValue().toString().toUcs4().size(), static_cast<int>(consumed));
    QCOMPARE(nHeight, used + 20);
}

void TestTextFit::noFontSizeWarning()
{
    // Has to exist before the first object is set up, since Qt prints its warning about a font
    // size of 0 or less while the font is being made.
    VogTest::MessageCapture capture;
    for (long lSize : {0L, -4L}) {
        CVXObject object;
        SetUp(object, 3000);
        object.setFontSize(lSize);
        object.setValue(QStringLiteral("字"));
        long nHeight = 0;
        short nOverflow = 0;
        object.TestDrawHeight(0, 5000, nHeight, nullptr, nOverflow);
        QCOMPARE(nOverflow, short(0));
        // An empty text gives 21 without margins, so more than 21 means the character was measured
        // with a real height in spite of the unusable size.
        QVERIFY(nHeight > 21);
    }
    QCOMPARE(capture.Messages(), QStringList());
}

void TestTextFit::computeDeltas()
{
    const CVXTextFit fit = Fitter();
    const std::vector<wchar_t> text = Ucs4(QStringLiteral("ABC"));
    // Each start value shows a different rule: the total is added to and keeps its 5, the count
    // drops from 3 to 0 as the characters are used up, and the 9 is overwritten with 0.
    int nTotal = 5;
    unsigned int nCount = 3;
    int nLast = 9;
    const long lSize = fit.ComputeDeltas(nTotal, text.data(), nCount, false, 0, nullptr, 0, nullptr, nullptr, nLast);
    QVERIFY(PackedTextWidth(lSize) > 0);
    QCOMPARE(nTotal, 5 + PackedTextWidth(lSize));
    QCOMPARE(nCount, 0u);
    QCOMPARE(nLast, 0);
    QVERIFY(PackedTextHeight(lSize) > 0);
}

// Measuring text needs a GUI application object, so this test cannot use the guiless main that the
// page object tests use.
QTEST_MAIN(TestTextFit)
#include "tst_textfit.moc"
