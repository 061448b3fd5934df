#include "NetworkLimits.h"

#include "PositiveSetting.h"
#include "VogDB.h"

#include <QSettings>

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
    limits.nDownloadBytes = qMin(PositiveSetting(settings, "Network/downloadMaxMiB", defaults.nDownloadBytes >> 20), nMaxMiB) << 20;
    limits.nSmallBytes = qMin(PositiveSetting(settings, "Network/callMaxMiB", defaults.nSmallBytes >> 20), nMaxMiB) << 20;
    limits.nUpdateBytes = qMin(PositiveSetting(settings, "Network/updateMaxMiB", defaults.nUpdateBytes >> 20), nMaxMiB) << 20;
    // Seconds beyond a day are read as a day: the timer takes milliseconds in an int.
    const qint64 nMaxSeconds = 24 * 3600;
    limits.nDownloadSeconds =
        int(qMin(PositiveSetting(settings, "Network/downloadSeconds", defaults.nDownloadSeconds), nMaxSeconds));
    limits.nSmallSeconds = int(qMin(PositiveSetting(settings, "Network/callSeconds", defaults.nSmallSeconds), nMaxSeconds));
    limits.nSilenceSeconds =
        int(qMin(PositiveSetting(settings, "Network/silenceSeconds", defaults.nSilenceSeconds), nMaxSeconds));
    return limits;
}

const NetworkLimits& NetworkLimits::Current()
{
    static const NetworkLimits limits = Read(VogDB::DefaultFolder() + QStringLiteral("/VogPrint.ini"));
    return limits;
}
