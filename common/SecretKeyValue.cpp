#include "SecretKeyValue.h"

#include "SecretNames.h"

#include <algorithm>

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
const int kLongestPrefix = 64;          // an XML namespace prefix
const int kLongestSeparators = 64;      // "_", "-" and "." before a name's first letter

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

// Where an unquoted value from nPos ends: at white space (bWholeLine: the
// line's end, or a blank before letters beyond ASCII), a quote, a backslash,
// "<", punctuation beyond ASCII, or (not bWholeLine) "&", ";", "," before a
// pair; with whatever signs it holds ("Rpt#2024"), less a sentence's end ("S,
// please retry") and letters beyond ASCII after it ("v=2不存在"); one that
// opens with them is a reason ("已过期"). bPercent: "%XX" is what it encodes.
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

// The value that begins at nPos: a private key block, quoted or not; opened
// by a quote or bracket of any kind (ScannedText::OpeningAt), to its partner or
// its line's end; else as BareValueEnd reads it.
SecretValue ValueAt(const ScannedText& text, int nPos, bool bPercent, bool bWholeLine)
{
    if (const SecretValue key = PrivateKeyAt(text, nPos); key.bFound)
        return key;
    if (const ScannedText::Quote opening = text.OpeningAt(nPos); opening.nLength > 0) {
        // A quoted private key block: the block, over whatever lines it takes.
        if (const SecretValue key = PrivateKeyAt(text, nPos + opening.nLength); key.bFound)
            return key;
        const ScannedText::Closing closing = text.ClosingQuote(nPos + opening.nLength, opening);
        return SecretValue{true, true, nPos + opening.nLength, closing.nEnd, closing.nEnd + closing.nCloseLength};
    }
    const int nEnd = BareValueEnd(text, nPos, bPercent, bWholeLine);
    return SecretValue{true, true, nPos, nEnd, nEnd};
}

// After the credentials at nPos: a token ("Bearer …") or parameters separated
// by "," ("Digest username=\"u\", response=\"…\""); nPos when none begins there.
int CredentialsEnd(const ScannedText& text, int nPos)
{
    int nLast = nPos;
    while (nPos >= 0) {
        int nEnd = nPos;
        while (IsToken68Char(text.At(nEnd)))
            ++nEnd;
        if (nEnd == nPos)
            break;
        if (text.At(nEnd) == QLatin1Char('=') && text.At(nEnd + 1) != QLatin1Char('='))   // name=value
            nEnd = ValueAt(text, nEnd + 1, false, false).nResume;
        while (text.At(nEnd) == QLatin1Char('='))   // a token's padding
            ++nEnd;
        nLast = nEnd;
        const int nNext = text.SkipBlanks(nEnd);
        nPos = text.At(nNext) == QLatin1Char(',') ? text.SkipBlanks(nNext + 1) : -1;
    }
    return nLast;
}

// The ">" that ends the tag that goes on at nPos, before the next "<"; -1 when none does.
int TagEnd(const ScannedText& text, int nPos)
{
    constexpr AsciiSet kTagEnds("<>");
    while (nPos < text.Size() && !kTagEnds.Has(text.At(nPos)))
        ++nPos;
    return text.At(nPos) == QLatin1Char('>') ? nPos : -1;
}

// After the tags and white space before an element's content at nPos ("<value><string>").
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

// "=", ":", and the full-width "：" and "＝" of Chinese texts.
bool IsKeySeparator(QChar c)
{
    return c == QLatin1Char('=') || c == QLatin1Char(':') || c.unicode() == 0xFF1A || c.unicode() == 0xFF1D;
}

QStringView Part(const ScannedText& text, int nPos, int nEnd)
{
    return QStringView(text.String()).mid(nPos, nEnd - nPos);
}

// Whether the word (ASCII, lower case) stands at nPos in either case.
bool WordAt(const ScannedText& text, int nPos, QLatin1String word)
{
    for (int i = 0; i < word.size(); ++i) {
        if ((text.At(nPos + i).unicode() | 0x20) != static_cast<ushort>(word[i].unicode()))
            return false;
    }
    return !SecretNameReader::IsNameChar(text.At(nPos + word.size()));
}

// After the run of ASCII letters at nPos.
int WordEnd(const ScannedText& text, int nPos)
{
    while (IsAsciiLetter(text.At(nPos)))
        ++nPos;
    return nPos;
}

// After the name at nPos, however long: Chinese letters, or name characters
// with their escapes decoded ("auth\u0049d", "auth%2549d").
int NameEnd(const ScannedText& text, int nPos)
{
    int nEnd = nPos;
    if (IsChineseLetter(text.At(nPos))) {
        while (IsChineseLetter(text.At(++nEnd))) {
        }
        return nEnd;
    }
    for (int nLength = 1; SecretNameReader::IsNameChar(text.Decoded(nEnd, nLength)); nEnd += nLength) {
    }
    return nEnd;
}

// Whether the name can only mean a secret: a word that also names ordinary
// things is no guess on a stranger's text.
bool IsSecretName(const ScannedText& text, int nPos, int nEnd, ValueSyntax& syntax)
{
    if (IsChineseLetter(text.At(nPos)))
        return KindOfChineseName(Part(text, nPos, nEnd)) == NameKind::Secret;
    SecretNameReader reader;
    for (int nLength = 0; nPos < nEnd; nPos += nLength)
        reader.Add(text.Decoded(nPos, nLength));
    return reader.Kind(syntax) == NameKind::Secret;
}

// Whether "<" or "<prefix:" stands before the name at nPos.
bool IsElementName(const ScannedText& text, int nPos)
{
    int nBefore = nPos - 1;
    if (text.At(nBefore) == QLatin1Char(':')) {
        --nBefore;
        while (nPos - nBefore <= kLongestPrefix && SecretNameReader::IsNameChar(text.At(nBefore)))
            --nBefore;
    }
    return text.At(nBefore) == QLatin1Char('<');
}

// The length of what closes the name that ends at nEnd: its quote, bracket or both ("['password']").
int NameCloseLength(const ScannedText& text, int nEnd)
{
    const int nQuote = text.QuoteAt(nEnd).nLength;
    return nQuote + (ScannedText::IsClosingMark(text.At(nEnd + nQuote)) ? 1 : 0);
}

// Where the value that a label "value" at nPos names begins, one word before
// the label allowed ("rejected value [S]"), after its quote, blanks and
// separator; nPos when no such label stands there.
int AfterValueLabel(const ScannedText& text, int nPos)
{
    const QLatin1String kValue("value");
    const int nLabel = WordAt(text, nPos, kValue) ? nPos : text.SkipBlanks(WordEnd(text, nPos));
    if (!WordAt(text, nLabel, kValue))
        return nPos;
    int nValue = text.SkipBlanks(nLabel + 5 + text.QuoteAt(nLabel + 5).nLength);
    int nLength = 0;
    if (IsKeySeparator(text.Decoded(nValue, nLength)))
        nValue = text.SkipBlanks(nValue + nLength);
    return text.LineBreakAt(nValue) > 0 || nValue >= text.Size() ? nPos : nValue;
}

// Whether words follow at nPos, as in a message about a field ("must not be
// null"), not a scheme and its credentials.
bool IsProse(const ScannedText& text, int nPos)
{
    const int nFirstEnd = WordEnd(text, nPos);
    const int nSecond = text.SkipBlanks(nFirstEnd);
    const int nSecondEnd = WordEnd(text, nSecond);
    const QChar after = text.At(nSecondEnd);
    return nFirstEnd > nPos && nSecond > nFirstEnd && nSecondEnd > nSecond && !SecretNameReader::IsNameChar(after)
           && after != QLatin1Char('=') && !IsAuthorizationScheme(Part(text, nPos, nFirstEnd));
}

// Where the value paired with a secret name begins, and how it is read.
struct Pairing
{
    ValueSyntax syntax = ValueSyntax::Bare;
    int nValue = -1;          // -1: none
    bool bPercent = false;    // the separator is a "%XX": so are the value's
    bool bWholeLine = false;  // an element's content: to the line's end
    bool bField = false;      // a field named in a message: words after it are no value
};

Pairing PairingAfter(const ScannedText& text, int nPos, int nEnd)
{
    Pairing pairing;
    if (IsElementName(text, nPos)) {
        // "<sessionKey>…</sessionKey>": the attributes of no secret's element
        // are read; "<password/>" holds nothing.
        const bool bTagGoesOn = text.At(nEnd) == QLatin1Char('>') || text.At(nEnd).isSpace();
        const int nTagEnd = IsSecretName(text, nPos, nEnd, pairing.syntax) && bTagGoesOn ? TagEnd(text, nEnd) : -1;
        if (nTagEnd >= 0 && text.At(nTagEnd - 1) != QLatin1Char('/'))
            pairing.nValue = ElementContentStart(text, nTagEnd + 1);
        pairing.bWholeLine = true;
        return pairing;
    }
    const int nClose = NameCloseLength(text, nEnd);
    const int nSeparator = text.SkipBlanks(nEnd + nClose);
    int nLength = 0;
    const QChar separator = text.Decoded(nSeparator, nLength);
    // Most words are no names: a word is read as one only where a value may follow it.
    if ((nClose == 0 && !IsKeySeparator(separator))
        || !IsSecretName(text, nPos, nEnd, pairing.syntax))
        return pairing;
    if (IsKeySeparator(separator)) {
        pairing.bPercent = text.At(nSeparator) == QLatin1Char('%');
        int nValue = nSeparator + nLength;
        nValue += separator == QLatin1Char('=') && text.At(nValue) == QLatin1Char('>') ? 1 : 0;   // "=>"
        const bool bWordsMayFollow = separator == QLatin1Char(':') && IsBlank(text.At(nValue));
        nValue = text.SkipBlanks(nValue);
        // A value on the next line: after a quoted name ("sessionKey":), or one that is quoted itself.
        const int nNextLine = text.LineBreakAt(nValue) > 0 ? text.SkipWhiteSpace(nValue) : nValue;
        nValue = nClose > 0 || text.QuoteAt(nNextLine).nLength > 0 ? nNextLine : nValue;
        pairing.nValue = AfterValueLabel(text, nValue);
        const bool bDotted = text.At(nPos - 1) == QLatin1Char('.') || Part(text, nPos, nEnd).contains(QLatin1Char('.'));
        pairing.bField = bWordsMayFollow && pairing.nValue == nValue && (nClose > 0 || bDotted);
        return pairing;
    }
    // The name apart from its value: in a start tag, or before a "value" label.
    const int nLabel = text.At(nSeparator) == QLatin1Char(',') ? text.SkipWhiteSpace(nSeparator + 1) : nSeparator;
    const int nQuoted = nLabel + text.QuoteAt(nLabel).nLength;
    const int nLabelled = AfterValueLabel(text, nQuoted);
    if (text.At(nSeparator) == QLatin1Char('>'))
        pairing = Pairing{pairing.syntax, ElementContentStart(text, nSeparator + 1), false, true, false};
    else if (nLabelled > nQuoted)
        pairing.nValue = nLabelled;
    return pairing;
}

// A scheme and its credentials: a known scheme stays before its masked
// credentials ("Bearer ***", also "Bearer Bearer ***"), after any secret name;
// after "Authorization" (bAnyScheme) another word may be a credential.
SecretValue AuthorizationValue(const ScannedText& text, int nValue, bool bAnyScheme)
{
    int nSchemeEnd = nValue;
    while (SecretNameReader::IsNameChar(text.At(nSchemeEnd)))
        ++nSchemeEnd;
    const int nFrom = text.SkipBlanks(nSchemeEnd);
    const bool bKnown = IsAuthorizationScheme(Part(text, nValue, nSchemeEnd));
    if (nSchemeEnd == nValue || nFrom == nSchemeEnd || !(bKnown || bAnyScheme))
        return SecretValue();
    int nCredentials = nFrom;
    for (int nWordEnd = nFrom; bKnown; nWordEnd = nCredentials = text.SkipBlanks(nWordEnd)) {
        while (SecretNameReader::IsNameChar(text.At(nWordEnd)))
            ++nWordEnd;
        if (!IsBlank(text.At(nWordEnd)) || !IsAuthorizationScheme(Part(text, nCredentials, nWordEnd)))
            break;
    }
    const int nEnd = CredentialsEnd(text, nCredentials);
    return nEnd == nCredentials ? SecretValue() : SecretValue{true, true, bKnown ? nFrom : nValue, nEnd, nEnd};
}

// The value of a secret name, where the pairing says it begins.
SecretValue ValueOf(const ScannedText& text, const Pairing& pairing)
{
    if (text.OpeningAt(pairing.nValue).nLength == 0) {
        const bool bAuthorization = pairing.syntax == ValueSyntax::Authorization;
        if (const SecretValue value = AuthorizationValue(text, pairing.nValue, bAuthorization); value.bFound)
            return value;
    }
    const bool bWholeLine = pairing.bWholeLine || pairing.syntax == ValueSyntax::Cookies;
    SecretValue value = ValueAt(text, pairing.nValue, pairing.bPercent, bWholeLine);
    // Neither letters nor digits ("unexpected token: \"}\""): no secret.
    value.bHide = false;
    for (int nPos = value.nFrom; nPos < value.nEnd && !value.bHide; ++nPos)
        value.bHide = text.At(nPos).isLetterOrNumber();
    return value;
}

}  // namespace

bool KeyMayBeginAt(const ScannedText& text, int nPos, QChar before)
{
    const QChar c = text.At(nPos);
    if (IsChineseLetter(c))
        return !IsChineseLetter(before) && before != QLatin1Char('/');
    if (!IsAsciiAlnum(c) || IsAsciiAlnum(before) || before == QLatin1Char('\\'))
        return false;
    if (before == QLatin1Char('%') && HexValue(c) >= 0 && HexValue(text.At(nPos + 1)) >= 0)
        return false;   // the digits of a "%XX", also of one encoded again ("%252D")
    // The separators a name begins with ("--password", "$.password"), plain or
    // escaped, not those inside a name ("x%2Dtoken").
    for (int nBefore = nPos; SecretNameReader::IsSeparator(before); before = text.Before(nBefore)) {
        int nLength = 1;
        text.Before(nBefore, &nLength);
        nBefore -= nLength;
        if (nPos - nBefore > kLongestSeparators)
            return false;
    }
    return !IsAsciiAlnum(before) && before != QLatin1Char('\\') && before != QLatin1Char('/');
}

SecretValue KeyValueAt(const ScannedText& text, int nPos)
{
    const Pairing pairing = PairingAfter(text, nPos, NameEnd(text, nPos));
    if (pairing.nValue < 0 || (pairing.bField && IsProse(text, pairing.nValue)))
        return SecretValue();
    return ValueOf(text, pairing);
}

SecretValue BasicCredentialsAt(const ScannedText& text, int nPos)
{
    const int nToken = text.SkipBlanks(nPos + 5);
    if (!WordAt(text, nPos, QLatin1String("basic")) || nToken == nPos + 5)
        return SecretValue();
    int nEnd = nToken;
    while (IsAsciiAlnum(text.At(nEnd)) || text.At(nEnd) == QLatin1Char('+') || text.At(nEnd) == QLatin1Char('/'))
        ++nEnd;
    const int nDigits = nEnd - nToken;
    while (nEnd - nToken < nDigits + 2 && text.At(nEnd) == QLatin1Char('='))
        ++nEnd;
    const int nPadding = nEnd - nToken - nDigits;
    const bool bWhole = nPadding > 0 ? (nDigits + nPadding) % 4 == 0 : nDigits % 4 != 1;
    // Credentials are a name, a colon and a password, without control characters.
    const QByteArray decoded = QByteArray::fromBase64(Part(text, nToken, nEnd).toLatin1());
    const bool bCredentials = decoded.contains(':') && std::none_of(decoded.begin(), decoded.end(), [](char c) {
                                  return static_cast<uchar>(c) < 0x20 || static_cast<uchar>(c) == 0x7F;
                              });
    if (!bWhole || !bCredentials || IsAsciiAlnum(text.At(nEnd)))
        return SecretValue();
    return SecretValue{true, true, nToken, nEnd, nEnd};
}

SecretValue PrivateKeyAt(const ScannedText& text, int nPos)
{
    const QLatin1String kBegin("-----BEGIN "), kEnd("-----END"), kDashes("-----"), kPrivate("PRIVATE KEY");
    const int nKindEnd = text.Holds(nPos, kBegin) ? KeyKindEnd(text, nPos + kBegin.size()) : nPos;
    if (nKindEnd - nPos < kBegin.size() + kPrivate.size() || !text.Holds(nKindEnd - kPrivate.size(), kPrivate)
        || !text.Holds(nKindEnd, kDashes))
        return SecretValue();
    const int nFrom = nKindEnd + kDashes.size();
    int nEnd = nFrom;
    while (nEnd < text.Size() && !text.Holds(nEnd, kEnd))
        ++nEnd;
    const int nEndKind = nEnd < text.Size() ? KeyKindEnd(text, nEnd + kEnd.size()) : nEnd;
    return SecretValue{true, true, nFrom, nEnd, text.Holds(nEndKind, kDashes) ? nEndKind + kDashes.size() : nEndKind};
}

}  // namespace SecretMask
