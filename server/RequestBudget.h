#pragma once
// The bytes of requests the service holds at one time, across all its
// connections. Each connection takes bytes from the budget before it buffers
// them and gives them back when it is done, so any number of pages sending at
// once cannot take the service past the budget. An eighth of the budget is
// kept for small requests (status queries, connection tests): large uploads
// that fill the rest leave the service able to answer them.
//
//   ~/.vogprint/VogServer.ini
//   [Limits]
//   requestBufferMiB=128

#include <QString>
#include <QtGlobal>

class CRequestBudget
{
public:
    static constexpr qint64 kDefaultMiB = 128;
    static constexpr qint64 kSmallRequestBytes = 64 * 1024;

    explicit CRequestBudget(qint64 nLimitBytes);

    // The budget the settings file names; the default when it names none, or
    // no positive number of MiB.
    static qint64 ConfiguredBytes(const QString& strSettingsPath);

    qint64 Limit() const { return m_nLimit; }
    qint64 InUse() const { return m_nInUse; }

    // Takes nBytes more for a request that then holds nRequestBytes; false,
    // and nothing taken, when they do not fit.
    bool Take(qint64 nBytes, qint64 nRequestBytes);
    void GiveBack(qint64 nBytes);

private:
    const qint64 m_nLimit;
    const qint64 m_nSmallReserve;
    qint64 m_nInUse = 0;
};
