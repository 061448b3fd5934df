// The SQL text tools of the data-access object and the quoting of values,
// each on a table of query texts.

#include "db/CVXDb.h"
#include "db/SqlQuote.h"

#include <QtTest>

using KeyList = QVector<QPair<QString, int>>;
// Needed to carry the list through a test data column. The alias keeps the macro to one argument,
// as the comma inside QPair<QString, int> would otherwise split it.
Q_DECLARE_METATYPE(KeyList)

namespace {

// Flattens the key records into pairs of word and position, which QCOMPARE can check as one list,
// order included.
KeyList Scan(const QString& strSql, const QVector<QString>& keys)
{
    CObjectArray<SQLKEYWORDS*> records;
    CVXDb::SQL_DistillKeys(strSql, keys, records);
    KeyList result;
    for (const SQLKEYWORDS* pRecord : records.m_Items)
        result.append({pRecord->Keyword, pRecord->Position});
    return result;
}

// 99 characters long; with "select " in front and a blank behind, the "from" of the row that uses
// it starts at 7 + 99 + 1 = 107.
const QString kLongWord = QString(99, QLatin1Char('x'));

}  // namespace

class TestSqlTools : public QObject
{
    Q_OBJECT

private slots:
    void distillKeys_data();
    void distillKeys();
    void rewritingKeepsText_data();
    void rewritingKeepsText();
    void insertWhere_data();
    void insertWhere();
    void originalFieldName_data();
    void originalFieldName();
    void parseSqlParas_data();
    void parseSqlParas();
    void addSqlParasKeepsSql();
    void literals_data();
    void literals();
    void literalsFromText_data();
    void literalsFromText();
    void identifiers();
};

// Positions count characters from 0. Each expected list closes with a record that has an empty
// keyword and the length of the text as its position, so a caller can take the end of the last
// clause from it.
void TestSqlTools::distillKeys_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("set");
    QTest::addColumn<KeyList>("records");

    const QString clauses = "clauses";
    QTest::newRow("plain query") << "select a, b from t where x = 1 order by a" << clauses
                                 << KeyList{{"select", 0}, {"from", 12}, {"where", 19},
                                            {"order", 31}, {"by", 37}, {"", 41}};
    // Keywords match in either case and are recorded as written. The line break \r\n takes two
    // positions, which puts "From" at 10.
    QTest::newRow("keywords as written") << "SELECT *\r\nFrom t\nGROUP BY k" << clauses
                                         << KeyList{{"SELECT", 0}, {"From", 10}, {"GROUP", 17}, {"BY", 23},
                                                    {"", 27}};
    // Words within parentheses are passed over, so the inner "select" at 8 and its "from" leave no
    // record.
    QTest::newRow("inside parentheses") << "select (select x from y) from t" << clauses
                                        << KeyList{{"select", 0}, {"from", 25}, {"", 31}};
    QTest::newRow("inside double quotes") << "select \"from\" from t" << clauses
                                          << KeyList{{"select", 0}, {"from", 14}, {"", 20}};
    QTest::newRow("inside single quotes") << "select 'a from b' from t" << clauses
                                          << KeyList{{"select", 0}, {"from", 10}, {"from", 18}, {"", 24}};
    QTest::newRow("keyword at the very end") << "select x order" << clauses
                                             << KeyList{{"select", 0}, {"order", 9}, {"", 14}};
    QTest::newRow("word of 99 characters") << QString("select %1 from").arg(kLongWord) << clauses
                                           << KeyList{{"select", 0}, {"from", 107}, {"", 111}};
    // The 99th character empties the word, so "from" loses its f.
    QTest::newRow("keyword glued to a long word") << QString("%1from t").arg(QString(98, QLatin1Char('x')))
                                                  << clauses << KeyList{{"", 104}};
    // The plain clause set is not used here, because "limit" is looked for only when the key list
    // names it.
    QTest::newRow("limit only in its set") << "select x from t limit 3" << "limit"
                                           << KeyList{{"select", 0}, {"from", 9}, {"limit", 16}, {"", 23}};
    // The comma at 6 sits inside f(...) and is skipped; those at 1 and 10 part the three items.
    QTest::newRow("commas") << "a, f(b, c), d" << "comma" << KeyList{{",", 1}, {",", 10}, {"", 13}};
    QTest::newRow("alias after a call") << "count(x) as n" << "alias" << KeyList{{"as", 9}, {"", 13}};
    // A closing bracket with no opening one stops the matching: the "as" at 3 is not recorded,
    // only the end at 7.
    QTest::newRow("unbalanced bracket skips the rest") << "a) as b" << "alias" << KeyList{{"", 7}};
    // Even an empty text yields the closing record, at position 0.
    QTest::newRow("empty text") << "" << clauses << KeyList{{"", 0}};
}

void TestSqlTools::distillKeys()
{
    QFETCH(QString, sql);
    QFETCH(QString, set);
    QFETCH(KeyList, records);

    // The data rows name their key set by a word; one that is not listed here falls through to the
    // alias set.
    QVector<QString> keys;
    if (set == "clauses")
        keys = CVXDb::ClauseKeys();
    else if (set == "limit")
        keys = CVXDb::ClauseKeysWithLimit();
    else if (set == "comma")
        keys = {","};
    else
        keys = {"as"};
    QCOMPARE(Scan(sql, keys), records);
}

void TestSqlTools::rewritingKeepsText_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("plain") << "select * from t_vogPrint";
    QTest::newRow("grouped and sorted") << "select a, sum(b) from t where x = 1 group by a order by a";
    QTest::newRow("empty") << "";
}

// Passes one text through all seven calls and compares it once at the end, so a change made by any
// single call would show unless a later one undid it. Each call must also report success.
void TestSqlTools::rewritingKeepsText()
{
    QFETCH(QString, sql);
    CVXDb db;
    const QString strOriginal = sql;
    QString strText = sql;
    QVERIFY(db.Tools_RemoveGroupBy(strText));
    QVERIFY(db.Tools_RemoveOrderBy(strText));
    QVERIFY(db.Tools_InsertFrom(strText, "u"));
    QVERIFY(db.Tools_InsertSelect(strText, "SUM(b) as VXG0"));
    QVERIFY(db.Tools_InsertGroupBy(strText, "a", true));
    QVERIFY(db.Tools_InsertOrderBy(strText, "a DESC", false));
    // An empty condition adds nothing, not even the wrapping query that insertWhere() checks.
    QVERIFY(db.Tools_InsertWhere(strText, ""));
    QCOMPARE(strText, strOriginal);
    QCOMPARE(db.ConstructSql_New(), QString(""));
    int nA = 5;
    int nB = 6;
    // The two numbers go in as 5 and 6 and must still add up to 11 afterwards.
    QVERIFY(!db.IsSQLExec(strText, nA, nB));
    QCOMPARE(nA + nB, 11);
}

// The condition is applied by making the whole query a subquery, so the query's own clauses need
// not be parsed or merged.
void TestSqlTools::insertWhere_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("result");

    // 1=2 holds for no row, so the result has the query's columns and no data.
    QTest::newRow("structure only") << "select * from t_vogPrint" << "1=2"
                                    << "SELECT * FROM (select * from t_vogPrint) WHERE 1=2";
    // The inner limit takes effect first: the condition filters the three rows it leaves, which is
    // not the same as adding it to the inner where.
    QTest::newRow("query with its own where and order")
        << "select * from t where a = 1 order by b limit 3" << "c = 'x'"
        << "SELECT * FROM (select * from t where a = 1 order by b limit 3) WHERE c = 'x'";
    QTest::newRow("empty condition") << "select 1" << "" << "select 1";
}

void TestSqlTools::insertWhere()
{
    QFETCH(QString, sql);
    QFETCH(QString, condition);
    QFETCH(QString, result);
    CVXDb db;
    // The text is rewritten in place; the fetched variable holds the result after the call.
    QVERIFY(db.Tools_InsertWhere(sql, condition));
    QCOMPARE(sql, result);
}

// Mode 0 looks up an alias and gives its expression, mode 1 goes the other way. The index is the
// item's position in the select list, from 0. On a miss the index is -1 and the name comes back as
// asked, except that an empty SQL gives an empty text.
void TestSqlTools::originalFieldName_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("select");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("original");
    QTest::addColumn<long>("index");

    const QString sums = "select city, SUM(amount) as Total, DISTINCT name as who from t";
    QTest::newRow("alias to expression") << sums << "" << 0 << "Total" << true << "SUM(amount)" << 1L;
    QTest::newRow("expression to alias") << sums << "" << 1 << "SUM(amount)" << true << "Total" << 1L;
    // "DISTINCT name as who" is item 2, and the word DISTINCT is not part of the returned name.
    QTest::newRow("name form drops DISTINCT") << sums << "" << 0 << "who" << true << "name" << 2L;
    QTest::newRow("plain column") << sums << "" << 0 << "city" << true << "city" << 0L;
    QTest::newRow("alias is case-sensitive") << sums << "" << 0 << "total" << false << "total" << -1L;
    QTest::newRow("mode 1 misses an alias") << sums << "" << 1 << "Total" << false << "Total" << -1L;
    // The blank inside the brackets does not end the name, and the brackets are kept in the
    // result.
    QTest::newRow("bracketed name stays whole") << "select [Unit Price] as p from t" << "" << 0 << "p" << true
                                                << "[Unit Price]" << 0L;
    // The list set on the object is searched in place of the star in the SQL: "c" is found as item
    // 1 of "a, b AS c".
    QTest::newRow("select list of the object") << "select * from t" << "a, b AS c" << 0 << "c" << true << "b"
                                               << 1L;
    QTest::newRow("star has no alias") << "select * from t_vogPrint" << "" << 0 << "amount" << false << "amount"
                                       << -1L;
    QTest::newRow("no from") << "select a" << "" << 0 << "a" << false << "a" << -1L;
    QTest::newRow("not a select") << "update t set a = 1" << "" << 0 << "a" << false << "a" << -1L;
    QTest::newRow("empty sql") << "" << "" << 0 << "a" << false << "" << -1L;
    QTest::newRow("empty name") << sums << "" << 0 << "" << false << "" << -1L;
}

void TestSqlTools::originalFieldName()
{
    QFETCH(QString, sql);
    QFETCH(QString, select);
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(bool, found);
    QFETCH(QString, original);
    QFETCH(long, index);

    CVXDb db;
    db.setSql(sql);
    db.setSelect(select);
    QString strOriginal;
    // Starts at a value no row expects, so a -1 or a position can only have been written by the
    // call.
    long lIndex = 42;
    QCOMPARE(db.GetOriginalFieldName(static_cast<short>(mode), name, strOriginal, lIndex), found);
    QCOMPARE(strOriginal, original);
    QCOMPARE(lIndex, index);
}

// Entries have the form name=value and fill the {name} markers. A value that reads as a plain
// number goes in bare; other text is quoted, with its single quotes doubled.
void TestSqlTools::parseSqlParas_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QString>("result");

    const QString byId = "select * from t where id = {id}";
    QTest::newRow("number bare") << byId << QStringList{"id=7"} << true << "select * from t where id = 7";
    QTest::newRow("text quoted") << byId << QStringList{"id=O'Neil"} << true
                                 << "select * from t where id = 'O''Neil'";
    QTest::newRow("inf is a text") << byId << QStringList{"id=inf"} << true << "select * from t where id = 'inf'";
    // "x=1" has another name and "id" has no value, so both are passed over; "id=2" is then taken
    // and "id=3" no longer looked at.
    QTest::newRow("first matching entry") << byId << QStringList{"x=1", "id", "id=2", "id=3"} << true
                                          << "select * from t where id = 2";
    // Names are case-sensitive. With no match at all the SQL keeps its marker and the call returns
    // false.
    QTest::newRow("no matching entry") << byId << QStringList{"ID=7"} << false << byId;
    // Once one entry matches, the text is rebuilt: {x} leaves nothing between its two blanks, {y}
    // becomes 1 and the lone closing brace goes.
    QTest::newRow("unmatched marker dropped when another matched")
        << "a {x} b {y} c}" << QStringList{"y=1"} << true << "a  b 1 c";
    QTest::newRow("open marker at the end dropped") << "{y} {rest" << QStringList{"y=1"} << true << "1 ";
    // The second opening brace is dropped without starting a new marker, so the name collected is
    // "ab".
    QTest::newRow("nested brace dropped") << "{a{b}" << QStringList{"ab=5"} << true << "5";
    QTest::newRow("empty sql") << "" << QStringList{"a=1"} << false << "";
}

void TestSqlTools::parseSqlParas()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, params);
    QFETCH(bool, replaced);
    QFETCH(QString, result);

    CVXDb db;
    db.setSql(sql);
    // The call takes a vector of strings, not the string list the data column carries.
    QVector<QString> entries = params.toVector();
    QCOMPARE(db.ConstructSql_ParseSQLParas(entries), replaced);
    QCOMPARE(db.getSql(), result);
}

void TestSqlTools::addSqlParasKeepsSql()
{
    CVXDb db;
    db.setSql("select * from t");
    QVector<QString> entries = {"a=1", "b"};
    db.ConstructSql_AddSQLParas(entries);
    QCOMPARE(db.getSql(), QString("select * from t"));
}

// Here the variant's type decides the form, not what the text looks like: "007" stays a quoted
// text and keeps its zeros.
void TestSqlTools::literals_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("literal");

    QTest::newRow("text with a quote") << QVariant("O'Neil") << "'O''Neil'";
    QTest::newRow("text inf") << QVariant("inf") << "'inf'";
    QTest::newRow("text that reads as a number") << QVariant("007") << "'007'";
    QTest::newRow("chinese text") << QVariant("北京") << "'北京'";
    QTest::newRow("integer") << QVariant(qlonglong(-12)) << "-12";
    QTest::newRow("double") << QVariant(7.25) << "7.25";
    // Without the ".0" SQLite would see an integer and divide as one: 50/20 is 2, while 50/20.0 is
    // 2.5.
    QTest::newRow("whole double stays real") << QVariant(20.0) << "20.0";
    // SQL has no word for infinity; 9e999 is beyond the range of a double and is read as infinity.
    QTest::newRow("infinity") << QVariant(qInf()) << "9e999";
    QTest::newRow("not a number") << QVariant(qQNaN()) << "NULL";
    QTest::newRow("bool") << QVariant(true) << "1";
    // This variant has the string type but is null, so it becomes NULL and not ''.
    QTest::newRow("null text") << QVariant(QVariant::String) << "NULL";
    QTest::newRow("invalid") << QVariant() << "NULL";
}

void TestSqlTools::literals()
{
    QFETCH(QVariant, value);
    QFETCH(QString, literal);
    QCOMPARE(SqlLiteral(value), literal);
}

// Here the text itself decides. Only an optional sign and digits, with a decimal point that has
// digits after it, go in bare; all else is quoted as text.
void TestSqlTools::literalsFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("literal");

    QTest::newRow("integer") << "12" << "12";
    QTest::newRow("signed decimal") << "-3.5" << "-3.5";
    QTest::newRow("leading point") << ".5" << ".5";
    // A point needs digits behind it, though not in front: ".5" is bare and "12." is not.
    QTest::newRow("trailing point") << "12." << "'12.'";
    QTest::newRow("exponent") << "1e3" << "'1e3'";
    QTest::newRow("inf") << "inf" << "'inf'";
    QTest::newRow("nan") << "nan" << "'nan'";
    QTest::newRow("blank in front") << " 1" << "' 1'";
    // A number at the start is not enough; the whole text has to be one, or all of it ends up
    // inside the quotes.
    QTest::newRow("injection") << "1; drop table t" << "'1; drop table t'";
    // Empty text gives an empty literal, not NULL.
    QTest::newRow("empty") << "" << "''";
}

void TestSqlTools::literalsFromText()
{
    QFETCH(QString, text);
    QFETCH(QString, literal);
    QCOMPARE(SqlLiteralFromText(text), literal);
}

void TestSqlTools::identifiers()
{
    QCOMPARE(SqlQuoteIdentifier("amount"), QString("\"amount\""));
    // A double quote inside the name is doubled, so it does not end the identifier early.
    QCOMPARE(SqlQuoteIdentifier("say \"hi\""), QString("\"say \"\"hi\"\"\""));
}

// Runs the tests with a core application, so no display is needed. The moc file is included
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestSqlTools)
#include "tst_sqltools.moc"
