// Report columns. The template reader leaves Columns and ColumnsDirection at
// 0, so the test sets them on the loaded model and lays it out again (a
// remake keeps the model).

#include "enginetestutil.h"
#include "testsupport.h"

#include "model/VXReport/VXRReport/CVXRReport.h"
#include "model/pages/CVXRCache.h"
#include "model/pages/VXPages.h"

#include <QTest>

#include <typeinfo>

using EngineTest::EventRecorder;
using EngineTest::RunArgs;

namespace {

// "<value>@<left>,<top>" of every cell of the first detail column of a page.
QStringList FirstColumnCells(VXPPage* pPage)
{
    QStringList cells;
    for (VXPBase* pBase : pPage->getObjects()->m_Items) {
        VXPBase* p = pBase->GetClassType();
        if (typeid(*p) != typeid(VXPTable))
            continue;
        for (VXPBase* pChild : static_cast<VXPTable*>(p)->getObjects()->m_Items) {
            VXPBase* c = pChild->GetClassType();
            if (typeid(*c) != typeid(VXPCol))
                continue;
            for (VXPBase* pCell : static_cast<VXPCol*>(c)->getObjects()->m_Items) {
                auto* o = static_cast<VXPObject*>(pCell->GetClassType());
                cells << QStringLiteral("%1@%2,%3").arg(o->getValue()).arg(o->getLeft()).arg(o->getTop());
            }
            return cells;
        }
    }
    return cells;
}

}  // namespace

class TestLayoutColumns : public QObject
{
    Q_OBJECT

private slots:
    void columns_data();
    void columns();
};

void TestLayoutColumns::columns_data()
{
    QTest::addColumn<short>("nColumns");
    QTest::addColumn<short>("nDirection");
    QTest::addColumn<QStringList>("cells");
    // Across: three records share a row, each shifted by the column width 3000.
    QTest::newRow("three across") << short(3) << short(1)
                                  << QStringList{"name1@0,0",      "name2@3000,0",   "name3@6000,0",
                                                 "name4@0,300",    "name5@3000,300", "name6@6000,300",
                                                 "name7@0,600",    "name8@3000,600", "name9@6000,600",
                                                 "name10@0,900"};
    // Any other direction: records flow down, the offset stays 0.
    QTest::newRow("three down") << short(3) << short(0)
                                << QStringList{"name1@0,0",    "name2@0,300",  "name3@0,600",  "name4@0,900",
                                               "name5@0,1200", "name6@0,1500", "name7@0,1800", "name8@0,2100",
                                               "name9@0,2400", "name10@0,2700"};
}

void TestLayoutColumns::columns()
{
    QFETCH(short, nColumns);
    QFETCH(short, nDirection);
    QFETCH(QStringList, cells);

    EventRecorder recorder;
    CVXRCache cache;
    CVXRJet jet;
    RunArgs args;
    args.strTemplate = VogTest::FixturePath(QStringLiteral("layout/columns.vxr"));
    args.strData = VogTest::FixturePath(QStringLiteral("layout/rows10.json"));
    bool bOk = false;
    QVERIFY(EngineTest::StartRun(jet, cache, args, bOk));
    QVERIFY(recorder.WaitForEnd());

    // Between runs the engine's models may be changed from this thread.
    auto* pReport = const_cast<CVXRReport*>(jet.getVXRReport());
    QVERIFY(pReport);
    pReport->setColumns(nColumns);
    pReport->setColumnsDirection(nDirection);
    recorder.Clear();
    QVERIFY(EngineTest::StartRemake(jet, cache, false, bOk));
    QVERIFY(recorder.WaitForEnd());
    QCOMPARE(recorder.Events(), (QStringList{"NewPageComplete 1", "FirstPageComplete 1 "}));
    QCOMPARE(cache.GetGuessPageNumbers(), 1L);
    QCOMPARE(FirstColumnCells(cache.GetCachePage(1)->CurPage), cells);
}

QTEST_MAIN(TestLayoutColumns)
#include "tst_layoutcolumns.moc"
