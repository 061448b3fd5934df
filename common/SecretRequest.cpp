// SecretMask::Request: a request text copied in one pass over its outline,
// written as QJsonDocument writes it compact (members by key, numbers and
// escapes as Qt writes them), with its secret values replaced.

#include "JsonOutline.h"
#include "SecretMask.h"
#include "SecretChars.h"
#include "SecretNames.h"
#include "SecretScanner.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace SecretMask {

namespace {

// What QJsonDocument writes for a double: whole numbers up to 2^64 with all
// their digits, others in the shortest form that reads back the same.
QString NumberText(double d)
{
    const double dMagnitude = std::abs(d);
    const bool bWhole = dMagnitude <= 18446744073709551616.0 && std::floor(dMagnitude) == dMagnitude;
    return QString::number(d, bWhole ? 'f' : 'g', QLocale::FloatingPointShortest);
}

bool IsDigits(QStringView text) { return std::all_of(text.begin(), text.end(), IsAsciiDigit); }

// Whether QJsonDocument writes the number as it stands: an integer or a
// decimal of at most 15 significant digits, which a double holds and gives
// back as they are, without what that form leaves out ("-0", "1.50", "1.",
// ".5") or writes otherwise ("0.00001" as "1e-05"). Most numbers of a request
// are, and need not be read as a double.
bool WrittenAsItStands(QStringView number)
{
    const int nSign = number.startsWith(QLatin1Char('-')) ? 1 : 0;
    const int nDot = number.indexOf(QLatin1Char('.'));
    const QStringView integer = number.mid(nSign, (nDot < 0 ? number.size() : nDot) - nSign);
    if (integer.isEmpty() || !IsDigits(integer) || (integer.size() > 1 && integer.front() == QLatin1Char('0')))
        return false;
    if (nDot < 0)
        return integer.size() <= 15 && !(nSign == 1 && integer == QLatin1String("0"));
    const QStringView fraction = number.mid(nDot + 1);
    if (fraction.isEmpty() || !IsDigits(fraction) || fraction.endsWith(QLatin1Char('0')))
        return false;
    const bool bBelowOne = integer == QLatin1String("0");
    int nZeros = 0;   // before the first significant digit
    while (bBelowOne && fraction.at(nZeros) == QLatin1Char('0'))
        ++nZeros;
    return nZeros <= 3 && (bBelowOne ? 0 : integer.size()) + fraction.size() - nZeros <= 15;
}

class RequestWriter
{
public:
    explicit RequestWriter(const JsonOutline& outline, int nLength) : m_outline(outline) { m_strOut.reserve(nLength); }

    QString Written()
    {
        Write(m_outline.Top(), QStringView(), NameKind::None, false);
        return m_strOut;
    }

private:
    // Each writes the value at nPos and returns where it ends.
    // A value under its key: hidden under a secret key (under a word that
    // also names ordinary things when it is shaped like a secret) and below
    // "requestHeaders" (bHeaders) but the header names, addresses masked in strings.
    int Write(int nPos, QStringView key, NameKind kind, bool bHeaders);
    int WriteObject(int nPos, bool bHeaders);
    // A member of an object, its members written in key order, so that a
    // "name" comes before the "value" it names: valueKind is the kind of that name.
    int WriteMember(QStringView key, int nValue, bool bHeaders, NameKind& valueKind);
    int WriteArray(int nPos, bool bHeaders);
    int WriteScalar(int nPos);
    void WriteString(QStringView text);
    void WriteHidden() { m_strOut += QLatin1String("\"***\""); }

    const JsonOutline& m_outline;
    QString m_strOut;
};

int RequestWriter::Write(int nPos, QStringView key, NameKind kind, bool bHeaders)
{
    const QChar c = m_outline.At(nPos);
    bHeaders = bHeaders || key == QLatin1String("requestHeaders");
    const bool bContainer = c == QLatin1Char('{') || c == QLatin1Char('[');
    if (kind == NameKind::Secret || (bHeaders && !bContainer)) {
        WriteHidden();   // not decoded: nothing of it is written
        return m_outline.ValueEnd(nPos);
    }
    if (bContainer)
        return c == QLatin1Char('{') ? WriteObject(nPos, bHeaders) : WriteArray(nPos, bHeaders);
    if (c != QLatin1Char('"'))
        return WriteScalar(nPos);
    int nEnd = 0;
    const QString strValue = m_outline.String(nPos, nEnd);
    if (kind == NameKind::AlsoOrdinary && IsShapedLikeSecret(strValue)) {
        WriteHidden();
        return nEnd;
    }
    // A "url" may lack its scheme and even a host and still carry a query.
    const bool bAddress = SecretScanner::MayHoldAddress(strValue);
    WriteString(key == QLatin1String("url") ? Address(strValue)
                : bAddress                  ? SecretScanner(strValue, SecretScanner::Find::Addresses).Text()
                                            : strValue);
    return nEnd;
}

int RequestWriter::WriteObject(int nPos, bool bHeaders)
{
    NameKind valueKind = NameKind::None;
    m_strOut += QLatin1Char('{');
    int nEnd = 0;
    JsonOutline::Members members;
    if (m_outline.Reordered(nPos, members)) {
        for (const JsonOutline::Member& member : members) {
            if (&member != members.begin())
                m_strOut += QLatin1Char(',');
            WriteMember(m_outline.Key(member), member.nValue, bHeaders, valueKind);
        }
        nEnd = members.nEnd;
    } else {
        // Its keys stand in order in the text.
        int nMember = m_outline.SkipSpace(nPos + 1);
        if (m_outline.At(nMember) == QLatin1Char('}'))
            nEnd = nMember + 1;
        for (bool bFirst = true; nEnd == 0; bFirst = false) {
            if (!bFirst)
                m_strOut += QLatin1Char(',');
            int nKeyEnd = 0;
            const QString strKey = m_outline.String(nMember, nKeyEnd);
            const int nValue = m_outline.SkipSpace(m_outline.SkipSpace(nKeyEnd) + 1);   // after the ":"
            const int nValueEnd = WriteMember(strKey, nValue, bHeaders, valueKind);
            nMember = m_outline.NextElement(nValueEnd);
            if (nMember < 0)
                nEnd = m_outline.SkipSpace(nValueEnd) + 1;
        }
    }
    m_strOut += QLatin1Char('}');
    return nEnd;
}

int RequestWriter::WriteMember(QStringView key, int nValue, bool bHeaders, NameKind& valueKind)
{
    WriteString(key);
    m_strOut += QLatin1Char(':');
    if (key == QLatin1String("name") && m_outline.At(nValue) == QLatin1Char('"')) {
        int nEnd = 0;
        const QString strName = m_outline.String(nValue, nEnd);
        if (bHeaders) {
            WriteString(strName);
            return nEnd;
        }
        // A named value ({"name": "token", "value": …}, a report parameter) is the secret its name says.
        valueKind = KindOfKey(strName);
    }
    return Write(nValue, key, key == QLatin1String("value") ? valueKind : KindOfKey(key), bHeaders);
}

int RequestWriter::WriteArray(int nPos, bool bHeaders)
{
    m_strOut += QLatin1Char('[');
    int nElement = m_outline.SkipSpace(nPos + 1);
    if (m_outline.At(nElement) == QLatin1Char(']')) {
        m_strOut += QLatin1Char(']');
        return nElement + 1;
    }
    for (;;) {
        const int nEnd = Write(nElement, QStringView(), NameKind::None, bHeaders);
        nElement = m_outline.NextElement(nEnd);
        if (nElement < 0) {
            m_strOut += QLatin1Char(']');
            return m_outline.SkipSpace(nEnd) + 1;
        }
        m_strOut += QLatin1Char(',');
    }
}

int RequestWriter::WriteScalar(int nPos)
{
    for (const QLatin1String word : {QLatin1String("null"), QLatin1String("true"), QLatin1String("false")}) {
        if (m_outline.At(nPos) == QLatin1Char(word.at(0))) {
            m_strOut += word;
            return nPos + word.size();
        }
    }
    const int nEnd = m_outline.NumberEnd(nPos);
    const QStringView number = m_outline.Text(nPos, nEnd);
    if (WrittenAsItStands(number))
        m_strOut.append(number);
    else
        m_strOut += NumberText(m_outline.Number(nPos, nEnd));
    return nEnd;
}

void RequestWriter::WriteString(QStringView text)
{
    m_strOut += QLatin1Char('"');
    int nKept = 0;   // the characters before this are written
    for (int i = 0; i < text.size(); ++i) {
        const ushort u = text.at(i).unicode();
        const bool bPair = QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (u >= 0x20 && u != '"' && u != '\\' && (!QChar::isSurrogate(u) || bPair)) {
            i += bPair ? 1 : 0;
            continue;
        }
        m_strOut.append(text.mid(nKept, i - nKept));
        nKept = i + 1;
        m_strOut += QLatin1Char('\\');
        const QChar letter = JsonOutline::EscapeLetter(QChar(u));
        if (u == '"' || u == '\\') {
            m_strOut += QChar(u);
        } else if (!letter.isNull()) {
            m_strOut += letter;
        } else {
            m_strOut += QString::asprintf("u%04x", u);   // other control characters, a half of a surrogate pair alone
        }
    }
    m_strOut.append(text.mid(nKept));
    m_strOut += QLatin1Char('"');
}

}  // namespace

QString Request(const QString& strJson)
{
    const JsonOutline outline(strJson);
    // Without its structure no header value can be told from the rest: all of it is hidden.
    if (!outline.IsValid())
        return strJson.isEmpty() ? strJson : kHidden;
    return RequestWriter(outline, strJson.size()).Written();
}

}  // namespace SecretMask
