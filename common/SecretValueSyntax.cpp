#include "SecretValueSyntax.h"

#include "SecretChars.h"
#include "SecretNames.h"

namespace SecretMask {

namespace {

// What ends an unquoted value in ASCII, besides white space: quotes, the
// backslash of an escape and the "<" of markup.
constexpr AsciiSet kBareValueStops("\"'\\<`");
constexpr AsciiSet kPairSeparators("&;,");
// What ends a sentence, or closes what opened before the value.
constexpr AsciiSet kSentenceEnds(",.;:)]}>");
const int kMostTagsBeforeContent = 2;   // "<value><string>"
const int kLongestKeyKind = 32;         // "ENCRYPTED PRIVATE KEY"

// A credential token, or the name of a parameter; "*" too, so that masked
// credentials ("Bearer ***") read as credentials when masked again.
bool IsToken68Char(QChar c)
{
    constexpr AsciiSet kToken68("-._~+/*");
    return IsAsciiAlnum(c) || kToken68.Has(c);
}

// Whether c ends an unquoted value wherever it stands.
bool StopsBareValue(QChar c)
{
    const ushort u = c.unicode();
    return u <= 0x20 || u == 0x7F || kBareValueStops.Has(c) || (u >= 0x80 && EndsAddress(c));
}

// Whether a pair "name=" begins at nPos.
bool PairAt(const ScannedText& text, int nPos)
{
    int nEnd = nPos;
    int nLength = 1;
    QChar c;
    while (SecretNameReader::IsNameChar(c = text.Decoded(nEnd, nLength)))
        nEnd += nLength;
    return nEnd > nPos && c == QLatin1Char('=');
}

// The character at nPos as a value holds it, a "%XX" decoded with bPercent.
QChar ValueChar(const ScannedText& text, int nPos, bool bPercent, int& nLength)
{
    nLength = 1;
    const QChar c = text.At(nPos);
    const QChar decoded = bPercent && c == QLatin1Char('%') ? text.Decoded(nPos, nLength) : c;
    return nLength > 1 ? decoded : c;
}

// Whether an unquoted value ends at nPos: at a stop or before the next pair.
bool EndsBareValueAt(const ScannedText& text, int nPos, bool bPercent)
{
    int nLength = 1;
    const QChar c = ValueChar(text, nPos, bPercent, nLength);
    return StopsBareValue(c) || (kPairSeparators.Has(c) && PairAt(text, nPos + nLength));
}

// After the run of letters and signs beyond ASCII at nPos.
int RunBeyondAsciiEnd(const ScannedText& text, int nPos)
{
    while (text.At(nPos).unicode() >= 0x80 && !EndsAddress(text.At(nPos)))
        ++nPos;
    return nPos;
}

// After the letters and blanks from nPos, up to kLongestKeyKind of them.
int KeyKindEnd(const ScannedText& text, int nPos)
{
    const int nFrom = nPos;
    while (nPos - nFrom < kLongestKeyKind && (IsAsciiLetter(text.At(nPos)) || text.At(nPos) == QLatin1Char(' ')))
        ++nPos;
    return nPos;
}

}  // namespace

ValueSpan ValueAt(const ScannedText& text, int nPos, bool bPercent, bool bWholeLine)
{
    if (const ValueSpan key = PrivateKeyAt(text, nPos); key.nResume > nPos)
        return key;
    if (const ScannedText::Quote opening = text.OpeningAt(nPos); opening.nLength > 0) {
        const ScannedText::Closing closing = text.ClosingQuote(nPos + opening.nLength, opening);
        return ValueSpan{nPos + opening.nLength, closing.nEnd, closing.nEnd + closing.nCloseLength};
    }
    const int nEnd = BareValueEnd(text, nPos, bPercent, bWholeLine);
    return ValueSpan{nPos, nEnd, nEnd};
}

int BareValueEnd(const ScannedText& text, int nPos, bool bPercent, bool bWholeLine)
{
    int nEnd = nPos;
    int nKept = nPos;   // after the last character that does not end a sentence
    for (;;) {
        int nLength = 1;
        const QChar c = ValueChar(text, nEnd, bPercent, nLength);
        if (bWholeLine && IsBlank(c)) {
            nEnd = text.SkipBlanks(nEnd);
            if (text.At(nEnd).unicode() >= 0x80 && text.At(nEnd).isLetter())
                break;   // a reason after the value
        } else if (c.unicode() < 0x80) {
            if (bWholeLine ? StopsBareValue(c) : EndsBareValueAt(text, nEnd, bPercent))
                return StopsBareValue(c) ? nKept : nEnd;   // before the next pair, its signs all belong to it
            nEnd += nLength;
            nKept = bWholeLine || !kSentenceEnds.Has(c) ? nEnd : nKept;
        } else {
            const int nRunEnd = RunBeyondAsciiEnd(text, nEnd);
            // Letters beyond ASCII that end the value, or open it, are the text around it.
            if (nRunEnd == nEnd || (nEnd == nPos ? !bWholeLine : StopsBareValue(text.At(nRunEnd))))
                break;
            nEnd = nKept = nRunEnd;
        }
    }
    return nKept;
}

ValueSpan PrivateKeyAt(const ScannedText& text, int nPos)
{
    const QLatin1String kBegin("-----BEGIN "), kEnd("-----END"), kDashes("-----"), kPrivate("PRIVATE KEY");
    const int nKindEnd = text.Holds(nPos, kBegin) ? KeyKindEnd(text, nPos + kBegin.size()) : nPos;
    if (nKindEnd - nPos < kBegin.size() + kPrivate.size() || !text.Holds(nKindEnd - kPrivate.size(), kPrivate)
        || !text.Holds(nKindEnd, kDashes))
        return ValueSpan{nPos, nPos, nPos};
    const int nFrom = nKindEnd + kDashes.size();
    int nEnd = nFrom;
    while (nEnd < text.Size() && !text.Holds(nEnd, kEnd))
        ++nEnd;
    const int nEndKind = nEnd < text.Size() ? KeyKindEnd(text, nEnd + kEnd.size()) : nEnd;
    return ValueSpan{nFrom, nEnd, text.Holds(nEndKind, kDashes) ? nEndKind + kDashes.size() : nEndKind};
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
        if (const int nValue = nEnd + 1; text.At(nEnd) == QLatin1Char('=') && text.At(nValue) != QLatin1Char('=')) {
            const bool bQuoted = text.QuoteAt(nValue).nLength > 0;   // name=value
            nEnd = bQuoted ? ValueAt(text, nValue, false, false).nResume : BareValueEnd(text, nValue, false, false);
        }
        while (text.At(nEnd) == QLatin1Char('='))   // a token's padding
            ++nEnd;
        nLast = nEnd;
        const int nNext = text.SkipBlanks(nEnd);
        nPos = text.At(nNext) == QLatin1Char(',') ? text.SkipBlanks(nNext + 1) : -1;
    }
    return nLast;
}

int TagEnd(const ScannedText& text, int nPos)
{
    constexpr AsciiSet kTagEnds("<>");
    while (nPos < text.Size() && !kTagEnds.Has(text.At(nPos)))
        ++nPos;
    return text.At(nPos) == QLatin1Char('>') ? nPos : -1;
}

int ElementContentStart(const ScannedText& text, int nPos)
{
    nPos = text.SkipWhiteSpace(nPos);
    for (int nTag = 0; nTag < kMostTagsBeforeContent && text.At(nPos) == QLatin1Char('<'); ++nTag) {
        const int nTagEnd = IsAsciiLetter(text.At(nPos + 1)) ? TagEnd(text, nPos + 1) : -1;
        if (nTagEnd < 0)
            break;
        nPos = text.SkipWhiteSpace(nTagEnd + 1);
    }
    return nPos;
}

}  // namespace SecretMask
