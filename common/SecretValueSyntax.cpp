#include "SecretValueSyntax.h"

#include "SecretChars.h"

namespace SecretMask {

namespace {

// A credential token, or the name of a parameter; "*" too, so that masked
// credentials ("Bearer ***") read as credentials when masked again.
bool IsToken68Char(QChar c)
{
    constexpr AsciiSet kToken68("-._~+/*");
    return IsAsciiAlnum(c) || kToken68.Has(c);
}

constexpr AsciiSet kParameterSeparators(",");
constexpr AsciiSet kCookieSeparators(",;");
constexpr AsciiSet kCookieNameEnds(",;=");
constexpr AsciiSet kElementContentEnds("<\r\n");

// What an unquoted value inside such a list holds: it ends at white space,
// quotes and punctuation beyond ASCII as an address does, and at the list's
// own separators.
bool IsListValueChar(QChar c, const AsciiSet& separators)
{
    return !EndsAddress(c) && !separators.Has(c);
}

// After the unquoted or quoted value at nPos.
int AfterValue(const ScannedText& text, int nPos, const AsciiSet& separators)
{
    int nEnd = AfterQuoted(text, nPos);
    if (nEnd == nPos) {
        while (IsListValueChar(text.At(nEnd), separators))
            ++nEnd;
    }
    return nEnd;
}

// Where the next item of a list separated by cSeparator begins after nEnd, or -1.
int NextItem(const ScannedText& text, int nEnd, QChar cSeparator)
{
    const int nNext = text.SkipBlanks(nEnd);
    return text.At(nNext) == cSeparator ? text.SkipBlanks(nNext + 1) : -1;
}

}  // namespace

int ValueEnd(const ScannedText& text, int nPos, const AsciiSet& ends, int nEscape, bool bPercentEnds)
{
    for (;;) {
        const QChar c = text.At(nPos);
        if (c.unicode() < 0x80) {
            if (const int nSlash = c == QLatin1Char('\\') ? text.SlashAt(nPos, nEscape) : 0) {
                if (ends.Has(QLatin1Char('/')))
                    return nPos;
                nPos += nSlash;
                continue;
            }
            if (EndsAddress(c) || ends.Has(c))
                return nPos;
            int nLength = 1;
            if (bPercentEnds && c == QLatin1Char('%')) {
                const QChar decoded = text.Decoded(nPos, nLength);
                if (nLength > 1 && (EndsAddress(decoded) || ends.Has(decoded)))
                    return nPos;
            }
            nPos += nLength;
            continue;
        }
        if (EndsAddress(c))
            return nPos;
        int nRunEnd = nPos + 1;
        while (text.At(nRunEnd).unicode() >= 0x80 && !EndsAddress(text.At(nRunEnd)))
            ++nRunEnd;
        if (text.EndsAddressAt(nRunEnd, nEscape))
            return nPos;
        nPos = nRunEnd;
    }
}

int CredentialsEnd(const ScannedText& text, int nPos)
{
    int nLast = nPos;
    while (nPos >= 0) {
        int nEnd = nPos;
        while (IsToken68Char(text.At(nEnd)))
            ++nEnd;
        if (nEnd == nPos)
            break;
        if (text.At(nEnd) == QLatin1Char('=') && text.At(nEnd + 1) != QLatin1Char('=')) {
            nEnd = AfterValue(text, nEnd + 1, kParameterSeparators);   // name=value
        } else {
            while (text.At(nEnd) == QLatin1Char('='))   // a token's padding
                ++nEnd;
        }
        nLast = nEnd;
        nPos = NextItem(text, nEnd, QLatin1Char(','));
    }
    return nLast;
}

int CookiesEnd(const ScannedText& text, int nPos)
{
    int nLast = nPos;
    while (nPos >= 0) {
        int nEnd = nPos;
        while (IsListValueChar(text.At(nEnd), kCookieNameEnds))
            ++nEnd;
        if (nEnd == nPos)
            break;
        if (text.At(nEnd) == QLatin1Char('='))
            nEnd = AfterValue(text, nEnd + 1, kCookieSeparators);
        nLast = nEnd;
        nPos = NextItem(text, nEnd, QLatin1Char(';'));
    }
    return nLast;
}

int AfterQuoted(const ScannedText& text, int nPos)
{
    const ScannedText::Quote quote = text.QuoteAt(nPos);
    if (quote.nLength == 0)
        return nPos;
    const ScannedText::Closing closing = text.ClosingQuote(nPos + quote.nLength, quote);
    return closing.nEnd + closing.nCloseLength;
}

int ElementContentEnd(const ScannedText& text, int nPos)
{
    while (nPos < text.Size() && !kElementContentEnds.Has(text.At(nPos)))
        ++nPos;
    return nPos;
}

}  // namespace SecretMask
