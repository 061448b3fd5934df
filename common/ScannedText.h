#pragma once
// A text as the secret scanner reads it: its characters by position, each read
// counted, and the escapes of texts quoted in other texts: "\u0026", "\/", "\n"
// and "\"" of JSON behind a backslash for each level of quoting ("\\\"" is two
// levels deep), "%26" encoded up to three times ("%252526"), "&quot;" and "&#34;".
// Every look-ahead here is bounded, but ClosingQuote's, whose caller takes the value.

#include <QChar>
#include <QString>

namespace SecretMask {

// The classes of characters the scanner reads texts by.
inline bool IsAsciiLetter(QChar c)
{
    const ushort lower = c.unicode() | 0x20;
    return c.unicode() < 0x80 && lower >= 'a' && lower <= 'z';
}
inline bool IsAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
inline bool IsAsciiAlnum(QChar c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }

inline int HexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    const ushort lower = u | 0x20;
    return u < 0x80 && lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// A set of ASCII characters, tested in one step: the scanner tests every
// character of a text against a few of them.
class AsciiSet
{
public:
    constexpr explicit AsciiSet(const char* szChars)
    {
        for (; *szChars != '\0'; ++szChars) {
            const unsigned u = static_cast<unsigned char>(*szChars);
            (u < 64 ? m_low : m_high) |= quint64(1) << (u % 64);
        }
    }
    constexpr bool Has(QChar c) const
    {
        const ushort u = c.unicode();
        return u < 64 ? ((m_low >> u) & 1) != 0 : u < 128 && ((m_high >> (u - 64)) & 1) != 0;
    }

private:
    quint64 m_low = 0;
    quint64 m_high = 0;
};

// A Chinese character (the unified ideographs and their first extension):
// what Chinese secret names are written in.
inline bool IsChineseLetter(QChar c) { return c.unicode() >= 0x3400 && c.unicode() <= 0x9FFF; }

// A blank inside a line: space, tab, and the no-break and full-width spaces of pasted texts.
inline bool IsBlank(QChar c)
{
    const ushort u = c.unicode();
    return u == ' ' || u == '\t' || u == 0xA0 || u == 0x3000 || u == 0x202F || (u >= 0x2000 && u <= 0x200A);
}

inline bool IsLineBreak(QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); }

// What no address holds as it stands: white space, control characters, quotes,
// the ASCII a URL never holds unencoded, punctuation and symbols beyond ASCII
// ("，"); letters beyond ASCII go on, as a path may be Chinese.
inline bool EndsAddress(QChar c)
{
    constexpr AsciiSet kNeverInAddress("\"'<>\\^`{|})");
    const ushort u = c.unicode();
    if (u < 0x80)
        return u <= 0x20 || kNeverInAddress.Has(c);
    return c.isSpace() || (!c.isLetterOrNumber() && !c.isMark());
}

class ScannedText
{
public:
    explicit ScannedText(const QString& strText) : m_strText(strText) {}

    // The longest run of backslashes read as an escape: a text quoted four levels deep.
    static const int kLongestBackslashRun = 15;

    const QString& String() const { return m_strText; }
    int Size() const { return m_strText.size(); }
    qint64 Reads() const { return m_nReads; }
    // The character at nPos, each read counted; QChar() before the start and past the end.
    QChar At(int nPos) const
    {
        ++m_nReads;
        return nPos >= 0 && nPos < m_strText.size() ? m_strText.at(nPos) : QChar();
    }

    // The backslashes from nPos on, counted up to one more than kLongestBackslashRun.
    int BackslashesAt(int nPos) const;
    // The character before nPos as the decoded text has it ("&" before "token"
    // in "\u0026token", a blank after "\n"); pLength receives what it spans.
    QChar Before(int nPos, int* pLength = nullptr) const;
    // The character at nPos with its escape decoded ("\u0049", "\/", "\"" behind
    // any run of backslashes, "\\", "%2549", "&#73;", "&quot;"), nLength receiving
    // what it spans; QChar() for a "%", "&" or backslash that escapes nothing.
    QChar Decoded(int nPos, int& nLength) const;
    // The character at nPos as a reading of the decoded text has it: decoded, or as it stands.
    QChar Read(int nPos, int& nLength) const;
    // Whether the word stands at nPos as it is written.
    bool Holds(int nPos, QLatin1String word) const;

    // A quote or what else opens a value, and what closes it.
    struct Quote
    {
        int nLength = 0;        // 0: none
        int nBackslashes = 0;   // before '"', one level of quoting each
        QChar mark;             // what closes it
        bool bEscape = false;   // an escaped quote, closed by the same escape
        QChar opener;           // a bracket, nested inside: "{" of "}"
    };
    // '"' behind the backslashes that quote it (none, 1, 3, 7 or 15), "'", or
    // '"' as an escape: "\u0022", "%22", "&quot;" or "&#34;".
    Quote QuoteAt(int nPos) const;
    // A quote, a bracket ("{", "[", "("), a typographic or CJK quote ("“",
    // "‘", "「", "『"), "<![CDATA[", or a quote after a string prefix ("b'").
    Quote OpeningAt(int nPos) const;
    // Whether c closes a name or value that a bracket or typographic quote opened.
    static bool IsClosingMark(QChar c);
    // Where the value the quote opened at nValue ends (an unclosed one at its line's end).
    struct Closing
    {
        int nEnd = 0;
        int nCloseLength = 0;
    };
    Closing ClosingQuote(int nValue, const Quote& quote) const;

    // The length of a line break at nPos (also "\n" and "\r" behind backslashes), or 0.
    int LineBreakAt(int nPos) const;
    int SkipBlanks(int nPos) const;
    // After the blanks, line breaks and escaped tabs from nPos.
    int SkipWhiteSpace(int nPos) const;

    // The length of a "/" at nPos behind nEscape backslashes ("\/" in JSON), or 0.
    int SlashAt(int nPos, int nEscape) const;
    // Whether an address whose slashes stand behind nEscape backslashes cannot go on at nPos.
    bool EndsAddressAt(int nPos, int nEscape) const { return EndsAddress(At(nPos)) && SlashAt(nPos, nEscape) == 0; }

private:
    Quote EscapedQuote(int nPos) const;
    QChar EntityAt(int nPos, int& nLength) const;

    const QString& m_strText;
    mutable qint64 m_nReads = 0;
};

}  // namespace SecretMask
