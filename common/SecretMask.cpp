#include "SecretMask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace SecretMask {

namespace {

const QString kHidden = QStringLiteral("***");

QString Addresses(const QString& strText)
{
    // An address runs to the first blank, quote or closing bracket; error texts
    // wrap addresses in full-width brackets.
    static const QRegularExpression address(QStringLiteral(R"re([A-Za-z][A-Za-z0-9+.-]*://[^\s"'<>）)]*\?[^\s"'<>）)]*)re"));
    QString strMasked;
    int nDone = 0;
    auto it = address.globalMatch(strText);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        strMasked += strText.midRef(nDone, match.capturedStart() - nDone);
        strMasked += Address(match.captured());
        nDone = match.capturedEnd();
    }
    return strMasked + strText.midRef(nDone);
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
        // A "url" may lack its scheme and still carry a query.
        return strKey == QLatin1String("url") ? Address(value.toString()) : Addresses(value.toString());
    }
    return value;
}

}  // namespace

QString Address(const QString& strUrl)
{
    const int nQuery = strUrl.indexOf(QLatin1Char('?'));
    if (nQuery < 0)
        return strUrl;
    const int nFragment = strUrl.indexOf(QLatin1Char('#'), nQuery);
    const QString strQuery = strUrl.mid(nQuery + 1, nFragment < 0 ? -1 : nFragment - nQuery - 1);
    QStringList items = strQuery.split(QLatin1Char('&'));
    for (QString& item : items) {
        const int nEquals = item.indexOf(QLatin1Char('='));
        if (nEquals >= 0)
            item = item.left(nEquals + 1) + kHidden;
        else if (!item.isEmpty())
            item = kHidden;   // a bare value may be a token as well
    }
    return strUrl.left(nQuery + 1) + items.join(QLatin1Char('&'));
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
