#include "JsonOutline.h"

#include "ScannedText.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

bool IsSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

using SecretMask::HexValue;
using SecretMask::IsAsciiDigit;

// JSON's short escapes: each letter and the character it stands for.
struct ShortEscape
{
    char cLetter;
    ushort uChar;
};
constexpr ShortEscape kShortEscapes[] = {{'b', 0x8}, {'f', 0xC}, {'n', 0xA}, {'r', 0xD}, {'t', 0x9}};

// The character an escape's letter stands for: JSON's, or the letter itself.
QChar Unescaped(QChar letter)
{
    for (const ShortEscape& escape : kShortEscapes) {
        if (letter == QLatin1Char(escape.cLetter))
            return QChar(escape.uChar);
    }
    return letter;
}

// Whether the character at nPos of a text of nLength is half of a surrogate
// pair that is not whole: its UTF-8 holds a "?" there, as QString::toUtf8 writes it.
bool IsLoneSurrogate(const QChar* pText, int nPos, int nLength)
{
    const QChar c = pText[nPos];
    if (c.isHighSurrogate())
        return nPos + 1 >= nLength || !pText[nPos + 1].isLowSurrogate();
    return c.isLowSurrogate() && (nPos == 0 || !pText[nPos - 1].isHighSurrogate());
}

}  // namespace

JsonOutline::JsonOutline(const QString& strText) : m_pText(strText.constData()), m_nLength(strText.size())
{
    // A byte order mark before the text, as QJsonDocument skips it.
    int nPos = SkipSpace(m_nLength > 1 && At(0).unicode() == 0xFEFF ? 1 : 0);
    m_nTop = nPos;
    const QChar c = At(nPos);
    m_bValid = (c == QLatin1Char('{') || c == QLatin1Char('[')) && ReadValue(nPos, 0)
               && SkipSpace(nPos) == m_nLength;
    // Kept as they ended, looked up by where they begin.
    std::sort(m_objects.begin(), m_objects.end(), [](const Object& a, const Object& b) { return a.nOpen < b.nOpen; });
    m_reading.clear();
    m_reading.shrink_to_fit();
}

QChar JsonOutline::EscapeLetter(QChar c)
{
    for (const ShortEscape& escape : kShortEscapes) {
        if (c.unicode() == escape.uChar)
            return QLatin1Char(escape.cLetter);
    }
    return QChar();
}

int JsonOutline::ForEachMember(int nPos, const std::function<int(QStringView, int, bool)>& visit) const
{
    Members members;
    if (Reordered(nPos, members)) {
        for (const Member& member : members)
            visit(Key(member), member.nValue, &member == members.begin());
        return members.nEnd;
    }
    // Its keys stand in order in the text.
    int nMember = SkipSpace(nPos + 1);
    if (At(nMember) == QLatin1Char('}'))
        return nMember + 1;
    for (bool bFirst = true;; bFirst = false) {
        int nKeyEnd = 0;
        const QString strKey = String(nMember, nKeyEnd);
        const int nValueEnd = visit(strKey, SkipSpace(SkipSpace(nKeyEnd) + 1), bFirst);   // after the ":"
        nMember = NextElement(nValueEnd);
        if (nMember < 0)
            return SkipSpace(nValueEnd) + 1;
    }
}

int JsonOutline::ForEachElement(int nPos, const std::function<int(int, bool)>& visit) const
{
    int nElement = SkipSpace(nPos + 1);
    if (At(nElement) == QLatin1Char(']'))
        return nElement + 1;
    for (bool bFirst = true;; bFirst = false) {
        const int nEnd = visit(nElement, bFirst);
        nElement = NextElement(nEnd);
        if (nElement < 0)
            return SkipSpace(nEnd) + 1;
    }
}

void JsonOutline::AppendString(QString& strOut, QStringView text)
{
    strOut += QLatin1Char('"');
    int nKept = 0;   // the characters before this are written
    for (int i = 0; i < text.size(); ++i) {
        const ushort u = text.at(i).unicode();
        const bool bPair = QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (u >= 0x20 && u != '"' && u != '\\' && (!QChar::isSurrogate(u) || bPair)) {
            i += bPair ? 1 : 0;
            continue;
        }
        strOut.append(text.mid(nKept, i - nKept));
        nKept = i + 1;
        strOut += QLatin1Char('\\');
        const QChar letter = EscapeLetter(QChar(u));
        if (u == '"' || u == '\\') {
            strOut += QChar(u);
        } else if (!letter.isNull()) {
            strOut += letter;
        } else {
            strOut += QString::asprintf("u%04x", u);   // other control characters, a half of a surrogate pair alone
        }
    }
    strOut.append(text.mid(nKept));
    strOut += QLatin1Char('"');
}

int JsonOutline::AppendScalar(QString& strOut, int nPos) const
{
    for (const QLatin1String word : {QLatin1String("null"), QLatin1String("true"), QLatin1String("false")}) {
        if (At(nPos) == QLatin1Char(word.at(0))) {
            strOut += word;
            return nPos + word.size();
        }
    }
    // Whole numbers up to 2^64 with all their digits, others in the shortest
    // form that reads back the same.
    const int nEnd = NumberEnd(nPos);
    const double d = Number(nPos, nEnd);
    const double dMagnitude = std::abs(d);
    const bool bWhole = dMagnitude <= 18446744073709551616.0 && std::floor(dMagnitude) == dMagnitude;
    strOut += QString::number(d, bWhole ? 'f' : 'g', QLocale::FloatingPointShortest);
    return nEnd;
}

int JsonOutline::SkipSpace(int nPos) const
{
    while (nPos < m_nLength && IsSpace(Char(nPos)))
        ++nPos;
    return nPos;
}

bool JsonOutline::ReadValue(int& nPos, int nDepth)
{
    switch (At(nPos).unicode()) {
    case '{':
        return ReadObject(nPos, nDepth + 1);
    case '[':
        return ReadArray(nPos, nDepth + 1);
    case '"': {
        bool bPlain = true;
        return ReadString(nPos, bPlain);
    }
    case 'n':
        return ReadWord(nPos, "null");
    case 't':
        return ReadWord(nPos, "true");
    case 'f':
        return ReadWord(nPos, "false");
    default:
        return ReadNumber(nPos);
    }
}

bool JsonOutline::ReadObject(int& nPos, int nDepth)
{
    if (nDepth > kMostDepth)
        return false;
    const int nOpen = nPos;
    nPos = SkipSpace(nPos + 1);
    if (At(nPos) == QLatin1Char('}')) {
        ++nPos;
        return true;
    }
    const size_t nFirst = m_reading.size();
    for (;;) {
        const int nKey = nPos;
        bool bPlain = true;
        if (At(nPos) != QLatin1Char('"') || !ReadString(nPos, bPlain))
            return false;
        const int nKeyStart = CharactersStart(nKey, nPos);
        Member member{nKeyStart, nPos - 1 - nKeyStart, true, 0};
        if (!bPlain) {
            int nEnd = 0;
            const QString strKey = String(nKey, nEnd);
            member = Member{m_strKeys.size(), strKey.size(), false, 0};
            m_strKeys += strKey;
        }
        nPos = SkipSpace(nPos);
        if (At(nPos) != QLatin1Char(':'))
            return false;
        nPos = SkipSpace(nPos + 1);
        member.nValue = nPos;
        m_reading.push_back(member);
        if (!ReadValue(nPos, nDepth))
            return false;
        nPos = SkipSpace(nPos);
        if (At(nPos) != QLatin1Char(','))
            break;
        nPos = SkipSpace(nPos + 1);
    }
    if (At(nPos) != QLatin1Char('}'))
        return false;
    ++nPos;
    KeepMembers(nOpen, nPos, nFirst);
    return true;
}

void JsonOutline::KeepMembers(int nOpen, int nEnd, size_t nFirst)
{
    const auto first = m_reading.begin() + static_cast<std::ptrdiff_t>(nFirst);
    // QJsonDocument keeps a key without escapes as UTF-8 and orders keys by
    // their code points, but two keys that both hold escapes by UTF-16 units.
    const auto less = [this](const Member& a, const Member& b) {
        const QStringView keyA = Key(a);
        const QStringView keyB = Key(b);
        if (!a.bKeyInText && !b.bKeyInText)
            return keyA < keyB;
        const auto codePointOrder = [](QChar c) {
            const ushort u = c.unicode();
            return u < 0xD800 ? u : u >= 0xE000 ? u - 0x800 : u + 0x2000;   // surrogates above the rest
        };
        return std::lexicographical_compare(keyA.begin(), keyA.end(), keyB.begin(), keyB.end(),
                                            [&](QChar x, QChar y) { return codePointOrder(x) < codePointOrder(y); });
    };
    // Most objects are written with their keys in order: they are written as they stand.
    if (std::adjacent_find(first, m_reading.end(), [&less](const Member& a, const Member& b) { return !less(a, b); })
        != m_reading.end()) {
        std::stable_sort(first, m_reading.end(), less);
        const int nFirstKept = static_cast<int>(m_members.size());
        for (auto it = first; it != m_reading.end(); ++it) {
            // Of equal keys the last stays, as in a QJsonObject.
            if (it + 1 == m_reading.end() || less(*it, *(it + 1)))
                m_members.push_back(*it);
        }
        m_objects.push_back(Object{nOpen, nEnd, nFirstKept, static_cast<int>(m_members.size()) - nFirstKept});
    }
    m_reading.erase(first, m_reading.end());
}

bool JsonOutline::ReadArray(int& nPos, int nDepth)
{
    if (nDepth > kMostDepth)
        return false;
    nPos = SkipSpace(nPos + 1);
    if (At(nPos) == QLatin1Char(']')) {
        ++nPos;
        return true;
    }
    for (;;) {
        if (!ReadValue(nPos, nDepth))
            return false;
        nPos = SkipSpace(nPos);
        const QChar c = At(nPos);
        nPos = SkipSpace(nPos + 1);
        if (c == QLatin1Char(']'))
            return true;
        if (c != QLatin1Char(','))
            return false;
    }
}

bool JsonOutline::ReadString(int& nPos, bool& bPlain) const
{
    for (++nPos; nPos < m_nLength; ++nPos) {
        const QChar c = Char(nPos);
        if (c == QLatin1Char('"')) {
            ++nPos;
            return true;
        }
        if (c == QLatin1Char('\\')) {
            bPlain = false;
            // An escape's letter is one byte of UTF-8: one beyond ASCII escapes a part of a
            // character, but a lone half of a surrogate pair is a "?" in UTF-8.
            if (++nPos >= m_nLength
                || (Char(nPos).unicode() >= 0x80 && !IsLoneSurrogate(m_pText, nPos, m_nLength)))
                return false;
            if (Char(nPos) == QLatin1Char('u')) {
                for (int i = 1; i <= 4; ++i) {
                    if (HexValue(At(nPos + i)) < 0)
                        return false;
                }
                nPos += 4;
            }
        } else if (c.isSurrogate() && IsLoneSurrogate(m_pText, nPos, m_nLength)) {
            bPlain = false;
        }
    }
    return false;
}

bool JsonOutline::ReadWord(int& nPos, const char* pszWord) const
{
    for (; *pszWord != '\0'; ++pszWord, ++nPos) {
        if (At(nPos) != QLatin1Char(*pszWord))
            return false;
    }
    return true;
}

bool JsonOutline::ReadNumber(int& nPos) const
{
    const int nStart = nPos;
    nPos = NumberEnd(nPos);
    if (nPos == nStart || nPos >= m_nLength)
        return false;
    // A few digits without an exponent are a number a double holds; others
    // are read, as one too large or too small for a double is refused.
    int nDigits = 0;
    bool bExponent = false;
    for (int i = nStart; i < nPos; ++i) {
        nDigits += IsAsciiDigit(Char(i)) ? 1 : 0;
        bExponent = bExponent || Char(i) == QLatin1Char('e') || Char(i) == QLatin1Char('E');
    }
    if (!bExponent && nDigits > 0 && nDigits <= 15)
        return true;
    bool bOk = false;
    Number(nStart, nPos, &bOk);
    return bOk;
}

int JsonOutline::NumberEnd(int nPos) const
{
    // [-] (0 | digits) [. digits] [(e | E) [+ | -] digits], each run of digits possibly empty, as Qt reads them.
    if (At(nPos) == QLatin1Char('-'))
        ++nPos;
    if (At(nPos) == QLatin1Char('0')) {
        ++nPos;
    } else {
        while (IsAsciiDigit(At(nPos)))
            ++nPos;
    }
    if (At(nPos) == QLatin1Char('.')) {
        ++nPos;
        while (IsAsciiDigit(At(nPos)))
            ++nPos;
    }
    if (At(nPos) == QLatin1Char('e') || At(nPos) == QLatin1Char('E')) {
        ++nPos;
        if (At(nPos) == QLatin1Char('+') || At(nPos) == QLatin1Char('-'))
            ++nPos;
        while (IsAsciiDigit(At(nPos)))
            ++nPos;
    }
    return nPos;
}

double JsonOutline::Number(int nPos, int nEnd, bool* pOk) const
{
    // The C locale reads a number as QJsonDocument does (through QByteArray::toDouble).
    static const QLocale kC = QLocale::c();
    return kC.toDouble(QStringView(m_pText + nPos, nEnd - nPos), pOk);
}

bool JsonOutline::Reordered(int nPos, Members& members) const
{
    const auto it = std::lower_bound(m_objects.begin(), m_objects.end(), nPos,
                                     [](const Object& object, int n) { return object.nOpen < n; });
    if (it == m_objects.end() || it->nOpen != nPos)
        return false;
    members.pBegin = m_members.data() + it->nFirst;
    members.pEnd = members.pBegin + it->nCount;
    members.nEnd = it->nEnd;
    return true;
}

QStringView JsonOutline::Key(const Member& member) const
{
    const QChar* pKeys = member.bKeyInText ? m_pText : m_strKeys.constData();
    return QStringView(pKeys + member.nKey, member.nKeyLength);
}

int JsonOutline::CharactersStart(int nQuote, int nEnd) const
{
    const int nFirst = nQuote + 1;
    const bool bMark = At(nFirst).unicode() == 0xFEFF && !Text(nFirst, nEnd - 1).contains(QLatin1Char('\\'));
    return bMark ? nFirst + 1 : nFirst;
}

QString JsonOutline::String(int nPos, int& nEnd) const
{
    bool bPlain = true;
    nEnd = nPos;
    ReadString(nEnd, bPlain);
    const int nFrom = CharactersStart(nPos, nEnd);
    if (bPlain)
        return QString::fromRawData(m_pText + nFrom, nEnd - 1 - nFrom);
    QString strDecoded;
    strDecoded.reserve(nEnd - 1 - nFrom);
    for (int i = nFrom; i < nEnd - 1; ++i) {
        const QChar c = Char(i);
        if (c.isSurrogate() && IsLoneSurrogate(m_pText, i, m_nLength)) {
            strDecoded += QLatin1Char('?');
        } else if (c != QLatin1Char('\\')) {
            strDecoded += c;
        } else if (IsLoneSurrogate(m_pText, ++i, m_nLength)) {
            strDecoded += QLatin1Char('?');
        } else if (Char(i) == QLatin1Char('u')) {
            ushort u = 0;
            for (int n = 1; n <= 4; ++n)
                u = static_cast<ushort>(u << 4 | HexValue(Char(i + n)));
            strDecoded += QChar(u);
            i += 4;
        } else {
            strDecoded += Unescaped(Char(i));
        }
    }
    return strDecoded;
}

int JsonOutline::ValueEnd(int nPos) const
{
    const QChar c = At(nPos);
    if (c == QLatin1Char('"')) {
        bool bPlain = true;
        ReadString(nPos, bPlain);
        return nPos;
    }
    if (c != QLatin1Char('{') && c != QLatin1Char('[')) {
        // A number, or a word: the text was read whole, so it ends where the next character of JSON stands.
        while (nPos < m_nLength && !IsSpace(At(nPos)) && At(nPos) != QLatin1Char(',') && At(nPos) != QLatin1Char(']')
               && At(nPos) != QLatin1Char('}'))
            ++nPos;
        return nPos;
    }
    int nDepth = 0;
    do {
        const QChar d = At(nPos);
        if (d == QLatin1Char('"')) {
            bool bPlain = true;
            ReadString(nPos, bPlain);
            continue;
        }
        if (d == QLatin1Char('{') || d == QLatin1Char('['))
            ++nDepth;
        else if (d == QLatin1Char('}') || d == QLatin1Char(']'))
            --nDepth;
        ++nPos;
    } while (nDepth > 0);
    return nPos;
}

int JsonOutline::NextElement(int nPos) const
{
    nPos = SkipSpace(nPos);
    return At(nPos) == QLatin1Char(',') ? SkipSpace(nPos + 1) : -1;
}
