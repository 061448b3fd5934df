// A grouped report laid out twice by one engine: the run, then a remake that
// reuses the loaded template and memory table. The first run's batch objects
// are deleted when it ends, so a remake that still read its batch row would
// show other totals (or, under AddressSanitizer, fail on the freed object).
// Data: sales grouped by Region then City (East/A 10, 20, 30; East/B 5, 5;
// West/A 1, 2, 3, 4; West/C 100, 200, 300).

#include "enginetestutil.h"
#include "testsupport.h"

#include "jet/VXR/VXRJet.h"
#include "model/pages/CVXRCache.h"
#include "model/pages/VXPages.h"

#include <QtTest>

using EngineTest::EventRecorder;
using EngineTest::RunArgs;

namespace {

void CollectTexts(const VXPObjectList* pList, QStringList& texts);

// The values of the page objects in cache order, children after their parent.
void CollectText(VXPBase* pBase, QStringList& texts)
{
    VXPBase* p = pBase->GetClassType();
    if (auto* pObject = dynamic_cast<VXPObject*>(p)) {
        texts << pObject->getValue();
        CollectTexts(pObject->getObjects(), texts);
    } else if (auto* pCol = dynamic_cast<VXPCol*>(p)) {
        texts << pCol->getValue();
        CollectTexts(pCol->getObjects(), texts);
    } else if (auto* pTable = dynamic_cast<VXPTable*>(p)) {
        CollectTexts(pTable->getObjects(), texts);
    } else if (auto* pHeader = dynamic_cast<VXPHeader*>(p)) {
        CollectTexts(pHeader->getObjects(), texts);
    }
}

void CollectTexts(const VXPObjectList* pList, QStringList& texts)
{
    for (VXPBase* pChild : pList->m_Items) {
        if (pChild)
            CollectText(pChild, texts);
    }
}

// Every text of every cached page, each page's texts behind a "page <n>" line.
QStringList PageTexts(CVXRCache& cache)
{
    QStringList texts;
    const long lPages = cache.GetGuessPageNumbers();
    for (long n = 1; n <= lPages; ++n) {
        VXPPage* pPage = cache.GetCachePage(n)->CurPage;
        if (!pPage)
            break;
        texts << QStringLiteral("page %1").arg(n);
        CollectTexts(pPage->getObjects(), texts);
    }
    return texts;
}

QStringList GroupTexts(const QStringList& pageTexts)
{
    QStringList texts;
    for (const QString& strText : pageTexts) {
        for (const char* szPrefix : {"Region ", "City ", "CityTotal=", "RegionTotal=", "ReportTotal="}) {
            if (strText.startsWith(QLatin1String(szPrefix))) {
                texts << strText;
                break;
            }
        }
    }
    return texts;
}

const QString kReportDone = QStringLiteral("FirstPageComplete 1 ");

}  // namespace

class TestGroupRemake : public QObject
{
    Q_OBJECT

private slots:
    void remakeGivesTheSameGroups_data();
    void remakeGivesTheSameGroups();
};

void TestGroupRemake::remakeGivesTheSameGroups_data()
{
    QTest::addColumn<QString>("templateFile");
    QTest::addColumn<QStringList>("expected");
    // Footers follow their group's last record, inner before outer; Count(id)
    // counts the group's records, GroupCount the cities of the open region.
    const QStringList all{"Region East",       "City A of 2",          "CityTotal=60.0 n=3.0",
                          "City B of 2",       "CityTotal=10.0 n=2.0", "RegionTotal=70.0 n=5.0",
                          "Region West",       "City A of 2",          "CityTotal=10.0 n=4.0",
                          "City C of 2",       "CityTotal=600.0 n=3.0", "RegionTotal=610.0 n=7.0",
                          "ReportTotal=680.0"};
    QTest::newRow("batch rows") << "grouped.vxr" << all;
    QTest::newRow("plain form") << "grouped-plain.vxr" << all;
    QTest::newRow("region footer off")
        << "grouped-noregionfooter.vxr"
        << QStringList{"Region East", "City A of 2", "CityTotal=60.0 n=3.0", "City B of 2", "CityTotal=10.0 n=2.0",
                       "Region West", "City A of 2", "CityTotal=10.0 n=4.0", "City C of 2",
                       "CityTotal=600.0 n=3.0", "ReportTotal=680.0"};
}

void TestGroupRemake::remakeGivesTheSameGroups()
{
    QFETCH(QString, templateFile);
    QFETCH(QStringList, expected);
    EventRecorder recorder;
    CVXRCache cache;
    CVXRJet jet;
    RunArgs args;
    args.strTemplate = VogTest::FixturePath(QStringLiteral("groups/") + templateFile);
    args.strData = VogTest::FixturePath(QStringLiteral("groups/sales.json"));
    bool bOk = false;
    QVERIFY(EngineTest::StartRun(jet, cache, args, bOk));
    QVERIFY(recorder.WaitForEnd());
    QCOMPARE(recorder.Events().last(), kReportDone);
    const QStringList firstTexts = PageTexts(cache);
    QCOMPARE(GroupTexts(firstTexts), expected);

    // A remake comes with empty places: the engine lays out what it loaded.
    recorder.Clear();
    QVERIFY(EngineTest::StartRemake(jet, cache, false, bOk));
    QVERIFY(bOk);
    QVERIFY(recorder.WaitForEnd());
    QCOMPARE(recorder.Events().last(), kReportDone);
    const QStringList secondTexts = PageTexts(cache);
    QCOMPARE(GroupTexts(secondTexts), expected);
    // Nothing else on the pages moves either: detail rows, page footers.
    QCOMPARE(secondTexts, firstTexts);
}

QTEST_MAIN(TestGroupRemake)
#include "tst_groupremake.moc"
