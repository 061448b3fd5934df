// The bounded work queue between producers and worker threads: order, the
// bound, closing, the first failure and the items left at the end, with real
// threads. A thread waiting inside the queue is recognised by what the kernel
// says it waits for (a futex word inside the queue object, in
// /proc/TID/syscall), so no case guesses a time, and a thread that merely
// sleeps elsewhere (on a lock of the allocator, say) does not count.

#include "BoundedWorkQueue.h"

#include <QFile>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <future>
#include <memory>
#include <numeric>
#include <thread>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

const int kWaitMs = 10000;

// Whether the thread is blocked in a futex wait whose word lies in the object.
// /proc/TID/syscall reads "202 0xUADDR ..." (futex is call 202 on x86_64) for a
// thread blocked in that call, "running" or another call otherwise.
bool WaitsOnFutexIn(qint64 nThreadId, const void* pObject, size_t nSize)
{
    QFile syscall(QStringLiteral("/proc/self/task/%1/syscall").arg(nThreadId));
    if (!syscall.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> fields = syscall.readAll().simplified().split(' ');
    bool bOk = false;
    const quintptr nAddress = fields.value(1).toULongLong(&bOk, 16);
    const quintptr nBegin = reinterpret_cast<quintptr>(pObject);
    return fields.value(0) == QByteArray::number(SYS_futex) && bOk && nAddress >= nBegin && nAddress < nBegin + nSize;
}

// Runs one function on a thread of its own and tells its kernel thread id.
class TestThread
{
public:
    explicit TestThread(std::function<void()> body)
        : m_thread([this, body = std::move(body)]() {
              m_nThreadId = gettid();
              body();
              m_bDone = true;
          })
    {
    }
    ~TestThread() { m_thread.join(); }
    TestThread(const TestThread&) = delete;
    TestThread& operator=(const TestThread&) = delete;

    // True once the function waits in the kernel on a futex inside the object
    // [pObject, pObject + nSize): a lock or condition of the queue.
    bool WaitUntilWaitingIn(const void* pObject, size_t nSize) const
    {
        return QTest::qWaitFor([&]() { return !m_bDone && m_nThreadId > 0 && WaitsOnFutexIn(m_nThreadId, pObject, nSize); },
                               kWaitMs);
    }
    bool WaitUntilDone() const
    {
        return QTest::qWaitFor([this]() { return m_bDone.load(); }, kWaitMs);
    }

private:
    std::atomic<qint64> m_nThreadId{0};
    std::atomic<bool> m_bDone{false};
    std::thread m_thread;   // last: starts once the members above exist
};

// The queue of one case and the threads using it. The end of the case fails the
// queue before the threads are joined, so a case that stops halfway leaves no
// thread waiting. What the threads write to is declared before it, so it
// outlives them.
template <typename T>
struct QueueCase
{
    explicit QueueCase(size_t nMaxWaiting) : queue(nMaxWaiting) {}
    ~QueueCase()
    {
        queue.fail(QStringLiteral("the case ended"));
        threads.clear();
    }
    TestThread& Start(std::function<void()> body)
    {
        threads.push_back(std::make_unique<TestThread>(std::move(body)));
        return *threads.back();
    }
    // Every thread waits inside the queue.
    bool WaitUntilAllWaiting() const
    {
        return std::all_of(threads.begin(), threads.end(), [this](const auto& p) { return WaitUntilWaiting(*p); });
    }
    bool WaitUntilWaiting(const TestThread& thread) const
    {
        return thread.WaitUntilWaitingIn(&queue, sizeof queue);
    }
    bool WaitUntilAllDone() const
    {
        return std::all_of(threads.begin(), threads.end(), [](const auto& p) { return p->WaitUntilDone(); });
    }

    BoundedWorkQueue<T> queue;
    std::vector<std::unique_ptr<TestThread>> threads;
};

using Token = std::shared_ptr<int>;

int CountExpired(const std::vector<std::weak_ptr<int>>& watched)
{
    return static_cast<int>(std::count_if(watched.begin(), watched.end(), [](const auto& w) { return w.expired(); }));
}

}  // namespace

class TestBoundedWorkQueue : public QObject
{
    Q_OBJECT

private slots:
    void itemsComeInOrder_data();
    void itemsComeInOrder();
    void producerWaitsWhileFull_data();
    void producerWaitsWhileFull();
    void endWakesWaitingTakers_data();
    void endWakesWaitingTakers();
    void failureWakesEveryone_data();
    void failureWakesEveryone();
    void firstOfConcurrentFailuresKept();
    void itemsLeftAtTheEnd_data();
    void itemsLeftAtTheEnd();
};

void TestBoundedWorkQueue::itemsComeInOrder_data()
{
    QTest::addColumn<int>("maxWaiting");
    QTest::addColumn<int>("items");   // of each producer
    QTest::addColumn<int>("producers");
    QTest::addColumn<int>("takers");
    QTest::newRow("none") << 4 << 0 << 1 << 2;
    QTest::newRow("one waiting, one taker") << 1 << 2000 << 1 << 1;
    QTest::newRow("four waiting, three takers") << 4 << 2000 << 1 << 3;
    // Producers wait for room and takers for items at once: each item and
    // each freed place wakes one of them.
    QTest::newRow("one waiting, three producers, three takers") << 1 << 2000 << 3 << 3;
    QTest::newRow("never full") << 64 << 10 << 1 << 1;
}

// Every item is taken once, and each taker gets each producer's items in the
// order that producer queued them.
void TestBoundedWorkQueue::itemsComeInOrder()
{
    QFETCH(int, maxWaiting);
    QFETCH(int, items);
    QFETCH(int, producers);
    QFETCH(int, takers);
    std::vector<std::vector<int>> taken(static_cast<size_t>(takers));
    std::vector<QString> producerErrors(static_cast<size_t>(producers));
    QueueCase<int> run(static_cast<size_t>(maxWaiting));
    for (std::vector<int>& mine : taken) {
        run.Start([&run, &mine]() {
            int nItem = 0;
            while (run.queue.take(nItem))
                mine.push_back(nItem);
        });
    }
    // Producer p queues p * items, p * items + 1, ...
    std::vector<const TestThread*> producerThreads;
    for (int p = 0; p < producers; ++p) {
        QString& strError = producerErrors[static_cast<size_t>(p)];
        producerThreads.push_back(&run.Start([&run, &strError, p, items]() {
            for (int i = 0; i < items; ++i) {
                if (!run.queue.push(p * items + i, strError))
                    return;
            }
        }));
    }
    for (const TestThread* pProducer : producerThreads)
        QVERIFY2(pProducer->WaitUntilDone(), "a producer never queued all its items");
    for (const QString& strError : producerErrors)
        QVERIFY2(strError.isEmpty(), qPrintable(strError));
    run.queue.close();
    QVERIFY2(run.WaitUntilAllDone(), "a taker never saw the end of the queue");

    std::vector<int> all;
    for (const std::vector<int>& mine : taken) {
        for (int p = 0; p < producers; ++p) {
            std::vector<int> fromProducer;
            std::copy_if(mine.begin(), mine.end(), std::back_inserter(fromProducer),
                         [p, items](int nItem) { return nItem / items == p; });
            QVERIFY(std::is_sorted(fromProducer.begin(), fromProducer.end()));
        }
        all.insert(all.end(), mine.begin(), mine.end());
    }
    std::sort(all.begin(), all.end());
    std::vector<int> expected(static_cast<size_t>(items * producers));
    std::iota(expected.begin(), expected.end(), 0);
    QCOMPARE(all, expected);
    int nItem = 0;
    QVERIFY(!run.queue.take(nItem));
}

void TestBoundedWorkQueue::producerWaitsWhileFull_data()
{
    QTest::addColumn<int>("maxWaiting");
    QTest::newRow("one") << 1;
    QTest::newRow("three") << 3;
}

// The producer gets exactly as far as the bound, and one further per item taken.
void TestBoundedWorkQueue::producerWaitsWhileFull()
{
    QFETCH(int, maxWaiting);
    const int nItems = maxWaiting + 2;
    std::atomic<int> nPushed{0};
    QueueCase<std::unique_ptr<int>> run(static_cast<size_t>(maxWaiting));
    const TestThread& producer = run.Start([&]() {
        QString strError;
        for (int i = 0; i < nItems && run.queue.push(std::make_unique<int>(i), strError); ++i)
            ++nPushed;
    });
    for (int nTaken = 0; nTaken < nItems - maxWaiting; ++nTaken) {
        QTRY_COMPARE_WITH_TIMEOUT(nPushed.load(), maxWaiting + nTaken, kWaitMs);
        QVERIFY(run.WaitUntilWaiting(producer));
        QCOMPARE(nPushed.load(), maxWaiting + nTaken);
        // A full queue refuses what would have to wait and leaves it with the caller.
        auto pRefused = std::make_unique<int>(-1);
        QVERIFY(!run.queue.tryPush(pRefused));
        QVERIFY(pRefused);
        std::unique_ptr<int> pItem;
        QVERIFY(run.queue.take(pItem));
        QCOMPARE(*pItem, nTaken);
    }
    QVERIFY(producer.WaitUntilDone());
    QCOMPARE(nPushed.load(), nItems);
    for (int i = nItems - maxWaiting; i < nItems; ++i) {
        std::unique_ptr<int> pItem;
        QVERIFY(run.queue.take(pItem));
        QCOMPARE(*pItem, i);
    }
}

void TestBoundedWorkQueue::endWakesWaitingTakers_data()
{
    QTest::addColumn<bool>("stop");
    QTest::newRow("closed") << false;
    QTest::newRow("stopped") << true;
}

void TestBoundedWorkQueue::endWakesWaitingTakers()
{
    QFETCH(bool, stop);
    std::atomic<int> nGot{0};
    QueueCase<int> run(2);
    for (int i = 0; i < 3; ++i) {
        run.Start([&]() {
            int nItem = 0;
            if (run.queue.take(nItem))
                ++nGot;
        });
    }
    QVERIFY(run.WaitUntilAllWaiting());
    if (stop)
        run.queue.stop();
    else
        run.queue.close();
    QVERIFY(run.WaitUntilAllDone());
    QCOMPARE(nGot.load(), 0);

    // Nothing is queued after the end, and the end is no failure.
    QString strError;
    QVERIFY(!run.queue.push(1, strError));
    QVERIFY(!strError.isEmpty());
    int nItem = 1;
    QVERIFY(!run.queue.tryPush(nItem));
    QString strFailure;
    QVERIFY(!run.queue.failed(strFailure));
}

void TestBoundedWorkQueue::failureWakesEveryone_data()
{
    QTest::addColumn<bool>("full");
    QTest::newRow("takers waiting on an empty queue") << false;
    QTest::newRow("producers waiting on a full queue") << true;
}

// The first reason stays, the waiting items go, and every side learns of it.
void TestBoundedWorkQueue::failureWakesEveryone()
{
    QFETCH(bool, full);
    const QString strFirst = QStringLiteral("the first worker failed");
    std::vector<std::weak_ptr<int>> queued;
    std::vector<QString> errors(3);
    std::atomic<int> nSucceeded{0};
    QueueCase<Token> run(2);
    QString strError;
    for (int i = 0; full && i < 2; ++i) {
        const Token pToken = std::make_shared<int>(i);
        queued.push_back(pToken);
        QVERIFY2(run.queue.push(pToken, strError), qPrintable(strError));
    }
    for (QString& strThreadError : errors) {
        run.Start([&]() {
            Token pToken = std::make_shared<int>(-1);
            if (full ? run.queue.push(pToken, strThreadError) : run.queue.take(pToken))
                ++nSucceeded;
        });
    }
    QVERIFY(run.WaitUntilAllWaiting());
    run.queue.fail(strFirst);
    run.queue.fail(QStringLiteral("a later failure"));
    QVERIFY(run.WaitUntilAllDone());

    QCOMPARE(nSucceeded.load(), 0);
    for (const QString& strThreadError : errors)
        QCOMPARE(strThreadError, full ? strFirst : QString());
    QCOMPARE(CountExpired(queued), static_cast<int>(queued.size()));
    QString strFailure;
    QVERIFY(run.queue.failed(strFailure));
    QCOMPARE(strFailure, strFirst);
    QVERIFY(!run.queue.push(std::make_shared<int>(7), strError));
    QCOMPARE(strError, strFirst);
    Token pKept = std::make_shared<int>(8);
    QVERIFY(!run.queue.tryPush(pKept));
    QVERIFY(pKept);
    QVERIFY(!run.queue.take(pKept));
}

// Workers failing at once: one reason is kept, and all of them are told that one.
void TestBoundedWorkQueue::firstOfConcurrentFailuresKept()
{
    std::promise<void> start;
    const std::shared_future<void> started = start.get_future().share();
    QStringList reasons;
    std::vector<QString> told(4);
    QueueCase<int> run(1);
    for (size_t i = 0; i < told.size(); ++i) {
        reasons << QStringLiteral("worker %1 failed").arg(i);
        run.Start([&, i, strReason = reasons.last()]() {
            started.wait();
            run.queue.fail(strReason);
            run.queue.push(0, told[i]);   // false: the text is what it tells
        });
    }
    start.set_value();
    QVERIFY(run.WaitUntilAllDone());
    QString strKept;
    QVERIFY(run.queue.failed(strKept));
    QVERIFY2(reasons.contains(strKept), qPrintable(strKept));
    for (const QString& strTold : told)
        QCOMPARE(strTold, strKept);
}

void TestBoundedWorkQueue::itemsLeftAtTheEnd_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("handedOut");
    QTest::newRow("closed: taken to the last") << "close" << 3;
    QTest::newRow("stopped: dropped") << "stop" << 0;
    QTest::newRow("destroyed: dropped") << "destroy" << 0;
}

void TestBoundedWorkQueue::itemsLeftAtTheEnd()
{
    QFETCH(QString, end);
    QFETCH(int, handedOut);
    auto pQueue = std::make_unique<BoundedWorkQueue<Token>>(4);
    std::vector<std::weak_ptr<int>> queued;
    QString strError;
    for (int i = 0; i < 3; ++i) {
        const Token pToken = std::make_shared<int>(i);
        queued.push_back(pToken);
        QVERIFY2(pQueue->push(pToken, strError), qPrintable(strError));
    }
    if (end == QLatin1String("close"))
        pQueue->close();
    else if (end == QLatin1String("stop"))
        pQueue->stop();
    else
        pQueue.reset();
    QCOMPARE(CountExpired(queued), static_cast<int>(queued.size()) - handedOut);
    if (!pQueue)
        return;
    Token pToken;
    for (int i = 0; i < handedOut; ++i) {
        QVERIFY(pQueue->take(pToken));
        QCOMPARE(*pToken, i);
    }
    QVERIFY(!pQueue->take(pToken));
}

QTEST_GUILESS_MAIN(TestBoundedWorkQueue)
#include "tst_boundedworkqueue.moc"
