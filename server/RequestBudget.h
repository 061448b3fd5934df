#pragma once
// The bytes of requests the service holds at one time, across all its
// connections. Each connection takes bytes from the budget before it buffers
// them and gives them back when it is done, so any number of pages sending at
// once cannot take the service past the budget.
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

    explicit CRequestBudget(qint64 nLimitBytes);

    // The budget the settings file names; the default when it names none, or
    // no positive number of MiB.
    static qint64 ConfiguredBytes(const QString& strSettingsPath);

    qint64 Limit() const { return m_nLimit; }
    qint64 InUse() const { return m_nInUse; }

    // False, and nothing taken, when the bytes do not fit.
    bool Take(qint64 nBytes);
    void GiveBack(qint64 nBytes);

private:
    const qint64 m_nLimit;
    qint64 m_nInUse = 0;
};
