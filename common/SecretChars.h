#pragma once
// Classes of characters the secret scanner reads texts by.

#include <QChar>
#include <QtGlobal>

namespace SecretMask {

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

}  // namespace SecretMask
