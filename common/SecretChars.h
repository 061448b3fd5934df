#pragma once
// Classes of characters the secret scanner reads texts by.

#include <QChar>
#include <QtGlobal>

namespace SecretMask {

inline bool IsAsciiLetter(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

inline bool IsAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

inline bool IsAsciiAlnum(QChar c)
{
    return IsAsciiLetter(c) || IsAsciiDigit(c);
}

inline int HexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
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
            if (u < 64)
                m_low |= quint64(1) << u;
            else
                m_high |= quint64(1) << (u - 64);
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
inline bool IsChineseLetter(QChar c)
{
    return c.unicode() >= 0x3400 && c.unicode() <= 0x9FFF;
}

inline bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// What no address holds as it stands in a text: white space and control
// characters, quotes, the closing bracket of a text around it, the ASCII a URL
// never holds unencoded, and punctuation and symbols beyond ASCII (full-width
// and CJK punctuation). Letters beyond ASCII go on: a path may be Chinese.
inline bool EndsAddress(QChar c)
{
    constexpr AsciiSet kNeverInAddress("\"'<>\\^`{|})");
    const ushort u = c.unicode();
    if (u < 0x80)
        return u <= 0x20 || kNeverInAddress.Has(c);
    return c.isSpace() || (!c.isLetterOrNumber() && !c.isMark());
}

}  // namespace SecretMask
