#pragma once
// The bytes of requests the service holds at one time, across all its
// connections. Each connection takes bytes from the budget before it buffers
// them and gives them back when it is done, so any number of pages sending at
// once cannot take the service past the budget. An eighth of the budget is
// kept for small requests (status queries, connection tests) while they
// arrive: large uploads that fill the rest, and small requests that stall,
// leave the service able to answer them.
//
//   ~/.vogprint/VogServer.ini
//   [Limits]
//   requestBufferMiB=128

#include <QString>
#include <QtGlobal>
#include <memory>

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
    // The answer to a request that does not fit.
    QString Refusal() const;

private:
    // Requests hold the budget only through a share, which gives back all it took.
    friend class CBudgetShare;

    // bSmall: bytes of a small request, which may come from the reserve. False,
    // and nothing taken, when they do not fit.
    bool Take(qint64 nBytes, bool bSmall);
    // Counts bytes a small request holds as a large request's from now on;
    // false, and nothing changed, when they do not fit beside the large ones.
    bool MoveOutOfReserve(qint64 nBytes);
    void GiveBack(qint64 nBytes, bool bSmall);

    const qint64 m_nLimit;
    const qint64 m_nSmallReserve;
    qint64 m_nInUse = 0;
    qint64 m_nLargeInUse = 0;   // the part of m_nInUse that may not come from the reserve
};

// What one request holds of the budget. A small request's bytes may come from
// the reserve until it leaves it: when it grows past the small size, or when
// its connection finds it too slow. Everything is given back on Release() and
// when the share goes.
class CBudgetShare
{
public:
    // The budget is shared with the service, which may go before its connections.
    explicit CBudgetShare(std::shared_ptr<CRequestBudget> pBudget);
    ~CBudgetShare();
    CBudgetShare(const CBudgetShare&) = delete;
    CBudgetShare& operator=(const CBudgetShare&) = delete;

    const CRequestBudget& Budget() const { return *m_pBudget; }
    qint64 Bytes() const { return m_nBytes; }
    bool InReserve() const { return m_bInReserve; }

    // Takes nBytes more; false, and nothing more taken, when they do not fit.
    bool Grow(qint64 nBytes);
    // Holds the bytes as a large request would from now on; false, and the
    // bytes still in the reserve, when they do not fit there.
    bool LeaveReserve();
    void Release();

private:
    std::shared_ptr<CRequestBudget> m_pBudget;
    qint64 m_nBytes = 0;
    bool m_bInReserve = true;
};
