#pragma once
// A text as the secret scanner reads it: its characters by position, each read
// counted, and the escapes that texts quoted in other texts carry: "\u0026",
// "\/", "\n" and "\"" of JSON behind one backslash for each level of quoting
// ("\\\"" is a quote two levels deep), "%26" of addresses, up to three times
// encoded ("%252526"), and the entities of an HTML page ("&quot;", "&#34;").
// Every look-ahead here is bounded by a small constant, but ClosingQuote's,
// whose caller takes the value it passes over.

#include "SecretChars.h"

#include <QString>

namespace SecretMask {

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
    // in "\u0026token" or "%26token", a blank after "\n"); pLength receives
    // the characters it spans.
    QChar Before(int nPos, int* pLength = nullptr) const;
    // The character at nPos with its escape decoded ("\u0049", "\/" or "\""
    // behind any run of backslashes, "%49", "%2549", "&#73;", "&quot;");
    // nLength receives the characters it spans; QChar() for a "%", "&" or
    // backslash that escapes nothing.
    QChar Decoded(int nPos, int& nLength) const;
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
    // Where the value that the quote opened at nValue ends: its closing mark at
    // nEnd spans nCloseLength characters; an unclosed value ends at its line's end.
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

    // The length of a "/" at nPos as an address writes it behind nEscape
    // backslashes (a JSON text writes "\/"), or 0.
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
