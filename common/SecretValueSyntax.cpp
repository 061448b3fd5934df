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
constexpr AsciiSet kBlockIndicatorSigns("+-0123456789");
constexpr AsciiSet kShapeSigns("+/=_.~%-");
constexpr AsciiSet kParameterEnds(",");
const int kMostTagsBeforeContent = 2;   // "<value><string>"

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

// The lines indented after a YAML block's indicator at nPos ("password: |").
ValueSpan BlockAt(const ScannedText& text, int nPos)
{
    int nLine = nPos + 1;
    while (kBlockIndicatorSigns.Has(text.At(nLine)))
        ++nLine;
    nLine = text.SkipBlanks(nLine);
    ValueSpan block{nPos, nPos, nPos};
    if (!IsLineBreak(text.At(nLine)))
        return block;
    for (nLine = text.AfterLineBreak(nLine); IsBlank(text.At(nLine)); nLine = text.AfterLineBreak(block.nEnd)) {
        const int nContent = text.SkipBlanks(nLine);
        block.nFrom = block.nFrom == nPos ? nContent : block.nFrom;
        for (block.nEnd = nContent; block.nEnd < text.Size() && !IsLineBreak(text.At(block.nEnd)); ++block.nEnd) {
        }
    }
    block.nResume = block.nEnd;
    return block;
}

}  // namespace

ValueSpan ValueAt(const ScannedText& text, int nPos, bool bPercent, bool bWholeLine)
{
    if (const ScannedText::Quote opening = text.OpeningAt(nPos); opening.nLength > 0) {
        const ScannedText::Closing closing = text.ClosingQuote(nPos + opening.nLength, opening);
        return ValueSpan{nPos + opening.nLength, closing.nEnd, closing.nEnd + closing.nCloseLength};
    }
    if (text.At(nPos) == QLatin1Char('|') || text.At(nPos) == QLatin1Char('>'))
        return BlockAt(text, nPos);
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

ValueSpan ShapedValueAt(const ScannedText& text, int nPos, bool bPercent)
{
    const ScannedText::Quote opening = text.OpeningAt(nPos);
    const int nFrom = nPos + opening.nLength;
    int nEnd = nFrom;
    for (QChar c; (IsAsciiAlnum(c = text.At(nEnd)) || kShapeSigns.Has(c))
                  && (c != QLatin1Char('%') || text.QuoteAt(nEnd).nLength == 0);)   // "%22" closes
        ++nEnd;
    const int nRun = text.BackslashesAt(nEnd);
    const bool bClosed = opening.bEscape ? text.QuoteAt(nEnd).nLength == opening.nLength
                                         : nRun == opening.nBackslashes && text.At(nEnd + nRun) == opening.mark;
    const int nClose = opening.nLength == 0 ? 0 : bClosed ? (opening.bEscape ? opening.nLength : nRun + 1) : -1;
    const bool bEnds = opening.nLength > 0 ? nClose > 0
                                           : EndsBareValueAt(text, nEnd, bPercent)
                                                 || (kSentenceEnds.Has(text.At(nEnd))
                                                     && EndsBareValueAt(text, nEnd + 1, bPercent));
    if (!bEnds || !IsShapedLikeSecret(QStringView(text.String()).mid(nFrom, nEnd - nFrom)))
        return ValueSpan{nPos, nPos, nPos};
    return ValueSpan{nFrom, nEnd, nEnd + nClose};
}

int ValueEnd(const ScannedText& text, int nPos, const AsciiSet& ends, int nEscape)
{
    for (;;) {
        const QChar c = text.At(nPos);
        const int nSlash = c == QLatin1Char('\\') ? text.SlashAt(nPos, nEscape) : 0;
        if (nSlash > 0 ? ends.Has(QLatin1Char('/')) : EndsAddress(c) || ends.Has(c))
            return nPos;
        if (nSlash > 0 || c.unicode() < 0x80) {
            nPos += qMax(nSlash, 1);
            continue;
        }
        const int nRunEnd = RunBeyondAsciiEnd(text, nPos);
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
        if (const int nValue = nEnd + 1; text.At(nEnd) == QLatin1Char('=') && text.At(nValue) != QLatin1Char('=')) {
            const bool bQuoted = text.QuoteAt(nValue).nLength > 0;   // name=value
            nEnd = bQuoted ? ValueAt(text, nValue, false, false).nResume : ValueEnd(text, nValue, kParameterEnds, 0);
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
