#pragma once
// A text as the secret scanner reads it: its characters by position, each read
// counted, and the escapes that texts quoted in other texts carry: "\u0026",
// "\n" and "\"" of JSON behind one backslash for each level of quoting
// ("\\\"" is a quote two levels deep), "%26" of addresses, up to three times
// encoded ("%252526"), and the quotes of an HTML page ("&quot;").
//
// Every look-ahead here is bounded by a small constant, except ClosingQuote,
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
    // The character at nPos; QChar() before the start and past the end.
    QChar At(int nPos) const
    {
        ++m_nReads;
        return nPos >= 0 && nPos < m_strText.size() ? m_strText.at(nPos) : QChar();
    }
    // How many characters were read: a scan reads each a few times at most.
    qint64 Reads() const { return m_nReads; }

    // The backslashes from nPos on, counted up to one more than kLongestBackslashRun.
    int BackslashesAt(int nPos) const;

    // The character before nPos as the decoded text has it: "&" before
    // "token" in "\u0026token" or "%26token", a blank after "\n".
    QChar Before(int nPos) const
    {
        // Every escape ends with a hexadecimal digit or, as "\n", "\r" and "\t", a letter.
        constexpr AsciiSet kEscapeEnds("0123456789abcdefABCDEFnrt");
        const QChar last = At(nPos - 1);
        return kEscapeEnds.Has(last) ? DecodedBefore(nPos, last) : last;
    }

    // The character at nPos with its escape decoded: as it is, "\u0049"
    // (behind any run of backslashes), "%49" or "%2549". nLength receives the
    // characters it spans; QChar() for a "%" or backslash that escapes nothing.
    QChar Decoded(int nPos, int& nLength) const
    {
        const QChar c = At(nPos);
        nLength = 1;
        return c == QLatin1Char('%') || c == QLatin1Char('\\') ? DecodedEscape(nPos, nLength) : c;
    }

    // A quote that opens a value: '"' behind the backslashes that quote it
    // (none, 1, 3, 7 or 15), "'", or '"' written as an escape: "\u0022"
    // (what some JSON writers write for every quote), "%22", "&quot;" or "&#34;".
    struct Quote
    {
        int nLength = 0;   // 0: no quote
        int nBackslashes = 0;
        QChar mark;
        bool bEscape = false;   // an escape, closed by the same escape
    };
    Quote QuoteAt(int nPos) const
    {
        const QChar c = At(nPos);
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            return Quote{1, 0, c, false};
        if (c == QLatin1Char('\\')) {
            const Quote quote = QuoteFrom(nPos);
            return quote.nLength > 0 ? quote : EscapedQuote(nPos);
        }
        return c == QLatin1Char('%') || c == QLatin1Char('&') ? EscapedQuote(nPos) : Quote();
    }

    // Where the value that the quote opened at nValue ends: nEnd is the start
    // of its closing quote, which spans nCloseLength characters; an unclosed
    // value ends at the end of its line (nCloseLength 0).
    struct Closing
    {
        int nEnd = 0;
        int nCloseLength = 0;
    };
    Closing ClosingQuote(int nValue, const Quote& quote) const;

    // The length of a line break at nPos: CR or LF, or "\n" and "\r" behind
    // backslashes; 0 when none.
    int LineBreakAt(int nPos) const;
    // After the blanks (space, tab) from nPos.
    int SkipBlanks(int nPos) const
    {
        while (IsBlank(At(nPos)))
            ++nPos;
        return nPos;
    }
    // After the blanks, line breaks and escaped tabs from nPos.
    int SkipWhiteSpace(int nPos) const;

    // The length of a "/" at nPos as an address writes it behind nEscape
    // backslashes (a JSON text writes "\/"), or 0.
    int SlashAt(int nPos, int nEscape) const
    {
        const QChar c = At(nPos);
        if (c == QLatin1Char('/'))
            return 1;
        if (nEscape > 0 && c == QLatin1Char('\\') && BackslashesAt(nPos) == nEscape
            && At(nPos + nEscape) == QLatin1Char('/'))
            return nEscape + 1;
        return 0;
    }
    // Whether an address whose slashes stand behind nEscape backslashes cannot go on at nPos.
    bool EndsAddressAt(int nPos, int nEscape) const
    {
        const QChar c = At(nPos);
        return EndsAddress(c) && !(c == QLatin1Char('\\') && SlashAt(nPos, nEscape) > 0);
    }

private:
    // Before and Decoded where an escape may stand.
    QChar DecodedBefore(int nPos, QChar last) const;
    QChar DecodedEscape(int nPos, int& nLength) const;
    // "%XX", decoded as often as it encodes another "%XX" (up to three levels).
    QChar DecodedPercent(int nPos, int& nLength) const;
    Quote QuoteFrom(int nPos) const;
    Quote EscapedQuote(int nPos) const;
    Closing ClosingEscapedQuote(int nValue, const Quote& quote) const;

    const QString& m_strText;
    mutable qint64 m_nReads = 0;
};

}  // namespace SecretMask
