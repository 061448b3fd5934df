#include "SecretMask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

namespace SecretMask {

namespace {

const QString kHidden = QStringLiteral("***");

// An address runs to the first blank, quote or closing bracket; error texts
// wrap addresses in full-width brackets. Without a scheme, only a host with a
// dot or a port directly followed by a path counts as an address, and only
// where no letter, digit, dot or slash stands before it (a colon may: "地址:h.test/p"):
// file paths, times and plain words stay as they are.
const QRegularExpression& AddressInText()
{
    static const QRegularExpression address(QStringLiteral(
        R"re([A-Za-z][A-Za-z0-9+.-]*://[^\s"'<>）)]*)re"
        R"re(|(?<![A-Za-z0-9+.@/%_~-])(?:[A-Za-z0-9._~%!$&*+,;=:-]+@)?)re"
        R"re((?:[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)+(?::[0-9]{1,5})?|[A-Za-z0-9-]+:[0-9]{1,5})/[^\s"'<>）)]*)re"));
    return address;
}

QString Addresses(const QString& strText)
{
    QString strMasked;
    int nDone = 0;
    auto it = AddressInText().globalMatch(strText);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        strMasked += strText.midRef(nDone, match.capturedStart() - nDone);
        strMasked += Address(match.captured());
        nDone = match.capturedEnd();
    }
    return strMasked + strText.midRef(nDone);
}

// The items of a query or fragment with their values hidden; a bare item may
// be a token as well.
QString MaskedItems(const QString& strItems)
{
    QStringList items = strItems.split(QLatin1Char('&'));
    for (QString& item : items) {
        const int nEquals = item.indexOf(QLatin1Char('='));
        if (nEquals >= 0)
            item = item.left(nEquals + 1) + kHidden;
        else if (!item.isEmpty())
            item = kHidden;
    }
    return items.join(QLatin1Char('&'));
}

// "user:password@host:port" as "***@host:port": the name alone may be an account.
QString MaskedAuthority(const QString& strAuthority)
{
    const int nAt = strAuthority.lastIndexOf(QLatin1Char('@'));
    return nAt < 0 ? strAuthority : kHidden + strAuthority.mid(nAt);
}

bool IsSecretKey(const QString& strKey)
{
    return strKey == QLatin1String("authId") || strKey == QLatin1String("sessionKey")
           || strKey == QLatin1String("vog_session_key");
}

// Header values, in whatever shape they come: only the names stay.
QJsonValue MaskHeaderValues(const QJsonValue& value)
{
    if (value.isArray()) {
        QJsonArray result;
        for (const QJsonValue& element : value.toArray())
            result.append(MaskHeaderValues(element));
        return result;
    }
    if (value.isObject()) {
        const QJsonObject obj = value.toObject();
        QJsonObject result;
        for (auto it = obj.constBegin(); it != obj.constEnd(); ++it) {
            const bool bName = it.key() == QLatin1String("name") && it.value().isString();
            result.insert(it.key(), bName ? it.value() : MaskHeaderValues(it.value()));
        }
        return result;
    }
    return kHidden;
}

QJsonValue MaskValue(const QJsonValue& value, const QString& strKey)
{
    if (IsSecretKey(strKey))
        return kHidden;
    if (strKey == QLatin1String("requestHeaders"))
        return MaskHeaderValues(value);
    if (value.isObject()) {
        const QJsonObject obj = value.toObject();
        QJsonObject result;
        for (auto it = obj.constBegin(); it != obj.constEnd(); ++it)
            result.insert(it.key(), MaskValue(it.value(), it.key()));
        return result;
    }
    if (value.isArray()) {
        QJsonArray result;
        for (const QJsonValue& element : value.toArray())
            result.append(MaskValue(element, QString()));
        return result;
    }
    if (value.isString()) {
        // A "url" may lack its scheme and even a host and still carry a query.
        return strKey == QLatin1String("url") ? Address(value.toString()) : Addresses(value.toString());
    }
    return value;
}

}  // namespace

QString Address(const QString& strUrl)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    const QRegularExpressionMatch schemeMatch = scheme.match(strUrl);
    const int nAuthority = schemeMatch.hasMatch() ? schemeMatch.capturedEnd() : 0;
    static const QRegularExpression authorityEnd(QStringLiteral("[/?#]"));
    int nPath = strUrl.indexOf(authorityEnd, nAuthority);
    if (nPath < 0)
        nPath = strUrl.size();
    const int nFragment = strUrl.indexOf(QLatin1Char('#'), nPath);
    const int nRestEnd = nFragment < 0 ? strUrl.size() : nFragment;
    const int nQuery = strUrl.leftRef(nRestEnd).indexOf(QLatin1Char('?'), nPath);

    QString strMasked = strUrl.left(nAuthority) + MaskedAuthority(strUrl.mid(nAuthority, nPath - nAuthority));
    strMasked += strUrl.midRef(nPath, (nQuery < 0 ? nRestEnd : nQuery) - nPath);
    if (nQuery >= 0)
        strMasked += QLatin1Char('?') + MaskedItems(strUrl.mid(nQuery + 1, nRestEnd - nQuery - 1));
    if (nFragment >= 0)
        strMasked += QLatin1Char('#') + MaskedItems(strUrl.mid(nFragment + 1));
    return strMasked;
}

QString NamedAddress(const QString& strUrl)
{
    // The display form already leaves the password out; the name goes in Address.
    return Address(QUrl::fromUserInput(strUrl).toDisplayString(QUrl::RemoveQuery | QUrl::RemoveFragment));
}

QString Text(const QString& strText)
{
    static const QRegularExpression pair(
        QStringLiteral(R"re(\b(authId|sessionKey|vog_session_key)(=|"?\s*:\s*"?)[^&\s"',}）)]*)re"));
    return Addresses(strText).replace(pair, QStringLiteral("\\1\\2") + kHidden);
}

QString Request(const QString& strJson)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(strJson.toUtf8(), &error);
    // Without its structure no header value can be told from the rest: all of it is hidden.
    if (error.error != QJsonParseError::NoError || doc.isNull())
        return strJson.isEmpty() ? strJson : kHidden;
    const QJsonValue masked = MaskValue(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()), QString());
    const QJsonDocument out = masked.isObject() ? QJsonDocument(masked.toObject()) : QJsonDocument(masked.toArray());
    return QString::fromUtf8(out.toJson(QJsonDocument::Compact));
}

}  // namespace SecretMask
