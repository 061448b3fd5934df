#include "ScannedText.h"

#include "SecretChars.h"

namespace SecretMask {

namespace {

const int kPercentLevels = 3;
// The letters of the escapes "\n", "\r" and "\t".
constexpr AsciiSet kEscapedWhiteSpace("nrt");
constexpr AsciiSet kEscapedLineBreak("nr");

// A quote behind n backslashes is quoted at level L when n is 2^L - 1 and a
// run of 2^(L+1) backslashes more escapes backslashes of the text inside: so
// n belongs to level L when n mod 2^(L+1) is 2^L - 1.
bool IsQuoteLevel(int nBackslashes)
{
    return nBackslashes == 0 || nBackslashes == 1 || nBackslashes == 3 || nBackslashes == 7 || nBackslashes == 15;
}

bool ClosesAtLevel(int nRun, int nOpening)
{
    return nRun % (2 * (nOpening + 1)) == nOpening;
}

}  // namespace

int ScannedText::BackslashesAt(int nPos) const
{
    int nRun = 0;
    while (nRun <= kLongestBackslashRun && At(nPos + nRun) == QLatin1Char('\\'))
        ++nRun;
    return nRun;
}

QChar ScannedText::DecodedBefore(int nPos, QChar last) const
{
    if (nPos <= 0)
        return QLatin1Char(' ');
    if (kEscapedWhiteSpace.Has(last))
        return At(nPos - 2) == QLatin1Char('\\') ? QLatin1Char(' ') : last;
    const int nLow = HexValue(last);
    if (nLow < 0)
        return last;
    const QChar third = At(nPos - 3);
    const int nHigh = HexValue(At(nPos - 2));
    if (third == QLatin1Char('%'))
        return nHigh >= 0 ? QChar(static_cast<ushort>(nHigh << 4 | nLow)) : last;
    const QChar fifth = At(nPos - 5);
    if (nHigh >= 0 && fifth == QLatin1Char('%') && At(nPos - 4) == QLatin1Char('2') && third == QLatin1Char('5'))
        return QChar(static_cast<ushort>(nHigh << 4 | nLow));
    if (fifth == QLatin1Char('u') && At(nPos - 6) == QLatin1Char('\\')) {
        int nLength = 0;
        const QChar decoded = Decoded(nPos - 6, nLength);
        return nLength == 6 ? decoded : last;
    }
    return last;
}

QChar ScannedText::DecodedEscape(int nPos, int& nLength) const
{
    if (At(nPos) == QLatin1Char('%'))
        return DecodedPercent(nPos, nLength);
    const int nRun = BackslashesAt(nPos);
    const int nU = nPos + nRun;
    if (nRun > kLongestBackslashRun || At(nU) != QLatin1Char('u'))
        return QChar();
    ushort uValue = 0;
    for (int i = 1; i <= 4; ++i) {
        const int nDigit = HexValue(At(nU + i));
        if (nDigit < 0)
            return QChar();
        uValue = static_cast<ushort>(uValue << 4 | nDigit);
    }
    nLength = nRun + 5;
    return QChar(uValue);
}

QChar ScannedText::DecodedPercent(int nPos, int& nLength) const
{
    nLength = 1;
    QChar decoded;
    int nEnd = nPos + 1;   // after the "%" decoded so far
    for (int nLevel = 0; nLevel < kPercentLevels; ++nLevel) {
        const int nHigh = HexValue(At(nEnd));
        const int nLow = nHigh < 0 ? -1 : HexValue(At(nEnd + 1));
        if (nLow < 0)
            break;
        decoded = QChar(static_cast<ushort>(nHigh << 4 | nLow));
        nEnd += 2;
        nLength = nEnd - nPos;
        if (decoded != QLatin1Char('%'))
            break;
    }
    return decoded;
}

ScannedText::Quote ScannedText::QuoteFrom(int nPos) const
{
    Quote quote;
    const int nRun = BackslashesAt(nPos);
    const QChar mark = At(nPos + nRun);
    if ((mark == QLatin1Char('"') && IsQuoteLevel(nRun)) || (mark == QLatin1Char('\'') && nRun == 0)) {
        quote.nLength = nRun + 1;
        quote.nBackslashes = nRun;
        quote.mark = mark;
    }
    return quote;
}

ScannedText::Quote ScannedText::EscapedQuote(int nPos) const
{
    Quote quote;
    quote.mark = QLatin1Char('"');
    quote.bEscape = true;
    if (At(nPos) == QLatin1Char('&')) {
        // "&quot;" or "&#34;"
        for (const QLatin1String entity : {QLatin1String("&quot;"), QLatin1String("&#34;")}) {
            int n = 1;
            while (n < entity.size() && At(nPos + n).toLower() == QLatin1Char(entity[n]))
                ++n;
            if (n == entity.size()) {
                quote.nLength = n;
                return quote;
            }
        }
        return Quote();
    }
    int nLength = 0;
    if (Decoded(nPos, nLength) != QLatin1Char('"') || nLength < 2)
        return Quote();
    quote.nLength = nLength;
    return quote;
}

ScannedText::Closing ScannedText::ClosingQuote(int nValue, const Quote& quote) const
{
    if (quote.bEscape)
        return ClosingEscapedQuote(nValue, quote);
    int nRun = 0;   // backslashes right before nPos
    for (int nPos = nValue; nPos < Size(); ++nPos) {
        const QChar c = At(nPos);
        if (c == QLatin1Char('\\')) {
            ++nRun;
            continue;
        }
        if (c == quote.mark) {
            const bool bCloses = quote.mark == QLatin1Char('"') ? ClosesAtLevel(nRun, quote.nBackslashes)
                                                                : nRun % 2 == 0;
            if (bCloses) {
                const int nMarkBackslashes = quote.mark == QLatin1Char('"') ? quote.nBackslashes : 0;
                return Closing{nPos - nMarkBackslashes, nMarkBackslashes + 1};
            }
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            return Closing{nPos, 0};
        }
        nRun = 0;
    }
    return Closing{Size(), 0};
}

ScannedText::Closing ScannedText::ClosingEscapedQuote(int nValue, const Quote& quote) const
{
    constexpr AsciiSet kEscapeStarts("\\%&");
    for (int nPos = nValue; nPos < Size(); ++nPos) {
        const QChar c = At(nPos);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            return Closing{nPos, 0};
        if (kEscapeStarts.Has(c)) {
            const Quote closing = EscapedQuote(nPos);
            if (closing.nLength == quote.nLength)
                return Closing{nPos, closing.nLength};
        }
    }
    return Closing{Size(), 0};
}

int ScannedText::LineBreakAt(int nPos) const
{
    const QChar c = At(nPos);
    if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
        return 1;
    if (c != QLatin1Char('\\'))
        return 0;
    const int nRun = BackslashesAt(nPos);
    return nRun <= kLongestBackslashRun && kEscapedLineBreak.Has(At(nPos + nRun)) ? nRun + 1 : 0;
}

int ScannedText::SkipWhiteSpace(int nPos) const
{
    for (;;) {
        nPos = SkipBlanks(nPos);
        if (const int nBreak = LineBreakAt(nPos)) {
            nPos += nBreak;
            continue;
        }
        const int nRun = BackslashesAt(nPos);
        if (nRun == 0 || nRun > kLongestBackslashRun || At(nPos + nRun) != QLatin1Char('t'))
            return nPos;
        nPos += nRun + 1;
    }
}

}  // namespace SecretMask
