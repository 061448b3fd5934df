#include "RequestBudget.h"

#include <QSettings>

CRequestBudget::CRequestBudget(qint64 nLimitBytes)
    : m_nLimit(nLimitBytes)
    , m_nSmallReserve(nLimitBytes / 8)
{
}

qint64 CRequestBudget::ConfiguredBytes(const QString& strSettingsPath)
{
    const QSettings settings(strSettingsPath, QSettings::IniFormat);
    bool bOk = false;
    const qint64 nMiB = settings.value(QStringLiteral("Limits/requestBufferMiB")).toLongLong(&bOk);
    // Capped at 1 TiB, so the byte count cannot overflow.
    return (bOk && nMiB > 0 ? qMin(nMiB, 1LL << 20) : kDefaultMiB) << 20;
}

bool CRequestBudget::Take(qint64 nBytes, qint64 nRequestBytes)
{
    const qint64 nLimit = nRequestBytes <= kSmallRequestBytes ? m_nLimit : m_nLimit - m_nSmallReserve;
    if (nBytes > nLimit - m_nInUse)
        return false;
    m_nInUse += nBytes;
    return true;
}

void CRequestBudget::GiveBack(qint64 nBytes)
{
    m_nInUse -= nBytes;
}
