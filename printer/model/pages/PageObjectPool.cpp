#include "model/pages/PageObjectPool.h"

#include <sys/mman.h>

#include <cstdint>
#include <future>
#include <new>
#include <system_error>
#include <thread>

namespace {

// Small enough that the chunk faulted in ahead and the unused rest of the
// current one add little to the peak memory (cells are 96 bytes).
constexpr std::size_t kChunkSize = 8u << 20;
// Transparent huge pages cover only aligned 2 MiB ranges.
constexpr std::size_t kHugePage = 2u << 20;
constexpr std::size_t kSlotAlign = alignof(std::max_align_t);

char* MapHugeChunk()
{
    // Over-map by one huge page and trim, so the chunk starts on a huge-page
    // boundary whatever address the kernel picks.
    const std::size_t mapped = kChunkSize + kHugePage;
    void* pMap = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pMap == MAP_FAILED)
        return nullptr;
    auto* pBase = static_cast<char*>(pMap);
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(pBase);
    char* pChunk = pBase + ((kHugePage - address % kHugePage) % kHugePage);
    // Trimming only returns address space; a failure leaves it mapped and unused.
    if (pChunk > pBase)
        munmap(pBase, static_cast<std::size_t>(pChunk - pBase));
    char* pTail = pChunk + kChunkSize;
    if (pTail < pBase + mapped)
        munmap(pTail, static_cast<std::size_t>(pBase + mapped - pTail));
    // A refusal (THP disabled) costs only speed.
    madvise(pChunk, kChunkSize, MADV_HUGEPAGE);
    return pChunk;
}

// Faulting the pages in (the kernel zeroes each one) costs as much as
// filling them; done on another core, it overlaps the layout.
char* MapPopulatedChunk()
{
    char* pChunk = MapHugeChunk();
#ifdef MADV_POPULATE_WRITE
    if (pChunk)
        madvise(pChunk, kChunkSize, MADV_POPULATE_WRITE);
#endif
    return pChunk;
}

} // namespace

PageObjectPool::PageObjectPool(std::size_t slotSize)
    : m_slotSize(((slotSize < sizeof(FreeSlot) ? sizeof(FreeSlot) : slotSize) + kSlotAlign - 1) / kSlotAlign * kSlotAlign)
{
}

void* PageObjectPool::allocate()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pFree) {
        FreeSlot* pSlot = m_pFree;
        m_pFree = pSlot->pNext;
        return pSlot;
    }
    if (static_cast<std::size_t>(m_pEnd - m_pNext) < m_slotSize)
        mapChunk();
    void* pSlot = m_pNext;
    m_pNext += m_slotSize;
    return pSlot;
}

void PageObjectPool::release(void* pSlot)
{
    if (!pSlot)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto* pFree = static_cast<FreeSlot*>(pSlot);
    pFree->pNext = m_pFree;
    m_pFree = pFree;
}

std::size_t PageObjectPool::chunkCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_chunkCount;
}

void PageObjectPool::mapChunk()
{
    char* pChunk = m_nextChunk.valid() ? m_nextChunk.get() : nullptr;
    if (!pChunk)
        pChunk = MapHugeChunk();
    if (!pChunk)
        throw std::bad_alloc();
    // Short reports never fill their first chunk: only a pool that needs a
    // second one prepares chunks ahead, so small layouts hold no spare memory.
    if (m_chunkCount >= 1)
        prepareNextChunk();
    m_pNext = pChunk;
    m_pEnd = pChunk + kChunkSize;
    ++m_chunkCount;
}

void PageObjectPool::prepareNextChunk()
{
    try {
        // Detached: the pool lives to the end of the process, and nothing
        // would ever join the last of these threads.
        std::promise<char*> nextChunk;
        m_nextChunk = nextChunk.get_future();
        std::thread([nextChunk = std::move(nextChunk)]() mutable { nextChunk.set_value(MapPopulatedChunk()); })
            .detach();
    } catch (const std::system_error&) {
        // No thread to spare: the next chunk is mapped when it is needed.
        m_nextChunk = std::future<char*>();
    }
}
