#include "model/pages/CVXTextFit.h"

#include "model/VXReport/VXRReport/CVXObject.h"
#include "GlobalData.h"

#include <QVector>
#include <algorithm>
#include <cstdint>
#include <vector>

static_assert(sizeof(wchar_t) == sizeof(uint), "text is handled as 32-bit code points");

namespace {

const wchar_t g_cLineFeed = 10;
const wchar_t g_cSpace = 32;

// CJK ideographs of the basic plane: a line may break before any of them.
bool IsBreakableIdeograph(wchar_t c)
{
    const auto nLow = static_cast<std::uint32_t>(c) & 0xFFFFu;
    return nLow >= 0x4E00u && nLow <= 0x4E00u + 0x51A5u;
}

long TextLength(const wchar_t* pText)
{
    long lLength = 0;
    while (pText[lLength] != 0)
        ++lLength;
    return lLength;
}

QFont ObjectFont(const CVXObject& object)
{
    QFont font(object.getFontName());
    // Qt ignores a size of 0 or less (with a warning per call); the default
    // size then stays, as it would after the ignored call.
    if (object.getFontSize() > 0)
        font.setPointSizeF(static_cast<qreal>(object.getFontSize()));
    return font;
}

}  // namespace

long PackTextSize(int nWidth, int nHeight)
{
    return static_cast<long>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(nHeight)) << 32)
                             | static_cast<std::uint32_t>(nWidth));
}

int PackedTextWidth(long lSize)
{
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(lSize) & 0xFFFFFFFFu));
}

int PackedTextHeight(long lSize)
{
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(lSize) >> 32));
}

// How a line ended.
struct CVXTextFit::LineEnd
{
    long lNext = 0;            // where the next line starts: the code points consumed so far
    bool bMeasured = false;    // a prefix of the line fitted and gave lHeight
    long lHeight = 0;          // twips
    bool bNothingFits = false; // the very first character fits nowhere
    long lFitted = 0;          // code points of the line that fitted; a guess for the next line
};

CVXTextFit::CVXTextFit(const CVXObject& object)
    : m_font(ObjectFont(object)),
      m_metrics(m_font),
      m_nSpacingCol(object.getSpacingCol()),
      m_bMultiRow(object.getMultiRow())
{
}

CVXTextFit::Size CVXTextFit::Measure(const wchar_t* pText, long lCount, int nSpacing) const
{
    Size size;
    if (lCount <= 0)
        return size;
    const QString strLine = QString::fromUcs4(reinterpret_cast<const uint*>(pText), static_cast<int>(lCount));
    const QRect bounds = m_metrics.boundingRect(QRect(0, 0, 0, m_metrics.height()), Qt::TextSingleLine, strLine);
    size.lWidth = static_cast<long>(bounds.width()) * TWIP + static_cast<long>(nSpacing) * (lCount - 1);
    size.lHeight = static_cast<long>(bounds.height() + m_metrics.leading()) * TWIP;
    return size;
}

long CVXTextFit::GetTextWidth(const wchar_t* pText, unsigned int nCount, int nSpacing) const
{
    const Size size = Measure(pText, static_cast<long>(nCount), nSpacing);
    return PackTextSize(static_cast<int>(size.lWidth), static_cast<int>(size.lHeight));
}

// One line from lStart. The rule is that of taking characters one at a time
// and measuring the line through each, ending at the first character whose
// line is wider than the room (or at a line feed or the end). The width of a
// line grows with each character, so that first character is found by
// measuring a few prefixes (a widening step, then bisection) instead of
// every one: O(L log L) per line instead of O(L^2), the same breaks.
CVXTextFit::LineEnd CVXTextFit::BreakLine(const wchar_t* pText, long lLength, long lStart, long lRoom,
                                          long lGuess) const
{
    LineEnd end;
    long lSegment = 0;   // characters before the next line feed or the end
    while (lStart + lSegment < lLength && pText[lStart + lSegment] != g_cLineFeed)
        ++lSegment;

    // Search for the smallest k in [1, lSegment] whose prefix overflows.
    long lFits = 0;        // longest prefix known to fit
    long lOverflows = -1;  // shortest prefix known to overflow, -1: none yet
    Size fitsSize;
    auto probe = [&](long k) {
        const Size size = Measure(pText + lStart, k, m_nSpacingCol);
        if (size.lWidth > lRoom) {
            lOverflows = k;
            return false;
        }
        lFits = k;
        fitsSize = size;
        return true;
    };
    if (lSegment > 0) {
        // Lines of one text tend to hold similar counts: start at the count
        // of the previous line and widen the step while the answer lies
        // further away, then bisect.
        long lStep = 1;
        if (probe(std::min(std::max(lGuess, 1L), lSegment))) {
            while (lFits < lSegment && probe(std::min(lFits + lStep, lSegment)))
                lStep *= 2;
        } else {
            while (lOverflows > 1 && !probe(std::max(lOverflows - lStep, 1L)))
                lStep *= 2;
        }
        while (lOverflows > 0 && lOverflows - lFits > 1)
            probe(lFits + (lOverflows - lFits) / 2);
    }
    if (lFits > 0) {
        end.bMeasured = true;
        end.lHeight = fitsSize.lHeight;
    }
    end.lFitted = lFits;

    if (lOverflows < 0) {
        // Everything up to the line feed (taken with the line) or the end fits.
        end.lNext = lStart + lSegment + (lStart + lSegment < lLength ? 1 : 0);
        return end;
    }

    // Overflow at character c; n is the code point after it.
    const long c = lStart + lOverflows - 1;
    const wchar_t n = c + 1 < lLength ? pText[c + 1] : 0;
    if (IsBreakableIdeograph(n)) {
        // The line ends before c, and c begins the next line.
        if (c == 0)
            end.bNothingFits = true;
        end.lNext = c;
        return end;
    }
    // The last space seen: a space right after one of the characters taken.
    long lLastSpace = -1;
    for (long j = c; j >= lStart; --j) {
        if (j + 1 < lLength && pText[j + 1] == g_cSpace) {
            lLastSpace = j + 1;
            break;
        }
    }
    if (n == g_cSpace || lLastSpace < 0)
        end.lNext = c + 1;   // c stays on the line although the line is then too wide
    else
        end.lNext = lLastSpace + 1;   // the line ends with its last space
    return end;
}

void CVXTextFit::Justify(short nUnused, const wchar_t* pText, QRect& rect, int nUnused2, long& lUsed,
                         long& lConsumed) const
{
    Q_UNUSED(nUnused)
    Q_UNUSED(nUnused2)
    lUsed = 0;
    lConsumed = 0;
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    rect.getCoords(&x1, &y1, &x2, &y2);
    const long lRoom = static_cast<long>(x2) - x1;
    const long lBottom = y2;
    const long lLength = pText ? TextLength(pText) : 0;

    long lConsumedSoFar = 0;
    long lLines = 0;
    long lLineHeight = 0;   // kept across lines: an unmeasured line counts with the last height
    long lLineTop = y1;
    long lGuess = 1;
    for (;;) {
        const long lStart = lConsumedSoFar;
        if (lStart < lLength) {
            const LineEnd end = BreakLine(pText, lLength, lStart, lRoom, lGuess);
            if (end.bNothingFits)
                return;
            if (end.bMeasured)
                lLineHeight = end.lHeight;
            if (end.lFitted > 0)
                lGuess = end.lFitted;
            lConsumedSoFar = end.lNext;
        }
        ++lLines;
        lLineTop -= lLineHeight;

        if (lConsumedSoFar >= lLength || !m_bMultiRow || lLineHeight + lBottom > lLineTop)
            break;
        if (lConsumedSoFar == lStart) {
            // An empty line: its first character is wider than the room and an
            // ideograph follows it. Every further line would be this same
            // empty line, lowering the top by the same height until the
            // bottom is reached; count those lines at once. With no height
            // the bottom is never reached: the rest does not fit.
            if (lLineHeight > 0) {
                const long lMore = (lLineTop - lLineHeight - lBottom) / lLineHeight + 1;
                lLines += lMore;
                lLineTop -= lMore * lLineHeight;
            }
            break;
        }
    }
    lUsed = (static_cast<long>(y1) - lLineTop) + lLines;
    lConsumed = lConsumedSoFar;
}

long CVXTextFit::ComputeDeltas(int& nTotal, const wchar_t* pText, unsigned int& nCount, bool, unsigned int, int*,
                               int, wchar_t*, int*, int& nLast) const
{
    const QSize sizeA = m_metrics.size(Qt::TextSingleLine, QStringLiteral("A"));
    const QString strLine = QString::fromUcs4(reinterpret_cast<const uint*>(pText), static_cast<int>(nCount));
    const int nWidth =
        m_metrics.boundingRect(QRect(0, 0, sizeA.width(), sizeA.height()), Qt::TextSingleLine, strLine).width();
    nTotal += nWidth;
    nCount = 0;
    nLast = 0;
    return PackTextSize(nWidth, sizeA.height());
}

long CVXObject::TestDrawHeight(short nMode, long nRoom, long& nHeight, QString* pRest, short& nOverflow)
{
    const int x1 = getLeft() + getMarginLeft() + 10;
    const int x2 = getRight() - getMarginRight() - 11;
    const int y1 = getTop() - getMarginTop() - 10;
    // A room beyond the range of the rectangle's coordinates is as good as
    // unlimited (or none).
    const long lBottom = std::max<long>(std::min<long>(static_cast<long>(y1) - nRoom, INT32_MAX), INT32_MIN);
    QRect rect;
    rect.setCoords(x1, y1, x2, static_cast<int>(lBottom));

    const QVector<uint> text = getValue().toString().toUcs4();
    const long lLength = text.size();
    std::vector<wchar_t> buffer(text.begin(), text.end());
    buffer.push_back(0);

    long lUsed = 0;
    long lConsumed = 0;
    CVXTextFit(*this).Justify(0, buffer.data(), rect, 0, lUsed, lConsumed);

    if (pRest && lConsumed < lLength) {
        *pRest = QString::fromUcs4(text.constData() + lConsumed, static_cast<int>(lLength - lConsumed));
        setValue(QVariant(QString::fromUcs4(text.constData(), static_cast<int>(lConsumed))));
    }
    if (nMode != 0)
        setBottom(static_cast<int>(y1 - lUsed - getMarginBottom() - 10));
    nHeight = lUsed + getMarginTop() + getMarginBottom() + 20;
    nOverflow = lConsumed < lLength ? 1 : 0;
    return 0;
}
