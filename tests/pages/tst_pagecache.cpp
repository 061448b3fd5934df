// The page cache: selection by number, counts, cancel and clearing, and the
// hand-over of pages from a producer thread to the GUI thread.

#include "model/pages/CVXRCache.h"
#include "model/pages/VXPages.h"
#include "VxEvents.h"

#include <QDateTime>
#include <QEventLoop>
#include <QThread>
#include <QtTest>
#include <memory>
#include <thread>

namespace {

// A page that says which page it is.
VXPPage* NumberedPage(int nNumber)
{
    auto* pPage = new VXPPage;
    auto* pRemark = new VXPRemark;
    pRemark->setData(QString::number(nNumber));
    pPage->Add(pRemark);
    return pPage;
}

QString PageNumber(const VXPPage* pPage)
{
    if (!pPage)
        return QStringLiteral("-");
    return static_cast<const VXPRemark*>(pPage->getObjects()->m_Items.at(0))->getData();
}

// Appends a number of pages, each with a few objects, announcing each one;
// then fixes the count and announces the end of the run.
class PageProducer
{
public:
    PageProducer(CVXRCache* pCache, int nPages) : m_pCache(pCache), m_nPages(nPages) {}

    void run()
    {
        for (int n = 1; n <= m_nPages; ++n) {
            VXPPage* pPage = NumberedPage(n);
            for (int i = 0; i < 3; ++i) {
                auto* pObject = new VXPObject;
                pObject->setText(QStringLiteral("第%1页 第%2行").arg(n).arg(i));
                pObject->setTop(i * 300);
                pPage->Add(pObject);
            }
            if (m_pCache->CachePage(QString(), n, n + 1, pPage, 0) != 1) {
                delete pPage;
                emit VxEvents::get()->FirstPageComplete(m_pCache, 8, QStringLiteral("refused"));
                return;
            }
            emit VxEvents::get()->NewPageComplete(m_pCache, n);
        }
        m_pCache->FinishCache(m_nPages);
        emit VxEvents::get()->FirstPageComplete(m_pCache, 1, QString());
    }

private:
    CVXRCache* m_pCache;
    int m_nPages;
};

}  // namespace

class TestPageCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void operations_data();
    void operations();
    void getStateIgnoresRunId();
    void registerMakesRunId();
    void resourceManagerLivesWithCache();
    void producerThreadHandsOverPages();
};

void TestPageCache::initTestCase()
{
    // The event object belongs to the thread that first asks for it.
    QCOMPARE(VxEvents::get()->thread(), QThread::currentThread());
}

void TestPageCache::operations_data()
{
    // Steps: "c" caches the next numbered page (trace "+" accepted, "!"
    // refused), "fN" FinishCache(N), "x" Cancel, "u" UnRegister, "sN" selects
    // page N and "r" reads CurPage without selecting (trace: the page's number
    // or "-" for none).
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("trace");
    QTest::addColumn<long>("pages");
    QTest::addColumn<long>("guessPages");

    QTest::newRow("new cache") << "s1 r" << "- -" << 0L << 0L;
    QTest::newRow("three pages") << "c c c s2 s4" << "+ + + 2 -" << 3L << 3L;
    QTest::newRow("any order") << "c c c c s4 s1 s3 s2 s4 s1" << "+ + + + 4 1 3 2 4 1" << 4L << 4L;
    QTest::newRow("selection stays until the next") << "c c s2 r r" << "+ + 2 2 2" << 2L << 2L;
    QTest::newRow("finish beyond the chain") << "c c c f5 s4 s3 s5" << "+ + + - 3 -" << 5L << 5L;
    QTest::newRow("finish below the chain") << "c c c f2 s3 s2" << "+ + + - 2" << 2L << 2L;
    QTest::newRow("finish without pages") << "f1 s1" << "-" << 1L << 1L;
    QTest::newRow("index grows after finishing") << "c s1 c c s3" << "+ 1 + + 3" << 3L << 3L;
    QTest::newRow("cancel refuses") << "c x c s1 s2" << "+ ! 1 -" << 1L << 1L;
    QTest::newRow("unregister accepts again") << "c x c u c s1" << "+ ! + 3" << 1L << 1L;
    QTest::newRow("unregister frees all") << "c c c u s1" << "+ + + -" << 0L << 0L;
    QTest::newRow("unregister clears the selection") << "c c s2 u r" << "+ + 2 -" << 0L << 0L;
    QTest::newRow("refill after unregister") << "c c s2 u c s1 s2" << "+ + 2 + 3 -" << 1L << 1L;
    QTest::newRow("no page zero") << "c s0 r s-1 r" << "+ - - - -" << 1L << 1L;
}

void TestPageCache::operations()
{
    QFETCH(QString, steps);
    QFETCH(QString, trace);
    QFETCH(long, pages);
    QFETCH(long, guessPages);

    CVXRCache cache;
    CVXP* pVXP = cache.GetCachePage(1);
    QStringList actual;
    int nNextPage = 0;
    for (const QString& strStep : steps.split(QLatin1Char(' '))) {
        const QChar op = strStep.at(0);
        const long lArg = strStep.mid(1).toLong();
        if (op == QLatin1Char('c')) {
            VXPPage* pPage = NumberedPage(++nNextPage);
            const long lPagesBefore = pVXP->getPages();
            const int nResult = cache.CachePage(QStringLiteral("run"), 0, 0, pPage, 0);
            if (nResult == 1) {
                actual << QStringLiteral("+");
            } else {
                QCOMPARE(nResult, 0);
                QCOMPARE(pVXP->getPages(), lPagesBefore);
                delete pPage;   // a refused page stays with its caller
                actual << QStringLiteral("!");
            }
        } else if (op == QLatin1Char('f')) {
            QCOMPARE(cache.FinishCache(lArg), 1);
        } else if (op == QLatin1Char('x')) {
            QCOMPARE(cache.Cancel(), pVXP->getPages());
        } else if (op == QLatin1Char('u')) {
            QCOMPARE(cache.UnRegister(), 1);
        } else if (op == QLatin1Char('s')) {
            QCOMPARE(cache.GetCachePage(lArg), pVXP);
            actual << PageNumber(pVXP->CurPage);
        } else if (op == QLatin1Char('r')) {
            actual << PageNumber(pVXP->CurPage);
        } else {
            QFAIL(qPrintable("unknown step " + strStep));
        }
    }
    QCOMPARE(actual.join(QLatin1Char(' ')), trace);
    QCOMPARE(pVXP->getPages(), pages);
    QCOMPARE(pVXP->getGuessPages(), guessPages);
    QCOMPARE(cache.GetGuessPageNumbers(), guessPages);
    QCOMPARE(pVXP->getStatus(), 0);
}

void TestPageCache::getStateIgnoresRunId()
{
    CVXRCache cache;
    for (const QString& strRunId : {QString(), QStringLiteral("1700000000"), QStringLiteral("任意")})
        QCOMPARE(cache.getState(strRunId), 0);
    QCOMPARE(cache.getPriority(), 0L);
}

void TestPageCache::registerMakesRunId()
{
    CVXRCache cache;
    const qint64 nBefore = QDateTime::currentSecsSinceEpoch();
    QString strId;
    QCOMPARE(cache.Register(QStringLiteral("remark"), strId), 1);
    bool bNumber = false;
    const qint64 nId = strId.toLongLong(&bNumber);
    QVERIFY2(bNumber, qPrintable(strId));
    QVERIFY(nId >= nBefore && nId <= QDateTime::currentSecsSinceEpoch());
    QCOMPARE(cache.getRegisterTime(), QString());
    QCOMPARE(cache.getFinishTime(), QString());
    QCOMPARE(cache.getAlert(), false);
}

void TestPageCache::resourceManagerLivesWithCache()
{
    // Each cache has a manager of its own, whose state stays from one call to the next.
    auto pCache = std::make_unique<CVXRCache>();
    CVXRCache other;
    QVERIFY(pCache->getResMgr());
    QVERIFY(pCache->getResMgr() != other.getResMgr());
    QCOMPARE(pCache->getResMgr()->GetResByURL(QString(), EmMetaResourcePicture, QString(), QString()),
             static_cast<QImage*>(nullptr));
    QCOMPARE(pCache->getResMgr()->GetLastError(), QStringLiteral("HTTP Request URL Is Empty!"));
    QCOMPARE(other.getResMgr()->GetLastError(), QString());
    // The paper is the report model's default until a run copies its own.
    QCOMPARE(pCache->m_VXPaper.getPaperSize(), CVXPaper().getPaperSize());
}

// A producer thread appends 2,000 pages while this (the GUI) thread, told by
// queued signals, selects and reads every page as it is announced, and now
// and then an earlier one again.
void TestPageCache::producerThreadHandsOverPages()
{
    const int nPages = 2000;
    CVXRCache cache;
    // A plain thread rather than a QThread: its join is a hand-over that
    // ThreadSanitizer can see, while QThread::wait synchronises inside
    // Debian's Qt, which the sanitizer cannot look into. The pages still
    // travel as the report engine's do: appended there, announced by queued
    // VxEvents signals, read here.
    PageProducer producer(&cache, nPages);
    QStringList problems;
    int nAnnounced = 0;
    int nEndCode = -1;
    QEventLoop loop;
    connect(VxEvents::get(), &VxEvents::NewPageComplete, this, [&](void* pCache, int nPage) {
        QVERIFY(QThread::currentThread() == this->thread());
        if (pCache != &cache || nPage != nAnnounced + 1)
            problems << QStringLiteral("announced %1 after %2").arg(nPage).arg(nAnnounced);
        nAnnounced = nPage;
        if (cache.GetGuessPageNumbers() < nPage)
            problems << QStringLiteral("count %1 below page %2").arg(cache.GetGuessPageNumbers()).arg(nPage);
        for (int n : {nPage, (nPage + 1) / 2}) {
            const VXPPage* pPage = cache.GetCachePage(n)->CurPage;
            if (PageNumber(pPage) != QString::number(n)) {
                problems << QStringLiteral("page %1 read as %2").arg(n).arg(PageNumber(pPage));
                continue;
            }
            const auto* pLast = static_cast<const VXPObject*>(pPage->getObjects()->m_Items.at(3));
            if (pLast->getText() != QStringLiteral("第%1页 第2行").arg(n))
                problems << QStringLiteral("page %1 holds %2").arg(n).arg(pLast->getText());
        }
    }, Qt::QueuedConnection);
    connect(VxEvents::get(), &VxEvents::FirstPageComplete, this, [&](void*, int nCode, const QString&) {
        nEndCode = nCode;
        loop.quit();
    }, Qt::QueuedConnection);

    std::thread worker([&producer] { producer.run(); });
    loop.exec();
    worker.join();
    disconnect(VxEvents::get(), nullptr, this, nullptr);

    QCOMPARE(nEndCode, 1);
    QCOMPARE(problems, QStringList());
    QCOMPARE(nAnnounced, nPages);
    QCOMPARE(cache.GetCachePage(nPages)->CurPage != nullptr, true);
    QCOMPARE(cache.GetCachePage(nPages + 1)->CurPage, static_cast<VXPPage*>(nullptr));
    QCOMPARE(cache.UnRegister(), 1);
    QCOMPARE(cache.GetGuessPageNumbers(), 0L);
}

QTEST_GUILESS_MAIN(TestPageCache)
#include "tst_pagecache.moc"
