// The masking of SecretMask.h. A request text is copied in one pass over its
// outline as QJsonDocument writes it compact, its secret values replaced; a
// pass before finds them (KnownOfRequest), to be masked in every string too.

#include "SecretMask.h"

#include "JsonOutline.h"
#include "SecretNames.h"
#include "SecretScanner.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <iterator>

namespace SecretMask {

namespace {

QString Masked(const QString& strText, const KnownSecrets* pKnown, int nMostChars)
{
    return SecretScanner(strText, SecretScanner::Find::AddressesAndKeys, pKnown).Text(nMostChars);
}

using Found = QVector<KnownSecrets::Value>;

// Headers the protocol defines to describe content, never to carry a secret:
// their values ("application/json;charset=UTF-8", "zh-CN") are words of
// ordinary text, which masking them by value would damage wherever they stand.
bool DescribesContent(const QString& strHeader)
{
    static const char* const kHeaders[] = {
        "Accept",           "Accept-Charset",   "Accept-Encoding", "Accept-Language", "Cache-Control",
        "Connection",       "Content-Encoding", "Content-Language", "Content-Length", "Content-Type",
        "Host",             "Origin",           "Pragma",          "User-Agent",      "X-Requested-With"};
    const QString strName = strHeader.trimmed();
    return std::any_of(std::begin(kHeaders), std::end(kHeaders), [&strName](const char* pszHeader) {
        return strName.compare(QLatin1String(pszHeader), Qt::CaseInsensitive) == 0;
    });
}

class RequestWriter
{
public:
    // Writes with the known secrets masked in every string, or finds them (pFound) and writes nothing.
    RequestWriter(const JsonOutline& outline, int nLength, const KnownSecrets* pKnown, Found* pFound)
        : m_outline(outline), m_pKnown(pKnown), m_pFound(pFound)
    {
        m_strOut.reserve(nLength);
    }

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
    void WriteString(QStringView text);
    void WriteHidden() { m_strOut += QLatin1String("\"***\""); }
    // The hidden value at nPos is found: a string or a number, or what a container holds.
    void FindHidden(int nPos, bool bHeaders);
    // The user info of the address, its query's and fragment's secrets, and its Base64.
    void FindInAddress(const QString& strUrl);

    const JsonOutline& m_outline;
    const KnownSecrets* m_pKnown;
    Found* m_pFound;
    QString m_strOut;
    bool m_bInHidden = false;   // finding the values a hidden container holds
    bool m_bContentHeader = false;   // the header object being written describes content
};

int RequestWriter::Write(int nPos, QStringView key, NameKind kind, bool bHeaders)
{
    const QChar c = m_outline.At(nPos);
    bHeaders = bHeaders || key == QLatin1String("requestHeaders");
    const bool bContainer = c == QLatin1Char('{') || c == QLatin1Char('[');
    if (kind == NameKind::Secret || (bHeaders && !bContainer) || m_bInHidden) {
        // Hidden as every header value is, but not known: it is no secret.
        const bool bContentValue = bHeaders && m_bContentHeader && key == QLatin1String("value");
        if (m_pFound && !bContentValue)
            FindHidden(nPos, bHeaders);
        WriteHidden();   // not decoded: nothing of it is written
        return m_outline.ValueEnd(nPos);
    }
    if (bContainer)
        return c == QLatin1Char('{') ? WriteObject(nPos, bHeaders) : WriteArray(nPos, bHeaders);
    if (c != QLatin1Char('"'))
        return m_pFound ? m_outline.ValueEnd(nPos) : m_outline.AppendScalar(m_strOut, nPos);
    int nEnd = 0;
    const QString strValue = m_outline.String(nPos, nEnd);
    if (kind == NameKind::AlsoOrdinary && IsShapedLikeSecret(strValue)) {
        if (m_pFound)
            m_pFound->append({strValue, QString()});
        WriteHidden();
        return nEnd;
    }
    const bool bUrl = key == QLatin1String("url");
    if (m_pFound) {
        if (bUrl)
            FindInAddress(strValue);
        return nEnd;
    }
    if (!bUrl && !m_pKnown && !SecretScanner::MayHoldAddress(strValue)) {
        WriteString(strValue);
        return nEnd;
    }
    // A "url" may lack its scheme and even a host and still carry a query.
    SecretScanner scanner(strValue, bUrl ? SecretScanner::Find::AddressesAndKeys : SecretScanner::Find::Addresses,
                          m_pKnown);
    WriteString(scanner.Text());
    return nEnd;
}

void RequestWriter::FindHidden(int nPos, bool bHeaders)
{
    const QChar c = m_outline.At(nPos);
    int nEnd = 0;
    if (c == QLatin1Char('"')) {
        m_pFound->append({m_outline.String(nPos, nEnd), QString()});
    } else if (c == QLatin1Char('-') || IsAsciiDigit(c)) {
        m_pFound->append({m_outline.Text(nPos, m_outline.NumberEnd(nPos)).toString(), QString()});
    } else if (c == QLatin1Char('{') || c == QLatin1Char('[')) {
        const bool bInHidden = m_bInHidden;   // walked for the values it holds
        m_bInHidden = true;
        (c == QLatin1Char('{') ? WriteObject(nPos, bHeaders) : WriteArray(nPos, bHeaders));
        m_bInHidden = bInHidden;
    }
}

void RequestWriter::FindInAddress(const QString& strUrl)
{
    const QUrl url = QUrl::fromUserInput(strUrl);
    const QString strName = url.userName(QUrl::FullyDecoded);
    const QString strPassword = url.password(QUrl::FullyDecoded);
    *m_pFound << KnownSecrets::Value{strName + QLatin1Char(':') + strPassword, QString()}
              << KnownSecrets::Value{strName, QString()} << KnownSecrets::Value{strPassword, strName}
              << KnownSecrets::Value{QString::fromLatin1(strUrl.toUtf8().toBase64(QByteArray::Base64UrlEncoding)),
                                     QString()};
    for (const QString& strItems : {url.query(QUrl::FullyEncoded), url.fragment(QUrl::FullyEncoded)}) {
        for (const auto& item : QUrlQuery(strItems).queryItems(QUrl::FullyDecoded)) {
            if (KindOfKey(item.first) != NameKind::None || IsShapedLikeSecret(item.second))
                m_pFound->append({item.second, QString()});
        }
    }
}

int RequestWriter::WriteObject(int nPos, bool bHeaders)
{
    NameKind valueKind = NameKind::None;
    const bool bOuterContentHeader = m_bContentHeader;
    m_bContentHeader = false;
    m_strOut += QLatin1Char('{');
    const int nEnd = m_outline.ForEachMember(nPos, [&](QStringView key, int nValue, bool bFirst) {
        if (!bFirst)
            m_strOut += QLatin1Char(',');
        return WriteMember(key, nValue, bHeaders, valueKind);
    });
    m_strOut += QLatin1Char('}');
    m_bContentHeader = bOuterContentHeader;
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
            m_bContentHeader = DescribesContent(strName);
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
    const int nEnd = m_outline.ForEachElement(nPos, [&](int nElement, bool bFirst) {
        if (!bFirst)
            m_strOut += QLatin1Char(',');
        return Write(nElement, QStringView(), NameKind::None, bHeaders);
    });
    m_strOut += QLatin1Char(']');
    return nEnd;
}

void RequestWriter::WriteString(QStringView text)
{
    if (!m_pFound)
        JsonOutline::AppendString(m_strOut, text);
}

KnownSecrets KnownIn(const JsonOutline& outline)
{
    Found found;
    RequestWriter(outline, 0, nullptr, &found).Written();
    return KnownSecrets(found);
}

}  // namespace

QString Address(const QString& strUrl) { return Text(strUrl); }

QString NamedAddress(const QString& strUrl)
{
    // The display form already leaves the password out; the name goes in Address.
    return Address(QUrl::fromUserInput(strUrl).toDisplayString(QUrl::RemoveQuery | QUrl::RemoveFragment));
}

QString NetworkErrorText(const QString& strText, const QUrl& url, const QString& strNamed)
{
    if (url.isEmpty())   // an empty text would be "found" between every two characters
        return strText;
    QString strResult = strText;
    for (const QString& strForm : {url.toString(), url.toDisplayString(), url.toString(QUrl::FullyEncoded)})
        strResult.replace(strForm, strNamed);
    return strResult;
}

QString Text(const QString& strText) { return Masked(strText, KnownSecrets::OfProgram().get(), -1); }
QString Text(const QString& strText, const KnownSecrets& known) { return Masked(strText, &known, -1); }

QString FirstOfText(const QString& strText, int nMostChars)
{
    return Masked(strText, KnownSecrets::OfProgram().get(), qMax(nMostChars, 0));
}

QString Request(const QString& strJson)
{
    const JsonOutline outline(strJson);
    // Without its structure no header value can be told from the rest: all of it is hidden.
    if (!outline.IsValid())
        return strJson.isEmpty() ? strJson : kHidden;
    const KnownSecrets known = KnownIn(outline);
    return RequestWriter(outline, strJson.size(), known.IsEmpty() ? nullptr : &known, nullptr).Written();
}

KnownSecrets KnownOfRequest(const QString& strJson)
{
    const JsonOutline outline(strJson);
    return outline.IsValid() ? KnownIn(outline) : KnownSecrets();
}

}  // namespace SecretMask
