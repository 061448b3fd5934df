// The data-access object over the fixture data set: opening, sorting,
// filtering with Tools_InsertWhere, walking with current and previous
// values, and field lookup.

#include "datatestutil.h"
#include "db/CVOGSqlite.h"
#include "db/CVXDb.h"
#include "db/SqlQuote.h"
#include "db/memoryDB/CSqliteMemoryDB.h"
#include "model/VXReport/VXRReport/data/CVXRDatasource.h"

#include <QtTest>
#include <functional>
#include <memory>

using Rows = QVector<QVariantList>;
// Lets a Rows value travel inside a QVariant, which is how addColumn and QFETCH carry the expected
// ids from a data function to its test.
Q_DECLARE_METATYPE(Rows)

namespace {

// The columns come back as vog_id, id, name, city, amount. Tests below address them by position,
// so 2 is the name, 3 the city and 4 the amount.
const char* const kReportSql = "select * from t_vogPrint";

// Walks an opened object to its end and collects the named columns. An
// empty result stands before its first row, not at its end: the count says
// that there is nothing to read, as the engine decides it.
Rows Walk(CVXDb& db, const QStringList& columns)
{
    Rows rows;
    // Zero by default, so a count that is never written ends the walk at once instead of reading a
    // row that may not exist.
    long lCount = 0;
    db.GetCount(lCount);
    while (lCount > 0 && !db.IsEOF()) {
        CVXFields* pFields = nullptr;
        db.GetFields(&pFields);
        if (!pFields)
            break;
        QVariantList row;
        for (const QString& strColumn : columns) {
            // An unknown column gives index -1. It is turned into the text "<missing>", so a wrong
            // name shows up as a failed comparison and not as an access outside the list.
            long lIndex = -1;
            long lType = 0;
            db.GetFieldIndex(strColumn, lIndex, lType);
            row.append(lIndex >= 0 ? pFields->m_Items.at(lIndex)->Value : QVariant("<missing>"));
        }
        rows.append(row);
        // The walk begins wherever the cursor stands and leaves it at the end, so callers open the
        // object again before they walk it a second time.
        db.MoveNext();
    }
    return rows;
}

}  // namespace

// Qt Test runs init and cleanup around each test function and around each row of its data table.
// Every case therefore starts from a freshly loaded data set, and a test such as executeStatements
// may delete rows without disturbing the others.
class TestVXDb : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sortedAndFilteredQueries_data();
    void sortedAndFilteredQueries();
    void quotedValuesInConditions_data();
    void quotedValuesInConditions();
    void currentAndPreviousValues();
    void prevValuesSwapAndRestore();
    void readsFollowTheCursor();
    void emptyResult();
    void fieldLookup_data();
    void fieldLookup();
    void aliasesFollowTheResultColumns();
    void secondOpenReplacesFields();
    void structureOnly();
    void countForm();
    void openErrors_data();
    void openErrors();
    void otherKindsRunNothing();
    void copySettings();
    void databaseInformation();
    void executeStatements();

private:
    // The returned pointer is borrowed from m_pDb. It is valid until the next MakeDb call or
    // cleanup, and must not be deleted by the test.
    CVXDb* MakeDb(const QString& strSql, const QString& strSort = QString());

    // Declared before m_pDb, which holds a raw pointer to it. Members are destroyed in reverse
    // order, so the query object goes first here too.
    std::unique_ptr<CSqliteMemoryDB> m_pMemoryDb;
    std::unique_ptr<CVXRDatasource> m_pData;
    std::unique_ptr<CVXDb> m_pDb;
};

void TestVXDb::init()
{
    m_pMemoryDb = std::make_unique<CSqliteMemoryDB>();
    m_pData = std::make_unique<CVXRDatasource>();
    QString strError;
    QVERIFY2(DataTest::LoadFixture(QStringLiteral("dataset.json"), *m_pMemoryDb, *m_pData, strError),
             qPrintable(strError));
}

void TestVXDb::cleanup()
{
    // The query object is released before the database it was bound to by raw pointer.
    // RemoveDatabase in turn needs the memory database object still alive, so the resets cannot be
    // moved up.
    m_pDb.reset();
    m_pMemoryDb->RemoveDatabase();
    m_pMemoryDb.reset();
    m_pData.reset();
}

CVXDb* TestVXDb::MakeDb(const QString& strSql, const QString& strSort)
{
    m_pDb = std::make_unique<CVXDb>();
    // Binds without handing over ownership: m_pMemoryDb stays the owner. An open with no database
    // bound fails, as openErrors checks.
    m_pDb->Sqlite->setMomeryDb(m_pMemoryDb.get());
    // The kind must be set as well as the binding. With the default kind an open succeeds but runs
    // no query, as otherKindsRunNothing shows.
    m_pDb->setType(VXDBTypeSqliteMemory);
    m_pDb->setSql(strSql);
    // An empty sort adds no ORDER BY, so the rows then come in table order.
    m_pDb->setSort(strSort);
    return m_pDb.get();
}

void TestVXDb::sortedAndFilteredQueries_data()
{
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<Rows>("ids");

    // The ids are written as ints. QVariant compares numbers by value, so they match whichever
    // numeric type the column delivers.
    QTest::newRow("table order") << "" << "" << Rows{{1}, {2}, {3}, {4}, {5}};
    // The same amounts serve the filter below: row 4 has 7.25, and row 3 comes after it in
    // descending order, so "amount > 8" leaves 5, 2 and 1.
    QTest::newRow("amount descending") << "amount DESC" << "" << Rows{{5}, {2}, {1}, {4}, {3}};
    // Within a city the higher id comes first: 5 before 2 for 上海, then 3 before 1 for 北京. The
    // cities follow character code order, not pinyin, which is why 上海 precedes 北京.
    QTest::newRow("city then id descending")
        << "city ASC,id DESC" << "" << Rows{{5}, {2}, {3}, {1}, {4}};
    QTest::newRow("filtered by city") << "" << "city = '北京'" << Rows{{1}, {3}};
    QTest::newRow("filtered and sorted") << "amount DESC" << "amount > 8" << Rows{{5}, {2}, {1}};
    QTest::newRow("filter with no match") << "" << "id > 100" << Rows{};
}

void TestVXDb::sortedAndFilteredQueries()
{
    QFETCH(QString, sort);
    QFETCH(QString, condition);
    QFETCH(Rows, ids);

    QString strSql = QString::fromLatin1(kReportSql);
    CVXDb* pDb = MakeDb(strSql);
    // Tools_InsertWhere rewrites strSql in place and does not touch the object, so the changed
    // text has to be passed to setSql before the open.
    pDb->Tools_InsertWhere(strSql, condition);
    pDb->setSql(strSql);
    pDb->setSort(sort);
    QString strError;
    QVERIFY2(pDb->Open_Inter(strError), qPrintable(strError));
    // Starts at -1, a value no result can have, so a GetCount that writes nothing fails the
    // comparison even where zero rows are expected.
    long lCount = -1;
    pDb->GetCount(lCount);
    QCOMPARE(lCount, long(ids.size()));
    QCOMPARE(Walk(*pDb, {"id"}), ids);
    // The sort is added behind the condition at open time, while the stored SQL stays without it.
    // For "amount DESC" the executed text is strSql followed by " ORDER BY amount DESC".
    QCOMPARE(pDb->GetInterSql(), sort.isEmpty() ? strSql : strSql + " ORDER BY " + sort);
}

void TestVXDb::quotedValuesInConditions_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<Rows>("ids");

    // The apostrophe has to be escaped in the literal, or it would end the text after the O and
    // break the statement.
    QTest::newRow("quote in a text") << "name" << QVariant("O'Neil") << Rows{{2}};
    // Some number parsers read "inf" as infinity. Here it is a name and must stay quoted text to
    // find row 3.
    QTest::newRow("text inf") << "name" << QVariant("inf") << Rows{{3}};
    QTest::newRow("chinese text") << "city" << QVariant("上海") << Rows{{2}, {5}};
    QTest::newRow("double") << "amount" << QVariant(7.25) << Rows{{4}};
    // In the second half of the test this value arrives as the text "20", without a decimal part,
    // and must still find the amount of row 2.
    QTest::newRow("whole double") << "amount" << QVariant(20.0) << Rows{{2}};
    QTest::newRow("integer") << "id" << QVariant(qlonglong(3)) << Rows{{3}};
    QTest::newRow("text that reads as a number") << "id" << QVariant("3") << Rows{{3}};
    // The whole text is compared with the name column and equals none of the names. Were its first
    // apostrophe to close the literal, the OR part would hold for every row and all five would
    // come back.
    QTest::newRow("injection stays a value") << "name" << QVariant("x' OR '1'='1") << Rows{};
}

void TestVXDb::quotedValuesInConditions()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(Rows, ids);

    // A group condition as the engine builds it from a field's value.
    QString strSql = QString::fromLatin1(kReportSql);
    CVXDb* pDb = MakeDb(strSql);
    pDb->Tools_InsertWhere(strSql, SqlQuoteIdentifier(column) + " = " + SqlLiteral(value));
    pDb->setSql(strSql);
    QString strError;
    QVERIFY2(pDb->Open_Inter(strError), qPrintable(strError));
    QCOMPARE(Walk(*pDb, {"id"}), ids);

    // The same value arriving as text.
    strSql = QString::fromLatin1(kReportSql);
    pDb->Tools_InsertWhere(strSql, SqlQuoteIdentifier(column) + " = " + SqlLiteralFromText(value.toString()));
    pDb->setSql(strSql);
    QVERIFY2(pDb->Open_Inter(strError), qPrintable(strError));
    QCOMPARE(Walk(*pDb, {"id"}), ids);
}

void TestVXDb::currentAndPreviousValues()
{
    CVXDb* pDb = MakeDb(QString::fromLatin1(kReportSql), QStringLiteral("id"));
    QString strError;
    QVERIFY2(pDb->Open_Inter(strError), qPrintable(strError));

    const QStringList names = {"张三", "O'Neil", "inf", "李四", "王五"};
    // Invalid at first, which is what PrevValue must be on the first row: there is no row before
    // it.
    QVariant previous;
    for (int i = 0; i < names.size(); ++i) {
        QVERIFY(!pDb->IsEOF());
        CVXFields* pFields = nullptr;
        QVERIFY(pDb->GetFields(&pFields));
        QVERIFY(pFields);
        CVXField* pName = pFields->m_Items.at(2);
        QCOMPARE(pName->Value, QVariant(names.at(i)));
        // MoveNext hands the old Value on to PrevValue. On the second pass Value is O'Neil and
        // PrevValue is 张三.
        QCOMPARE(pName->PrevValue, previous);
        previous = pName->Value;
        pDb->MoveNext();
    }
    QVERIFY(pDb->IsEOF());
    CVXFields* pFields = nullptr;
    QVERIFY(pDb->GetFields(&pFields));
    // At the end the values are null and the previous ones hold the last row.
    QVERIFY(!pFields->m_Items.at(2)->Value.isValid());
    QCOMPARE(pFields->m_Items.at(2)->PrevValue, QVariant("王五"));
    pDb->MoveNext();   // at the end it still copies Value into PrevValue
    QVERIFY(pDb->IsEOF());
    // The first move past the end kept 王五 as the previous value. This second move copied the null
    // Value over it.
    QVERIFY(!pFields->m_Items.at(2)->PrevValue.isValid());
}

void TestVXDb::prevValuesSwapAndRestore()
{
    CVXDb* pDb = MakeDb(QString::fromLatin1(kReportSql));
    QString strError;
    QVERIFY2(pDb->Open_Inter(strError), qPrintable(strError));
    CVXFields* pFields = nullptr;
    // Reads the first row before moving on, since MoveNext fills PrevValue from Value and 北京 must
    // be there to be copied.
    pDb->GetFields(&pFields);
    pDb->MoveNext();
    pDb->GetFields(&pFields);
    CVXField* pCity = pFields->m_Items.at(3);
    QCOMPARE(pCity->Value, QVariant("上海"));

    pDb->Begin_PrevValues();   // a group footer sees the row before
    QCOMPARE(pCity->Value, QVariant("北京"));
    // While the swap lasts, SavedValue keeps the current row's value. End_PrevValues puts it back
    // and clears SavedValue, so the two calls belong in pairs.
    QCOMPARE(pCity->SavedValue, QVariant("上海"));
    pDb->End_PrevValues();
    QCOMPARE(pCity->Value, QVariant("上海"));
    QVERIFY(!pCity->SavedValue.isValid());
}

// A row's values are converted once and kept while the cursor stays; every
// move, a new open and the footer's swap of previous values must still make
// the next read give the row the cursor stands on.
void TestVXDb::readsFollowTheCursor()
{
    CVXDb* pDb = MakeDb(QString::fromLatin1(kReportSql));
    QString strError;
    QVERIFY2(pDb->Open_Inter(strError), qPrintable(strError));

    struct Step
    {
        const char* szAction;
        std::function<void()> act;
        QString strExpectedName;   // of the read after the action; empty: no read
    };
    // The steps share one object and run in order, each relying on the cursor position the one
    // before it left. Inserting or removing a move changes the names expected by the steps after
    // it.
    const QVector<Step> steps{
        {"opened", [] {}, "张三"},
        {"read again", [] {}, "张三"},
        {"next", [&] { pDb->MoveNext(); }, "O'Neil"},
        {"next", [&] { pDb->MoveNext(); }, "inf"},
        {"previous", [&] { pDb->MovePrev(); }, "O'Neil"},
        {"first", [&] { pDb->MoveFirst(); }, "张三"},
        {"last", [&] { pDb->MoveLast(); }, "王五"},
        {"opened again", [&] { QVERIFY(pDb->Open_Inter(strError)); }, "张三"},
        {"next, unread", [&] { pDb->MoveNext(); }, QString()},
        {"footer swap", [&] { pDb->Begin_PrevValues(); }, "O'Neil"},   // a read in the swap reads the row
        {"swap ended", [&] { pDb->End_PrevValues(); }, "O'Neil"},
        {"next, unread", [&] { pDb->MoveNext(); }, QString()},
        {"footer swap", [&] { pDb->Begin_PrevValues(); }, "inf"},
        {"swap ended, stale values restored", [&] { pDb->End_PrevValues(); }, "inf"},
        {"footer swap of a row read", [&] { pDb->Begin_PrevValues(); }, "inf"},
        {"swap ended", [&] { pDb->End_PrevValues(); }, "inf"},
    };
    for (const Step& step : steps) {
        step.act();
        // Skipping the read is deliberate: the cursor is now on a new row while the fields still
        // hold the old one, and the footer swap that follows has to cope with that.
        if (step.strExpectedName.isEmpty())
            continue;
        CVXFields* pFields = nullptr;
        QVERIFY(pDb->GetFields(&pFields));
        QVERIFY(pFields);
        QVERIFY2(pFields->m_Items.at(2)->Value == QVariant(step.strExpectedName),
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(step.szAction),
                                                         pFields->m_Items.at(2)->Value.toString())));
    }
}

void TestVXDb::emptyResult()
{
    QString strSql = QString::fromLatin1(kReportSql);
    CVXDb* pDb = MakeDb(strSql);
    pDb->Tools_InsertWhere(strSql, QStringLiteral("1=0"));
    pDb->setSql(strSql);
    QString strError;
    QVERIFY2(pDb->Open_Inter(strError), qPrintable(strError));
    long lCount = -1;
    pDb->GetCount(lCount);
    // The filter is false for every row, yet the open succeeds. No rows is a valid result, not an
    // error.
    QCOMPARE(lCount, 0L);
    QVERIFY(!pDb->IsEOF());   // stands before its first row; the count says "no records"
    CVXFields* pFields = nullptr;
    QVERIFY(pDb->GetFields(&pFields));
    QVERIFY(pFields);
    // The field list comes from the query's columns and not from its rows, so names and positions
    // are available even when there is nothing to read.
    QCOMPARE(pFields->m_Items.size(), 5);
    QCOMPARE(pFields->m_Items.at(4)->getName(), QString("amount"));
    QVERIFY(!pFields->m_Items.at(4)->Value.isValid());
    QVERIFY(pDb->GetFields(&pFields));   // a second read finds the list and empties the values
    QCOMPARE(pFields->m_Items.at(4)->Value, QVariant(QString("")));
    // A single move takes an empty result from before its first row to its end.
    pDb->MoveNext();
    QVERIFY(pDb->IsEOF());
}

void TestVXDb::fieldLookup_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<long>("index");

    QTest::newRow("plain name") << "amount" << 4L;
    QTest::newRow("first column") << "vog_id" << 0L;
    QTest::newRow("in double quotes") << "\"city\"" << 3L;
    // Names are matched exactly, so "Amount" does not find "amount".
    QTest::newRow("letter case counts") << "Amount" << -1L;
    QTest::newRow("table prefix") << "t.name" << 2L;
    // Everything up to the last dot is dropped: "main.t.id" is looked up as "id" and gives 1.
    QTest::newRow("two prefixes") << "main.t.id" << 1L;
    // A leading dot does not count as a prefix, so the name is not shortened to "amount" and
    // nothing is found.
    QTest::newRow("dot at position 0") << ".amount" << -1L;
    QTest::newRow("unknown") << "price" << -1L;
}

void TestVXDb::fieldLookup()
{
    QFETCH(QString, name);
    QFETCH(long, index);

    CVXDb* pDb = MakeDb(QString::fromLatin1(kReportSql));
    QString strError;
    QVERIFY2(pDb->Open_Inter(strError), qPrintable(strError));
    CVXFields* pFields = nullptr;
    pDb->GetFields(&pFields);
    // Both start at values a lookup would not give, to show what is written. For an unknown name
    // the index becomes -1 but the type keeps its 77.
    long lIndex = 99;
    long lType = 77;
    // The call returns true for unknown names too, so callers have to test the index and not the
    // return value.
    QVERIFY(pDb->GetFieldIndex(name, lIndex, lType));
    QCOMPARE(lIndex, index);
    QCOMPARE(lType, index >= 0 ? 0L : 77L);   // query columns carry type 0
}

void TestVXDb::aliasesFollowTheResultColumns()
{
    CVXDb* pDb = MakeDb(QStringLiteral("select city, name from t_vogPrint"));
    QString strError;
    QVERIFY2(pDb->Open_Inter(strError), qPrintable(strError));
    CVXFields* pFields = nullptr;
    pDb->GetFields(&pFields);
    long lIndex = -1;
    long lType = 0;
    pDb->GetFieldIndex(QStringLiteral("name"), lIndex, lType);
    // The name is at position 2 in the table but at 1 in this query. The index follows the select
    // list, so it also fits m_Items.
    QCOMPARE(lIndex, 1L);
    QCOMPARE(pFields->m_Items.at(lIndex)->Value, QVariant("张三"));
}

void TestVXDb::secondOpenReplacesFields()
{
    CVXDb* pDb = MakeDb(QString::fromLatin1(kReportSql));
    QString strError;
    QVERIFY2(pDb->Open_Inter(strError), qPrintable(strError));
    CVXFields* pFirst = nullptr;
    pDb->GetFields(&pFirst);
    QCOMPARE(pFirst->m_Items.size(), 5);

    pDb->setSql(QStringLiteral("select name from t_vogPrint"));
    QVERIFY2(pDb->Open_Inter(strError), qPrintable(strError));
    // The list is fetched again after the second open. A pointer obtained before an open describes
    // the earlier query's columns, here five instead of one.
    CVXFields* pSecond = nullptr;
    pDb->GetFields(&pSecond);
    QCOMPARE(pSecond->m_Items.size(), 1);
    QCOMPARE(pSecond->m_Items.at(0)->Value, QVariant("张三"));
}

void TestVXDb::structureOnly()
{
    CVXDb* pDb = MakeDb(QString::fromLatin1(kReportSql));
    QString strError;
    QVERIFY2(pDb->Open_Struct(strError), qPrintable(strError));
    // The query is wrapped in a condition that is never true, so the database reports the columns
    // without delivering a row.
    QCOMPARE(pDb->GetInterSql(), QString("SELECT * FROM (select * from t_vogPrint) WHERE 1=2"));
    long lCount = -1;
    pDb->GetCount(lCount);
    QCOMPARE(lCount, 0L);
    long lFields = 0;
    QVERIFY(pDb->getFieldCount(lFields));
    QCOMPARE(lFields, 5L);
}

void TestVXDb::countForm()
{
    CVXDb* pDb = MakeDb(QString::fromLatin1(kReportSql), QStringLiteral("id"));
    QVERIFY(pDb->Open_Count());
    // The sort goes inside the counted subquery. The result is one row with one column, whose
    // value is the number of rows, 5.
    QCOMPARE(pDb->GetInterSql(),
             QString("select count(*) as RECORDCOUNT from (select * from t_vogPrint ORDER BY id) t"));
    CVXFields* pFields = nullptr;
    pDb->GetFields(&pFields);
    QCOMPARE(pFields->m_Items.at(0)->getName(), QString("RECORDCOUNT"));
    QCOMPARE(pFields->m_Items.at(0)->Value, QVariant(qlonglong(5)));

    QVERIFY(pDb->Open());   // the count form was for one open only
    QCOMPARE(pDb->GetInterSql(), QString("select * from t_vogPrint ORDER BY id"));
}

void TestVXDb::openErrors_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("bound");
    QTest::addColumn<QString>("error");

    // The same empty SQL gives a different message for kind 98 than for kind 99 in the next row,
    // so the text depends on the kind as well as on the fault.
    QTest::newRow("empty sql") << 98 << "" << true << "sql is empty";
    QTest::newRow("empty sql, kind 99") << 99 << "" << true << "ConstructSql Failed!!!";
    // The message joins two parts: SQLite's own reason, then Qt's general text for a failed
    // statement.
    QTest::newRow("bad sql") << 98 << "select * from nope" << true
                             << "no such table: nope Unable to execute statement";
    QTest::newRow("no database bound") << 98 << kReportSql << false
                                       << "no in-memory database is bound to the query";
}

void TestVXDb::openErrors()
{
    QFETCH(int, type);
    QFETCH(QString, sql);
    QFETCH(bool, bound);
    QFETCH(QString, error);

    // Built by hand because MakeDb always binds the database and sets its own kind, and these
    // cases vary both.
    CVXDb db;
    db.setType(static_cast<VXDBTypeEnum>(type));
    db.setSql(sql);
    if (bound)
        db.Sqlite->setMomeryDb(m_pMemoryDb.get());
    QString strError;
    QVERIFY(!db.Open_Inter(strError));
    QCOMPARE(strError, error);
}

void TestVXDb::otherKindsRunNothing()
{
    // The kind is left at its default. The open then succeeds and composes the SQL, but nothing is
    // run although a database is bound.
    CVXDb db;
    db.Sqlite->setMomeryDb(m_pMemoryDb.get());
    db.setSql(QString::fromLatin1(kReportSql));
    db.setSort(QStringLiteral("id"));
    QString strError;
    QVERIFY(db.Open_Inter(strError));
    QCOMPARE(db.GetInterSql(), QString("select * from t_vogPrint ORDER BY id"));
    CVXFields* pFields = nullptr;
    QVERIFY(db.GetFields(&pFields));
    // GetFields reports success and still delivers a null list, so callers must check the pointer
    // as well. Only a null argument makes it return false.
    QVERIFY(!pFields);
    QVERIFY(!db.IsEOF());
    db.MoveNext();
    QVERIFY(!db.IsEOF());
    QVERIFY(!db.GetFields(nullptr));

    db.setType(static_cast<VXDBTypeEnum>(42));
    QVERIFY(!db.Connect());
    long lCode = -1;
    db.GetError(lCode, strError);
    // The code stays 0 although Connect failed. The return value and the message tell of the
    // failure, the code does not.
    QCOMPARE(lCode, 0L);
    QCOMPARE(strError, QString("数据库连接类型参数有误！"));
}

void TestVXDb::copySettings()
{
    CVXDb source;
    source.setType(VXDBTypeSqliteMemory);
    source.setSql(QStringLiteral("select 1"));
    source.setFilter(QStringLiteral("f"));
    source.setSort(QStringLiteral("s"));
    source.setSelect(QStringLiteral("not copied"));
    source.setServer(QStringLiteral("server"));
    source.setUser(QStringLiteral("user"));
    CVXDb target;
    source.Copy(&target);
    // A null target is ignored, and the target filled before it keeps its settings.
    source.Copy(nullptr);
    QCOMPARE(target.getType(), VXDBTypeSqliteMemory);
    QCOMPARE(target.getSql(), QString("select 1"));
    QCOMPARE(target.getFilter(), QString("f"));
    QCOMPARE(target.getSort(), QString("s"));
    QCOMPARE(target.getServer(), QString("server"));
    QCOMPARE(target.getUser(), QString("user"));
    // The select text is the one setting made above that Copy leaves out, so the target still has
    // its empty default.
    QCOMPARE(target.getSelect(), QString(""));
}

void TestVXDb::databaseInformation()
{
    CVXDb* pDb = MakeDb(QString::fromLatin1(kReportSql));
    long lCount = 0;
    tagVXTableInfo* pTables = nullptr;
    QVERIFY(pDb->GetTablesInfo(lCount, &pTables));
    QCOMPARE(lCount, 1L);
    QCOMPARE(pTables[0].Name, QString("t_vogPrint"));
    QCOMPARE(pTables[0].Kind, QString("TABLE"));

    tagVXFieldInfo* pFields = nullptr;
    QVERIFY(pDb->GetFieldsInfo(QStringLiteral("t_vogPrint"), lCount, &pFields));
    QStringList names;
    for (long i = 0; i < lCount; ++i)
        names << pFields[i].Name;
    // These are the names and the order that the positions used throughout the tests rely on.
    QCOMPARE(names, (QStringList{"vog_id", "id", "name", "city", "amount"}));

    // A table name is a name, never SQL.
    QVERIFY(pDb->GetFieldsInfo(QStringLiteral("t_vogPrint); DROP TABLE t_vogPrint; --"), lCount, &pFields));
    // An unknown table name is not an error: the call returns true with no fields. The table count
    // below then shows that t_vogPrint is still there.
    QCOMPARE(lCount, 0L);
    QVERIFY(pDb->GetTablesInfo(lCount, &pTables));
    QCOMPARE(lCount, 1L);
}

void TestVXDb::executeStatements()
{
    CVXDb* pDb = MakeDb(QString::fromLatin1(kReportSql));
    QString strError;
    // Execute works on the bound database without an open before it, and the later open sees the
    // change.
    QVERIFY2(pDb->Execute(QStringLiteral("delete from t_vogPrint where id > 2"), strError), qPrintable(strError));
    QVERIFY(!pDb->Execute(QStringLiteral("delete from nope"), strError));
    QCOMPARE(strError, QString("no such table: nope Unable to execute statement"));
    QVERIFY2(pDb->Open_Inter(strError), qPrintable(strError));
    long lCount = 0;
    pDb->GetCount(lCount);
    // Of the five rows, ids 1 and 2 are left. The failed statement in between changed nothing and
    // does not keep the object from opening.
    QCOMPARE(lCount, 2L);

    // Neither kind nor database is set here, and the message names the kind as the reason for
    // refusing.
    CVXDb other;
    QVERIFY(!other.Execute(QStringLiteral("select 1"), strError));
    QCOMPARE(strError, QString("statements run only on the in-memory database (kind 98)"));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestVXDb)
#include "tst_vxdb.moc"
