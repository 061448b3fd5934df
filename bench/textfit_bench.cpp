// Prints how long text fitting takes for 10,000-character texts, with the
// fitter and with the literal rule that measures the whole line again for
// every character. Figures only: nothing is asserted on time.

#include "textfitreference.h"

#include "model/VXReport/VXRReport/CVXObject.h"
#include "model/pages/CVXTextFit.h"

#include <QElapsedTimer>
#include <QFontInfo>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTextStream>
#include <vector>

namespace {

const QString g_strFont = QStringLiteral("WenQuanYi Micro Hei");

// Gives exactly nLength characters of the kind named; a kind not tested for below, such as "one
// long word", becomes lower-case letters without a space.
QString MakeText(const QString& strKind, int nLength)
{
    // The fixed seed gives the same text on each run, so figures of two runs can be compared.
    QRandomGenerator random(11);
    const QStringList words{"print", "report", "page", "objects", "fitting", "twips", "of", "the"};
    QString strText;
    while (strText.size() < nLength) {
        if (strKind == QLatin1String("latin words"))
            strText += words.at(random.bounded(words.size())) + QLatin1Char(' ');
        else if (strKind == QLatin1String("chinese"))
            strText += QChar(0x4E00 + random.bounded(0x51A5));
        else if (strKind == QLatin1String("mixed"))
            strText += random.bounded(2) ? QString(QChar(0x4E00 + random.bounded(0x51A5)))
                                         : words.at(random.bounded(words.size())) + QLatin1Char(' ');
        else
            strText += QChar('a' + random.bounded(26));
    }
    // The last word added may pass the length, so the text is cut back and can end inside a word.
    return strText.left(nLength);
}

}  // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform plugin as it is
    // constructed. A platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    if (QFontInfo(QFont(g_strFont)).family() != g_strFont)
        out << "warning: font " << g_strFont << " missing (package fonts-wqy-microhei); figures use a fallback\n";

    out << "text fitting of 10,000 characters, 12 pt, box widths in twips, all lines that fit 100,000 twips\n";
    out << QStringLiteral("%1 %2 %3 %4 %5\n")
               .arg("text", -14).arg("box", 6).arg("fitter ms", 10).arg("literal ms", 11).arg("same");
    for (const char* pszKind : {"latin words", "chinese", "mixed", "one long word"}) {
        const QString strText = MakeText(QLatin1String(pszKind), 10000);
        {
            // The first measurement of a character loads its glyph; load
            // them all before timing, so both sides run with a warm cache.
            CVXObject warm;
            // Font and size must match those of the timed object below, or the glyphs loaded here
            // would be the wrong ones.
            warm.setFontName(g_strFont);
            warm.setFontSize(12);
            const QVector<uint> codes = strText.toUcs4();
            std::vector<wchar_t> text(codes.begin(), codes.end());
            text.push_back(0);
            CVXTextFit(warm).GetTextWidth(text.data(), static_cast<unsigned>(codes.size()), 0);
        }
        for (int nBox : {1500, 6000, 20000}) {
            CVXObject object;
            object.setFontName(g_strFont);
            object.setFontSize(12);
            object.setMultiRow(true);
            // Belongs with the rectangle of the literal rule below: for a box of 1500 the object
            // is 1521 wide and that rectangle runs from 10 to 1510, so both sides fit to a width
            // of 1500. Change the two together.
            object.SetRectLogic(0, 0, nBox + 21, -1000);

            QElapsedTimer timer;
            timer.start();
            // Setting the value counts towards the fitter's time, together with TestDrawHeight.
            object.setValue(strText);
            QString strRest;
            long nHeight = 0;
            short nOverflow = 0;
            object.TestDrawHeight(0, 100000, nHeight, &strRest, nOverflow);
            const double dFitter = static_cast<double>(timer.nsecsElapsed()) / 1e6;

            // The same text through the literal rule.
            const QVector<uint> codes = strText.toUcs4();
            // One element for each code point, then the terminating zero. This copy and the fitter
            // object are made before the timer restarts, so the literal figure covers
            // ReferenceJustify alone.
            std::vector<wchar_t> text(codes.begin(), codes.end());
            text.push_back(0);
            QRect rect;
            rect.setCoords(10, -10, nBox + 10, -10 - 100000);   // as TestDrawHeight makes it
            const CVXTextFit fit(object);
            timer.restart();
            const PageTest::ReferenceFit literal = PageTest::ReferenceJustify(fit, text.data(), rect, 0, true);
            const double dLiteral = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            long lUsed = 0;
            long lConsumed = 0;
            // This second run of the fitter is not timed. It takes the same text, rectangle and
            // start as the literal rule, so what they used and consumed can be compared directly.
            fit.Justify(0, text.data(), rect, 0, lUsed, lConsumed);
            const bool bSame = lUsed == literal.lUsed && lConsumed == literal.lConsumed;

            out << QStringLiteral("%1 %2 %3 %4 %5\n")
                       .arg(QLatin1String(pszKind), -14)
                       .arg(nBox, 6)
                       .arg(dFitter, 10, 'f', 1)
                       .arg(dLiteral, 11, 'f', 1)
                       .arg(bSame ? "yes" : "NO");
        }
    }
    // A difference between the two shows only as NO in the last column; the exit status is 0
    // either way.
    return 0;
}
