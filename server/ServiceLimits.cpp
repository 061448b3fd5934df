#include "ServiceLimits.h"

#include <QSettings>

qint64 ConfiguredLimit(const QString& strSettingsPath, const QString& strKey, qint64 nDefault, qint64 nMost)
{
    const QSettings settings(strSettingsPath, QSettings::IniFormat);
    bool bOk = false;
    const qint64 nValue = settings.value(QStringLiteral("Limits/") + strKey).toLongLong(&bOk);
    return bOk && nValue > 0 ? qMin(nValue, nMost) : nDefault;
}
