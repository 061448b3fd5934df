#pragma once
// A whole number a settings file gives for a key, kept only when it is positive.

#include <QSettings>
#include <QString>
#include <QtGlobal>

// The key's value when it is a whole number above 0, else the fallback.
inline qint64 PositiveSetting(const QSettings& settings, const QString& strKey, qint64 nFallback)
{
    bool bOk = false;
    const qint64 nValue = settings.value(strKey).toLongLong(&bOk);
    return bOk && nValue > 0 ? nValue : nFallback;
}
