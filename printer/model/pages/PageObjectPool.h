#pragma once
// Fixed-size slots for page objects, carved from large mappings that ask the
// kernel for transparent huge pages: a long report keeps hundreds of thousands
// of page objects alive, and with 4 KiB pages most of the layout time went to
// page faults.

#include <cstddef>
#include <future>
#include <mutex>

// Slots of one size. Chunks are never returned to the system: the print client
// lays out one task and exits, and freed slots serve later layouts. From the
// second chunk on, while one chunk is in use the next is mapped and faulted in
// on another thread. Any thread may allocate or free.
class PageObjectPool
{
public:
    explicit PageObjectPool(std::size_t slotSize);
    // Chunks stay mapped: objects freed during static destruction may still
    // come back to the pool.
    ~PageObjectPool() = default;
    PageObjectPool(const PageObjectPool&) = delete;
    PageObjectPool& operator=(const PageObjectPool&) = delete;

    // Throws std::bad_alloc when no chunk can be mapped.
    void* allocate();
    // pSlot must come from allocate() of this pool, or be null.
    void release(void* pSlot);

    std::size_t slotSize() const { return m_slotSize; }
    // How many chunks have been mapped so far.
    std::size_t chunkCount() const;

private:
    struct FreeSlot { FreeSlot* pNext; };

    void mapChunk();
    // Starts mapping and faulting in the chunk after the current one.
    void prepareNextChunk();

    const std::size_t m_slotSize;
    mutable std::mutex m_mutex;
    FreeSlot* m_pFree = nullptr;     // released slots, most recent first
    char* m_pNext = nullptr;         // untouched part of the newest chunk
    char* m_pEnd = nullptr;
    std::size_t m_chunkCount = 0;
    std::future<char*> m_nextChunk;  // being mapped and faulted in ahead of need
};

// Class-specific allocation with the pool, or the global heap under
// AddressSanitizer, which must see every object to report leaks and overflows.
#if defined(__SANITIZE_ADDRESS__)
#define VOG_PAGE_POOL_DISABLED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOG_PAGE_POOL_DISABLED 1
#endif
#endif

template <class T>
struct PooledAllocation
{
    static PageObjectPool& pool()
    {
        // Never destroyed: objects may be deleted after static destruction.
        static PageObjectPool* pPool = new PageObjectPool(sizeof(T));
        return *pPool;
    }
    static void* allocate(std::size_t size)
    {
#ifndef VOG_PAGE_POOL_DISABLED
        if (size == sizeof(T))
            return pool().allocate();
#endif
        // A derived class of another size gets the global heap.
        return ::operator new(size);
    }
    static void release(void* p, [[maybe_unused]] std::size_t size)
    {
#ifndef VOG_PAGE_POOL_DISABLED
        if (size == sizeof(T)) {
            pool().release(p);
            return;
        }
#endif
        ::operator delete(p);
    }
};
