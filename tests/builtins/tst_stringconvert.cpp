// String conversion built-ins called from expressions. They work on bytes.

#include "builtintest.h"

#include <QtTest>

using BuiltinTest::Eval;
using BuiltinTest::MakeParser;
using BuiltinTest::Matches;
using BuiltinTest::SimplifiedLogOf;

namespace {

// String is left out because it needs two arguments and answers a missing one with a different
// message. The seven names here give 28 rows.
const char* const OneArgumentMembers[] = {"Hex", "Oct", "Chr", "StrReverse", "LCase", "UCase", "Asc"};

}  // namespace

// Two table-driven tests work side by side: results() checks what an expression returns, and
// logs() checks which messages it writes, in what order. Bad input is covered by both, since a
// refusal has a returned text and usually a log entry of its own. A fresh parser for every row
// keeps the rows independent.
class TestStringConvert : public QObject
{
    Q_OBJECT

private slots:
    void results_data();
    void results();
    void logs_data();
    void logs();
};

void TestStringConvert::results_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");   // "~text": Lua's error message containing the text

    for (const char* szMember : OneArgumentMembers) {
        const QString strName = QString::fromLatin1(szMember);
        QTest::addRow("%s no argument", szMember) << strName + "()" << "At least one parameter.";
        QTest::addRow("%s boolean", szMember) << strName + "(true)" << "Paramter must be a valid expr.";
        QTest::addRow("%s nil", szMember) << strName + "(nil)" << "Paramter must be a valid expr.";
        QTest::addRow("%s table", szMember) << strName + "({})" << "Paramter must be a valid expr.";
    }

    QTest::newRow("String") << "String(3, 'ab')" << "ababab";
    QTest::newRow("String number text") << "String(3, 5)" << "555";
    QTest::newRow("String zero") << "String(0, 'ab')" << "";
    QTest::newRow("String negative") << "String(-1, 'ab')" << "";
    // A count of zero or less gives empty text, down to the smallest 64-bit integer, whose
    // negation would overflow.
    QTest::newRow("String smallest integer") << "String(math.mininteger, 'ab')" << "";
    // The count must be of Lua's integer kind. Both 3.0 and '3' could be converted to 3, but they
    // are refused.
    QTest::newRow("String float count") << "String(3.0, 'ab')" << "Paramter must be a valid expr.";
    QTest::newRow("String text count") << "String('3', 'ab')" << "Paramter must be a valid expr.";
    QTest::newRow("String nil text") << "String(3, nil)" << "Paramter must be a valid expr.";
    QTest::newRow("String one argument") << "String(3)" << "At least two parameter.";
    QTest::newRow("String no argument") << "String()" << "At least two parameter.";

    QTest::newRow("Hex") << "Hex(255)" << "ff";
    QTest::newRow("Hex zero") << "Hex(0)" << "0";
    // A negative number is shown as its 64-bit two's complement, so -1 is sixteen times f.
    QTest::newRow("Hex negative") << "Hex(-1)" << "ffffffffffffffff";
    QTest::newRow("Hex text") << "Hex('255')" << "ff";
    // The text is read as the number 16, which is 10 in hexadecimal.
    QTest::newRow("Hex hexadecimal text") << "Hex('0x10')" << "10";
    QTest::newRow("Hex whole float") << "Hex(16.0)" << "10";
    // A float is accepted when its value is whole, as 16.0 above. For 3.5 Lua raises an error
    // rather than rounding.
    QTest::newRow("Hex fraction") << "Hex(3.5)" << "~number has no integer representation";
    QTest::newRow("Hex word") << "Hex('abc')" << "~bad argument #2 to 'format'";
    QTest::newRow("Oct") << "Oct(8)" << "10";
    // Sixty-four set bits make 21 groups of three and one bit left over, hence a 1 followed by 21
    // sevens.
    QTest::newRow("Oct negative") << "Oct(-1)" << "1777777777777777777777";

    QTest::newRow("Chr") << "Chr(65)" << "A";
    QTest::newRow("Chr text") << "Chr('65')" << "A";
    // The zero byte ends the text when the result is read back, so nothing remains.
    QTest::newRow("Chr zero ends the text") << "Chr(0)" << "";
    // Lua makes a character from one byte, so 255 is the highest value and 256 the first one
    // refused.
    QTest::newRow("Chr 256") << "Chr(256)" << "~value out of range";
    QTest::newRow("Chr negative") << "Chr(-1)" << "~value out of range";

    QTest::newRow("StrReverse") << "StrReverse('abc')" << "cba";
    QTest::newRow("StrReverse number") << "StrReverse(123)" << "321";
    QTest::newRow("StrReverse empty") << "StrReverse('')" << "";
    // The character is e4 b8 ad in UTF-8 and becomes ad b8 e4, which is not valid UTF-8. The
    // expected value is decoded from those bytes with fromUtf8(), which puts replacement
    // characters for what it cannot decode.
    QTest::newRow("StrReverse bytes") << "StrReverse('中')" << QString::fromUtf8("\xad\xb8\xe4");
    QTest::newRow("LCase") << "LCase('AbC-1')" << "abc-1";
    // Just the Latin letters change; the bytes of the Chinese characters stay as they are.
    QTest::newRow("LCase chinese") << "LCase('中文ABC')" << "中文abc";
    QTest::newRow("UCase") << "UCase('abc')" << "ABC";
    QTest::newRow("UCase number") << "UCase(12)" << "12";
    QTest::newRow("UCase chinese") << "UCase('中文')" << "中文";
    // After C++ and Lua have both resolved their escapes, the text is a backslash, n, a double
    // quote and x. The backslash and n are two separate characters, so the n becomes N.
    QTest::newRow("UCase escape lookalike") << "UCase('\\\\n\"x')" << "\\N\"X";

    QTest::newRow("Asc") << "Asc('AB')" << "65";
    // Asc gives the first byte, not the code point: e4 is 228.
    QTest::newRow("Asc chinese") << "Asc('中')" << "228";
    // The number becomes the text 65 first, and its first character 6 has code 54.
    QTest::newRow("Asc number") << "Asc(65)" << "54";
    // Empty text has no first byte, so the result is nil and not an error.
    QTest::newRow("Asc empty") << "Asc('')" << "<nil>";

    QTest::newRow("result is text") << "type(Asc('A')) .. type(Hex(1))" << "stringstring";
}

void TestStringConvert::results()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    auto pParser = MakeParser();
    const QString strValue = Eval(*pParser, expression);
    QVERIFY2(Matches(strValue, expected), qPrintable(strValue));
}

void TestStringConvert::logs_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QStringList>("entries");   // simplified; "~text" matches a beginning

    // The number is Lua's type code: 3 for a number, 4 for a string. An integer also has code 3,
    // so the entry does not show that the float kind was the reason.
    QTest::newRow("String float count") << "String(3.0, 'x')" << QStringList{"Parameter Type 3"};
    QTest::newRow("String text count") << "String('3', 'x')" << QStringList{"Parameter Type 4"};
    QTest::newRow("String nil text") << "String(3, nil)" << QStringList{"Parameter Type 0"};
    QTest::newRow("Hex boolean") << "Hex(true)" << QStringList{"Parameter Type 1"};
    QTest::newRow("UCase table") << "UCase({})" << QStringList{"Parameter Type 5"};
    QTest::newRow("Hex failure names Hex")
        << "Hex('abc')" << QStringList{"CVXRScriptParser::Hex Failed.", "~Expression is", "~The error message given by lua is"};
    // The length would exceed what Lua allows, so it refuses before building the text. String adds
    // no line with its own name, which leaves two entries.
    QTest::newRow("String failure has no own line")
        << "String(math.maxinteger, 'xy')" << QStringList{"~Expression is", "~resulting string too large"};
    // A wrong number of arguments is answered in the result alone, so the expected list is empty.
    QTest::newRow("no log for a count") << "Chr()" << QStringList{};
}

void TestStringConvert::logs()
{
    QFETCH(QString, expression);
    QFETCH(QStringList, entries);
    auto pParser = MakeParser();
    const QStringList messages = SimplifiedLogOf(*pParser, expression);
    // Comparing the sizes first ends the test on a mismatch, which keeps at(i) within range in the
    // loop below.
    QCOMPARE(messages.size(), entries.size());
    for (int i = 0; i < entries.size(); ++i)
        QVERIFY2(Matches(messages.at(i), entries.at(i)), qPrintable(messages.at(i)));
}

QTEST_GUILESS_MAIN(TestStringConvert)
#include "tst_stringconvert.moc"
