#include "SecretMask.h"

#include "SecretNames.h"
#include "SecretScanner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace SecretMask {

namespace {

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
        // A named value ({"name": "token", "value": …}, a report parameter) is the secret its name says.
        const bool bSecretValue = IsSecretKey(obj.value(QStringLiteral("name")).toString());
        QJsonObject result;
        for (auto it = obj.constBegin(); it != obj.constEnd(); ++it) {
            const bool bHide = bSecretValue && it.key() == QLatin1String("value");
            result.insert(it.key(), bHide ? QJsonValue(kHidden) : MaskValue(it.value(), it.key()));
        }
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
        return strKey == QLatin1String("url")
                   ? Address(value.toString())
                   : SecretScanner(value.toString(), SecretScanner::Find::Addresses).Text();
    }
    return value;
}

}  // namespace

QString Address(const QString& strUrl)
{
    return SecretScanner(strUrl, SecretScanner::Find::AddressesAndKeys).LeadingAddress();
}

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

QString Text(const QString& strText)
{
    return SecretScanner(strText, SecretScanner::Find::AddressesAndKeys).Text();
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
