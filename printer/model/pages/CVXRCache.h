#pragma once
// The page store of one print client process.

#include "Manager/CMetaStructResMgr.h"
#include "model/CVXPaper.h"

#include <QDateTime>
#include <QString>
#include <atomic>
#include <vector>

class VXPPage;

// Page counts, run status and the page the last GetCachePage selected.
// The counts are written by the producer thread while the GUI thread reads
// them, and Status the other way round: both sides go through atomics.
class CVXP
{
public:
    CVXP() = default;

    void setPages(long lPages) { m_lPages = lPages; }
    long getPages() const { return m_lPages; }
    void setGuessPages(long lGuessPages) { m_lGuessPages = lGuessPages; }
    long getGuessPages() const { return m_lGuessPages; }
    void setStatus(int nStatus) { m_nStatus = nStatus; }
    int getStatus() const { return m_nStatus; }

    VXPPage* CurPage = nullptr;   // not owned; read by the GUI thread only

private:
    friend class CVXRCache;

    std::atomic<long> m_lPages{0};        // pages the cache counts
    std::atomic<long> m_lGuessPages{0};   // page count reported to the consumer
    std::atomic<int> m_nStatus{0};        // polled by the engine; only ever 0
};

// One link of the page chain. Destroying a link deletes its page and every
// link after it.
struct ELEMENT_PAGE
{
    ELEMENT_PAGE() = default;
    ~ELEMENT_PAGE();
    ELEMENT_PAGE(const ELEMENT_PAGE&) = delete;
    ELEMENT_PAGE& operator=(const ELEMENT_PAGE&) = delete;

    short kind = 0;
    VXPPage* page = nullptr;        // owned
    ELEMENT_PAGE* next = nullptr;   // owned: the rest of the chain
};

// One link of a debug-detail chain; destroying it frees the links behind it.
struct RCACHE_DEBUG_DETAIL
{
    RCACHE_DEBUG_DETAIL() = default;
    ~RCACHE_DEBUG_DETAIL();
    RCACHE_DEBUG_DETAIL(const RCACHE_DEBUG_DETAIL&) = delete;
    RCACHE_DEBUG_DETAIL& operator=(const RCACHE_DEBUG_DETAIL&) = delete;

    QString text;
    RCACHE_DEBUG_DETAIL* next = nullptr;
};

struct RCACHE_DEBUG_ENTRY
{
    short number = 0;
    RCACHE_DEBUG_DETAIL* first = nullptr;   // owned
};

// The cache's state from the counters to the finish time.
struct ELEMENT_CACHE
{
    CVXP vxp;
    ELEMENT_PAGE* first = nullptr;   // head of the page chain, owned
    ELEMENT_PAGE* last = nullptr;    // tail, so that appending costs constant time
    QString remark;
    std::atomic<bool> cancelled{false};   // set by Cancel: CachePage refuses pages
    bool finished = false;    // set by FinishCache
    bool alert = false;
    QString id;               // run id made by Register
    QDateTime registerTime;
    QDateTime finishTime;
};

// Producers (one at a time) append finished pages at the tail; the GUI thread
// selects pages by number, and only pages whose arrival a queued VxEvents
// signal has announced. There is no lock: the hand-over rules are
//  - each count is incremented after its page is linked in, so a count read
//    by the GUI thread never promises a link that is not there yet;
//  - the GUI thread's index of the chain only ever follows links up to the
//    page it was asked for;
//  - UnRegister runs only while no producer runs and no consumer reads.
class CVXRCache
{
public:
    CVXRCache();
    ~CVXRCache();

    CVXRCache(const CVXRCache&) = delete;
    CVXRCache& operator=(const CVXRCache&) = delete;

    // 1 when the page was appended (the cache owns it), 0 when the cache was
    // cancelled (the page stays with the caller). The run id and the numbers
    // are not consulted.
    int CachePage(const QString& strRunId, long lPageNo, long lNextPageNo, VXPPage* pPage, short nKind);
    // Fixes both counts at lPages, which need not match the chain's length.
    int FinishCache(long lPages);
    // Selects the lPageNo-th page (from 1) into CurPage of the returned record;
    // CurPage is empty when no such page is cached.
    CVXP* GetCachePage(long lPageNo);
    long GetGuessPageNumbers() const { return m_cache.vxp.getGuessPages(); }
    int getState(const QString& strRunId) const;
    long getPriority() const { return 0; }

    void setDuration_MainQueryOpen(long lDuration) { m_lDurationMainQueryOpen = lDuration; }
    long getDuration_MainQueryOpen() const { return m_lDurationMainQueryOpen; }
    void setDuration_FirstPage(long lDuration) { m_lDurationFirstPage = lDuration; }
    long getDuration_FirstPage() const { return m_lDurationFirstPage; }

    QString getRemark() const { return m_cache.remark; }
    bool getAlert() const { return m_cache.alert; }
    QString getRegisterTime() const { return QString(); }
    QString getFinishTime() const { return QString(); }
    QString getPrinter() const { return QString(); }

    // Refuses all later pages until UnRegister; returns the page count.
    long Cancel();
    // Deletes every page and returns to the empty state; paper and resource
    // manager stay. Only while no producer runs and no consumer reads.
    int UnRegister();
    int Register(const QString& strRemark, QString& strId);

    void DeletePages(ELEMENT_PAGE* pFirst);
    void DeleteDebugDetail(RCACHE_DEBUG_DETAIL* pFirst);

    CMetaStructResMgr* getResMgr() { return &m_resMgr; }

    // The paper of the current run: written by the engine's worker before it
    // announces the paper, read by the controller in that signal's slot.
    CVXPaper m_VXPaper;

private:
    static constexpr int DebugTableSize = 30;

    void ClearDebugTables();

    ELEMENT_CACHE m_cache;
    long m_lDurationMainQueryOpen = 0;   // time the engine needed to open its main query
    long m_lDurationFirstPage = 0;       // time from opening it to caching the first page
    RCACHE_DEBUG_ENTRY m_debugDetails[DebugTableSize];
    RCACHE_DEBUG_ENTRY m_debugDetails2[DebugTableSize];
    CMetaStructResMgr m_resMgr;

    // The GUI thread's index of the chain (element i is page i + 1), grown
    // lazily by following links, so that paging through P pages costs O(P)
    // instead of walking n links for page n.
    std::vector<ELEMENT_PAGE*> m_pageIndex;
};
