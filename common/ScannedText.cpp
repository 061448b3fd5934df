/*
 * Reads one text by position and undoes the escapes of texts quoted inside other texts, without
 * building a decoded copy. At answers QChar() outside the text, so the look-aheads need no bounds
 * checks of their own. Decoded is the core: Before, Read and EscapedQuote build on it, while
 * QuoteAt and OpeningAt describe an opening quote that ClosingQuote takes to find the value's end.
 * Positions and lengths count characters as written, not as decoded. The text is held by reference
 * and must outlive the object; const methods change the read count too, so threads cannot share
 * one object unguarded.
 */
#include "ScannedText.h"

namespace SecretMask {

namespace {

const int kPercentLevels = 3;
const int kLongestEntity = 7;   // the digits or letters of "&#1234567;", "&quot;"
constexpr AsciiSet kEscapeEnds("0123456789abcdefABCDEFnrt");
constexpr AsciiSet kEscapedWhiteSpace("nrt");
constexpr AsciiSet kEscapedLineBreak("nr");
// What a backslash escapes as it stands in JSON and script texts.
constexpr AsciiSet kEscapedSigns("\"'/");

// A quote behind n backslashes is quoted at level L when n is 2^L - 1 and a
// run of 2^(L+1) backslashes more escapes backslashes of the text inside: so
// n belongs to level L when n mod 2^(L+1) is 2^L - 1.
bool IsQuoteLevel(int nBackslashes)
{
    return nBackslashes == 0 || nBackslashes == 1 || nBackslashes == 3 || nBackslashes == 7 || nBackslashes == 15;
}

}  // namespace

// A result of kLongestBackslashRun + 1 means the run is too long to be an escape: the character
// after it may be one more backslash, so callers must reject that count.
int ScannedText::BackslashesAt(int nPos) const
{
    int nRun = 0;
    while (nRun <= kLongestBackslashRun && At(nPos + nRun) == QLatin1Char('\\'))
        ++nRun;
    return nRun;
}

QChar ScannedText::Before(int nPos, int* pLength) const
{
    int nLength = 1;
    QChar before = At(nPos - 1);
    if (nPos <= 0) {
        before = QLatin1Char(' ');
    } else if (kEscapedWhiteSpace.Has(before) && At(nPos - 2) == QLatin1Char('\\')) {
        before = QLatin1Char(' ');
        nLength = 2;
    } else if (kEscapeEnds.Has(before)) {
        // "%XX", "%25XX" or "\uXXXX" ending right before nPos.
        for (const int nStart : {nPos - 3, nPos - 5, nPos - 6}) {
            int nEscape = 0;
            const QChar decoded = Decoded(nStart, nEscape);
            // Only an escape that ends exactly at nPos counts. For "t" in "%26token" nPos is 3:
            // the start 0 decodes to "&" with a span of 3, and 0 + 3 meets nPos.
            if (nEscape > 1 && nStart + nEscape == nPos) {
                before = decoded;
                nLength = nEscape;
                break;
            }
        }
    }
    if (pLength)
        *pLength = nLength;
    return before;
}

QChar ScannedText::Decoded(int nPos, int& nLength) const
{
    const QChar c = At(nPos);
    nLength = 1;
    QChar decoded;
    if (c == QLatin1Char('%')) {
        // Decoded as often as it encodes another "%XX".
        for (int nLevel = 0; nLevel < kPercentLevels && (nLevel == 0 || decoded == QLatin1Char('%')); ++nLevel) {
            // "%252526" goes "25" to "%" (span 3), "25" to "%" (span 5), "26" to "&" (span 7). A
            // level without two hex digits keeps the result so far: "%25zz" is "%" with a span of
            // 3.
            const int nHigh = HexValue(At(nPos + nLength));
            const int nLow = nHigh < 0 ? -1 : HexValue(At(nPos + nLength + 1));
            if (nLow < 0)
                break;
            decoded = QChar(static_cast<ushort>(nHigh << 4 | nLow));
            nLength += 2;
        }
        return decoded;
    }
    if (c == QLatin1Char('&'))
        return EntityAt(nPos, nLength);
    if (c != QLatin1Char('\\'))
        return c;
    const int nU = nPos + BackslashesAt(nPos);
    if (nU - nPos <= kLongestBackslashRun && kEscapedSigns.Has(At(nU))) {
        nLength = nU - nPos + 1;
        return At(nU);
    }
    ushort uValue = 0;
    for (int i = 1; i <= 4; ++i) {
        const int nDigit = HexValue(At(nU + i));
        if (nU - nPos > kLongestBackslashRun || At(nU) != QLatin1Char('u') || nDigit < 0) {
            // "\\" is a backslash, escaped once for each level of quoting.
            nLength = nU - nPos > 1 && nU - nPos <= kLongestBackslashRun ? nU - nPos : 1;
            return nLength > 1 ? QLatin1Char('\\') : QChar();
        }
        uValue = static_cast<ushort>(uValue << 4 | nDigit);
    }
    nLength = nU - nPos + 5;
    return QChar(uValue);
}

QChar ScannedText::Read(int nPos, int& nLength) const
{
    const QChar decoded = Decoded(nPos, nLength);
    return decoded.isNull() ? At(nPos) : decoded;
}

QChar ScannedText::EntityAt(int nPos, int& nLength) const
{
    // "&#34;" and "&#x22;" of any character; of the named ones, those around values.
    const int nBase = At(nPos + 1) != QLatin1Char('#') ? 0 : (At(nPos + 2).unicode() | 0x20) == 'x' ? 16 : 10;
    // The division gives the length of the prefix after "&": 0 for a name, 1 for "#" (10 / 8), 2
    // for "#x" (16 / 8).
    const int nFirst = nPos + 1 + nBase / 8;
    int nEnd = nFirst;
    uint uValue = 0;
    // The limit of seven digits also keeps uValue from overflowing: the largest is 0xFFFFFFF. For
    // a named entity only nEnd matters, and uValue is not used.
    for (int nDigit = 0; nEnd - nFirst < kLongestEntity; ++nEnd, uValue = uValue * nBase + nDigit) {
        nDigit = nBase == 16 || IsAsciiDigit(At(nEnd)) ? HexValue(At(nEnd)) : -1;
        if (nBase > 0 ? nDigit < 0 : !IsAsciiLetter(At(nEnd)))
            break;
    }
    QChar c = nBase > 0 && uValue <= 0xFFFF ? QChar(static_cast<ushort>(uValue)) : QChar();
    // The last character of each string is what the name before it stands for.
    for (const char* pszEntity : {"quot\"", "amp&", "lt<", "gt>", "apos'"}) {
        const QLatin1String name = QLatin1String(pszEntity).chopped(1);
        if (nBase == 0 && QStringView(m_strText).mid(nFirst, nEnd - nFirst).compare(name, Qt::CaseInsensitive) == 0)
            c = QLatin1Char(pszEntity[name.size()]);
    }
    // Without the closing ";", or with a value that no single QChar holds, the "&" stands for
    // itself with length 1.
    nLength = nEnd > nFirst && At(nEnd) == QLatin1Char(';') && !c.isNull() ? nEnd + 1 - nPos : 1;
    return nLength > 1 ? c : QChar();
}

bool ScannedText::Holds(int nPos, QLatin1String word) const
{
    for (int i = 0; i < word.size(); ++i) {
        if (At(nPos + i) != QLatin1Char(word[i]))
            return false;
    }
    return true;
}

ScannedText::Quote ScannedText::QuoteAt(int nPos) const
{
    const QChar c = At(nPos);
    if (c == QLatin1Char('"') || c == QLatin1Char('\''))
        return Quote{1, 0, c, false, QChar()};
    if (c == QLatin1Char('\\')) {
        const int nRun = BackslashesAt(nPos);
        // Three backslashes and a quote give length 4 at level 3. Two are no level, and
        // EscapedQuote refuses them as well, because that escape ends in the quote sign itself.
        if (At(nPos + nRun) == QLatin1Char('"') && IsQuoteLevel(nRun))
            return Quote{nRun + 1, nRun, QLatin1Char('"'), false, QChar()};
    }
    return c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('&') ? EscapedQuote(nPos) : Quote();
}

ScannedText::Quote ScannedText::EscapedQuote(int nPos) const
{
    // "\u0022", "%22", "&quot;": not a quote behind backslashes, which QuoteAt reads.
    int nLength = 0;
    const bool bQuote = Decoded(nPos, nLength) == QLatin1Char('"') && nLength > 1
                        && At(nPos + nLength - 1) != QLatin1Char('"');
    return bQuote ? Quote{nLength, 0, QLatin1Char('"'), true, QChar()} : Quote();
}

ScannedText::Quote ScannedText::OpeningAt(int nPos) const
{
    const Quote quote = QuoteAt(nPos);
    if (quote.nLength > 0)
        return quote;
    const QChar c = At(nPos);
    for (const char16_t* pszPair : {u"{}", u"[]", u"()", u"“”", u"‘’", u"「」", u"『』"}) {
        if (c == QChar(pszPair[0]))
            return Quote{1, 0, QChar(pszPair[1]), false, c};
    }
    constexpr AsciiSet kStringPrefixes("bBrRuU");
    if (kStringPrefixes.Has(c) && !IsAsciiAlnum(At(nPos + 1))) {
        const Quote prefixed = QuoteAt(nPos + 1);
        // Only a bare quote may follow the prefix; the length of 2 covers both, so the value
        // starts after the quote.
        return prefixed.nLength == 1 ? Quote{2, 0, prefixed.mark, false, QChar()} : Quote();
    }
    const QLatin1String kCData("<![CDATA[");
    // No opener is set here, so a "[" inside the section does not nest.
    return Holds(nPos, kCData) ? Quote{kCData.size(), 0, QLatin1Char(']'), false, QChar()} : Quote();
}

bool ScannedText::IsClosingMark(QChar c)
{
    return c == QLatin1Char(']') || c == QChar(u'”') || c == QChar(u'’') || c == QChar(u'」') || c == QChar(u'』');
}

ScannedText::Closing ScannedText::ClosingQuote(int nValue, const Quote& quote) const
{
    constexpr AsciiSet kEscapeStarts("\\%&");
    int nRun = 0;     // backslashes right before nPos
    int nDepth = 0;   // brackets opened inside
    for (int nPos = nValue; nPos < Size(); ++nPos) {
        const QChar c = At(nPos);
        if (IsLineBreak(c))
            return Closing{nPos, 0};
        if (quote.bEscape) {
            // The span tells the levels of encoding apart: in a value opened by "%22" (3), a
            // "%2522" (5) is content.
            if (kEscapeStarts.Has(c) && EscapedQuote(nPos).nLength == quote.nLength)
                return Closing{nPos, quote.nLength};
        } else if (c == QLatin1Char('\\')) {
            ++nRun;
            continue;
        } else if (c == quote.opener) {
            ++nDepth;
        } else if (c == quote.mark && nDepth > 0) {
            // A bracket pair opened inside closes first: in "{a{b}c}" the first "}" only brings
            // the depth back to 0, and the second ends the value.
            --nDepth;
        } else if (c == quote.mark && nRun % (2 * (quote.nBackslashes + 1)) == quote.nBackslashes) {
            // At one backslash the run is taken mod 4: 1 closes, 3 is a quote nested deeper, and 5
            // closes again, its first four backslashes staying in the value.
            return Closing{nPos - quote.nBackslashes, quote.nBackslashes + 1};
        }
        nRun = 0;
    }
    return Closing{Size(), 0};
}

int ScannedText::LineBreakAt(int nPos) const
{
    const QChar c = At(nPos);
    if (c != QLatin1Char('\\'))
        return IsLineBreak(c) ? 1 : 0;
    const int nRun = BackslashesAt(nPos);
    return nRun <= kLongestBackslashRun && kEscapedLineBreak.Has(At(nPos + nRun)) ? nRun + 1 : 0;
}

int ScannedText::SkipBlanks(int nPos) const
{
    // Ends at the end of the text too, as QChar() is no blank.
    while (IsBlank(At(nPos)))
        ++nPos;
    return nPos;
}

int ScannedText::SkipWhiteSpace(int nPos) const
{
    for (;;) {
        nPos = SkipBlanks(nPos);
        const int nRun = BackslashesAt(nPos);
        const bool bTab = nRun > 0 && nRun <= kLongestBackslashRun && At(nPos + nRun) == QLatin1Char('t');
        const int nSkipped = LineBreakAt(nPos) > 0 ? LineBreakAt(nPos) : bTab ? nRun + 1 : 0;
        if (nSkipped == 0)
            return nPos;
        // Each round moves on by at least one character, so the loop ends; "\r\n" takes two
        // rounds.
        nPos += nSkipped;
    }
}

int ScannedText::SlashAt(int nPos, int nEscape) const
{
    const QChar c = At(nPos);
    if (c == QLatin1Char('/'))
        return 1;
    // The run must match exactly: with nEscape 1, "\/" gives 2, but two backslashes before the
    // slash give 0. EndsAddressAt relies on this to let an address go on over a backslash, which
    // would otherwise end it.
    const bool bEscaped = nEscape > 0 && c == QLatin1Char('\\') && BackslashesAt(nPos) == nEscape
                          && At(nPos + nEscape) == QLatin1Char('/');
    return bEscaped ? nEscape + 1 : 0;
}

}  // namespace SecretMask
