// Book layout: one page per data row, always from the book's first paper,
// with each page's expressions evaluated on its own row.

#include "enginetestutil.h"
#include "testsupport.h"

#include "Service/remotereqconf.h"
#include "model/pages/CVXRCache.h"
#include "model/pages/VXPObject.h"
#include "model/pages/VXPPage.h"

#include <QtTest>

using EngineTest::EventRecorder;
using EngineTest::RunArgs;

namespace {

QString Fixture(const QString& strName)
{
    return VogTest::FixturePath(QStringLiteral("dates/") + strName);
}

// The values of a cached page's objects, in page order; "<not an object>"
// for any other kind of page item.
QStringList PageValues(CVXRCache& cache, long lPage)
{
    QStringList values;
    VXPPage* pPage = cache.GetCachePage(lPage)->CurPage;
    if (!pPage)
        return values;
    for (VXPBase* pItem : pPage->getObjects()->m_Items) {
        auto* pObject = dynamic_cast<VXPObject*>(pItem);
        values << (pObject ? pObject->getValue() : QStringLiteral("<not an object>"));
    }
    return values;
}

}  // namespace

class TestBookLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pages_data();
    void pages();
    void pageGeometry();
    void preconditions();
    void refusedPageEndsTheRun();

private:
    QStringList m_events;
    QVector<QStringList> m_pageValues;   // index 0 is page 1
    long m_lPages = 0;
    QVector<double> m_firstRect;
};

// One book run for the whole test: three papers, five data rows and request
// parameters (one without a name, which is skipped).
void TestBookLayout::initTestCase()
{
    EventRecorder recorder;
    CVXRCache cache;
    CVXRJet jet;
    CRemoteReqConf conf;
    conf.params.append({QStringLiteral(""), QStringLiteral("skipped")});
    conf.params.append({QStringLiteral("NAME"), QStringLiteral("参数")});
    jet.SetRemoteReqConf(&conf);

    RunArgs args;
    args.strTemplate = Fixture(QStringLiteral("book3.bok"));
    args.strData = Fixture(QStringLiteral("rows5.json"));
    args.lFormatType = 9;
    bool bOk = false;
    QVERIFY(EngineTest::StartRun(jet, cache, args, bOk));
    QVERIFY(recorder.WaitForEnd());
    QCOMPARE(recorder.Events(), QStringList{QStringLiteral("UpdatePageByVXPaper 1")});

    // The paper is settled: the second pass lays the book out.
    recorder.Clear();
    RunArgs second;
    second.lFormatType = 9;
    QVERIFY(EngineTest::StartRun(jet, cache, second, bOk));
    QVERIFY(recorder.WaitForEnd());
    m_events = recorder.Events();

    m_lPages = cache.GetGuessPageNumbers();
    for (long n = 1; n <= m_lPages; ++n)
        m_pageValues << PageValues(cache, n);
    VXPPage* pFirst = cache.GetCachePage(1)->CurPage;
    auto* pObject = pFirst && !pFirst->getObjects()->m_Items.isEmpty()
                        ? dynamic_cast<VXPObject*>(pFirst->getObjects()->m_Items.first())
                        : nullptr;
    if (pObject)
        m_firstRect = {pObject->getLeft(), pObject->getTop(), pObject->getWidth(), pObject->getHeight()};
}

void TestBookLayout::pages_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("values");

    // Columns of every page, in the first paper's object order:
    //  expression over the row | DateAdd over the row | box "id" (first row) | expression id |
    //  (numbers of the data set are doubles: a box writes them with six decimals, Lua as floats)
    //  box "name" (request parameter NAME) | box " 标题 " (paper variable) | box "region" (variable Region) |
    //  box " city " (first row's field) | box "nothing" | failing expression | calculated, no text |
    //  shape 1 | expression over variable and parameter
    auto page = [](const QString& strOwn, const QString& strDue, const QString& strId) {
        return QStringList{strOwn, strDue, "1.000000", strId, "参数", "合格证", "南", "北京", "",
                           "ExecExpr Failed:no_such.field", "kept", "line", "合格证-参数"};
    };
    QTest::newRow("row 1") << 1 << page("张三/北京", "2024-2-1", "1.0");
    QTest::newRow("row 2") << 2 << page("李四/上海", "2024-2-29", "2.0");
    QTest::newRow("row 3") << 3 << page("王五/广州", "2025年1月1日", "3.0");
    QTest::newRow("row 4") << 4 << page("赵六/深圳", "2023/3/1 8:0:0", "4.0");
    QTest::newRow("row 5 lacks fields") << 5 << page("钱七/", "", "5.0");
}

void TestBookLayout::pages()
{
    QFETCH(int, page);
    QFETCH(QStringList, values);

    QCOMPARE(m_events, QStringList({"NewPageComplete 1", "NewPageComplete 2", "NewPageComplete 3",
                                    "NewPageComplete 4", "FirstPageComplete 2 "}));
    QCOMPARE(m_lPages, 5L);   // five rows, not three papers or fifteen
    QCOMPARE(m_pageValues.at(page - 1), values);
}

void TestBookLayout::pageGeometry()
{
    // Template y grows upwards; on the page it grows downwards.
    QCOMPARE(m_firstRect, QVector<double>({100, 100, 3000, 400}));
}

void TestBookLayout::preconditions()
{
    CVXRCache cache;
    CVXRJet jet;   // no book loaded
    CVXRJetInfo info;
    info.m_pJet = &jet;
    info.m_pCache = &cache;
    QString strError;
    QVERIFY(!jet.ADV_MakeBOK(nullptr, 0, true, false, strError));
    QVERIFY(!jet.ADV_MakeBOK(&info, 0, true, false, strError));
    QCOMPARE(cache.GetGuessPageNumbers(), 0L);
}

// A cancelled cache refuses the first page: no page is kept and the run fails.
void TestBookLayout::refusedPageEndsTheRun()
{
    EventRecorder recorder;
    CVXRCache cache;
    CVXRJet jet;
    RunArgs args;
    args.strTemplate = Fixture(QStringLiteral("book3.bok"));
    args.strData = Fixture(QStringLiteral("rows5.json"));
    args.lFormatType = 9;
    bool bOk = false;
    QVERIFY(EngineTest::StartRun(jet, cache, args, bOk));
    QVERIFY(recorder.WaitForEnd());

    recorder.Clear();
    cache.Cancel();
    RunArgs second;
    second.lFormatType = 9;
    QVERIFY(EngineTest::StartRun(jet, cache, second, bOk));
    QVERIFY(recorder.WaitForEnd());
    QCOMPARE(recorder.Events(), QStringList{QStringLiteral("FirstPageComplete 8 make book page 1 failed.")});
    QCOMPARE(cache.GetGuessPageNumbers(), 0L);
}

QTEST_MAIN(TestBookLayout)
#include "tst_booklayout.moc"
