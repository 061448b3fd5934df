/*
 * Breaks text into lines within a rectangle, measuring the whole line so far again for each
 * character, and reports the height used and characters consumed; y falls from y1 towards y2.
 */
#include "textfitreference.h"

namespace PageTest {

ReferenceFit ReferenceJustify(const CVXTextFit& fit, const wchar_t* pText, const QRect& rect, int nSpacing,
                              bool bMultiRow, long lLineLimit)
{
    ReferenceFit result;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    rect.getCoords(&x1, &y1, &x2, &y2);
    long consumed = 0;
    long lines = 0;
    long lineHeight = 0;
    long lineTop = y1;
    long lineStart = 0;
    for (;;) {
        long lastSpace = -1;
        if (pText[lineStart] != 0) {
            for (long i = lineStart;; ++i) {
                const wchar_t c = pText[i];
                ++consumed;
                // A newline is consumed unmeasured, so an empty line keeps the previous
                // lineHeight, 0 at the start.
                if (c == 10)
                    break;
                const wchar_t n = pText[i + 1];
                if (n == 32)
                    lastSpace = consumed;
                const long size = fit.GetTextWidth(pText + lineStart, static_cast<unsigned>(i - lineStart + 1), nSpacing);
                if (PackedTextWidth(size) > x2 - x1) {
                    const unsigned low = static_cast<unsigned>(n) & 0xFFFFu;
                    if (low >= 0x4E00u && low <= 0x9FA5u) {
                        // The next character, not c, selects this case; c moves to the next line.
                        --consumed;
                        if (consumed == 0) {
                            result.lUsed = 0;
                            result.lConsumed = 0;
                            return result;
                        }
                    } else if (n == 32 || lastSpace < 0) {
                        // c stays on the line
                    } else {
                        // If "ab cd" overflows at d, consumed drops from 5 to 3, just past the
                        // space.
                        consumed = lastSpace + 1;
                    }
                    break;
                }
                lineHeight = PackedTextHeight(size);
                if (n == 0)
                    break;
            }
        }
        ++lines;
        lineTop -= lineHeight;
        // Another line must fit at the same height: with y2 75 and height 10, lineTop 80 stops.
        if (pText[consumed] == 0 || !bMultiRow || lineHeight + y2 > lineTop)
            break;
        if (lines >= lLineLimit) {
            result.bEnded = false;
            break;
        }
        lineStart = consumed;
    }
    // Adds one unit per line: two lines of height 10 give 22.
    result.lUsed = (y1 - lineTop) + lines;
    result.lConsumed = consumed;
    return result;
}

}  // namespace PageTest
