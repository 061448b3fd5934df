#include "model/pages/CVXRCache.h"

#include "model/pages/VXPPage.h"
#include "timerUtils.h"

namespace {

// Frees the links behind a chain link one at a time: a recursive delete of
// the rest would use one stack frame per link.
template <class Link>
void DeleteLinksAfter(Link& link)
{
    Link* pNext = link.next;
    link.next = nullptr;
    while (pNext) {
        Link* pAfter = pNext->next;
        pNext->next = nullptr;
        delete pNext;
        pNext = pAfter;
    }
}

}  // namespace

ELEMENT_PAGE::~ELEMENT_PAGE()
{
    delete page;
    DeleteLinksAfter(*this);
}

RCACHE_DEBUG_DETAIL::~RCACHE_DEBUG_DETAIL()
{
    DeleteLinksAfter(*this);
}

CVXRCache::CVXRCache() = default;

CVXRCache::~CVXRCache()
{
    DeletePages(m_cache.first);
    ClearDebugTables();
}

int CVXRCache::CachePage(const QString& strRunId, long lPageNo, long lNextPageNo, VXPPage* pPage, short nKind)
{
    Q_UNUSED(strRunId)
    Q_UNUSED(lPageNo)
    Q_UNUSED(lNextPageNo)
    if (m_cache.cancelled)
        return 0;

    auto* pElement = new ELEMENT_PAGE;
    pElement->kind = nKind;
    pElement->page = pPage;
    if (m_cache.last)
        m_cache.last->next = pElement;
    else
        m_cache.first = pElement;
    m_cache.last = pElement;
    // Counted only now that the link is in place: a reader that sees the new
    // count also sees the link (the atomic increment publishes it).
    ++m_cache.vxp.m_lPages;
    ++m_cache.vxp.m_lGuessPages;
    return 1;
}

int CVXRCache::FinishCache(long lPages)
{
    m_cache.finished = true;
    m_cache.finishTime = QDateTime::currentDateTime();
    // The counts last, as in CachePage: whoever reads them sees the rest.
    m_cache.vxp.m_lPages = lPages;
    m_cache.vxp.m_lGuessPages = lPages;
    return 1;
}

CVXP* CVXRCache::GetCachePage(long lPageNo)
{
    CVXP& vxp = m_cache.vxp;
    if (lPageNo > vxp.m_lPages) {
        vxp.m_nStatus = 0;
        vxp.CurPage = nullptr;
        return &vxp;
    }
    // There is no page 0 or below; without this check page 0 would read
    // before the start of the index.
    if (lPageNo < 1) {
        vxp.CurPage = nullptr;
        return &vxp;
    }

    // Follow only the links up to the requested page: each of them was in
    // place before the count that admitted this page number was raised.
    const auto nWanted = static_cast<std::size_t>(lPageNo);
    while (m_pageIndex.size() < nWanted) {
        ELEMENT_PAGE* pNext = m_pageIndex.empty() ? m_cache.first : m_pageIndex.back()->next;
        if (!pNext)
            break;   // FinishCache may count more pages than the chain holds
        m_pageIndex.push_back(pNext);
    }
    vxp.CurPage = m_pageIndex.size() >= nWanted ? m_pageIndex[nWanted - 1]->page : nullptr;
    return &vxp;
}

int CVXRCache::getState(const QString& strRunId) const
{
    Q_UNUSED(strRunId)
    return m_cache.vxp.m_nStatus;
}

long CVXRCache::Cancel()
{
    m_cache.cancelled = true;
    return m_cache.vxp.m_lPages;
}

int CVXRCache::UnRegister()
{
    DeletePages(m_cache.first);
    m_cache.first = nullptr;
    m_cache.last = nullptr;
    m_pageIndex.clear();
    // The selected page was just freed; nobody may read it through CurPage.
    m_cache.vxp.CurPage = nullptr;
    m_cache.vxp.m_lPages = 0;
    m_cache.vxp.m_lGuessPages = 0;
    m_cache.cancelled = false;
    m_cache.finished = false;
    m_cache.id.clear();
    return 1;
}

int CVXRCache::Register(const QString& strRemark, QString& strId)
{
    // The remark is not stored: Register only starts a new run id.
    Q_UNUSED(strRemark)
    m_cache.vxp.m_lPages = 0;
    m_cache.id = CTimeUtils::GetTickCountString();
    strId = m_cache.id;
    ClearDebugTables();
    m_cache.alert = false;
    m_cache.registerTime = QDateTime::currentDateTime();
    m_cache.finishTime = m_cache.registerTime;
    return 1;
}

void CVXRCache::DeletePages(ELEMENT_PAGE* pFirst)
{
    delete pFirst;
}

void CVXRCache::DeleteDebugDetail(RCACHE_DEBUG_DETAIL* pFirst)
{
    delete pFirst;
}

void CVXRCache::ClearDebugTables()
{
    for (RCACHE_DEBUG_ENTRY* pTable : {m_debugDetails, m_debugDetails2}) {
        for (int i = 0; i < DebugTableSize; ++i) {
            pTable[i].number = 0;
            DeleteDebugDetail(pTable[i].first);
            pTable[i].first = nullptr;
        }
    }
}
