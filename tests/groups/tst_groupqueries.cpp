// Group queries over a real in-memory table: group layouts from template
// groups, the batch query text, group conditions, group counts and the batch
// rows that answer group aggregates, walked through the groups as the group
// headers walk them.

#include "builtintest.h"
#include "groupstestutil.h"
#include "testsupport.h"

#include "../data/datatestutil.h"
#include "jet/VXR/VXRJetGroup.h"
#include "jet/VXR/VXRJetInfo.h"
#include "model/VXReport/VXRReport/CVXRReport.h"
#include "model/VXReport/VXRReport/CVXRSection.h"

#include <QtTest>

using namespace VXRJetGroup;

namespace {

// Each test loads a sales table, wires a script parser and a run state to it, and calls the group
// SQL functions directly, without laying out a report. Template groups become group layouts, and
// those drive the select fields, sort order, condition and batch query being compared. BeginGroup
// stands in for the engine's group header: it sets the value of a level, rebuilds the condition in
// the parser and moves the batch row. Parser, run state and batch objects share raw database
// pointers, so setup and teardown order matters. Expected totals are small sums that can be
// checked by hand.
BatchField* Requests(const QStringList& items)
{
    BatchField* pHead = nullptr;
    // Points at the link to fill next, first pHead and then the pNext of the newest node, so the
    // list keeps the order of items and an empty list gives nullptr.
    BatchField** ppTail = &pHead;
    for (const QString& strItem : items) {
        // Each item must have the form NAME(column) with the closing bracket last. For
        // "SUM(amount)" nOpen is 3 and the size 11, so the name is the first 3 characters and the
        // column the 6 from position 4.
        const int nOpen = strItem.indexOf(QLatin1Char('('));
        *ppTail = new BatchField{strItem.left(nOpen), strItem.mid(nOpen + 1, strItem.size() - nOpen - 2), nullptr};
        ppTail = &(*ppTail)->pNext;
    }
    return pHead;
}

void Free(BatchField* p)
{
    while (p) {
        // The link has to be read before the node that holds it is deleted.
        BatchField* pNext = p->pNext;
        delete p;
        p = pNext;
    }
}

}  // namespace

// Qt Test uses one object for the whole run and calls init and cleanup around every data row, so
// each row starts with a freshly loaded table and no groups.
class TestGroupQueries : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void groupLayouts();
    void groupColumnsAndOrder();
    void hasAggregateOperator_data();
    void hasAggregateOperator();
    void aggregateColumns();
    void batchText();
    void whereClause_data();
    void whereClause();
    void groupCount_data();
    void groupCount();
    void groupIndex();
    void batchRowsFollowGroups_data();
    void batchRowsFollowGroups();
    void unsortedGroupsLeaveTheBatch();
    void openWithoutCount_data();
    void openWithoutCount();

private:
    void Setup(const QString& strFixture);
    // Region (ascending) then City (ascending), built through FillGroupLayouts.
    void MakeRegionCityGroups();
    // Opens the group's value at a level as the group header does.
    void BeginGroup(int nLevel, const QString& strValue, bool bBatch, const QStringList& requests);

    std::unique_ptr<GroupsTest::LoadedTable> m_pTable;
    std::unique_ptr<CVXRScriptParser> m_pParser;
    std::unique_ptr<CVXRJetInfo> m_pJetInfo;
    CVXRReport m_report;
    // Owns the batch objects, one per group level at the same index; the group layouts hold plain
    // pointers to them.
    std::vector<std::unique_ptr<CVXDb>> m_batchDbs;
};

void TestGroupQueries::init()
{
    Setup(QStringLiteral("sales.json"));
}

// Besides init, batchRowsFollowGroups calls this to change the fixture, after cleanup has dropped
// the objects of the earlier one.
void TestGroupQueries::Setup(const QString& strFixture)
{
    m_pTable = std::make_unique<GroupsTest::LoadedTable>();
    QString strError;
    QVERIFY2(m_pTable->Load(strFixture, strError), qPrintable(strError));
    m_pParser = BuiltinTest::MakeParser();
    m_pParser->m_pVXDb = m_pTable->m_pReportDb.get();
    // The parser must take its pointer before the release() below empties the owner; in the other
    // order it would get null. Parser and run state then work on the same aggregate object.
    m_pParser->m_pAggregateDb = m_pTable->m_pAggregateDb.get();
    m_pParser->m_bNestSQL = true;
    m_pParser->m_lSQLOptions = -1;
    m_pJetInfo = std::make_unique<CVXRJetInfo>();
    m_pJetInfo->m_pDb = m_pTable->m_pReportDb.get();
    m_pJetInfo->m_pAggregateDb = m_pTable->m_pAggregateDb.release();   // the run state owns it
    m_pJetInfo->m_pScriptParser = m_pParser.get();
    m_pJetInfo->m_pReport = &m_report;
    m_report.Groups.removeAll();
}

void TestGroupQueries::cleanup()
{
    // The run state and the batch objects go first, because they point to the parser and to
    // databases made from the table.
    m_pJetInfo.reset();
    m_batchDbs.clear();
    m_pParser.reset();
    m_pTable.reset();
    m_report.Groups.removeAll();
}

void TestGroupQueries::MakeRegionCityGroups()
{
    for (const char* szField : {"Region", "City"}) {
        auto* pGroup = new CVXRGroup;
        pGroup->setGroupBy(QLatin1String(szField));
        // Sort 1 gives ASC and 2 gives DESC, as groupColumnsAndOrder shows.
        pGroup->setSort(1);
        m_report.Groups.m_Items.append(pGroup);
    }
    // The section callback does nothing, since these groups have neither header nor footer to lay
    // out.
    FillGroupLayouts(m_pJetInfo.get(), [](JETSectionLayout&, CVXRSection*) {});
    for (JETGroupLayout* pGroup : m_pJetInfo->m_Groups.m_Items) {
        // Every level gets its own batch object, so the region's current row stays readable while
        // the city level moves through its rows.
        m_batchDbs.push_back(m_pTable->NewDb(QString()));
        m_pJetInfo->m_pAggregateDb->Copy(m_batchDbs.back().get());
        pGroup->m_pBatchDb = m_batchDbs.back().get();
    }
}

void TestGroupQueries::BeginGroup(int nLevel, const QString& strValue, bool bBatch, const QStringList& requests)
{
    const auto& groups = m_pJetInfo->m_Groups.m_Items;
    groups.at(nLevel)->m_vValue = strValue;
    // A new outer value makes the deeper ones stale: when West opens, the city left over from East
    // must not remain.
    for (int i = nLevel + 1; i < groups.size(); ++i)
        groups.at(i)->m_vValue.clear();
    // The condition covers this level and those above it, for example Region='East' AND City='A'
    // for level 1. It is stored in the parser, where later aggregates find it.
    ConstructSQLWhere_New(m_pJetInfo.get(), nLevel, nullptr, m_pParser->m_strGroupWhere);
    // The callback builds a new request list at each call and ignores the level it is given, so
    // every level asks for the same aggregates.
    if (bBatch)
        JET_Making_CheckGroupHeader_UseGroupBatchSQL(m_pJetInfo.get(), nLevel,
                                                     [&](int) { return Requests(requests); });
}

void TestGroupQueries::groupLayouts()
{
    struct Entry
    {
        const char* szGroupBy;
        bool bEnabled;
    };
    // The cases are a plain column, a disabled group, an expression, a bracketed column and an
    // enabled group without a field. Order and group field are the same, so one alias list serves
    // both checks below.
    for (const Entry& entry : {Entry{"Region", true}, Entry{"City", false}, Entry{"substr(City,1,1)", true},
                               Entry{"(City)", true}, Entry{"", true}}) {
        auto* pGroup = new CVXRGroup;
        pGroup->setGroupBy(QLatin1String(entry.szGroupBy));
        pGroup->setOrderBy(QLatin1String(entry.szGroupBy));
        pGroup->setEnabled(entry.bEnabled);
        pGroup->setSort(2);
        pGroup->setRepeat(true);
        pGroup->setSectionHeader(new CVXRSection);
        m_report.Groups.m_Items.append(pGroup);
    }
    int nSections = 0;
    FillGroupLayouts(m_pJetInfo.get(), [&](JETSectionLayout& layout, CVXRSection* pSection) {
        layout.SetSectionPtr(pSection);
        ++nSections;
    });

    const auto& groups = m_pJetInfo->m_Groups.m_Items;
    QCOMPARE(groups.size(), 5);
    QCOMPARE(nSections, 4);   // every enabled group's header; the disabled one has none
    // The disabled City group keeps its place with an empty field, sort 0 and no repeat, so the
    // levels of the groups after it do not shift.
    const QStringList expectedFields{"Region", "", "substr(City,1,1)", "(City)", ""};
    // Only the substr call, at index 2, gets a made-up alias; "(City)" stays its own alias
    // although it is bracketed.
    const QStringList expectedAliases{"Region", "", "VXG2", "(City)", ""};
    for (int i = 0; i < groups.size(); ++i) {
        QCOMPARE(groups.at(i)->m_strGroupByField, expectedFields.at(i));
        QCOMPARE(groups.at(i)->m_strGroupByAlias, expectedAliases.at(i));
        QCOMPARE(groups.at(i)->m_strOrderByAlias, expectedAliases.at(i));
        QCOMPARE(groups.at(i)->m_nSort, i == 1 ? 0 : 2);
        QCOMPARE(groups.at(i)->m_bRepeat, i != 1);
    }
    // The report query gains no computed column.
    QCOMPARE(m_pJetInfo->m_pDb->getSql(), QStringLiteral("select * from t_vogPrint"));
}

void TestGroupQueries::groupColumnsAndOrder()
{
    MakeRegionCityGroups();
    // City is turned to descending so that the two levels differ and each direction must come from
    // its own group.
    m_pJetInfo->m_Groups.m_Items.at(1)->m_nSort = 2;
    QString strFields;
    QString strOrder;
    GroupSQL_CreateGroupSelectFields(m_pJetInfo.get(), 1, strFields);
    GroupSQL_CreateOrderByClause(m_pJetInfo.get(), 1, strOrder);
    QCOMPARE(strFields, QStringLiteral("Region, City"));
    QCOMPARE(strOrder, QStringLiteral("Region ASC, City DESC"));
    // Level 0 stops after the outermost group. The string still holds "Region, City" from the call
    // above, so this also shows that the result is replaced, not appended to.
    GroupSQL_CreateGroupSelectFields(m_pJetInfo.get(), 0, strFields);
    QCOMPARE(strFields, QStringLiteral("Region"));
    // Level -1 means no group at all, and the order text left from before must be cleared.
    GroupSQL_CreateOrderByClause(m_pJetInfo.get(), -1, strOrder);
    QCOMPARE(strOrder, QString());
}

void TestGroupQueries::hasAggregateOperator_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("expected");
    QTest::newRow("applied") << "SUM(x)" << "SUM" << true;
    QTest::newRow("letter case") << "sum(x)" << "SUM" << true;
    QTest::newRow("inside a sum") << "x + SUM(y)" << "SUM" << true;
    // The name alone is not enough: here "sum" is followed by an underscore instead of a bracket.
    QTest::newRow("no bracket") << "sum_total" << "SUM" << false;
    QTest::newRow("unclosed") << "SUM(x" << "SUM" << false;
    QTest::newRow("absent") << "AVG(x)" << "SUM" << false;
}

void TestGroupQueries::hasAggregateOperator()
{
    QFETCH(QString, expression);
    QFETCH(QString, name);
    QFETCH(bool, expected);
    QCOMPARE(HasAggregateOperator(expression, name), expected);
}

void TestGroupQueries::aggregateColumns()
{
    BatchField* pList = Requests({"SUM(amount)", "COUNT(id)"});
    QString strItems;
    GroupSQL_CreateAggregates_NestSQL(pList, nullptr, 0, strItems);
    QCOMPARE(strItems, QStringLiteral("SUM(amount),COUNT(id)"));
    // Here the data query itself names an aggregate. The form without nesting must put the
    // expression in place of the alias: SUM(total) becomes SUM(amount), not a sum of a sum, while
    // MAX(total) becomes MAX(SUM(amount)). The column id has no alias and stays as it is.
    auto pAliased = m_pTable->NewDb(QStringLiteral("select SUM(amount) as total, id from t_vogPrint"));
    BatchField* pAliasList = Requests({"SUM(total)", "MAX(total)", "COUNT(id)"});
    GroupSQL_CreateAggregates_NotNestSQL(pAliasList, pAliased.get(), 4, strItems);
    QCOMPARE(strItems, QStringLiteral("SUM(amount),MAX(SUM(amount)),COUNT(id)"));
    Free(pList);
    Free(pAliasList);
}

void TestGroupQueries::batchText()
{
    MakeRegionCityGroups();
    BatchField* pList = Requests({"SUM(amount)", "COUNT(id)"});
    // The report query is wrapped as a derived table, and the columns of both levels lead the
    // select list, so each batch row carries the group values it belongs to.
    QVERIFY(ConstructSQL_New(m_pJetInfo.get(), m_batchDbs.at(1).get(), pList, 1));
    QCOMPARE(m_batchDbs.at(1)->getSql(),
             QStringLiteral("SELECT\r\nRegion, City,SUM(amount),COUNT(id)\r\nFROM (select * from t_vogPrint) AS "
                            "VXTMPTable \r\nGROUP BY Region, City\r\nORDER BY Region ASC, City ASC"));
    // Without requested aggregates there is nothing to batch, and the call answers false.
    QVERIFY(!ConstructSQL_New(m_pJetInfo.get(), m_batchDbs.at(1).get(), nullptr, 1));
    Free(pList);
}

void TestGroupQueries::whereClause_data()
{
    QTest::addColumn<QString>("region");
    QTest::addColumn<QVariant>("second");
    QTest::addColumn<int>("secondType");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two texts") << "East" << QVariant("B") << 0 << "Region='East' AND City='B'";
    QTest::newRow("quote doubled") << "East" << QVariant("O'Neil") << 0 << "Region='East' AND City='O''Neil'";
    // Each quote inside the value is doubled, so the whole text remains one literal and its OR
    // never becomes part of the condition.
    QTest::newRow("injection stays a value")
        << "x' OR '1'='1" << QVariant("B") << 0 << "Region='x'' OR ''1''=''1' AND City='B'";
    // A value is written bare when the column has type 3 and the value is a number. The next two
    // rows break one half of that each: 007 in a text column keeps its zeros in quotes, and n/a in
    // a number column falls back to quotes.
    QTest::newRow("number column") << "East" << QVariant(2023LL) << 3 << "Region='East' AND City=2023";
    QTest::newRow("number-looking text") << "East" << QVariant("007") << 0 << "Region='East' AND City='007'";
    QTest::newRow("text in number column") << "East" << QVariant("n/a") << 3 << "Region='East' AND City='n/a'";
    // An empty group value can come from NULL or from an empty text, and a plain comparison with
    // '' would miss the NULL records.
    QTest::newRow("empty value") << "East" << QVariant(QString()) << 0
                                 << "Region='East' AND (City IS NULL OR City = '')";
}

void TestGroupQueries::whereClause()
{
    QFETCH(QString, region);
    QFETCH(QVariant, second);
    QFETCH(int, secondType);
    QFETCH(QString, expected);
    MakeRegionCityGroups();
    const auto& groups = m_pJetInfo->m_Groups.m_Items;
    groups.at(0)->m_vValue = region;
    groups.at(1)->m_vValue = second;
    groups.at(1)->m_nFieldType = secondType;
    QString strWhere;
    ConstructSQLWhere_New(m_pJetInfo.get(), 1, nullptr, strWhere);
    QCOMPARE(strWhere, expected);
    ConstructSQLWhere_New(m_pJetInfo.get(), -1, nullptr, strWhere);
    QCOMPARE(strWhere, QString());
}

void TestGroupQueries::groupCount_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("expected");
    QTest::newRow("regions") << 0 << QString() << "Region" << 2;
    // City A occurs in both regions and the table has three city names, so the answer 2 shows that
    // the count is limited to the open region.
    QTest::newRow("cities of East") << 1 << "East" << "City" << 2;
    QTest::newRow("cities of West") << 1 << "West" << "City" << 2;
    QTest::newRow("no such region") << 1 << "North" << "City" << 0;
    QTest::newRow("bad expression") << 0 << QString() << "nosuch" << 0;
}

void TestGroupQueries::groupCount()
{
    QFETCH(int, level);
    QFETCH(QString, region);
    QFETCH(QString, expression);
    QFETCH(int, expected);
    MakeRegionCityGroups();
    m_pJetInfo->m_Groups.m_Items.at(0)->m_vValue = region;
    // Starts at -1 so that the rows expecting 0 prove the call wrote its answer, even for the
    // expression that cannot be queried.
    int nCount = -1;
    JET_GetGroupCount(m_pJetInfo.get(), nullptr, expression, level, m_pJetInfo->m_pDb->getSql(), nCount);
    QCOMPARE(nCount, expected);
}

void TestGroupQueries::groupIndex()
{
    MakeRegionCityGroups();
    QString strError;
    QVERIFY2(CreateGroupIndexes(m_pJetInfo.get(), strError), qPrintable(strError));
    // Made twice (a remake) it is replaced, not refused.
    QVERIFY2(CreateGroupIndexes(m_pJetInfo.get(), strError), qPrintable(strError));
    const QVector<QVariantList> rows =
        DataTest::Rows(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='index' AND tbl_name='t_vogPrint'"),
                       strError);
    QVERIFY2(strError.isEmpty(), qPrintable(strError));
    QCOMPARE(rows.size(), 1);
    // The group columns, the data order, then every other column.
    QVERIFY2(rows.at(0).at(0).toString().endsWith(
                 QStringLiteral("(\"Region\",\"City\",\"vog_id\",\"id\",\"amount\",\"note\",\"day\")")),
             qPrintable(rows.at(0).at(0).toString()));
    // The report's rows and a batch of group totals come out of the index
    // alone, without a look into the table for each row.
    for (const QString& strQuery :
         {QStringLiteral("select * from t_vogPrint ORDER BY Region ASC,City ASC"),
          QStringLiteral("SELECT Region,City,SUM(amount),COUNT(id) FROM (select * from t_vogPrint) AS VXTMPTable "
                         "GROUP BY Region,City ORDER BY Region ASC,City ASC")}) {
        // SQLite puts the readable text of a plan step in its last column, and says COVERING INDEX
        // there when the index holds every column the query needs.
        const QVector<QVariantList> plan = DataTest::Rows(QStringLiteral("EXPLAIN QUERY PLAN ") + strQuery, strError);
        QVERIFY2(strError.isEmpty(), qPrintable(strError));
        QStringList steps;
        for (const QVariantList& step : plan)
            steps << step.last().toString();
        QVERIFY2(steps.join(QLatin1Char('|')).contains(QStringLiteral("COVERING INDEX vog_group_columns")),
                 qPrintable(strQuery + QStringLiteral(": ") + steps.join(QLatin1Char('|'))));
    }
}

void TestGroupQueries::batchRowsFollowGroups_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("secondCity");
    QTest::addColumn<bool>("batchOpens");
    QTest::newRow("batch rows") << "sales.json" << "B" << true;
    QTest::newRow("quote in a group value") << "sales-oneil.json" << "O'Neil" << true;
    QTest::newRow("batch query fails") << "sales.json" << "B" << false;
}

void TestGroupQueries::batchRowsFollowGroups()
{
    QFETCH(QString, fixture);
    QFETCH(QString, secondCity);
    QFETCH(bool, batchOpens);
    // init has already loaded sales.json. Another fixture must be in place before the groups are
    // made, because their batch objects come from the loaded table.
    if (fixture != QLatin1String("sales.json")) {
        cleanup();
        Setup(fixture);
    }
    MakeRegionCityGroups();
    // A column SQLite does not know makes the batch query fail to open.
    const QStringList requests = batchOpens ? QStringList{"SUM(amount)", "COUNT(id)"}
                                            : QStringList{"SUM(amount)", "COUNT(nosuch)"};

    struct Step
    {
        QString strRegion;   // empty: the region stays
        QString strCity;
        QString strCitySum;
        QString strCityCount;
        QString strRegionSum;
    };
    // East/A is 10+20+30 and East/B 5+5, which gives 70 for the region; West/A is 1+2+3+4 and
    // West/C 100+200+300, which gives 610. The same totals are expected when the batch query
    // fails.
    const QVector<Step> steps{{"East", "A", "<number:60.0>", "<number:3.0>", "<number:70.0>"},
                              {QString(), secondCity, "<number:10.0>", "<number:2.0>", "<number:70.0>"},
                              {"West", "A", "<number:10.0>", "<number:4.0>", "<number:610.0>"},
                              {QString(), "C", "<number:600.0>", "<number:3.0>", "<number:610.0>"}};
    for (const Step& step : steps) {
        // The region must open before its city: opening it clears the city value, and the city's
        // condition includes the region's.
        if (!step.strRegion.isEmpty())
            BeginGroup(0, step.strRegion, true, requests);
        BeginGroup(1, step.strCity, true, requests);
        QCOMPARE(m_pParser->m_bBatchRowValid, batchOpens);
        QCOMPARE(BuiltinTest::Eval(*m_pParser, QStringLiteral("Sum('amount')")), step.strCitySum);
        QCOMPARE(BuiltinTest::Eval(*m_pParser, QStringLiteral("Count('id')")), step.strCityCount);
        // The region footer reads its own level's row under its own condition.
        ConstructSQLWhere_New(m_pJetInfo.get(), 0, nullptr, m_pParser->m_strGroupWhere);
        // The parser knows one batch object and one valid flag at a time, so a footer has to
        // switch both to its own level.
        JETGroupLayout* pRegion = m_pJetInfo->m_Groups.m_Items.at(0);
        m_pParser->m_pBatchDb = pRegion->m_pBatchDb;
        m_pParser->m_bBatchRowValid = pRegion->m_bBatchRowValid;
        QCOMPARE(BuiltinTest::Eval(*m_pParser, QStringLiteral("Sum('amount')")), step.strRegionSum);
        // Hands the city's batch row back to the parser. The condition remains the region's until
        // the next BeginGroup writes a new one.
        JETGroupLayout* pCity = m_pJetInfo->m_Groups.m_Items.at(1);
        m_pParser->m_pBatchDb = pCity->m_pBatchDb;
        m_pParser->m_bBatchRowValid = pCity->m_bBatchRowValid;
    }
}

void TestGroupQueries::unsortedGroupsLeaveTheBatch()
{
    MakeRegionCityGroups();
    const QStringList requests{"SUM(amount)"};
    // Unsorted data can begin a group again after another: East, West, East.
    BeginGroup(0, QStringLiteral("East"), true, requests);
    QVERIFY(m_pParser->m_bBatchRowValid);
    BeginGroup(0, QStringLiteral("West"), true, requests);
    QVERIFY(m_pParser->m_bBatchRowValid);
    // The batch has a single East row, ordered before West, so none is left for the second East.
    // The flag must drop, and the total of 70 below then comes from the condition instead of
    // West's row.
    BeginGroup(0, QStringLiteral("East"), true, requests);
    QVERIFY(!m_pParser->m_bBatchRowValid);
    QCOMPARE(BuiltinTest::Eval(*m_pParser, QStringLiteral("Sum('amount')")), QStringLiteral("<number:70.0>"));
}

void TestGroupQueries::openWithoutCount_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("rows");   // the first column of every row
    // The cities in order are East/A, East/B, West/A and West/C, so A appears twice.
    QTest::newRow("group totals") << "SELECT City, SUM(amount) FROM t_vogPrint GROUP BY Region, City "
                                     "ORDER BY Region, City"
                                  << QStringList{"A", "B", "A", "C"};
    // The query gives one row whose value is 3, so a row count of 3 would mean the two were mixed
    // up.
    QTest::newRow("one-row count") << "select count(City) as group_count from "
                                      "(select * from t_vogPrint group by City)"
                                   << QStringList{"3"};
    QTest::newRow("no rows") << "SELECT City FROM t_vogPrint WHERE Region = 'North'" << QStringList();
    // A trailing semicolon cannot stand inside the count's subquery.
    QTest::newRow("no subquery") << "SELECT City FROM t_vogPrint WHERE amount > 150;" << QStringList{"C", "C"};
}

void TestGroupQueries::openWithoutCount()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, rows);
    // The uncounted open must read as the counted one: the same rows, the
    // same "no row" answer, and the same count when one is asked for.
    for (const bool bCounted : {true, false}) {
        const QString strMode = bCounted ? QStringLiteral("counted") : QStringLiteral("uncounted");
        std::unique_ptr<CVXDb> pDb = m_pTable->NewDb(sql);
        QString strError;
        QVERIFY2(bCounted ? pDb->Open_Inter(strError) : pDb->Open_Uncounted(strError),
                 qPrintable(strMode + QStringLiteral(": ") + strError));
        CVXFields* pFields = nullptr;
        QVERIFY(pDb->GetFields(&pFields) && pFields && !pFields->m_Items.isEmpty());
        if (rows.isEmpty())
            QCOMPARE(pFields->m_Items.at(0)->Value.toString(), QString());   // no row reads as empty
        QStringList walked;
        if (!rows.isEmpty())
            walked << pFields->m_Items.at(0)->Value.toString();
        // Asked on the first row: a late count leaves the cursor where it is.
        long lCount = -1;
        pDb->GetCount(lCount);
        QCOMPARE(lCount, static_cast<long>(rows.size()));
        if (!rows.isEmpty()) {
            // The size check ends the walk one row past the expected number, so a cursor that
            // never reaches its end fails the comparison below instead of looping on.
            for (pDb->MoveNext(); !pDb->IsEOF() && walked.size() <= rows.size(); pDb->MoveNext()) {
                pDb->GetFields(&pFields);
                walked << pFields->m_Items.at(0)->Value.toString();
            }
        }
        QVERIFY2(walked == rows, qPrintable(strMode + QStringLiteral(": ") + walked.join(QLatin1Char(','))));
    }
}

QTEST_GUILESS_MAIN(TestGroupQueries)
#include "tst_groupqueries.moc"
