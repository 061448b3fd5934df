#include "SecretKeyValue.h"

#include "SecretChars.h"
#include "SecretNames.h"
#include "SecretValueSyntax.h"

namespace SecretMask {

namespace {

const int kLongestName = 128;      // characters a secret's name spans, its escapes included
const int kLongestPrefix = 64;     // an XML namespace prefix
const int kLongestSeparators = 64;  // "_", "-" and "." before a name's first letter

// A bare value also ends where such pairs are separated.
constexpr AsciiSet kBareValueEnds(",;&#]");
constexpr AsciiSet kAuthorizationSchemeSigns("-_.");

bool IsFullWidthSeparator(QChar c)
{
    return c.unicode() == 0xFF1A || c.unicode() == 0xFF1D;
}

// "=", ":", and the full-width "：" and "＝" of Chinese texts.
bool IsKeySeparator(QChar c)
{
    return c == QLatin1Char('=') || c == QLatin1Char(':') || IsFullWidthSeparator(c);
}

bool IsAuthorizationSchemeChar(QChar c)
{
    return IsAsciiAlnum(c) || kAuthorizationSchemeSigns.Has(c);
}

int Base64Value(QChar c)
{
    const ushort u = c.unicode();
    if (u >= 'A' && u <= 'Z')
        return u - 'A';
    if (u >= 'a' && u <= 'z')
        return u - 'a' + 26;
    if (u >= '0' && u <= '9')
        return u - '0' + 52;
    return u == '+' ? 62 : u == '/' ? 63 : -1;
}

// Where the name that begins at nPos ends: a run of Chinese letters, or of
// letters, digits, "_", "-" and "." with their escapes decoded
// ("auth\u0049d", "auth%2549d"); -1 when it is longer than any name.
int NameEnd(const ScannedText& text, int nPos)
{
    int nEnd = nPos;
    if (IsChineseLetter(text.At(nPos))) {
        while (IsChineseLetter(text.At(++nEnd))) {
        }
        return nEnd;
    }
    while (nEnd - nPos <= kLongestName) {
        const QChar c = text.At(nEnd);
        int nLength = 1;
        if (!SecretNameReader::IsNameChar(c)
            && ((c != QLatin1Char('%') && c != QLatin1Char('\\'))
                || !SecretNameReader::IsNameChar(text.Decoded(nEnd, nLength))))
            return nEnd;
        nEnd += nLength;
    }
    return -1;
}

// Whether the name from nPos to nEnd is a secret name, and how its value is written.
bool IsSecretName(const ScannedText& text, int nPos, int nEnd, ValueSyntax& syntax)
{
    syntax = ValueSyntax::Bare;
    if (IsChineseLetter(text.At(nPos)))
        return EndsWithChineseSecretName(text.String().midRef(nPos, nEnd - nPos));
    SecretNameReader reader;
    for (int nLength = 0; nPos < nEnd; nPos += nLength)
        reader.Add(text.Decoded(nPos, nLength));
    return reader.IsSecret(syntax);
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

// Where the content of the element whose name ends at nEnd begins, after its
// attributes and, where the element is written over lines, after the line
// break and indent before its value ("<password>\n  S1\n</password>"); -1
// when it has none.
int ElementContent(const ScannedText& text, int nEnd)
{
    if (text.At(nEnd) != QLatin1Char('>') && !IsBlank(text.At(nEnd)))
        return -1;
    // Each element's attributes end at its ">", before the next "<": read once.
    constexpr AsciiSet kAttributesEnd("<>\r\n");
    while (nEnd < text.Size() && !kAttributesEnd.Has(text.At(nEnd)))
        ++nEnd;
    // "<password/>" holds nothing.
    if (text.At(nEnd) != QLatin1Char('>') || text.At(nEnd - 1) == QLatin1Char('/'))
        return -1;
    const int nContent = nEnd + 1;
    return text.LineBreakAt(text.SkipBlanks(nContent)) > 0 ? text.SkipWhiteSpace(nContent) : nContent;
}

SecretValue Hidden(int nFrom, int nEnd)
{
    SecretValue value;
    value.bFound = true;
    value.bHide = true;
    value.nFrom = nFrom;
    value.nEnd = nEnd;
    value.nResume = nEnd;
    return value;
}

// A bare value from nValue: one value, or, in prose (bProse), words separated
// by blanks to the end of its line, where "," ";" "&" "#" and "]" end it only
// before a blank ("password: p1; secret=…", not "password: p@ss;w0rd"), and a
// run of letters beyond ASCII after a blank is the reason that follows it.
// None hidden when it is empty.
SecretValue BareValue(const ScannedText& text, int nValue, bool bPercent, bool bProse)
{
    int nEnd = ValueEnd(text, nValue, kBareValueEnds, 0, bPercent);
    while (bProse) {
        const QChar c = text.At(nEnd);
        if (IsBlank(c)) {
            const int nWord = text.SkipBlanks(nEnd);
            const int nWordEnd = ValueEnd(text, nWord, kBareValueEnds, 0, bPercent);
            if (nWordEnd == nWord)
                break;
            nEnd = nWordEnd;
        } else if (kBareValueEnds.Has(c) && !EndsAddress(text.At(nEnd + 1))) {
            nEnd = ValueEnd(text, nEnd + 1, kBareValueEnds, 0, bPercent);
        } else {
            break;
        }
    }
    SecretValue value = Hidden(nValue, nEnd);
    value.bHide = nEnd > nValue;
    return value;
}

// An authorization value: a known scheme stays readable before its masked
// credentials ("Bearer ***"); another word may be a credential itself.
SecretValue AuthorizationValue(const ScannedText& text, int nValue)
{
    int nSchemeEnd = nValue;
    while (IsAuthorizationSchemeChar(text.At(nSchemeEnd)))
        ++nSchemeEnd;
    const int nCredentials = text.SkipBlanks(nSchemeEnd);
    const int nCredentialsEnd = nSchemeEnd > nValue && nCredentials > nSchemeEnd ? CredentialsEnd(text, nCredentials)
                                                                                 : nCredentials;
    if (nCredentialsEnd == nCredentials)
        return SecretValue();
    const bool bKnown = IsAuthorizationScheme(text.String().midRef(nValue, nSchemeEnd - nValue));
    return Hidden(bKnown ? nCredentials : nValue, nCredentialsEnd);
}

// Whether the unquoted value at nValue after a quoted name is words of
// prose: a word, blanks, and another word ("'password': must not be null"),
// not a scheme and its credentials.
bool IsProse(const ScannedText& text, int nValue, ValueSyntax syntax)
{
    const int nWordEnd = ValueEnd(text, nValue, kBareValueEnds, 0);
    const int nNext = text.SkipBlanks(nWordEnd);
    if (nWordEnd == nValue || nNext == nWordEnd || ValueEnd(text, nNext, kBareValueEnds, 0) == nNext)
        return false;
    return syntax != ValueSyntax::Authorization || !IsAuthorizationScheme(text.String().midRef(nValue, nWordEnd - nValue));
}

// The value after the separator of a secret name, from nValue.
SecretValue ValueAfter(const ScannedText& text, int nValue, ValueSyntax syntax, bool bQuotedName, bool bPercent,
                       bool bProse)
{
    if (const ScannedText::Quote quote = text.QuoteAt(nValue); quote.nLength > 0) {
        // A quoted value runs to its closing quote, blanks and all.
        const ScannedText::Closing closing = text.ClosingQuote(nValue + quote.nLength, quote);
        SecretValue value = Hidden(nValue + quote.nLength, closing.nEnd);
        value.nResume = closing.nEnd + closing.nCloseLength;
        return value;
    }
    if (bQuotedName && IsProse(text, nValue, syntax))
        return SecretValue();
    if (syntax == ValueSyntax::Authorization) {
        const SecretValue value = AuthorizationValue(text, nValue);
        if (value.bFound)
            return value;
    } else if (syntax == ValueSyntax::Cookies) {
        const int nEnd = CookiesEnd(text, nValue);
        if (nEnd > nValue)
            return Hidden(nValue, nEnd);
    }
    // Only a bare name's value runs on in prose: a scheme and its credentials end where they do.
    return BareValue(text, nValue, bPercent, bProse && syntax == ValueSyntax::Bare);
}

}  // namespace

bool KeyMayBeginAt(const ScannedText& text, int nPos, QChar before)
{
    const QChar c = text.At(nPos);
    if (IsChineseLetter(c))
        return !IsChineseLetter(before) && before != QLatin1Char('/');
    if (!IsAsciiAlnum(c) || IsAsciiAlnum(before) || before == QLatin1Char('\\'))
        return false;
    if (text.At(nPos - 1) == QLatin1Char('%') && HexValue(c) >= 0 && HexValue(text.At(nPos + 1)) >= 0)
        return false;   // the digits of a "%XX"
    if (SecretNameReader::IsSeparator(before)) {
        // The separators a name begins with ("--password", "_token"), or those inside a name.
        int nBefore = nPos - 1;
        while (nPos - nBefore <= kLongestSeparators && SecretNameReader::IsSeparator(text.At(nBefore)))
            --nBefore;
        before = text.Before(nBefore + 1);
        if (nPos - nBefore > kLongestSeparators || IsAsciiAlnum(before) || before == QLatin1Char('\\'))
            return false;
    }
    return before != QLatin1Char('/');
}

SecretValue KeyValueAt(const ScannedText& text, int nPos)
{
    // Most words are no names before a separator: the name is read as one only after that.
    const int nEnd = NameEnd(text, nPos);
    if (nEnd < 0)
        return SecretValue();
    ValueSyntax syntax = ValueSyntax::Bare;
    // "<sessionKey>…</sessionKey>"
    if (IsElementName(text, nPos)) {
        const int nContent = IsSecretName(text, nPos, nEnd, syntax) ? ElementContent(text, nEnd) : -1;
        if (nContent < 0)
            return SecretValue();
        SecretValue value = Hidden(nContent, ElementContentEnd(text, nContent));
        value.bHide = value.nEnd > nContent;
        return value;
    }
    // The name's closing quote, then the separator, plain or escaped, with blanks around it.
    const int nQuote = text.QuoteAt(nEnd).nLength;
    const int nSeparator = text.SkipBlanks(nEnd + nQuote);
    int nLength = 0;
    const QChar separator = text.Decoded(nSeparator, nLength);
    if (!IsKeySeparator(separator) || !IsSecretName(text, nPos, nEnd, syntax))
        return SecretValue();
    const bool bPercent = text.At(nSeparator) == QLatin1Char('%');
    const bool bProse = IsBlank(text.At(nSeparator + nLength)) || IsFullWidthSeparator(separator);
    int nValue = text.SkipBlanks(nSeparator + nLength);
    // A value on the next line: after a quoted name ("sessionKey":), or one that is quoted itself.
    if (text.LineBreakAt(nValue) > 0) {
        const int nNextLine = text.SkipWhiteSpace(nValue);
        if (nQuote > 0 || text.QuoteAt(nNextLine).nLength > 0)
            nValue = nNextLine;
    }
    return ValueAfter(text, nValue, syntax, nQuote > 0, bPercent, bProse);
}

SecretValue BasicCredentialsAt(const ScannedText& text, int nPos)
{
    const QLatin1String kBasic("basic");
    for (int i = 0; i < kBasic.size(); ++i) {
        const ushort u = text.At(nPos + i).unicode();
        if ((u | 0x20) != static_cast<ushort>(kBasic.data()[i]))   // ASCII letters in either case
            return SecretValue();
    }
    const int nToken = text.SkipBlanks(nPos + kBasic.size());
    if (nToken == nPos + kBasic.size())
        return SecretValue();
    // Decoded as it is read: credentials hold a colon and no control character.
    int nEnd = nToken;
    quint32 bits = 0;
    int nBits = 0;
    bool bColon = false;
    bool bControl = false;
    for (int nDigit; (nDigit = Base64Value(text.At(nEnd))) >= 0; ++nEnd) {
        bits = (bits << 6 | static_cast<quint32>(nDigit)) & 0xFFFFFF;
        nBits += 6;
        if (nBits >= 8) {
            nBits -= 8;
            const uchar byte = static_cast<uchar>(bits >> nBits);
            bColon = bColon || byte == ':';
            bControl = bControl || byte < 0x20 || byte == 0x7F;
        }
    }
    const int nDigits = nEnd - nToken;
    int nPadding = 0;
    while (nPadding < 2 && text.At(nEnd) == QLatin1Char('=')) {
        ++nPadding;
        ++nEnd;
    }
    const bool bWhole = nPadding > 0 ? (nDigits + nPadding) % 4 == 0 : nDigits % 4 != 1;
    if (!bColon || bControl || !bWhole || IsAsciiAlnum(text.At(nEnd)))
        return SecretValue();
    return Hidden(nToken, nEnd);
}

}  // namespace SecretMask
