#include "OriginGuard.h"

#include "RequestText.h"
#include "VogDB.h"

#include <QSettings>
#include <QStringList>
#include <QUrl>

namespace {

const QString kAllowedKey = QStringLiteral("Origins/allowed");
const QString kRefusedKey = QStringLiteral("Origins/refused");

// scheme://host[:port] of a URL, lower-cased, the default port left out; a
// text that is no such URL (an Origin of "null") stays as it is.
QString NormalisedOrigin(const QString& strText)
{
    const QUrl url(strText);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return strText;
    QString strOrigin = url.scheme().toLower() + QStringLiteral("://") + url.host().toLower();
    const int nPort = url.port();
    const bool bDefault = (nPort == 80 && url.scheme() == QLatin1String("http"))
                          || (nPort == 443 && url.scheme() == QLatin1String("https"));
    if (nPort >= 0 && !bDefault)
        strOrigin += QLatin1Char(':') + QString::number(nPort);
    return strOrigin;
}

QStringList ListedOrigins(const QSettings& settings, const QString& strKey)
{
    QStringList origins;
    for (const QString& strEntry : settings.value(strKey).toStringList()) {
        if (!strEntry.trimmed().isEmpty())
            origins << NormalisedOrigin(strEntry.trimmed());
    }
    return origins;
}

}  // namespace

COriginGuard::COriginGuard(const QString& strSettingsPath)
    : m_strSettingsPath(strSettingsPath)
{
}

QString COriginGuard::DefaultSettingsPath()
{
    return VogDB::DefaultFolder() + QStringLiteral("/VogServer.ini");
}

QString COriginGuard::OriginOf(const QString& strRequestText, bool& bLocal)
{
    QString strValue;
    bLocal = false;
    if (CRequestText::HeaderValue(strRequestText, QStringLiteral("Origin"), strValue))
        return NormalisedOrigin(strValue);
    if (CRequestText::HeaderValue(strRequestText, QStringLiteral("Referer"), strValue))
        return NormalisedOrigin(strValue);
    bLocal = !CRequestText::HeaderValue(strRequestText, QStringLiteral("Sec-Fetch-Site"), strValue);
    return QString();
}

bool COriginGuard::NamesThisService(const QString& strRequestText, QString& strHost)
{
    if (!CRequestText::HeaderValue(strRequestText, QStringLiteral("Host"), strHost))
        return true;
    static const QStringList kHosts = {QStringLiteral("127.0.0.1"), QStringLiteral("localhost"),
                                       QStringLiteral("[::1]")};
    const QString strName = strHost.toLower();
    for (const QString& strOwn : kHosts) {
        if (strName == strOwn || strName == strOwn + QStringLiteral(":20200"))
            return true;
    }
    return false;
}

COriginGuard::EmVerdict COriginGuard::Check(const QString& strOrigin) const
{
    const QSettings settings(m_strSettingsPath, QSettings::IniFormat);
    if (ListedOrigins(settings, kRefusedKey).contains(strOrigin))
        return Refused;
    if (ListedOrigins(settings, kAllowedKey).contains(strOrigin))
        return Allowed;
    return Unknown;
}

void COriginGuard::Remember(const QString& strOrigin, bool bAllowed)
{
    QSettings settings(m_strSettingsPath, QSettings::IniFormat);
    const QString strKey = bAllowed ? kAllowedKey : kRefusedKey;
    QStringList origins = settings.value(strKey).toStringList();
    if (!origins.contains(strOrigin))
        origins << strOrigin;
    settings.setValue(strKey, origins);
    settings.sync();
}
