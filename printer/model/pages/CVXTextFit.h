#pragma once
// Text fitting of template objects: how much of an object's text fits into
// the height left on a page, with the object's font and width, in twips.

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>

class CVXObject;

// A measured size packed into one integer: width in twips in the low 32
// bits, height in twips in the high 32 bits.
long PackTextSize(int nWidth, int nHeight);
int PackedTextWidth(long lSize);
int PackedTextHeight(long lSize);

// Breaks text (UCS-4 code points ending with a 0) into lines with the font
// of one template object. The font is the object's family and point size
// only: bold and italic are not applied. One font and one metrics object
// serve every measurement of a fitter.
class CVXTextFit
{
public:
    // Reads FontName, FontSize, SpacingCol and MultiRow of the object.
    explicit CVXTextFit(const CVXObject& object);

    // Packed size of the first nCount code points laid out as one line, with
    // nSpacing extra twips per gap between two characters.
    long GetTextWidth(const wchar_t* pText, unsigned int nCount, int nSpacing) const;

    // Breaks pText into lines that fit rect (twips, y upward: x1 left, y1 top,
    // x2 right, y2 bottom, y1 > y2). lUsed: the height of the lines that fit
    // plus one twip per line; lConsumed: the code points they hold, line feeds
    // and spaces included. The short and int arguments are not used.
    void Justify(short nUnused, const wchar_t* pText, QRect& rect, int nUnused2, long& lUsed, long& lConsumed) const;

    // Kept for its contract only; nothing calls it. Measures nCount code
    // points as one line in a box the size of "A", adds the pixel width to
    // nTotal, zeroes nCount and nLast; returns the width and the height of "A"
    // packed (pixels).
    long ComputeDeltas(int& nTotal, const wchar_t* pText, unsigned int& nCount, bool, unsigned int, int*, int,
                       wchar_t*, int*, int& nLast) const;

private:
    struct Size
    {
        long lWidth = 0;    // twips
        long lHeight = 0;   // twips
    };
    struct LineEnd;

    Size Measure(const wchar_t* pText, long lCount, int nSpacing) const;
    LineEnd BreakLine(const wchar_t* pText, long lLength, long lStart, long lRoom, long lGuess) const;

    QFont m_font;
    QFontMetrics m_metrics;
    int m_nSpacingCol;   // twips between two characters
    bool m_bMultiRow;
};
