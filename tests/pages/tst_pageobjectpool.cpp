// The slot pool behind page objects: slot sizes, reuse, allocation from two
// threads, and page objects that behave as before when they live in it.

#include "pagedescribe.h"

#include "model/pages/PageObjectPool.h"

#include <QtTest>
#ifdef VOG_PAGE_POOL_DISABLED
#include <sanitizer/asan_interface.h>
#endif
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

using namespace PageTest;

namespace {

// A class of another size than its base, so the base's pool must not serve it.
class WiderObject : public VXPObject
{
public:
    char m_extra[64] = {};
};

#ifdef VOG_PAGE_POOL_DISABLED
bool InSanitizerHeap(void* pAddress)
{
    char name[1] = {};
    void* pRegion = nullptr;
    std::size_t nRegionSize = 0;
    return qstrcmp(__asan_locate_address(pAddress, name, sizeof name, &pRegion, &nRegionSize), "heap") == 0;
}
#endif

} // namespace

class TestPageObjectPool : public QObject
{
    Q_OBJECT

private slots:
    void slotSize_data();
    void slotSize();
    void releasedSlotIsReused();
    void twoThreadsGetDistinctSlots();
    void objectsMadeAndDeletedOnDifferentThreads();
    void objectsLiveInThePoolOrTheSanitizerHeap();
    void widerClassBypassesPool();
};

void TestPageObjectPool::slotSize_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("slot");
    QTest::newRow("smaller than a link") << 1 << 16;
    QTest::newRow("one link") << 8 << 16;
    QTest::newRow("aligned") << 560 << 560;
    QTest::newRow("one over") << 561 << 576;
}

void TestPageObjectPool::slotSize()
{
    QFETCH(int, requested);
    QFETCH(int, slot);
    PageObjectPool pool(static_cast<std::size_t>(requested));
    QCOMPARE(static_cast<int>(pool.slotSize()), slot);
}

void TestPageObjectPool::releasedSlotIsReused()
{
    PageObjectPool pool(560);
    void* pFirst = pool.allocate();
    void* pSecond = pool.allocate();
    QVERIFY(pFirst != pSecond);
    QCOMPARE(reinterpret_cast<std::uintptr_t>(pFirst) % alignof(std::max_align_t), std::uintptr_t(0));
    QCOMPARE(reinterpret_cast<std::uintptr_t>(pSecond) % alignof(std::max_align_t), std::uintptr_t(0));
    pool.release(pFirst);
    QCOMPARE(pool.allocate(), pFirst);
    pool.release(nullptr);   // ignored, like deleting a null pointer
    QCOMPARE(pool.chunkCount(), std::size_t(1));
}

void TestPageObjectPool::twoThreadsGetDistinctSlots()
{
    // Enough slots to need a second chunk in each round.
    constexpr int kPerThread = 40000;
    PageObjectPool pool(560);
    std::vector<void*> threadSlots[2];
    bool intact[2] = {true, true};
    auto work = [&](int nThread) {
        for (int i = 0; i < kPerThread; ++i) {
            void* pSlot = pool.allocate();
            std::memset(pSlot, 'a' + nThread, pool.slotSize());
            threadSlots[nThread].push_back(pSlot);
        }
        for (void* pSlot : threadSlots[nThread]) {
            const auto* pBytes = static_cast<const char*>(pSlot);
            for (std::size_t b = 0; b < pool.slotSize(); ++b)
                intact[nThread] = intact[nThread] && pBytes[b] == 'a' + nThread;
        }
    };
    std::thread first(work, 0);
    std::thread second(work, 1);
    first.join();
    second.join();
    QVERIFY2(intact[0] && intact[1], "a slot was handed to both threads");

    std::set<void*> distinct(threadSlots[0].begin(), threadSlots[0].end());
    distinct.insert(threadSlots[1].begin(), threadSlots[1].end());
    QCOMPARE(distinct.size(), std::size_t(2 * kPerThread));
    const std::size_t chunks = pool.chunkCount();
    QVERIFY(chunks >= 2);

    // Each thread frees the other's slots; the next round reuses them all.
    std::thread freeFirst([&] { for (void* p : threadSlots[1]) pool.release(p); });
    std::thread freeSecond([&] { for (void* p : threadSlots[0]) pool.release(p); });
    freeFirst.join();
    freeSecond.join();
    std::set<void*> again;
    for (int i = 0; i < 2 * kPerThread; ++i)
        again.insert(pool.allocate());
    QVERIFY(again == distinct);
    QCOMPARE(pool.chunkCount(), chunks);
    for (void* p : again)
        pool.release(p);
}

void TestPageObjectPool::objectsMadeAndDeletedOnDifferentThreads()
{
    constexpr int kCount = 2000;
    std::vector<VXPObject*> originals;
    std::vector<VXPBase*> clones;
    std::vector<VXPCol*> columns;
    std::thread maker([&] {
        for (int i = 0; i < kCount; ++i) {
            auto* pObject = new VXPObject;
            FillAll(*pObject);
            pObject->setText(QString::number(i));
            originals.push_back(pObject);
            clones.push_back(pObject->clone());
            auto* pColumn = new VXPCol;
            FillAll(*pColumn);
            pColumn->Add(pObject->clone());
            columns.push_back(pColumn);
        }
    });
    maker.join();

    for (int i = 0; i < kCount; ++i) {
        auto* pClone = dynamic_cast<VXPObject*>(clones[i]);
        QVERIFY(pClone);
        QCOMPARE(KindName(pClone), QStringLiteral("VXPObject"));
        QCOMPARE(Differences(Describe(*pClone), Describe(*originals[i])), QStringList());
        std::unique_ptr<VXPCol> pColumnClone(columns[i]->clone());
        QCOMPARE(DescribeTree(pColumnClone.get()), DescribeTree(columns[i]));
    }

    // Deleted on two other threads at once, while a third keeps allocating.
    std::thread deleteObjects([&] { for (VXPObject* p : originals) delete p; });
    std::thread deleteRest([&] {
        for (VXPBase* p : clones)
            delete p;
        for (VXPCol* p : columns)
            delete p;
    });
    std::vector<VXPObject*> fresh;
    for (int i = 0; i < kCount; ++i)
        fresh.push_back(new VXPObject);
    deleteObjects.join();
    deleteRest.join();

    // A slot that held a filled object yields a default object again.
    const VXPObject reference;
    for (VXPObject* p : fresh) {
        QCOMPARE(Differences(Describe(*p), Describe(reference)), QStringList());
        delete p;
    }
    std::unique_ptr<VXPObject> pReused(new VXPObject);
    QCOMPARE(Differences(Describe(*pReused), Describe(reference)), QStringList());
}

void TestPageObjectPool::objectsLiveInThePoolOrTheSanitizerHeap()
{
#ifdef VOG_PAGE_POOL_DISABLED
    // AddressSanitizer sees overflows and leaks only of the objects in its own heap.
    std::unique_ptr<VXPObject> pObject(new VXPObject);
    std::unique_ptr<VXPCol> pColumn(new VXPCol);
    QVERIFY(InSanitizerHeap(pObject.get()));
    QVERIFY(InSanitizerHeap(pColumn.get()));
#else
    // A freed slot goes to the next object. Addresses as numbers: a freed
    // pointer is not to be used, even compared.
    auto* pObject = new VXPObject;
    const auto slot = reinterpret_cast<std::uintptr_t>(pObject);
    delete pObject;
    std::unique_ptr<VXPObject> pNext(new VXPObject);
    QCOMPARE(reinterpret_cast<std::uintptr_t>(pNext.get()), slot);

    auto* pColumn = new VXPCol;
    const auto columnSlot = reinterpret_cast<std::uintptr_t>(pColumn);
    delete pColumn;
    std::unique_ptr<VXPCol> pNextColumn(new VXPCol);
    QCOMPARE(reinterpret_cast<std::uintptr_t>(pNextColumn.get()), columnSlot);
#endif
}

void TestPageObjectPool::widerClassBypassesPool()
{
    std::unique_ptr<VXPObject> pWider(new WiderObject);
    FillAll(*pWider);
    QCOMPARE(pWider->getText(), std::unique_ptr<VXPObject>(pWider->clone())->getText());
#ifndef VOG_PAGE_POOL_DISABLED
    // The slot freed last must go to the next object of the pooled size,
    // not to the wider one.
    auto* pObject = new VXPObject;
    const auto slot = reinterpret_cast<std::uintptr_t>(pObject);
    delete pObject;
    std::unique_ptr<VXPObject> pOther(new WiderObject);
    QVERIFY(reinterpret_cast<std::uintptr_t>(pOther.get()) != slot);
    std::unique_ptr<VXPObject> pNext(new VXPObject);
    QCOMPARE(reinterpret_cast<std::uintptr_t>(pNext.get()), slot);
#endif
}

QTEST_GUILESS_MAIN(TestPageObjectPool)
#include "tst_pageobjectpool.moc"
