// SecretMask::Request: a request text copied in one pass over its outline,
// written as QJsonDocument writes it compact (members by key, numbers and
// escapes as Qt writes them), with its secret values replaced.

#include "JsonOutline.h"
#include "SecretMask.h"
#include "SecretNames.h"
#include "SecretScanner.h"

#include <QByteArray>
#include <QLocale>

#include <cmath>

namespace SecretMask {

namespace {

char HexDigit(int n)
{
    return static_cast<char>(n < 10 ? '0' + n : 'a' + n - 10);
}

// What QJsonDocument writes for a double: whole numbers up to 2^64 with all
// their digits, others in the shortest form that reads back the same.
QString NumberText(double d)
{
    const double dMagnitude = std::abs(d);
    const bool bWhole = dMagnitude <= 18446744073709551616.0 && std::floor(dMagnitude) == dMagnitude;
    return QString::fromLatin1(QByteArray::number(d, bWhole ? 'f' : 'g', QLocale::FloatingPointShortest));
}

class RequestWriter
{
public:
    explicit RequestWriter(const JsonOutline& outline, int nLength) : m_outline(outline) { m_strOut.reserve(nLength); }

    QString Written()
    {
        Write(m_outline.Top(), QStringView());
        return m_strOut;
    }

private:
    // Each writes the value at nPos and returns where it ends.
    // A value under its key: hidden under a secret key, header values below
    // "requestHeaders", addresses masked in strings.
    int Write(int nPos, QStringView key);
    // A part of the request headers: only the names stay.
    int WriteHeaderPart(int nPos);
    int WriteObject(int nPos, bool bHeaders);
    int WriteArray(int nPos, bool bHeaders);
    int WriteScalar(int nPos);
    void WriteString(QStringView text);
    void WriteHidden() { m_strOut += QLatin1String("\"***\""); }
    // The string value of the member named key, or a null string.
    QString StringMember(const JsonOutline::Members& members, QLatin1String key) const;

    const JsonOutline& m_outline;
    QString m_strOut;
};

int RequestWriter::Write(int nPos, QStringView key)
{
    if (IsSecretKey(key)) {
        WriteHidden();
        return m_outline.ValueEnd(nPos);
    }
    if (key == QLatin1String("requestHeaders"))
        return WriteHeaderPart(nPos);
    const QChar c = m_outline.At(nPos);
    if (c == QLatin1Char('{'))
        return WriteObject(nPos, false);
    if (c == QLatin1Char('['))
        return WriteArray(nPos, false);
    if (c != QLatin1Char('"'))
        return WriteScalar(nPos);
    int nEnd = 0;
    const QString strValue = m_outline.String(nPos, nEnd);
    // A "url" may lack its scheme and even a host and still carry a query.
    if (key == QLatin1String("url"))
        WriteString(Address(strValue));
    else if (SecretScanner::MayHoldAddress(strValue))
        WriteString(SecretScanner(strValue, SecretScanner::Find::Addresses).Text());
    else
        WriteString(strValue);
    return nEnd;
}

int RequestWriter::WriteHeaderPart(int nPos)
{
    const QChar c = m_outline.At(nPos);
    if (c == QLatin1Char('{'))
        return WriteObject(nPos, true);
    if (c == QLatin1Char('['))
        return WriteArray(nPos, true);
    WriteHidden();
    return m_outline.ValueEnd(nPos);
}

QString RequestWriter::StringMember(const JsonOutline::Members& members, QLatin1String key) const
{
    for (const JsonOutline::Member& member : members) {
        if (m_outline.Key(member) == key && m_outline.At(member.nValue) == QLatin1Char('"')) {
            int nEnd = 0;
            return m_outline.String(member.nValue, nEnd);
        }
    }
    return QString();
}

int RequestWriter::WriteObject(int nPos, bool bHeaders)
{
    const JsonOutline::Members members = m_outline.MembersOf(nPos);
    const QString strName = StringMember(members, QLatin1String("name"));
    // A named value ({"name": "token", "value": …}, a report parameter) is the secret its name says.
    const bool bSecretValue = !bHeaders && !strName.isNull() && IsSecretKey(strName);
    m_strOut += QLatin1Char('{');
    for (const JsonOutline::Member& member : members) {
        if (&member != members.begin())
            m_strOut += QLatin1Char(',');
        const QStringView key = m_outline.Key(member);
        WriteString(key);
        m_strOut += QLatin1Char(':');
        if (bHeaders && key == QLatin1String("name") && !strName.isNull())
            WriteString(strName);
        else if (bHeaders)
            WriteHeaderPart(member.nValue);
        else if (bSecretValue && key == QLatin1String("value"))
            WriteHidden();
        else
            Write(member.nValue, key);
    }
    m_strOut += QLatin1Char('}');
    return members.nEnd;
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
        const int nEnd = bHeaders ? WriteHeaderPart(nElement) : Write(nElement, QStringView());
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
        switch (u) {
        case '"':
        case '\\':
            m_strOut += QChar(u);
            break;
        case 0x8:
            m_strOut += QLatin1Char('b');
            break;
        case 0xC:
            m_strOut += QLatin1Char('f');
            break;
        case 0xA:
            m_strOut += QLatin1Char('n');
            break;
        case 0xD:
            m_strOut += QLatin1Char('r');
            break;
        case 0x9:
            m_strOut += QLatin1Char('t');
            break;
        default: {
            // Other control characters, and a half of a surrogate pair alone.
            const char szEscape[] = {'u', HexDigit(u >> 12), HexDigit(u >> 8 & 0xF), HexDigit(u >> 4 & 0xF),
                                     HexDigit(u & 0xF), '\0'};
            m_strOut += QLatin1String(szEscape);
        }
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
