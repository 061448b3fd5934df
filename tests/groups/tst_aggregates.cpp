// The aggregate built-ins and IIf, evaluated through the report parser over a
// real in-memory table of twelve sales records (East/A 10, 20, 30; East/B 5,
// 5; West/A 1, 2, 3, 4; West/C 100, 200, 300: 680 in all).

#include "builtintest.h"
#include "groupstestutil.h"
#include "testsupport.h"

#include <QRegularExpression>
#include <QtTest>

using BuiltinTest::Eval;
using BuiltinTest::Matches;

// Expressions go through Eval() to the parser, whose fields choose the statement form, the
// conditions and the database objects. QtTest calls init() and cleanup() around each test function
// and each data row, so changed tables and parser fields do not leak into the next one.
class TestAggregates : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nested_data();
    void nested();
    void nestedStatement();
    void plain_data();
    void plain();
    void noAggregateObject();
    void noParser();
    void batchRow();
    void resetForgetsResults();
    void iif_data();
    void iif();
    void iifCallsBuiltin();

private:
    GroupsTest::LoadedTable m_table;
    std::unique_ptr<CVXRScriptParser> m_pParser;
};

void TestAggregates::init()
{
    QString strError;
    QVERIFY2(m_table.Load(QStringLiteral("sales.json"), strError), qPrintable(strError));
    // The data set cannot carry a database NULL; the table can.
    QVERIFY2(m_table.Execute(QStringLiteral("UPDATE t_vogPrint SET note = NULL"), strError), qPrintable(strError));
    m_pParser = BuiltinTest::MakeParser();
    // The parser borrows both objects from m_table, which stays their owner; cleanup() depends on
    // that.
    m_pParser->m_pVXDb = m_table.m_pReportDb.get();
    m_pParser->m_pAggregateDb = m_table.m_pAggregateDb.get();
    // Nested statements are the starting state of every test; plain() switches them off for
    // itself.
    m_pParser->m_bNestSQL = true;
    m_pParser->m_lSQLOptions = -1;   // every option bit, as a run sets them
}

// Goes from user to used: the parser holds plain pointers to the two query objects, so it is
// released before them. The table they are bound to stays until the next Load().
void TestAggregates::cleanup()
{
    m_pParser.reset();
    m_table.m_pAggregateDb.reset();
    m_table.m_pReportDb.reset();
}

// Conditions shared by the nested and the plain form.
static void addConditionRows()
{
    // The rows fill four columns: expression, group condition, calc message and expected text.
    // Both callers must declare these columns in this order before calling. The sum covers all
    // twelve records: 60 + 10 + 10 + 600 = 680.
    QTest::newRow("sum") << "Sum('amount')" << QString() << QString() << "<number:680.0>";
    QTest::newRow("count is a float") << "Count('id')" << QString() << QString() << "<number:12.0>";
    // A number is accepted as the argument too; COUNT(1) counts each row, giving 12.
    QTest::newRow("number argument") << "Count(1)" << QString() << QString() << "<number:12.0>";
    // 680 / 12 = 56.666..., so the division is not cut to an integer.
    QTest::newRow("avg") << "Avg('amount')" << QString() << QString() << "<number:56.666666666667>";
    QTest::newRow("max number") << "Max('amount')" << QString() << QString() << "<number:300.0>";
    // A text result comes back as bare text, without the number form of the rows above.
    QTest::newRow("max text") << "Max('City')" << QString() << QString() << "C";
    QTest::newRow("min text") << "Min('Region')" << QString() << QString() << "East";
    // init() set note to NULL in each row. SQL's SUM over nothing but NULLs is NULL, which reaches
    // the script as empty text rather than 0.
    QTest::newRow("all null") << "Sum('note')" << QString() << QString() << "";
    QTest::newRow("group condition") << "Sum('amount')" << "Region='East' AND City='B'" << QString()
                                     << "<number:10.0>";
    QTest::newRow("group count") << "Count('id')" << "Region='West' AND City='A'" << QString()
                                 << "<number:4.0>";
    // The doubled quote is SQL's way to write one quote inside a literal. The statement stays
    // valid but no city matches, hence empty text.
    QTest::newRow("quoted value") << "Sum('amount')" << "City='O''Neil'" << QString() << "";
    // The calc message acts as a row filter: only 100, 200 and 300 exceed 50.
    QTest::newRow("calc message") << "Sum('amount')" << QString() << "amount > 50" << "<number:600.0>";
    // Both filters apply together: East leaves 10, 20, 30, 5 and 5, and "amount > 5" drops the two
    // fives, so 60 remains.
    QTest::newRow("both conditions") << "Sum('amount')" << "Region='East'" << "amount > 5" << "<number:60.0>";
    QTest::newRow("no row matches") << "Sum('amount')" << "Region='North'" << QString() << "";
    // An unknown column gives the same empty text as a query without matching rows, so a report
    // cannot tell the two apart by value. Unusable arguments, as in the next three rows, fail the
    // evaluation instead.
    QTest::newRow("bad column") << "Sum('nosuch')" << QString() << QString() << "";
    QTest::newRow("no argument") << "Sum()" << QString() << QString() << "<failed>";
    QTest::newRow("nil argument") << "Max(nil)" << QString() << QString() << "<failed>";
    QTest::newRow("boolean argument") << "Min(true)" << QString() << QString() << "<failed>";
}

void TestAggregates::nested_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("groupWhere");
    QTest::addColumn<QString>("calcMessage");
    QTest::addColumn<QString>("expected");
    addConditionRows();
    // In the nested form the text after the comma becomes a condition. 1=1 holds for each row, so
    // the total stays 680; plain_data() has the same expression with an empty result.
    QTest::newRow("comma condition") << "Sum('amount,1=1')" << QString() << QString() << "<number:680.0>";
    // City A occurs in both regions: 10 + 20 + 30 from East and 1 + 2 + 3 + 4 from West make 70.
    // The next row adds the group condition, which leaves the 10 from West.
    QTest::newRow("comma condition on column") << "Sum(\"amount,City='A'\")" << QString() << QString()
                                               << "<number:70.0>";
    QTest::newRow("comma condition within group")
        << "Sum(\"amount,City='A'\")" << "Region='West'" << QString() << "<number:10.0>";
    // The split ignores parentheses, so the comma inside round() cuts the expression apart and the
    // result is empty.
    QTest::newRow("every comma splits") << "Sum('round(amount,2)')" << QString() << QString() << "";
}

void TestAggregates::nested()
{
    QFETCH(QString, expression);
    QFETCH(QString, groupWhere);
    QFETCH(QString, calcMessage);
    QFETCH(QString, expected);
    m_pParser->m_strGroupWhere = groupWhere;
    m_pParser->m_strCalcMessage = calcMessage;
    const QString strValue = Eval(*m_pParser, expression);
    QVERIFY2(Matches(strValue, expected), qPrintable(strValue));
}

// Pins the exact SQL text, including the trailing space, by reading it back from the aggregate
// object after an evaluation. A harmless change of spacing in the builder fails here too.
void TestAggregates::nestedStatement()
{
    // The value is empty because x cannot be counted, yet the statement that was tried can still
    // be read from the object.
    QCOMPARE(Eval(*m_pParser, QStringLiteral("Count('x')")), QString());
    QCOMPARE(m_table.m_pAggregateDb->getSql(),
             QStringLiteral("SELECT COUNT(x) FROM (select * from t_vogPrint) AS VXTMPTable "));
    // The group condition goes into an inner select around the report query, so rows are filtered
    // before the aggregate sees them.
    m_pParser->m_strGroupWhere = QStringLiteral("Region='East'");
    Eval(*m_pParser, QStringLiteral("Sum('amount')"));
    QCOMPARE(m_table.m_pAggregateDb->getSql(),
             QStringLiteral("SELECT SUM(amount) FROM (SELECT * FROM (select * from t_vogPrint) WHERE "
                            "Region='East') AS VXTMPTable "));
}

void TestAggregates::plain_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("groupWhere");
    QTest::addColumn<QString>("calcMessage");
    QTest::addColumn<QString>("expected");
    addConditionRows();
    // Here the argument is not split at the comma: it stays whole inside SUM, which takes one
    // argument, and the result is empty.
    QTest::newRow("no comma split") << "Sum('amount,1=1')" << QString() << QString() << "";
}

void TestAggregates::plain()
{
    QFETCH(QString, expression);
    QFETCH(QString, groupWhere);
    QFETCH(QString, calcMessage);
    QFETCH(QString, expected);
    // Must come before Eval(), since init() has set the nested form. The parser is made anew for
    // each row, so nothing has to be set back.
    m_pParser->m_bNestSQL = false;
    m_pParser->m_strGroupWhere = groupWhere;
    m_pParser->m_strCalcMessage = calcMessage;
    const QString strValue = Eval(*m_pParser, expression);
    QVERIFY2(Matches(strValue, expected), qPrintable(strValue));
}

void TestAggregates::noAggregateObject()
{
    // Before the report query opened on a record there is nothing to ask:
    // the empty text, not the argument text.
    m_pParser->m_pAggregateDb = nullptr;
    QCOMPARE(Eval(*m_pParser, QStringLiteral("Sum('amount')")), QString());
}

// The built-ins reach their parser through the global pointer: m_pParser is fully set up here, and
// still the result is empty once the global is null.
void TestAggregates::noParser()
{
    CVXRScriptParser* pLive = gVXRScriptParser;
    gVXRScriptParser = nullptr;
    const QString strValue = Eval(*m_pParser, QStringLiteral("Max('amount')"));
    // Put back before the comparison, because a failing QCOMPARE returns at once and would leave
    // the global null.
    gVXRScriptParser = pLive;
    QCOMPARE(strValue, QString());
}

void TestAggregates::batchRow()
{
    // One row for each region, with East first because of the ORDER BY. The selected columns
    // decide which aggregates the row can answer: SUM(amount) and COUNT(id), but not MAX(amount).
    auto pBatch = m_table.NewDb(QStringLiteral(
        "SELECT\r\nRegion,SUM(amount),COUNT(id)\r\nFROM (select * from t_vogPrint) AS VXTMPTable \r\n"
        "GROUP BY Region\r\nORDER BY Region ASC"));
    QString strError;
    QVERIFY2(pBatch->Open_Inter(strError), qPrintable(strError));
    // The parser only borrows this local object. ResetAggregateState() at the end drops the
    // pointer before pBatch is destroyed.
    m_pParser->m_pBatchDb = pBatch.get();
    m_pParser->m_bBatchRowValid = true;

    m_pParser->m_strGroupWhere = QStringLiteral("Region='East'");
    // The East row holds 10 + 20 + 30 + 5 + 5 = 70 over five records.
    QCOMPARE(Eval(*m_pParser, QStringLiteral("Sum('amount')")), QStringLiteral("<number:70.0>"));
    QCOMPARE(Eval(*m_pParser, QStringLiteral("Count('id')")), QStringLiteral("<number:5.0>"));
    // A column the row lacks is asked of the table, under the group condition.
    QCOMPARE(Eval(*m_pParser, QStringLiteral("Max('amount')")), QStringLiteral("<number:30.0>"));

    // The row and the group condition must move together, as both name the current group. West
    // then gives 10 + 600 = 610.
    pBatch->MoveNext();
    m_pParser->m_strGroupWhere = QStringLiteral("Region='West'");
    QCOMPARE(Eval(*m_pParser, QStringLiteral("Sum('amount')")), QStringLiteral("<number:610.0>"));

    // Without a group condition (page footer, report footer) the row does
    // not describe the rows asked for: all records count.
    m_pParser->m_strGroupWhere.clear();
    QCOMPARE(Eval(*m_pParser, QStringLiteral("Sum('amount')")), QStringLiteral("<number:680.0>"));

    m_pParser->ResetAggregateState();
    QVERIFY(!m_pParser->m_pBatchDb);
    QVERIFY(!m_pParser->m_bBatchRowValid);
}

void TestAggregates::resetForgetsResults()
{
    QCOMPARE(Eval(*m_pParser, QStringLiteral("Sum('amount')")), QStringLiteral("<number:680.0>"));
    QString strError;
    // Changes the table behind the parser's back, through a separate database object.
    QVERIFY2(m_table.Execute(QStringLiteral("UPDATE t_vogPrint SET amount = amount + 1"), strError),
             qPrintable(strError));
    // A new layout phase starts from the table as it is now.
    m_pParser->ResetAggregateState();
    // Twelve records, each raised by 1: 680 + 12 = 692.
    QCOMPARE(Eval(*m_pParser, QStringLiteral("Sum('amount')")), QStringLiteral("<number:692.0>"));
}

// Arguments are read as pairs of condition and value, and an odd last argument is the default. The
// first true condition wins: in (false, 'a', true, 'c', 'd') the first pair is passed over, the
// second gives c, and d is not reached.
void TestAggregates::iif_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first true") << "IIf(true, 'a', 'b')" << "a";
    QTest::newRow("default") << "IIf(false, 'a', 'b')" << "b";
    QTest::newRow("second pair") << "IIf(false, 'a', true, 'c')" << "c";
    QTest::newRow("second pair before default") << "IIf(false, 'a', true, 'c', 'd')" << "c";
    QTest::newRow("nil condition is false") << "IIf(false, 'a', nil, 'c', 'd')" << "d";
    // Later conditions follow Lua's notion of truth, where only nil and false are false, so 0
    // chooses z. The first condition is stricter and must be a real boolean.
    QTest::newRow("later condition need not be boolean") << "IIf(false, 'a', 0, 'z')" << "z";
    QTest::newRow("no default") << "IIf(false, 'a')" << "";
    // Wrong use comes back as the value of the expression, here a message, and does not fail the
    // evaluation.
    QTest::newRow("first condition not boolean") << "IIf(1, 'a')" << "Condition expression syntax error";
    QTest::newRow("one argument") << "IIf(true)" << "At least two parameter";
    QTest::newRow("no argument") << "IIf()" << "At least two parameter";
    // Chosen booleans keep their type, while the numbers in the rows below are turned into text: 5
    // gives "5", not the number form.
    QTest::newRow("boolean chosen") << "IIf(1 < 2, true, false)" << "<true>";
    QTest::newRow("false chosen") << "IIf(1 > 2, true, false)" << "<false>";
    QTest::newRow("integer as text") << "IIf(true, 5, 6)" << "5";
    QTest::newRow("float as text") << "IIf(false, 5, 6.5)" << "6.5";
    QTest::newRow("nil chosen") << "IIf(true, nil, 'x')" << "";
    // The text of a table or function contains an address that differs between runs, so only its
    // fixed start is expected.
    QTest::newRow("table unchanged") << "IIf(true, {})" << "~<table:";
    QTest::newRow("lua function unchanged") << "IIf(true, function() return 1 end)" << "~<function:";
    QTest::newRow("quote in value") << "IIf(true, \"O'Neil\")" << "O'Neil";
    // Lua evaluates the arguments first, so Sum() has run before IIf() starts. It must return a
    // number, since Lua raises an error when text is compared with a number.
    QTest::newRow("aggregate chosen") << "IIf(Sum('amount') > 100, 'big', 'small')" << "big";
}

void TestAggregates::iif()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    const QString strValue = Eval(*m_pParser, expression);
    QVERIFY2(Matches(strValue, expected), qPrintable(strValue));
}

void TestAggregates::iifCallsBuiltin()
{
    // Now handed over without a call is called, with this call's arguments.
    const QString strValue = Eval(*m_pParser, QStringLiteral("IIf(true, Now)"));
    // The time is not known beforehand, so only its shape is checked. A Lua function, by contrast,
    // is handed back uncalled, as a row of iif_data() shows.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}$")).match(strValue).hasMatch(),
             qPrintable(strValue));
}

QTEST_GUILESS_MAIN(TestAggregates)
#include "tst_aggregates.moc"
