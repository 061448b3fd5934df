// The data load and the record walk on their fast paths: parsed rows give the
// same cells as the converted row list, values stored from them and read off
// the statement are what Qt's driver stores and reads, and a column filter
// leaves a column unread until its index is asked for.

#include "datatestutil.h"
#include "db/CVOGSqlite.h"
#include "db/CVXDb.h"
#include "db/memoryDB/CSqliteMemoryDB.h"
#include "model/VXReport/VXRReport/data/CVXRDatasource.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// Type and value; NaN equals NaN, and a null value is told from an empty one.
QString Describe(const QVariant& value)
{
    // An invalid or null variant turns into empty text here, so this string alone could not tell
    // null from empty; the type name and the null mark below do that.
    QString strValue = value.toString();
    // NaN is unequal to itself, so comparing two NaN cells as doubles would fail; giving both the
    // text "nan" lets them match.
    if (value.userType() == QMetaType::Double && std::isnan(value.toDouble()))
        strValue = QStringLiteral("nan");
    return QStringLiteral("%1%2 %3")
        .arg(QString::fromLatin1(value.typeName() ? value.typeName() : "invalid"),
             value.isNull() ? QStringLiteral(" null") : QString(), strValue);
}

// Picks the declared type of the comparison column. SQLite derives the column's affinity from it,
// which changes what is stored: the text "12" put into an INTEGER column comes back as an integer.
// Field types other than real and integer fall through to TEXT.
const char* ColumnType(VXFieldType eType)
{
    return eType == VXFieldTypeReal ? "REAL" : eType == VXFieldTypeInteger ? "INTEGER" : "TEXT";
}

}  // namespace

class TestRowWalk : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs init() and cleanup() around each data row as well as each plain test, so tables
    // made for one row must not reach the next.
    void init();
    void cleanup();

    void parsedRowsAsTheRowList_data();
    void parsedRowsAsTheRowList();
    void valuesAsTheDriverHasThem_data();
    void valuesAsTheDriverHasThem();
    void walkForwardAndBack();
    void unreadColumns();

private:
    // Tests pass the raw pointer on to their walkers; those are locals of the test and are gone
    // before cleanup() resets this.
    std::unique_ptr<CSqliteMemoryDB> m_pMemoryDb;
};

void TestRowWalk::init()
{
    m_pMemoryDb = std::make_unique<CSqliteMemoryDB>();
}

void TestRowWalk::cleanup()
{
    // Needs the live object, so it has to come before the reset.
    m_pMemoryDb->RemoveDatabase();
    m_pMemoryDb.reset();
}

void TestRowWalk::parsedRowsAsTheRowList_data()
{
    QTest::addColumn<QString>("json");
    // The number of rows that must come out of the parse, which can be lower than the number of
    // entries in "datas".
    QTest::addColumn<int>("rows");

    QTest::newRow("full rows") << R"({"fields": [{"name": "a", "type": 3}, {"name": "b"}],
                                     "datas": [[1, "x"], [2.5, "北京"]]})" << 2;
    // The first row has fewer cells than there are fields and the second has more. The test takes
    // the cell count of each row from the converted list, not from the fields.
    QTest::newRow("short and long rows") << R"({"fields": [{"name": "a", "type": 1}, {"name": "b"}],
                                               "datas": [[1], [2, "y", "beyond"]]})" << 2;
    QTest::newRow("null, array and object cells")
        << R"({"fields": [{"name": "n", "type": 3}, {"name": "t"}, {"name": "o"}],
               "datas": [[null, null, {"k": 1}], [[1], true, false]]})" << 2;
    // Of the five entries only ["kept"] counts as a row; the empty array, the number, the text and
    // the object are passed over, so 1 is expected.
    QTest::newRow("rows that are no rows") << R"({"fields": [{"name": "a"}],
                                                 "datas": [[], 7, "text", {"a": 1}, ["kept"]]})" << 1;
}

// Reads the same JSON into two objects: one is asked cell by cell through cellValue(), the other
// through its row list, and the two must agree in type, null state and value.
void TestRowWalk::parsedRowsAsTheRowList()
{
    QFETCH(QString, json);
    QFETCH(int, rows);

    CVXRDatasource parsed;
    CVXRDatasource converted;
    QString strError;
    QVERIFY2(parsed.readJson(json, strError), qPrintable(strError));
    QVERIFY2(converted.readJson(json, strError), qPrintable(strError));
    // Only rowCount() and cellValue() are used on this object until the loop is done; calling
    // getDatas() on it earlier would convert its rows and leave nothing to compare.
    QCOMPARE(parsed.rowCount(), rows);
    QCOMPARE(converted.getDatas()->m_Items.size(), rows);
    for (int r = 0; r < rows; ++r) {
        const CVXRRowDatas* pRow = converted.getRowDatas(r);
        QVERIFY(pRow);
        // Runs one past the last cell on purpose: for a row of two cells f takes 0, 1 and 2, and
        // cellValue() must return false at 2.
        for (int f = 0; f <= pRow->m_Items.size(); ++f) {
            QVariant value;
            const bool bCell = parsed.cellValue(r, f, value);
            QCOMPARE(bCell, f < pRow->m_Items.size());
            if (bCell)
                QCOMPARE(Describe(value), Describe(*pRow->m_Items.at(f)));
        }
    }
    QVariant value;
    // One past the last row and a negative row are both refused by the return value.
    QVERIFY(!parsed.cellValue(rows, 0, value));
    QVERIFY(!parsed.cellValue(-1, 0, value));

    // Asking for the row list converts the parsed rows, once.
    QCOMPARE(parsed.getDatas()->m_Items.size(), rows);
    QCOMPARE(parsed.rowCount(), rows);
    // Drops the rows but keeps the field definitions, as the last check shows.
    parsed.dropRows();
    QCOMPARE(parsed.rowCount(), 0);
    QVERIFY(!parsed.getFields()->getFields().m_Items.isEmpty());
}

void TestRowWalk::valuesAsTheDriverHasThem_data()
{
    QTest::addColumn<int>("fieldType");
    QTest::addColumn<QVariant>("cell");

    QTest::newRow("integer") << int(VXFieldTypeInteger) << QVariant(42.0);
    // This is 2^53 + 1, the first whole number a double cannot hold; a detour through double would
    // turn the final 3 into a 2.
    QTest::newRow("huge integer") << int(VXFieldTypeInteger) << QVariant(qlonglong(9007199254740993LL));
    QTest::newRow("truth value") << int(VXFieldTypeInteger) << QVariant(true);
    QTest::newRow("number text in an integer column") << int(VXFieldTypeInteger) << QVariant(QStringLiteral("12"));
    QTest::newRow("real") << int(VXFieldTypeReal) << QVariant(2.5);
    QTest::newRow("tiny real") << int(VXFieldTypeReal) << QVariant(1e-300);
    // SQLite stores a bound NaN as NULL, so the expected value is a null one.
    QTest::newRow("not a number") << int(VXFieldTypeReal) << QVariant(std::nan(""));
    QTest::newRow("text in a real column") << int(VXFieldTypeReal) << QVariant(QStringLiteral("abc"));
    QTest::newRow("ascii text") << int(VXFieldTypeText) << QVariant(QStringLiteral("r1c2"));
    QTest::newRow("empty text") << int(VXFieldTypeText) << QVariant(QStringLiteral(""));
    QTest::newRow("null") << int(VXFieldTypeText) << QVariant();
    QTest::newRow("chinese text") << int(VXFieldTypeText) << QVariant(QStringLiteral("北京 上海"));
    QTest::newRow("lone surrogate") << int(VXFieldTypeText) << QVariant(QString(QChar(0xD800)) + QStringLiteral("x"));
    // The explicit length keeps the "b"; without it the text would end at the NUL.
    QTest::newRow("text with a NUL") << int(VXFieldTypeText) << QVariant(QString::fromLatin1("a\0b", 3));
    QTest::newRow("bytes") << int(VXFieldTypeText) << QVariant(QByteArray("\x01\x02", 2));
}

// Stores one cell twice, once through the data load and once through Qt's driver, and takes the
// driver's result as the expected one. The loaded value is then read by a plain query and by the
// walker, so a failure of the walker's check alone points at the reading, not the storing.
void TestRowWalk::valuesAsTheDriverHasThem()
{
    QFETCH(int, fieldType);
    QFETCH(QVariant, cell);
    const auto eType = static_cast<VXFieldType>(fieldType);

    // Loaded as the engine loads a data set.
    CVXRDatasource datasource;
    datasource.getFields()->addField(new CVXRField(QStringLiteral("v"), eType));
    auto* pRow = new CVXRRowDatas;
    pRow->m_Items.append(new QVariant(cell));
    datasource.getDatas()->addRowDatas(pRow);
    QString strError;
    QVERIFY2(DataTest::Load(*m_pMemoryDb, datasource, strError), qPrintable(strError));

    // The same value bound by Qt's driver into a table of its own.
    QSqlQuery insert(m_pMemoryDb->database());
    // The column gets the same field type as the loaded one, since a different affinity could make
    // equal input come back as different values.
    QVERIFY(insert.exec(QStringLiteral("CREATE TABLE t_driver(v %1)").arg(QLatin1String(ColumnType(eType)))));
    QVERIFY(insert.prepare(QStringLiteral("INSERT INTO t_driver(v) VALUES(?)")));
    insert.addBindValue(cell);
    QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));

    const QVector<QVariantList> driverRows = DataTest::Rows(QStringLiteral("select v from t_driver"), strError);
    QCOMPARE(driverRows.size(), 1);
    const QString strExpected = Describe(driverRows.at(0).at(0));
    const QVector<QVariantList> loadedRows = DataTest::Rows(QStringLiteral("select v from t_vogPrint"), strError);
    QCOMPARE(loadedRows.size(), 1);
    QCOMPARE(Describe(loadedRows.at(0).at(0)), strExpected);

    CVOGSqlite walk;
    walk.setMomeryDb(m_pMemoryDb.get());
    walk.SetsqlText(QStringLiteral("select v from t_vogPrint"));
    QVERIFY(walk.Open());
    QCOMPARE(Describe(walk.FieldValue(0)), strExpected);
    QCOMPARE(walk.FieldAsString(0), driverRows.at(0).at(0).toString());
    QCOMPARE(walk.FieldValue(1), QVariant());   // no such column
}

// Walks the fixture's five rows, whose ids run from 1 to 5 in the sorted result, so the id read in
// column 0 tells which row the walker stands on.
void TestRowWalk::walkForwardAndBack()
{
    CVXRDatasource datasource;
    QString strError;
    QVERIFY2(DataTest::LoadFixture(QStringLiteral("dataset.json"), *m_pMemoryDb, datasource, strError),
             qPrintable(strError));
    CVOGSqlite walk;
    walk.setMomeryDb(m_pMemoryDb.get());
    walk.SetsqlText(QStringLiteral("select id, city from t_vogPrint order by id"));
    QVERIFY(walk.Open());
    QCOMPARE(walk.GetCount(), 5);
    QCOMPARE(walk.FieldValue(0), QVariant(qlonglong(1)));
    walk.Next();
    walk.Next();
    QCOMPARE(walk.FieldValue(0), QVariant(qlonglong(3)));
    walk.Prior();   // runs the statement again and walks to the row
    QCOMPARE(walk.FieldValue(0), QVariant(qlonglong(2)));
    QCOMPARE(walk.FieldAsString(QStringLiteral("city")), QStringLiteral("上海"));
    // Last() stands on row 5 and not behind it; it takes one more Next() to reach the end, where
    // fields read as invalid variants.
    walk.Last();
    QCOMPARE(walk.FieldValue(0), QVariant(qlonglong(5)));
    QVERIFY(!walk.IsEOF());
    walk.Next();
    QVERIFY(walk.IsEOF());
    QCOMPARE(walk.FieldValue(0), QVariant());
    // The end is not final: First() makes the rows readable again.
    walk.First();
    QVERIFY(!walk.IsEOF());
    QCOMPARE(walk.FieldValue(0), QVariant(qlonglong(1)));

    // Uncounted: the first row is read, the count is made when asked.
    QVERIFY(walk.OpenUncounted());
    QVERIFY(walk.HasRows());
    QCOMPARE(walk.FieldValue(1), QVariant(QStringLiteral("北京")));
    QCOMPARE(walk.GetCount(), 5);

    // An empty result stands before its first row, not at its end.
    walk.SetsqlText(QStringLiteral("select id from t_vogPrint where id > 100"));
    QVERIFY(walk.Open());
    QCOMPARE(walk.GetCount(), 0);
    QVERIFY(!walk.IsEOF());
    QVERIFY(walk.IsBOF());
    QCOMPARE(walk.FieldValue(0), QVariant());
}

void TestRowWalk::unreadColumns()
{
    CVXRDatasource datasource;
    QString strError;
    QVERIFY2(DataTest::LoadFixture(QStringLiteral("dataset.json"), *m_pMemoryDb, datasource, strError),
             qPrintable(strError));
    CVXDb db;
    db.Sqlite->setMomeryDb(m_pMemoryDb.get());
    db.setType(VXDBTypeSqliteMemory);
    db.setSql(QStringLiteral("select id, name, city from t_vogPrint"));
    db.setSort(QStringLiteral("id"));
    // The filter is asked by alias and accepts only "id", so "name" and "city" start out unread,
    // with invalid values.
    db.SetColumnFilter([](const QString& strAlias) { return strAlias == QLatin1String("id"); });
    QVERIFY2(db.Open_Inter(strError), qPrintable(strError));

    CVXFields* pFields = nullptr;
    QVERIFY(db.GetFields(&pFields) && pFields);
    QCOMPARE(pFields->m_Items.size(), 3);
    QCOMPARE(pFields->m_Items.at(0)->Value, QVariant(qlonglong(1)));
    QVERIFY(!pFields->m_Items.at(2)->Value.isValid());

    // Looking a column up reads it, from the current row on.
    long lIndex = -1;
    long lType = 0;
    // The value appears in the field list fetched earlier, without a move to another row, and the
    // column stays read on the rows that follow.
    QVERIFY(db.GetFieldIndex(QStringLiteral("city"), lIndex, lType));
    QCOMPARE(lIndex, 2L);
    QCOMPARE(pFields->m_Items.at(2)->Value, QVariant(QStringLiteral("北京")));
    db.MoveNext();
    QVERIFY(db.GetFields(&pFields) && pFields);
    QCOMPARE(pFields->m_Items.at(2)->Value, QVariant(QStringLiteral("上海")));
    // PrevValue holds the value of the row before, here the one read by the lookup.
    QCOMPARE(pFields->m_Items.at(2)->PrevValue, QVariant(QStringLiteral("北京")));
    // Nobody asked for "name", so it is still unread after the move; reading "city" does not
    // switch on the others.
    QVERIFY(!pFields->m_Items.at(1)->Value.isValid());

    // A copy reads every column.
    CVXDb copy;
    copy.Sqlite->setMomeryDb(m_pMemoryDb.get());
    // The column filter does not come along: "name", unread in the source object, has its value in
    // the copy.
    db.Copy(&copy);
    QVERIFY2(copy.Open_Inter(strError), qPrintable(strError));
    QVERIFY(copy.GetFields(&pFields) && pFields);
    QCOMPARE(pFields->m_Items.at(1)->Value, QVariant(QStringLiteral("张三")));
}

QTEST_GUILESS_MAIN(TestRowWalk)
#include "tst_rowwalk.moc"
