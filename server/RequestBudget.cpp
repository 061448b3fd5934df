/*
 * Two counters track the requests' bytes: all that are held, and the part held as large. A share
 * takes through Take(), may change from small to large once, and gives back as the kind it then
 * is, so both counters reach zero once each share is released. Nothing here locks, so shares of
 * one budget belong on one thread.
 */
#include "RequestBudget.h"

#include "ServiceLimits.h"

CRequestBudget::CRequestBudget(qint64 nLimitBytes)
    : m_nLimit(nLimitBytes)
    , m_nSmallReserve(nLimitBytes / 8)
{
}

qint64 CRequestBudget::ConfiguredBytes(const QString& strSettingsPath)
{
    // Capped at 1 TiB, so the byte count cannot overflow.
    return ConfiguredLimit(strSettingsPath, QStringLiteral("requestBufferMiB"), kDefaultMiB, 1LL << 20) << 20;
}

QString CRequestBudget::Refusal() const
{
    return QStringLiteral("Request does not fit into the %1 MiB the service buffers for requests").arg(m_nLimit >> 20);
}

bool CRequestBudget::Take(qint64 nBytes, bool bSmall)
{
    if (nBytes > m_nLimit - m_nInUse)
        return false;
    // A limit of 128 MiB keeps 16 back, so large requests together stop at 112 MiB.
    if (!bSmall && nBytes > m_nLimit - m_nSmallReserve - m_nLargeInUse)
        return false;
    m_nInUse += nBytes;
    if (!bSmall)
        m_nLargeInUse += nBytes;
    return true;
}

bool CRequestBudget::MoveOutOfReserve(qint64 nBytes)
{
    if (nBytes > m_nLimit - m_nSmallReserve - m_nLargeInUse)
        return false;
    // m_nInUse already counts these bytes; only their kind changes.
    m_nLargeInUse += nBytes;
    return true;
}

void CRequestBudget::GiveBack(qint64 nBytes, bool bSmall)
{
    m_nInUse -= nBytes;
    if (!bSmall)
        m_nLargeInUse -= nBytes;
}

CBudgetShare::CBudgetShare(std::shared_ptr<CRequestBudget> pBudget)
    : m_pBudget(std::move(pBudget))
{
}

CBudgetShare::~CBudgetShare()
{
    Release();
}

bool CBudgetShare::Grow(qint64 nBytes)
{
    // A request past the small size takes nothing of the reserve, not even
    // for the bytes it took while it was small.
    if (m_bInReserve && m_nBytes + nBytes > CRequestBudget::kSmallRequestBytes && !LeaveReserve())
        return false;
    if (!m_pBudget->Take(nBytes, m_bInReserve))
        return false;
    m_nBytes += nBytes;
    return true;
}

bool CBudgetShare::LeaveReserve()
{
    if (!m_bInReserve)
        return true;
    if (!m_pBudget->MoveOutOfReserve(m_nBytes))
        return false;
    m_bInReserve = false;
    return true;
}

void CBudgetShare::Release()
{
    m_pBudget->GiveBack(m_nBytes, m_bInReserve);
    // Zeroed so that the destructor, after an explicit Release(), gives nothing back twice.
    m_nBytes = 0;
}
