/*
 * Looks up one key under Limits in the INI file and caps the result, even the default, at nMost.
 */
#include "ServiceLimits.h"

#include "PositiveSetting.h"

#include <QSettings>

qint64 ConfiguredLimit(const QString& strSettingsPath, const QString& strKey, qint64 nDefault, qint64 nMost)
{
    const QSettings settings(strSettingsPath, QSettings::IniFormat);
    return qMin(PositiveSetting(settings, QStringLiteral("Limits/") + strKey, nDefault), nMost);
}
