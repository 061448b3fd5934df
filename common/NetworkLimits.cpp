#include "NetworkLimits.h"

#include "VogDB.h"

#include <QSettings>

namespace {

// A positive whole number of the key, or the fallback.
qint64 PositiveValue(const QSettings& settings, const QString& strKey, qint64 nFallback)
{
    bool bOk = false;
    const qint64 nValue = settings.value(strKey).toLongLong(&bOk);
    return bOk && nValue > 0 ? nValue : nFallback;
}

}  // namespace

CallBounds NetworkLimits::For(CallKind kind) const
{
    switch (kind) {
    case CallKind::Download: return {nDownloadBytes, nDownloadSeconds};
    case CallKind::Update: return {nUpdateBytes, nDownloadSeconds};
    case CallKind::Small: break;
    }
    return {nSmallBytes, nSmallSeconds};
}

NetworkLimits NetworkLimits::Read(const QString& strIniFile)
{
    const QSettings settings(strIniFile, QSettings::IniFormat);
    const NetworkLimits defaults;
    NetworkLimits limits;
    // Sizes are given in MiB; an answer is held in one QByteArray, which stays below 2 GiB.
    const qint64 nMaxMiB = 1536;
    limits.nDownloadBytes = qMin(PositiveValue(settings, "Network/downloadMaxMiB", defaults.nDownloadBytes >> 20), nMaxMiB) << 20;
    limits.nSmallBytes = qMin(PositiveValue(settings, "Network/callMaxMiB", defaults.nSmallBytes >> 20), nMaxMiB) << 20;
    limits.nUpdateBytes = qMin(PositiveValue(settings, "Network/updateMaxMiB", defaults.nUpdateBytes >> 20), nMaxMiB) << 20;
    // Seconds beyond a day are read as a day: the timer takes milliseconds in an int.
    const qint64 nMaxSeconds = 24 * 3600;
    limits.nDownloadSeconds =
        int(qMin(PositiveValue(settings, "Network/downloadSeconds", defaults.nDownloadSeconds), nMaxSeconds));
    limits.nSmallSeconds = int(qMin(PositiveValue(settings, "Network/callSeconds", defaults.nSmallSeconds), nMaxSeconds));
    limits.nSilenceSeconds =
        int(qMin(PositiveValue(settings, "Network/silenceSeconds", defaults.nSilenceSeconds), nMaxSeconds));
    return limits;
}

const NetworkLimits& NetworkLimits::Current()
{
    static const NetworkLimits limits = Read(VogDB::DefaultFolder() + QStringLiteral("/VogPrint.ini"));
    return limits;
}
