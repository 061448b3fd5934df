// Test built-ins called from expressions.

#include "builtintest.h"

#include <QtTest>

using BuiltinTest::Eval;
using BuiltinTest::MakeParser;
using BuiltinTest::SimplifiedLogOf;

// The slots come in pairs: a _data slot fills a table, and Qt Test runs the slot of the same name
// once per row. Both table-driven slots call MakeParser for every row, so globals set by one
// expression are not carried into the next.
class TestTestFunctions : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void logs_data();
    void logs();
    void messageIsATrueCondition();
};

// Expected holds the text Eval gives for the result: booleans and nil stand in angle brackets, as
// <true> and <nil>, while a refused call gives its message as plain text.
void TestTestFunctions::answers_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");

    QTest::newRow("IsNull nil") << "IsNull(nil)" << "<true>";
    // Lua reads an unset global as nil, so this must answer like the row before it.
    QTest::newRow("IsNull undefined name") << "IsNull(noSuchName)" << "<true>";
    QTest::newRow("IsNull empty text") << "IsNull('')" << "<false>";
    QTest::newRow("IsNull zero") << "IsNull(0)" << "<false>";
    QTest::newRow("IsNull false") << "IsNull(false)" << "<false>";
    // An explicit nil counts as an argument and an empty list does not: IsNull(nil) answers,
    // IsNull() is refused.
    QTest::newRow("IsNull no argument") << "IsNull()" << "Only one parameter is required.";
    QTest::newRow("IsNull two arguments") << "IsNull(1, 2)" << "Only one parameter is required.";

    QTest::newRow("StrComp equal") << "StrComp('a', 'a')" << "0";
    QTest::newRow("StrComp greater") << "StrComp('b', 'a')" << "1";
    QTest::newRow("StrComp less") << "StrComp('a', 'b')" << "-1";
    // An empty text gives nil and no message, although the message for nil and tables also speaks
    // of non-empty content.
    QTest::newRow("StrComp empty") << "StrComp('', 'a')" << "<nil>";
    // The numbers are compared as texts: '1' sorts before '9', so 10 against 9 gives -1 where a
    // numeric comparison would give 1.
    QTest::newRow("StrComp numbers as texts") << "StrComp(10, 9)" << "-1";
    QTest::newRow("StrComp third argument ignored") << "StrComp('b', 'a', 0)" << "1";
    QTest::newRow("StrComp one argument") << "StrComp('a')" << "At least two parameter.";
    QTest::newRow("StrComp nil") << "StrComp('a', nil)" << "Two compare content must be string and non-empty.";
    QTest::newRow("StrComp table") << "StrComp({}, 'a')" << "Two compare content must be string and non-empty.";
    // The backslashes belong to C++; Lua sees a double quote inside single quotes, which must
    // survive the way into the parser.
    QTest::newRow("StrComp quotes") << "StrComp('\"', '\"')" << "0";

    QTest::newRow("IsNumeric blanks around") << "IsNumeric(' 12 ')" << "<true>";
    QTest::newRow("IsNumeric exponent") << "IsNumeric('1e5')" << "<true>";
    QTest::newRow("IsNumeric hexadecimal") << "IsNumeric('0x1F')" << "<true>";
    QTest::newRow("IsNumeric plus") << "IsNumeric('+3')" << "<true>";
    QTest::newRow("IsNumeric point first") << "IsNumeric('-.5')" << "<true>";
    QTest::newRow("IsNumeric trailing point") << "IsNumeric('5.')" << "<true>";
    QTest::newRow("IsNumeric number") << "IsNumeric(12)" << "<true>";
    QTest::newRow("IsNumeric empty") << "IsNumeric('')" << "<false>";
    QTest::newRow("IsNumeric blanks") << "IsNumeric('   ')" << "<false>";
    QTest::newRow("IsNumeric trailing letters") << "IsNumeric('12abc')" << "<false>";
    // C's strtod accepts the words inf and nan, so a test built on that conversion alone would
    // answer true here.
    QTest::newRow("IsNumeric inf") << "IsNumeric('inf')" << "<false>";
    QTest::newRow("IsNumeric nan") << "IsNumeric('nan')" << "<false>";
    // math.huge has Lua's number type, so the type alone does not decide: the value must be finite
    // too.
    QTest::newRow("IsNumeric infinite number") << "IsNumeric(math.huge)" << "<false>";
    QTest::newRow("IsNumeric nil") << "IsNumeric(nil)" << "Paramter must be a valid expr.";
    QTest::newRow("IsNumeric two arguments") << "IsNumeric(1, 2)" << "Only one parameter is required.";

    QTest::newRow("IsArray table") << "IsArray(Array(1, 2))" << "<true>";
    QTest::newRow("IsArray text") << "IsArray('abc')" << "<false>";
    QTest::newRow("IsArray number") << "IsArray(5)" << "<false>";
    // Texts and numbers are answered with false, but nil and booleans are refused with a message.
    QTest::newRow("IsArray nil") << "IsArray(nil)" << "Parameter must be string or array.";
    QTest::newRow("IsArray boolean") << "IsArray(true)" << "Parameter must be string or array.";
    QTest::newRow("IsArray no argument") << "IsArray()" << "Only one parameter is required.";

    QTest::newRow("IsEmpty empty text") << "IsEmpty('')" << "<true>";
    QTest::newRow("IsEmpty blank") << "IsEmpty(' ')" << "<false>";
    QTest::newRow("IsEmpty word") << "IsEmpty('word')" << "<false>";
    QTest::newRow("IsEmpty zero") << "IsEmpty(0)" << "<false>";
    QTest::newRow("IsEmpty float") << "IsEmpty(2.5)" << "<false>";
    QTest::newRow("IsEmpty numeric text") << "IsEmpty(' 12 ')" << "<false>";
    QTest::newRow("IsEmpty false") << "IsEmpty(false)" << "<false>";
    // Nil is not empty for this function, and neither are zero and false; of the rows here the
    // empty text alone gives true.
    QTest::newRow("IsEmpty nil") << "IsEmpty(nil)" << "<false>";
    QTest::newRow("IsEmpty table") << "IsEmpty({})" << "Unknown parameter type.";
    // Functions get two different answers: the name Len gives false, a function written in the
    // expression gets the message.
    QTest::newRow("IsEmpty host function") << "IsEmpty(Len)" << "<false>";
    QTest::newRow("IsEmpty Lua function") << "IsEmpty(function() end)" << "Unknown parameter type.";
    QTest::newRow("IsEmpty no argument") << "IsEmpty()" << "Only one parameter is required.";
}

void TestTestFunctions::answers()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    auto pParser = MakeParser();
    QCOMPARE(Eval(*pParser, expression), expected);
}

// Entries is the complete list expected for one expression, so an extra line fails the row as much
// as a missing one.
void TestTestFunctions::logs_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QStringList>("entries");   // simplified

    QTest::newRow("StrComp refused") << "StrComp('a', nil)"
                                     << QStringList{"Two compare content must be string and non-empty."};
    // The number is Lua's own type code: 5 is LUA_TTABLE here, and 4 in the IsEmpty row is
    // LUA_TSTRING.
    QTest::newRow("IsNumeric refused") << "IsNumeric({})" << QStringList{"Parameter Type 5"};
    QTest::newRow("IsArray refused") << "IsArray(true)" << QStringList{"Parameter must be string or array."};
    // This call is accepted and still writes a line, unlike IsNull.
    QTest::newRow("IsEmpty traces the type") << "IsEmpty('x')" << QStringList{"CVXRScriptParser::IsEmpty Parameter Type 4"};
    QTest::newRow("IsEmpty of nil is silent") << "IsEmpty(nil)" << QStringList{};
    QTest::newRow("IsNull is silent") << "IsNull(1)" << QStringList{};
}

void TestTestFunctions::logs()
{
    QFETCH(QString, expression);
    QFETCH(QStringList, entries);
    auto pParser = MakeParser();
    QCOMPARE(SimplifiedLogOf(*pParser, expression), entries);
}

// A refused call returns its message as a string, and Lua takes any value but nil and false as
// true. So IsNull(1, 2) and 'yes' or 'no' becomes message and 'yes', which is 'yes': a template
// that branches on a refused call follows the true branch.
void TestTestFunctions::messageIsATrueCondition()
{
    auto pParser = MakeParser();
    QCOMPARE(Eval(*pParser, QStringLiteral("IsNull(1, 2) and 'yes' or 'no'")), QStringLiteral("yes"));
}

QTEST_GUILESS_MAIN(TestTestFunctions)
#include "tst_testfunctions.moc"
