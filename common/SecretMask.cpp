// The masking of SecretMask.h. A request text is copied in one pass over its
// outline as QJsonDocument writes it compact, its secret values replaced; a
// pass before finds them (KnownOfRequest), to be masked in every string too.

#include "SecretMask.h"

#include "JsonOutline.h"
#include "SecretNames.h"
#include "SecretScanner.h"

#include <QUrl>
#include <QUrlQuery>

namespace SecretMask {

namespace {

QString Masked(const QString& strText, const KnownSecrets* pKnown, int nMostChars)
{
    return SecretScanner(strText, SecretScanner::Find::AddressesAndKeys, pKnown).Text(nMostChars);
}

using Found = QVector<KnownSecrets::Value>;

// "Negotiate " and the blanks around it: what an Authorization holds besides its credentials.
const int kLongestScheme = 16;

// What a member's name says of its value: whether it is a secret, and how it is written.
struct Meaning
{
    NameKind kind = NameKind::None;
    ValueSyntax syntax = ValueSyntax::Bare;
};

Meaning MeaningOf(QStringView name)
{
    Meaning meaning;
    meaning.kind = KindOfKey(name, &meaning.syntax);
    return meaning;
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
        Write(m_outline.Top(), QStringView(), Meaning());
        return m_strOut;
    }
    // The characters the maskings of its strings read.
    qint64 StringReads() const { return m_nStringReads; }

private:
    // Each writes the value at nPos and returns where it ends.
    // A value under its key: hidden under a secret key (under a word that
    // also names ordinary things when it is shaped like a secret), addresses
    // masked in strings; nothing of the data set is a credential.
    int Write(int nPos, QStringView key, Meaning meaning);
    int WriteObject(int nPos);
    // A member of an object, its members written in key order, so that a
    // "name" comes before the "value" it names ({"name": "token", "value": …},
    // a report parameter or a request header): valueMeaning is that name's.
    int WriteMember(QStringView key, int nValue, Meaning& valueMeaning);
    int WriteArray(int nPos);
    void WriteString(QStringView text);
    void WriteHidden() { m_strOut += QLatin1String("\"***\""); }
    // The hidden value at nPos is found: a string or a number, or what a container holds.
    void FindHidden(int nPos, ValueSyntax syntax);
    // The credentials a hidden string holds, read by its syntax: "Bearer …" by
    // what follows the scheme (and a Basic pair's password), a cookie by the
    // values of its secrets.
    void FindCredentials(const QString& strValue, ValueSyntax syntax);
    // The password of the address, its query's and fragment's secrets, and its Base64.
    void FindInAddress(const QString& strUrl);

    const JsonOutline& m_outline;
    const KnownSecrets* m_pKnown;
    Found* m_pFound;
    QString m_strOut;
    qint64 m_nStringReads = 0;
    int m_nDepth = 0;            // of the object or array being written
    bool m_bInHidden = false;    // finding the values a hidden container holds
    bool m_bInDataSet = false;   // writing the request's data set: report data
};

int RequestWriter::Write(int nPos, QStringView key, Meaning meaning)
{
    const QChar c = m_outline.At(nPos);
    if (m_bInDataSet)
        meaning = Meaning();
    if (meaning.kind == NameKind::Secret || m_bInHidden) {
        if (m_pFound)
            FindHidden(nPos, meaning.syntax);
        WriteHidden();   // not decoded: nothing of it is written
        return m_outline.ValueEnd(nPos);
    }
    if (c == QLatin1Char('{') || c == QLatin1Char('[')) {
        const bool bInDataSet = m_bInDataSet;
        m_bInDataSet = m_bInDataSet || (m_nDepth == 1 && key == QLatin1String("dataset"));
        const int nEnd = c == QLatin1Char('{') ? WriteObject(nPos) : WriteArray(nPos);
        m_bInDataSet = bInDataSet;
        return nEnd;
    }
    if (c != QLatin1Char('"'))
        return m_pFound ? m_outline.ValueEnd(nPos) : m_outline.AppendScalar(m_strOut, nPos);
    int nEnd = 0;
    const QString strValue = m_outline.String(nPos, nEnd);
    if (meaning.kind == NameKind::AlsoOrdinary && IsShapedLikeSecret(strValue)) {
        if (m_pFound)
            FindCredentials(strValue, meaning.syntax);
        WriteHidden();
        return nEnd;
    }
    const bool bUrl = key == QLatin1String("url");
    if (m_pFound) {
        if (bUrl && !m_bInDataSet)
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
    m_nStringReads += scanner.Reads();
    return nEnd;
}

void RequestWriter::FindHidden(int nPos, ValueSyntax syntax)
{
    const QChar c = m_outline.At(nPos);
    int nEnd = 0;
    if (c == QLatin1Char('"')) {
        FindCredentials(m_outline.String(nPos, nEnd), syntax);
    } else if (c == QLatin1Char('-') || IsAsciiDigit(c)) {
        m_pFound->append({m_outline.Text(nPos, m_outline.NumberEnd(nPos)).toString(), QString()});
    } else if (c == QLatin1Char('{') || c == QLatin1Char('[')) {
        const bool bInHidden = m_bInHidden;   // walked for the values it holds
        m_bInHidden = true;
        (c == QLatin1Char('{') ? WriteObject(nPos) : WriteArray(nPos));
        m_bInHidden = bInHidden;
    }
}

void RequestWriter::FindCredentials(const QString& strValue, ValueSyntax syntax)
{
    // Longer than a credential can be: report data, not copied to be looked at.
    if (strValue.size() > KnownSecrets::kLongest + kLongestScheme)
        return;
    const QString strTrimmed = strValue.trimmed();
    if (syntax == ValueSyntax::Cookies) {
        for (const QStringRef& pair : strTrimmed.splitRef(QLatin1Char(';'))) {
            const int nEquals = pair.indexOf(QLatin1Char('='));
            const QStringRef value = pair.mid(nEquals + 1).trimmed();
            if (nEquals > 0
                && (KindOfKey(pair.left(nEquals).trimmed()) == NameKind::Secret || IsShapedLikeSecret(value)))
                m_pFound->append({value.toString(), QString()});
        }
        return;
    }
    const int nBlank = strTrimmed.indexOf(QLatin1Char(' '));
    const QStringView scheme = QStringView(strTrimmed).left(qMax(nBlank, 0));
    // "Bearer …": every "Bearer" would else begin a value cut short.
    if (syntax != ValueSyntax::Authorization || !IsAuthorizationScheme(scheme)) {
        m_pFound->append({strTrimmed, QString()});
        return;
    }
    const QString strCredentials = strTrimmed.mid(nBlank + 1).trimmed();
    m_pFound->append({strCredentials, QString()});
    if (scheme.compare(QLatin1String("basic"), Qt::CaseInsensitive) != 0)
        return;
    const QString strPair = QString::fromUtf8(QByteArray::fromBase64(strCredentials.toLatin1()));
    const int nColon = strPair.indexOf(QLatin1Char(':'));
    if (nColon > 0)
        m_pFound->append({strPair.mid(nColon + 1), strPair.left(nColon)});
}

void RequestWriter::FindInAddress(const QString& strUrl)
{
    const QUrl url = QUrl::fromUserInput(strUrl);
    // The name is no secret; the key a template without one is stored by
    // holds the whole address, when it is no longer than a credential.
    m_pFound->append({url.password(QUrl::FullyDecoded), url.userName(QUrl::FullyDecoded)});
    if (strUrl.size() <= KnownSecrets::kLongest)
        m_pFound->append({QString::fromLatin1(strUrl.toUtf8().toBase64(QByteArray::Base64UrlEncoding)), QString()});
    for (const QString& strItems : {url.query(QUrl::FullyEncoded), url.fragment(QUrl::FullyEncoded)}) {
        for (const auto& item : QUrlQuery(strItems).queryItems(QUrl::FullyDecoded)) {
            if (KindOfKey(item.first) == NameKind::Secret || IsShapedLikeSecret(item.second))
                m_pFound->append({item.second, QString()});
        }
    }
}

int RequestWriter::WriteObject(int nPos)
{
    Meaning valueMeaning;
    ++m_nDepth;
    m_strOut += QLatin1Char('{');
    const int nEnd = m_outline.ForEachMember(nPos, [&](QStringView key, int nValue, bool bFirst) {
        if (!bFirst)
            m_strOut += QLatin1Char(',');
        return WriteMember(key, nValue, valueMeaning);
    });
    m_strOut += QLatin1Char('}');
    --m_nDepth;
    return nEnd;
}

int RequestWriter::WriteMember(QStringView key, int nValue, Meaning& valueMeaning)
{
    WriteString(key);
    m_strOut += QLatin1Char(':');
    if (key == QLatin1String("name") && m_outline.At(nValue) == QLatin1Char('"')) {
        int nEnd = 0;
        valueMeaning = MeaningOf(m_outline.String(nValue, nEnd));
    }
    return Write(nValue, key, key == QLatin1String("value") ? valueMeaning : MeaningOf(key));
}

int RequestWriter::WriteArray(int nPos)
{
    ++m_nDepth;
    m_strOut += QLatin1Char('[');
    const int nEnd = m_outline.ForEachElement(nPos, [&](int nElement, bool bFirst) {
        if (!bFirst)
            m_strOut += QLatin1Char(',');
        return Write(nElement, QStringView(), Meaning());
    });
    m_strOut += QLatin1Char(']');
    --m_nDepth;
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
    qint64 nReads = 0;
    return Request(strJson, nReads);
}

QString Request(const QString& strJson, qint64& nReads)
{
    const JsonOutline outline(strJson);
    nReads = outline.Reads();
    // Without its structure no secret can be told from the rest: all of it is hidden.
    if (!outline.IsValid())
        return strJson.isEmpty() ? strJson : kHidden;
    const KnownSecrets known = KnownIn(outline);
    RequestWriter writer(outline, strJson.size(), known.IsEmpty() ? nullptr : &known, nullptr);
    const QString strWritten = writer.Written();
    nReads = outline.Reads() + writer.StringReads();
    return strWritten;
}

KnownSecrets KnownOfRequest(const QString& strJson)
{
    const JsonOutline outline(strJson);
    return outline.IsValid() ? KnownIn(outline) : KnownSecrets();
}

}  // namespace SecretMask
