// The process-wide event object: one instance, and signals emitted on a worker
// thread reach a receiver on the test thread, in order, through queued connections.

#include "VxEvents.h"

#include <QMutex>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Lives on the test thread and notes each notice with the thread it ran on.
class Receiver : public QObject
{
public:
    // Filled only by Note, in the order of delivery, so the test can compare the whole list at
    // once.
    QStringList notices;
    bool bAllOnOwnThread = true;

    // The receiver is the context object of each connection, so the lambdas run on its thread. The
    // connections also end with the receiver, which matters because the event object outlives it
    // and the lambdas hold this.
    void Connect(VxEvents* pEvents)
    {
        connect(pEvents, &VxEvents::FirstPageComplete, this,
                [this](void* cache, int code, QString info) {
                    Note(QStringLiteral("first %1 %2 %3").arg(Name(cache)).arg(code).arg(info));
                },
                Qt::QueuedConnection);
        connect(pEvents, &VxEvents::NewPageComplete, this,
                [this](void* cache, int pages) { Note(QStringLiteral("new %1 %2").arg(Name(cache)).arg(pages)); },
                Qt::QueuedConnection);
        connect(pEvents, &VxEvents::UpdatePageByVXPaper, this,
                [this](void* cache, int family) { Note(QStringLiteral("paper %1 %2").arg(Name(cache)).arg(family)); },
                Qt::QueuedConnection);
        connect(pEvents, &VxEvents::CompletePace, this,
                [this](QString info, int percent, int type) {
                    Note(QStringLiteral("pace %1 %2 %3").arg(info).arg(percent).arg(type));
                },
                Qt::QueuedConnection);
    }

    void* pCache = nullptr;

private:
    // Only compares addresses and never follows the pointer. pCache must be set before the first
    // notice is delivered, or the cache's own address would be noted as "other".
    QString Name(void* cache) const { return cache == nullptr ? "null" : cache == pCache ? "cache" : "other"; }

    void Note(const QString& strNotice)
    {
        // thread() is the thread that created the receiver, here the test thread.
        if (QThread::currentThread() != thread())
            bAllOnOwnThread = false;
        notices << strNotice;
    }
};

}  // namespace

class TestVxEvents : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order they are declared, so this one must stay first: the
    // other test calls get() on the test thread.
    void firstGetOnWorkersGivesOneInstance();
    void workerSignalsArriveQueuedInOrder();
};

// Runs first, so get() is first called on the workers.
void TestVxEvents::firstGetOnWorkersGivesOneInstance()
{
    const int kThreads = 8;
    // Sized before the threads start and not resized later, so each worker writes its own element
    // and no lock is needed.
    std::vector<VxEvents*> seen(kThreads, nullptr);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back(QThread::create([&seen, i] { seen[i] = VxEvents::get(); }));
        threads.back()->start();
    }
    for (auto& pThread : threads)
        QVERIFY(pThread->wait());
    for (VxEvents* pEvents : seen) {
        QVERIFY(pEvents != nullptr);
        QCOMPARE(pEvents, VxEvents::get());
    }
    QCOMPARE(VxEvents::get()->parent(), static_cast<QObject*>(nullptr));
}

void TestVxEvents::workerSignalsArriveQueuedInOrder()
{
    Receiver receiver;
    int nCache = 0;   // stands in for the page cache: only its address travels
    receiver.pCache = &nCache;
    // Connected before the worker starts, since a signal emitted without a connection is lost.
    receiver.Connect(VxEvents::get());

    const int kPages = 200;
    std::unique_ptr<QThread> pWorker(QThread::create([&nCache] {
        VxEvents* pEvents = VxEvents::get();
        emit pEvents->CompletePace(QStringLiteral("读取数据中，请稍候..."), 20, 0);
        emit pEvents->UpdatePageByVXPaper(&nCache, 1);
        for (int nPage = 1; nPage <= kPages; ++nPage)
            emit pEvents->NewPageComplete(&nCache, nPage);
        emit pEvents->CompletePace(QString(), 80, 0);
        emit pEvents->FirstPageComplete(nullptr, 8, QStringLiteral("数据下载失败"));
    }));
    pWorker->start();
    // Blocks without running the event loop, so the posted notices stay in the queue.
    QVERIFY(pWorker->wait());
    QVERIFY(receiver.notices.isEmpty());   // queued: nothing ran on the worker

    QStringList expected{QStringLiteral("pace 读取数据中，请稍候... 20 0"), "paper cache 1"};
    for (int nPage = 1; nPage <= kPages; ++nPage)
        expected << QStringLiteral("new cache %1").arg(nPage);
    // Two blanks after "pace": the null QString fills its place with nothing.
    expected << "pace  80 0" << QStringLiteral("first null 8 数据下载失败");
    // Runs the event loop until the number of notices matches or the time runs out; the contents
    // are compared after that.
    QTRY_COMPARE(receiver.notices.size(), expected.size());
    QCOMPARE(receiver.notices, expected);
    QVERIFY(receiver.bAllOnOwnThread);
}

QTEST_GUILESS_MAIN(TestVxEvents)
#include "tst_vxevents.moc"
