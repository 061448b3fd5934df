// The in-memory table t_vogPrint and the query service over it, on real
// in-memory SQLite databases.

#include "datatestutil.h"
#include "db/CVOGSqlite.h"
#include "db/TextSplit.h"
#include "db/memoryDB/CSqliteMemoryDB.h"
#include "model/VXReport/VXRReport/data/CVXRDatasource.h"
#include "model/VXReport/VXRReport/data/DataSetText.h"
#include "testsupport.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>
#include <functional>
#include <memory>

using FieldSpec = QPair<QString, int>;
using Rows = QVector<QVariantList>;
// addColumn and QFETCH look types up in the meta-type system, so both table types have to be
// declared to it.
Q_DECLARE_METATYPE(QVector<FieldSpec>)
Q_DECLARE_METATYPE(Rows)

namespace {

// A data set made in code, for shapes that JSON cannot give directly.
void FillDatasource(CVXRDatasource& datasource, const QVector<FieldSpec>& fields, const Rows& rows)
{
    // The type number is cast unchecked, so a test can pass any int; createTable_data uses 7 and
    // expects a TEXT column.
    for (const FieldSpec& field : fields)
        datasource.getFields()->addField(new CVXRField(field.first, static_cast<VXFieldType>(field.second)));
    for (const QVariantList& row : rows) {
        // A row gets just the cells it is given, so its length may differ from the field count.
        // The short and long rows of pushRows_data depend on this.
        auto* pRow = new CVXRRowDatas;
        for (const QVariant& value : row)
            pRow->m_Items.append(new QVariant(value));
        datasource.getDatas()->addRowDatas(pRow);
    }
}

Rows ColumnsOfTable()
{
    QString strError;
    Rows columns;
    for (const QVariantList& row : DataTest::Rows(QStringLiteral("PRAGMA table_info(t_vogPrint)"), strError))
        columns.append({row.at(1), row.at(2)});
    return columns;
}

// Runs fn on a thread of its own and waits for it.
void RunOnOtherThread(const std::function<void()>& fn)
{
    // The wait ends only when fn has returned, so fn may capture the caller's locals by reference
    // and the caller may read them afterwards without a lock.
    std::unique_ptr<QThread> pThread(QThread::create(fn));
    pThread->start();
    pThread->wait();
}

}  // namespace

// Qt Test calls init() and cleanup() around each test function, and around each data row of the
// data-driven ones, so no case sees the table of another. A slot ending in _data supplies the rows
// for the slot of the same name without that ending.
class TestMemoryDb : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loadsFixtureColumnsAndRows();
    void createTable_data();
    void createTable();
    void createStatementText();
    void pushRows_data();
    void pushRows();
    void textRowsLoadAsParsedRows_data();
    void textRowsLoadAsParsedRows();
    void pushWithoutFieldsFails();
    void createTableTwiceReplaces();
    void nullFieldListFails();
    void failedBatchRollsBack();
    void otherThreadFailsLoudly();
    void workerThreadOwnsItsLoad();

    void openWalksRows();
    void openEmptyResult();
    void priorAndBackwardMoves();
    void countsStatementsThatCannotBeWrapped();
    void executeStaysBeforeFirstRow();
    void openFailures_data();
    void openFailures();

    void tableDimension_data();
    void tableDimension();
    void fillTableInfo_data();
    void fillTableInfo();

private:
    // The fixture data set into this test's table.
    bool LoadDataset(QString& strError)
    {
        // The fixture has five rows and four fields; the counts of 5 in the tests below rest on
        // it.
        return DataTest::LoadFixture(QStringLiteral("dataset.json"), *m_pDb, *m_pData, strError);
    }

    // Tests fill the table through this object but mostly read it back with DataTest::Rows, which
    // goes over Qt's default connection.
    std::unique_ptr<CSqliteMemoryDB> m_pDb;
    std::unique_ptr<CVXRDatasource> m_pData;
};

void TestMemoryDb::init()
{
    // No openDB() here: a test that needs a database opens it itself, directly or through
    // DataTest::Load, because the thread that opens it matters.
    m_pDb = std::make_unique<CSqliteMemoryDB>();
    m_pData = std::make_unique<CVXRDatasource>();
}

void TestMemoryDb::cleanup()
{
    // Qt Test runs this after a failed check too, so a test that stops early still gives up its
    // database. The removal needs the object and so comes before the reset.
    m_pDb->RemoveDatabase();
    m_pDb.reset();
    m_pData.reset();
}

// Follows the fixture from JSON text to typed columns. The table adds vog_id in front of the
// fixture's own fields and numbers the rows from 0, so the row with id 1 has vog_id 0.
void TestMemoryDb::loadsFixtureColumnsAndRows()
{
    QString strError;
    QVERIFY2(LoadDataset(strError), qPrintable(strError));

    const Rows expectedColumns = {{"vog_id", "INTEGER"}, {"id", "INTEGER"}, {"name", "TEXT"},
                                  {"city", "TEXT"},      {"amount", "REAL"}};
    QCOMPARE(ColumnsOfTable(), expectedColumns);

    // The JSON null of row 3 arrives as the reader's fill value 0, stored as REAL.
    const Rows expectedRows = {
        {qlonglong(0), qlonglong(1), QString("张三"), QString("北京"), 10.5},
        {qlonglong(1), qlonglong(2), QString("O'Neil"), QString("上海"), 20.0},
        {qlonglong(2), qlonglong(3), QString("inf"), QString("北京"), 0.0},
        {qlonglong(3), qlonglong(4), QString("李四"), QString("广州"), 7.25},
        {qlonglong(4), qlonglong(5), QString("王五"), QString("上海"), 30.0},
    };
    QCOMPARE(DataTest::Rows(QStringLiteral("select * from t_vogPrint"), strError), expectedRows);
    QVERIFY2(strError.isEmpty(), qPrintable(strError));

    // The index counts table columns, not fields: 0 is vog_id and 4 is the last field. Positions
    // outside the table, here 5 and -1, give an empty string.
    QCOMPARE(m_pDb->FiledAlias(0), QString("vog_id"));
    QCOMPARE(m_pDb->FiledAlias(4), QString("amount"));
    QCOMPARE(m_pDb->FiledAlias(5), QString(""));
    QCOMPARE(m_pDb->FiledAlias(-1), QString(""));
    QCOMPARE(m_pDb->FieldType(1), 0);
}

void TestMemoryDb::createTable_data()
{
    QTest::addColumn<QVector<FieldSpec>>("fields");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<Rows>("columns");
    QTest::addColumn<QStringList>("aliases");

    // Type 1 becomes REAL and 3 becomes INTEGER, while 0 and 7 both become TEXT.
    QTest::newRow("types 1, 3, 0 and 7")
        << QVector<FieldSpec>{{"F1", 1}, {"F2", 3}, {"F3", 0}, {"F4", 7}} << true
        << Rows{{"vog_id", "INTEGER"}, {"F1", "REAL"}, {"F2", "INTEGER"}, {"F3", "TEXT"}, {"F4", "TEXT"}}
        << QStringList{"vog_id", "F1", "F2", "F3", "F4", ""};
    // The unnamed field leaves no gap: B moves up to index 2 in the table and in the alias list
    // alike.
    QTest::newRow("empty name gets no column")
        << QVector<FieldSpec>{{"A", 0}, {"", 1}, {"B", 3}} << true
        << Rows{{"vog_id", "INTEGER"}, {"A", "TEXT"}, {"B", "INTEGER"}}
        << QStringList{"vog_id", "A", "B", ""};
    // The names must come back exactly as given, so the statement has to quote them and escape the
    // double quotes inside.
    QTest::newRow("space and double quote in names")
        << QVector<FieldSpec>{{"my field", 0}, {"say \"hi\"", 1}} << true
        << Rows{{"vog_id", "INTEGER"}, {"my field", "TEXT"}, {"say \"hi\"", "REAL"}}
        << QStringList{"vog_id", "my field", "say \"hi\"", ""};
    // SQLite compares column names without regard to ASCII case, so this row and the next two each
    // declare a column twice and the statement is refused. The aliases are expected all the same:
    // they are filled even when no table results.
    QTest::newRow("field named vog_id") << QVector<FieldSpec>{{"vog_id", 3}} << false << Rows{}
                                        << QStringList{"vog_id", "vog_id", ""};
    QTest::newRow("field named VOG_ID") << QVector<FieldSpec>{{"VOG_ID", 0}} << false << Rows{}
                                        << QStringList{"vog_id", "VOG_ID", ""};
    QTest::newRow("names equal but for case") << QVector<FieldSpec>{{"A", 0}, {"a", 0}} << false << Rows{}
                                              << QStringList{"vog_id", "A", "a", ""};
}

void TestMemoryDb::createTable()
{
    QFETCH(QVector<FieldSpec>, fields);
    QFETCH(bool, ok);
    QFETCH(Rows, columns);
    QFETCH(QStringList, aliases);

    FillDatasource(*m_pData, fields, {});
    m_pDb->openDB();
    QCOMPARE(m_pDb->createTable(m_pData->getFields()), ok);
    // After a refusal the expected list is empty, meaning that no table may be left.
    QCOMPARE(ColumnsOfTable(), columns);
    // Each expected list ends with an empty string, which checks that no alias follows the last
    // column.
    for (int i = 0; i < aliases.size(); ++i)
        QCOMPARE(m_pDb->FiledAlias(i), aliases.at(i));
}

// Pins the exact statement text: field names stand in double quotes, vog_id does not. INTEGER
// PRIMARY KEY makes vog_id SQLite's own rowid.
void TestMemoryDb::createStatementText()
{
    FillDatasource(*m_pData, {{"F1", 1}, {"F2", 3}, {"F3", 0}}, {});
    m_pDb->openDB();
    QVERIFY(m_pDb->createTable(m_pData->getFields()));
    QString strError;
    const Rows rows =
        DataTest::Rows(QStringLiteral("select sql from sqlite_master where name = 't_vogPrint'"), strError);
    QCOMPARE(rows.size(), 1);
    // SQLite keeps the statement as given, without IF NOT EXISTS.
    QCOMPARE(rows.at(0).at(0).toString(),
             QString("CREATE TABLE t_vogPrint(vog_id INTEGER PRIMARY KEY,\"F1\" REAL,\"F2\" INTEGER,\"F3\" TEXT)"));
    // createTable names each field's alias after its column.
    QCOMPARE(m_pData->getFields()->getField(0)->getAlias(), QString("F1"));
}

void TestMemoryDb::pushRows_data()
{
    // The rows column is what goes in; stored is what select * must return, with vog_id in front.
    QTest::addColumn<QVector<FieldSpec>>("fields");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<Rows>("stored");

    const QVector<FieldSpec> threeTypes = {{"F1", 1}, {"F2", 3}, {"F3", 0}};
    // One cell for three columns: the missing ones are filled with 0 for INTEGER and an empty text
    // for TEXT.
    QTest::newRow("short row padded by type")
        << threeTypes << Rows{{1.5}} << Rows{{qlonglong(0), 1.5, qlonglong(0), QString("")}};
    // Three fields take the first three cells; "dropped" and 9 have no column to go to.
    QTest::newRow("long row keeps the first cells")
        << threeTypes << Rows{{1.5, 2.0, "x", "dropped", 9}}
        << Rows{{qlonglong(0), 1.5, qlonglong(2), QString("x")}};
    // The column's type affinity in SQLite does the converting: the text "2.5" becomes 2.5 in the
    // REAL column, and true becomes "1" in the TEXT column. The number 3.0 arrives there as "3.0",
    // where Qt's own conversion to a string would give "3".
    QTest::newRow("values by their own type")
        << threeTypes << Rows{{true, false, true}, {"2.5", "7", 3.0}}
        << Rows{{qlonglong(0), 1.0, qlonglong(0), QString("1")},
                {qlonglong(1), 2.5, qlonglong(7), QString("3.0")}};
    // The unnamed field still uses up its cell in the row. "skipped" is dropped with it, and "b"
    // lands in B instead of "skipped".
    QTest::newRow("empty name takes no place")
        << QVector<FieldSpec>{{"A", 0}, {"", 0}, {"B", 0}} << Rows{{"a", "skipped", "b"}}
        << Rows{{qlonglong(0), QString("a"), QString("b")}};
    QTest::newRow("fields and no rows") << threeTypes << Rows{} << Rows{};
    // Rows go in by batches of statements; 70 rows leave a remainder.
    Rows manyRows;
    Rows manyStored;
    // Every cell derives from i, so a row lost, repeated or misplaced where two statements meet
    // will show. For i = 3 the cells 1.5, "3" and "r3" go in, and 3, 1.5, 3 and "r3" come out, the
    // text "3" having turned into an integer.
    for (int i = 0; i < 70; ++i) {
        manyRows.append({i * 0.5, QString::number(i), QStringLiteral("r%1").arg(i)});
        manyStored.append({qlonglong(i), i * 0.5, qlonglong(i), QStringLiteral("r%1").arg(i)});
    }
    QTest::newRow("more rows than one statement takes") << threeTypes << manyRows << manyStored;
    QTest::newRow("vog_id counts from 0")
        << QVector<FieldSpec>{{"T", 0}} << Rows{{"x"}, {"y"}}
        << Rows{{qlonglong(0), QString("x")}, {qlonglong(1), QString("y")}};
}

void TestMemoryDb::pushRows()
{
    QFETCH(QVector<FieldSpec>, fields);
    QFETCH(Rows, rows);
    QFETCH(Rows, stored);

    FillDatasource(*m_pData, fields, rows);
    QString strError;
    QVERIFY2(DataTest::Load(*m_pDb, *m_pData, strError), qPrintable(strError));
    QCOMPARE(DataTest::Rows(QStringLiteral("select * from t_vogPrint"), strError), stored);
    // Rows returns an empty list on failure as well, so without this check the case with no rows
    // could pass on a failed query.
    QVERIFY2(strError.isEmpty(), qPrintable(strError));
}

void TestMemoryDb::textRowsLoadAsParsedRows_data()
{
    // Each data row is only the array of rows; the test wraps it in three fields, one REAL, one
    // INTEGER and one TEXT. Putting similar cells in all three places tries them against each
    // column type.
    QTest::addColumn<QByteArray>("datas");

    QTest::newRow("texts") << QByteArray(R"([["a", "北京", "O'Neil"], ["3.5", "7", "2.5"], ["", "x y", "1e3"]])");
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, and 12345678901234567890
    // is above the signed 64-bit range. Such numbers would show a difference between a path that
    // goes through double and one that does not.
    QTest::newRow("numbers")
        << QByteArray(R"([[1, 2, 3], [2.5, 2.5, 2.5], [-0.1, 9007199254740993, 1e300], [1e-300, 0, 12345678901234567890]])");
    QTest::newRow("truth values and nulls") << QByteArray(R"([[true, true, true], [false, false, false], [null, null, null]])");
    // The rows have 1, 0, 5 and 2 cells against three fields, so both filling up and cutting off
    // are compared.
    QTest::newRow("short, long and empty rows") << QByteArray(R"([[1.5], [], ["a", 2, "b", "beyond", 9], [null, "7"]])");
}

// A data text of the plain shape is bound cell by cell as it stands; the
// same text read into a JSON tree goes through the cells' values. Both must
// give the same table, value for value and type for type.
void TestMemoryDb::textRowsLoadAsParsedRows()
{
    QFETCH(QByteArray, datas);

    // The tree text below is this one without its opening brace, set behind one more member, so
    // fields and rows are the same bytes in both.
    const QByteArray plain = R"({"fields": [{"name": "R", "type": 1}, {"name": "I", "type": 3}, {"name": "T", "type": 0}], "datas": )"
                             + datas + "}";
    // Another member leaves the text to Qt's JSON reader.
    const QByteArray tree = R"({"other": 0, )" + plain.mid(1);
    QVector<CDataSetText::Field> fields;
    // These two checks prove that the texts take different routes. Without them the comparison
    // could pass with the same route run twice.
    QVERIFY(CDataSetText().Read(plain, fields));
    QVERIFY(!CDataSetText().Read(tree, fields));

    // typeof() is read beside each value because QVariant can treat an integer and a real of equal
    // value as equal, which would hide a different storage class. The order by makes the two dumps
    // comparable row by row.
    const QString strDump = QStringLiteral(
        "select vog_id, typeof(R), R, typeof(I), I, typeof(T), T from t_vogPrint order by vog_id");
    QVector<QVariantList> tables[2];
    const QByteArray texts[2] = {plain, tree};
    // Load removes the database at the start of each pass, so both texts can go through the same
    // m_pDb.
    for (int i = 0; i < 2; ++i) {
        CVXRDatasource datasource;
        QString strError;
        QVERIFY2(datasource.readJsonUtf8(texts[i], strError), qPrintable(strError));
        QVERIFY2(DataTest::Load(*m_pDb, datasource, strError), qPrintable(strError));
        tables[i] = DataTest::Rows(strDump, strError);
        QVERIFY2(strError.isEmpty(), qPrintable(strError));
    }
    // Two empty tables would compare as equal and prove nothing.
    QVERIFY(!tables[0].isEmpty());
    QCOMPARE(tables[0], tables[1]);
}

// A data set without fields still gets its table; the push is what must refuse it, as it must
// refuse a null data set. Fields without rows are a different case, and pushRows_data expects that
// one to load.
void TestMemoryDb::pushWithoutFieldsFails()
{
    m_pDb->openDB();
    QVERIFY(m_pDb->createTable(m_pData->getFields()));
    QVERIFY(!m_pDb->pushDataIntoTable(m_pData.get()));
    QVERIFY(!m_pDb->pushDataIntoTable(nullptr));
}

// The second createTable runs on the open database with no removal in between, so it has to
// replace the fixture's table itself. Alias 2 belonged to the fixture's name field and must now be
// empty, which shows that the alias list is rebuilt and not added to.
void TestMemoryDb::createTableTwiceReplaces()
{
    QString strError;
    QVERIFY2(LoadDataset(strError), qPrintable(strError));
    CVXRDatasource other;
    FillDatasource(other, {{"only", 0}}, {{"one"}});
    QVERIFY(m_pDb->createTable(other.getFields()));
    QVERIFY(m_pDb->pushDataIntoTable(&other));
    QCOMPARE(DataTest::Rows(QStringLiteral("select * from t_vogPrint"), strError),
             (Rows{{qlonglong(0), QString("one")}}));
    QCOMPARE(m_pDb->FiledAlias(1), QString("only"));
    QCOMPARE(m_pDb->FiledAlias(2), QString(""));
}

void TestMemoryDb::nullFieldListFails()
{
    m_pDb->openDB();
    // Made before the call, so that the message logged during it is caught.
    VogTest::MessageCapture capture;
    QVERIFY(!m_pDb->createTable(nullptr));
    QVERIFY(capture.Contains(QStringLiteral("pFields is null")));
    // Even a refused call leaves vog_id as the first alias, with nothing after it.
    QCOMPARE(m_pDb->FiledAlias(0), QString("vog_id"));
    QCOMPARE(m_pDb->FiledAlias(1), QString(""));
}

void TestMemoryDb::failedBatchRollsBack()
{
    // The four rows get vog_id 0 to 3, so the trigger below lets "a" and "b" through and stops at
    // "c".
    FillDatasource(*m_pData, {{"T", 0}}, {{"a"}, {"b"}, {"c"}, {"d"}});
    m_pDb->openDB();
    QVERIFY(m_pDb->createTable(m_pData->getFields()));
    // A trigger that refuses the third row makes the batch fail half-way.
    QSqlQuery trigger(QSqlDatabase::database());
    // The trigger needs the table and so comes after createTable. In SQLite, ABORT undoes the
    // current statement but keeps the transaction open, so ending the transaction is left to
    // pushDataIntoTable.
    QVERIFY(trigger.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON t_vogPrint "
                                        "WHEN NEW.vog_id = 2 BEGIN SELECT RAISE(ABORT, 'refused'); END")));

    QVERIFY(!m_pDb->pushDataIntoTable(m_pData.get()));
    QString strError;
    // The count must be 0 and not 2: the rows accepted before the refusal have to go as well.
    QCOMPARE(DataTest::Rows(QStringLiteral("select count(*) from t_vogPrint"), strError),
             (Rows{{qlonglong(0)}}));
    // No transaction is left open: a new one can start.
    QSqlDatabase db = QSqlDatabase::database();
    // SQLite does not nest transactions, so this call would fail if the push had left one open.
    QVERIFY(db.transaction());
    QVERIFY(db.rollback());
}

// Qt allows a SQL connection to be used only on the thread that created it. The table is loaded
// here, and then creating, pushing and opening a query on another thread must each report failure.
void TestMemoryDb::otherThreadFailsLoudly()
{
    QString strError;
    QVERIFY2(LoadDataset(strError), qPrintable(strError));

    // The flags start as true so that the checks cannot pass unless the calls really returned
    // false.
    bool bCreated = true;
    bool bPushed = true;
    bool bOpened = true;
    QString strOpenError;
    // The results leave the lambda in locals and are checked afterwards, since a failed QVERIFY
    // inside it would return from the lambda only and let the test go on.
    RunOnOtherThread([&] {
        bCreated = m_pDb->createTable(m_pData->getFields());
        bPushed = m_pDb->pushDataIntoTable(m_pData.get());
        CVOGSqlite service;
        service.setMomeryDb(m_pDb.get());
        service.SetsqlText(QStringLiteral("select * from t_vogPrint"));
        bOpened = service.Open();
        strOpenError = service.getLastErr();
    });
    QVERIFY(!bCreated);
    QVERIFY(!bPushed);
    QVERIFY(!bOpened);
    QCOMPARE(strOpenError, QString("the in-memory database is used from a thread that did not open it"));

    // The owning thread still sees the table untouched.
    QCOMPARE(DataTest::Rows(QStringLiteral("select count(*) from t_vogPrint"), strError),
             (Rows{{qlonglong(5)}}));
}

// Ownership follows the latest load: first the worker may use the database, then this thread is
// refused, and after a load of its own this thread may use it.
void TestMemoryDb::workerThreadOwnsItsLoad()
{
    QString strError;
    // Reading the fixture involves no database, so it can happen here while the load happens on
    // the worker.
    QVERIFY2(DataTest::ReadFixture(QStringLiteral("dataset.json"), *m_pData, strError), qPrintable(strError));
    bool bLoaded = false;
    // Stays at -1 if the worker's Open() fails, which sets that case apart from an empty result.
    int nCount = -1;
    RunOnOtherThread([&] {
        bLoaded = DataTest::Load(*m_pDb, *m_pData, strError);
        CVOGSqlite service;
        service.setMomeryDb(m_pDb.get());
        service.SetsqlText(QStringLiteral("select * from t_vogPrint"));
        if (service.Open())
            nCount = service.GetCount();
    });
    QVERIFY2(bLoaded, qPrintable(strError));
    QCOMPARE(nCount, 5);

    // The connection now belongs to the finished worker; this thread is refused.
    CVOGSqlite service;
    service.setMomeryDb(m_pDb.get());
    service.SetsqlText(QStringLiteral("select * from t_vogPrint"));
    QVERIFY(!service.Open());
    // A fresh load on this thread takes the database over again.
    QVERIFY2(DataTest::Load(*m_pDb, *m_pData, strError), qPrintable(strError));
    // The same service opens now without being bound again: Load renews the database inside the
    // object that the service already points to, and the earlier refusal leaves no lasting mark.
    QVERIFY2(service.Open(), qPrintable(service.getLastErr()));
    QCOMPARE(service.GetCount(), 5);
}

void TestMemoryDb::openWalksRows()
{
    FillDatasource(*m_pData, {{"T", 0}}, {{"a"}, {"b"}, {"c"}});
    QString strError;
    QVERIFY2(DataTest::Load(*m_pDb, *m_pData, strError), qPrintable(strError));

    CVOGSqlite service;
    service.setMomeryDb(m_pDb.get());
    service.SetsqlText(QStringLiteral("select * from t_vogPrint"));
    QVERIFY2(service.Open(), qPrintable(service.getLastErr()));
    // Three rows, and two columns because select * includes vog_id; T is therefore column 1.
    QCOMPARE(service.GetCount(), 3);
    QCOMPARE(service.GetFieldCount(), 2);
    QCOMPARE(service.FieldName(1), QString("T"));
    QCOMPARE(service.FiledAlias(1), QString("T"));
    QVERIFY(!service.IsEOF());
    QVERIFY(!service.IsBOF());

    QStringList seen;
    // Open() already stands on the first row, so the value is read before Next().
    while (!service.IsEOF()) {
        seen << service.FieldAsString(QStringLiteral("T"));
        service.Next();
    }
    QCOMPARE(seen, (QStringList{"a", "b", "c"}));
    // The end position equals the row count, one past the last index 2, and field values there are
    // invalid.
    QCOMPARE(service.getPosition(), 3);
    QVERIFY(!service.FieldValue(1).isValid());
    service.Next();   // stays at the end
    QCOMPARE(service.getPosition(), 3);
}

// An empty result also starts at position 0, but IsBOF() is already true there and IsEOF() turns
// true only after one Next(). A loop on IsEOF() alone would make one pass over no row, so
// GetCount() is what tells this case apart.
void TestMemoryDb::openEmptyResult()
{
    FillDatasource(*m_pData, {{"T", 0}}, {});
    QString strError;
    QVERIFY2(DataTest::Load(*m_pDb, *m_pData, strError), qPrintable(strError));

    CVOGSqlite service;
    service.setMomeryDb(m_pDb.get());
    service.SetsqlText(QStringLiteral("select * from t_vogPrint"));
    QVERIFY2(service.Open(), qPrintable(service.getLastErr()));
    QCOMPARE(service.GetCount(), 0);
    QVERIFY(!service.IsEOF());
    QVERIFY(service.IsBOF());
    service.First();
    service.Last();
    QCOMPARE(service.getPosition(), 0);
    QVERIFY(!service.IsEOF());
    service.Next();
    QVERIFY(service.IsEOF());
    QCOMPARE(service.getPosition(), 1);
    // Column names remain available although there is no row to read.
    QCOMPARE(service.FieldName(1), QString("T"));
}

void TestMemoryDb::priorAndBackwardMoves()
{
    FillDatasource(*m_pData, {{"T", 0}}, {{"a"}, {"b"}, {"c"}, {"d"}});
    QString strError;
    QVERIFY2(DataTest::Load(*m_pDb, *m_pData, strError), qPrintable(strError));

    CVOGSqlite service;
    service.setMomeryDb(m_pDb.get());
    // Descending order puts d, c, b and a at positions 0 to 3, the reverse of their insertion, so
    // a letter shows which result row was reached.
    service.SetsqlText(QStringLiteral("select T from t_vogPrint order by T desc"));
    QVERIFY(service.Open());

    service.Prior();   // from row 0 to before the first row
    QCOMPARE(service.getPosition(), -1);
    QVERIFY(service.IsBOF());
    QVERIFY(!service.FieldValue(0).isValid());

    // One step from -1 reaches row 0, so moving off the front and back loses no row.
    service.Next();
    QCOMPARE(service.FieldAsString(0), QString("d"));
    service.Next();
    service.Next();
    QCOMPARE(service.FieldAsString(0), QString("b"));
    service.Prior();
    QCOMPARE(service.getPosition(), 1);
    QCOMPARE(service.FieldAsString(0), QString("c"));
    service.Last();
    QCOMPARE(service.getPosition(), 3);
    QCOMPARE(service.FieldAsString(0), QString("a"));
    // One step beyond the last row is the end, and a single Prior() from there must return to the
    // last row and not skip it.
    service.Next();
    QVERIFY(service.IsEOF());
    service.Prior();
    QCOMPARE(service.FieldAsString(0), QString("a"));
    service.First();
    QCOMPARE(service.getPosition(), 0);
    QCOMPARE(service.FieldAsString(0), QString("d"));
}

void TestMemoryDb::countsStatementsThatCannotBeWrapped()
{
    QString strError;
    QVERIFY2(LoadDataset(strError), qPrintable(strError));
    CVOGSqlite service;
    service.setMomeryDb(m_pDb.get());
    service.SetsqlText(QStringLiteral("PRAGMA table_info(t_vogPrint)"));
    QVERIFY2(service.Open(), qPrintable(service.getLastErr()));
    QCOMPARE(service.GetCount(), 5);
    QCOMPARE(service.FieldAsString(QStringLiteral("name")), QString("vog_id"));
    service.Last();
    QCOMPARE(service.FieldAsString(QStringLiteral("name")), QString("amount"));

    // The same service takes a second statement; its count must be the two matching rows and not
    // the 5 from before.
    service.SetsqlText(QStringLiteral("select name from t_vogPrint where city = '上海';"));
    QVERIFY2(service.Open(), qPrintable(service.getLastErr()));
    QCOMPARE(service.GetCount(), 2);
}

// Execute() knows the row count but, unlike Open(), has no current row to read yet. The first
// Next() then goes to the second row, so a walk begun this way does not show the first one.
void TestMemoryDb::executeStaysBeforeFirstRow()
{
    QString strError;
    QVERIFY2(LoadDataset(strError), qPrintable(strError));
    CVOGSqlite service;
    service.setMomeryDb(m_pDb.get());
    service.SetsqlText(QStringLiteral("select name from t_vogPrint"));
    QVERIFY2(service.Execute(), qPrintable(service.getLastErr()));
    QCOMPARE(service.GetCount(), 5);
    QVERIFY(!service.FieldValue(0).isValid());
    service.Next();
    QCOMPARE(service.FieldAsString(0), QString("O'Neil"));   // position 1
}

void TestMemoryDb::openFailures_data()
{
    QTest::addColumn<bool>("bound");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("error");

    // Without a bound database the error text stays empty, so callers have to go by the result of
    // Open() and not by getLastErr().
    QTest::newRow("no database bound") << false << "select 1" << "";
    QTest::newRow("empty statement") << true << "" << "Sqlite SQL串不能为空!";
    // The expected text joins SQLite's message with the one from Qt's SQLite driver, so it depends
    // on the wording of both.
    QTest::newRow("unknown table") << true << "select * from nope" << "no such table: nope Unable to execute statement";
}

void TestMemoryDb::openFailures()
{
    QFETCH(bool, bound);
    QFETCH(QString, sql);
    QFETCH(QString, error);

    // Opened in the unbound case too, so that the failure there comes from the skipped
    // setMomeryDb() and not from a missing connection.
    m_pDb->openDB();
    CVOGSqlite service;
    if (bound)
        service.setMomeryDb(m_pDb.get());
    service.SetsqlText(sql);
    QVERIFY(!service.Open());
    QCOMPARE(service.getLastErr(), error);
    // Count and position read the same as for an empty result; the return value of Open() is what
    // separates the two.
    QCOMPARE(service.GetCount(), 0);
    QCOMPARE(service.getPosition(), 0);
}

void TestMemoryDb::tableDimension_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<int>("dimension");

    // The dimension is the number of separators plus one, so ",a" gives 2, but an empty text gives
    // 0 and not 1. An empty separator argument stands for "|".
    QTest::newRow("default separator") << "a|b|c" << "" << 3;
    QTest::newRow("empty text") << "" << "" << 0;
    QTest::newRow("no separator in text") << "a" << "|" << 1;
    QTest::newRow("leading comma") << ",a" << "," << 2;
    QTest::newRow("letter case ignored") << "axbXc" << "X" << 3;
}

void TestMemoryDb::tableDimension()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(int, dimension);
    QCOMPARE(GetTableDimension(text, separator), dimension);
}

void TestMemoryDb::fillTableInfo_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<uint>("max");
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<uint>("count");

    // The count is the number of pieces in the text, not in the list. With "a|b|c" and a maximum
    // of 2 the list holds a and b while the count is still 3, so a caller can see that pieces were
    // left out.
    QTest::newRow("all pieces") << "a|b|c" << "" << 3u << QStringList{"a", "b", "c"} << 3u;
    QTest::newRow("stopped by the maximum") << "a|b|c" << "" << 2u << QStringList{"a", "b"} << 3u;
    // A separator at either end yields an empty piece, which is kept and counted.
    QTest::newRow("trailing separator") << "a|" << "" << 2u << QStringList{"a", ""} << 2u;
    QTest::newRow("leading separator") << "|a" << "" << 2u << QStringList{"", "a"} << 2u;
    QTest::newRow("name=value") << "id=7" << "=" << 2u << QStringList{"id", "7"} << 2u;
    QTest::newRow("letter case ignored") << "axb" << "X" << 2u << QStringList{"a", "b"} << 2u;
}

void TestMemoryDb::fillTableInfo()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(uint, max);
    QFETCH(QStringList, pieces);
    QFETCH(uint, count);

    QVector<QString> list;
    // No data row expects 99, so a count that is never written fails the check.
    unsigned int nCount = 99;
    FillTableInfo(list, text, max, nCount, separator);
    QCOMPARE(QStringList(list.toList()), pieces);
    QCOMPARE(nCount, count);
}

// The guiless main creates a QCoreApplication, so the tests need no display. The moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestMemoryDb)
#include "tst_memorydb.moc"
