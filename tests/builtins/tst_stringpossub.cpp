// String position and substring built-ins called from expressions. Counts
// are bytes of the UTF-8 text.

#include "builtintest.h"

#include <QtTest>

using BuiltinTest::Eval;
using BuiltinTest::MakeParser;
using BuiltinTest::Matches;
using BuiltinTest::SimplifiedLogOf;

// The tables in results() and logs() fix the returned texts and the log entries for single
// expressions, with a new parser for every row. The last two tests need several steps on one
// parser, because they look at Lua globals: those a reverse search leaves behind, and an array
// that Join finds by name.
class TestStringPosSub : public QObject
{
    Q_OBJECT

private slots:
    void results_data();
    void results();
    void logs_data();
    void logs();
    void reverseSearchLeavesGlobals();
    void joinReadsTheTemplatesArray();
};

void TestStringPosSub::results_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");   // "~text": Lua's error message containing the text

    QTest::newRow("Len empty") << "Len('')" << "0";
    // Two characters of three bytes each make 6.
    QTest::newRow("Len chinese") << "Len('中文')" << "6";
    QTest::newRow("Len number") << "Len(12.5)" << "4";
    QTest::newRow("Len boolean") << "Len(true)" << "Paramter must be a string.";
    QTest::newRow("Len no argument") << "Len()" << "At least one parameter.";
    QTest::newRow("Len double quote") << "Len('\"')" << "1";
    // C++ turns the four backslashes into two and Lua turns those into one, so Len sees a
    // backslash and an n.
    QTest::newRow("Len backslash n") << "Len('\\\\n')" << "2";
    // The Lua text has five bytes, but counting ends at the zero byte after ab.
    QTest::newRow("Len stops at a zero byte") << "Len('ab\\0cd')" << "2";

    QTest::newRow("Left one character") << "Left('中文', 3)" << "中";
    // Two of the character's three bytes are taken, so the result is not valid UTF-8.
    QTest::newRow("Left half a character") << "Left('中文', 2)" << QString::fromUtf8("\xe4\xb8");
    // A negative count works as an end position counted from the back, as in Lua's string.sub: -2
    // is the last byte but one, so one byte is dropped.
    QTest::newRow("Left negative count") << "Left('abcdef', -2)" << "abcde";
    QTest::newRow("Left past the end") << "Left('abc', 10)" << "abc";
    QTest::newRow("Left zero") << "Left('abc', 0)" << "";
    QTest::newRow("Left float count") << "Left('abc', 2.0)" << "Paramter must be a valid expr.";
    QTest::newRow("Left text count") << "Left('abc', '2')" << "Paramter must be a valid expr.";
    QTest::newRow("Left one argument") << "Left('abc')" << "At least two parameter.";

    QTest::newRow("Mid from") << "Mid('abcdef', 2)" << "bcdef";
    QTest::newRow("Mid length") << "Mid('abcdef', 2, 3)" << "bcd";
    QTest::newRow("Mid length -1") << "Mid('abcdef', 2, -1)" << "bcdef";
    QTest::newRow("Mid length 0") << "Mid('abcdef', 2, 0)" << "";
    // A negative length reads as an end position from the back: -1 above keeps everything to the
    // end, and -2 stops one byte earlier.
    QTest::newRow("Mid end from the end") << "Mid('abcdef', 1, -2)" << "abcde";
    QTest::newRow("Mid four arguments") << "Mid('abcdef', 1, 2, 3)" << "At least two parameter.";
    QTest::newRow("Mid one argument") << "Mid('abcdef')" << "At least two parameter.";
    QTest::newRow("Mid float start") << "Mid('abcdef', 1.0)" << "Paramter must be a valid expr.";
    // 4294967298 is 2 to the power of 32, plus 2. Its low 32 bits are 2, so the result equals that
    // of Mid('abcdef', 2).
    QTest::newRow("Mid low 32 bits") << "Mid('abcdef', 4294967298)" << "bcdef";

    QTest::newRow("Right") << "Right('abcdef', 2)" << "ef";
    QTest::newRow("Right zero") << "Right('abc', 0)" << "";
    QTest::newRow("Right whole") << "Right('abc', 3)" << "abc";
    // The start is length - count + 1, here 3 - 4 + 1 = 0, which Lua treats as the first byte.
    QTest::newRow("Right one more") << "Right('abc', 4)" << "abc";
    // The start is now 3 - 5 + 1 = -1, and Lua counts a negative start from the end. Counts of 5,
    // 6 and 7 thus give c, bc and abc.
    QTest::newRow("Right start -1") << "Right('abc', 5)" << "c";
    QTest::newRow("Right start -2") << "Right('abc', 6)" << "bc";
    QTest::newRow("Right start -3") << "Right('abc', 7)" << "abc";
    QTest::newRow("Right negative") << "Right('abc', -1)" << "";
    QTest::newRow("Right three arguments") << "Right('abc', 1, 2)" << "At least two parameter.";

    QTest::newRow("InStr") << "InStr('hello', 'l')" << "3";
    QTest::newRow("InStr from start") << "InStr(4, 'hello', 'l')" << "4";
    QTest::newRow("InStr none") << "InStr('hello', 'z')" << "<nil>";
    // The text to find is a Lua pattern in which a point matches any byte. A literal point needs
    // the percent sign of the next row.
    QTest::newRow("InStr any byte") << "InStr('a.b', '.')" << "1";
    QTest::newRow("InStr escaped point") << "InStr('a.b', '%.')" << "2";
    QTest::newRow("InStr compare without start") << "InStr('hello', 'l', 1)" << "The starting position must be specified.";
    // An integer in third place is taken as the compare argument even when the first is an integer
    // too, so 3 is not searched for as text.
    QTest::newRow("InStr integer first, integer third")
        << "InStr(1, '12345', 3)" << "The starting position must be specified.";
    QTest::newRow("InStr start and compare") << "InStr(1, 'hello', 'l', 0)" << "3";
    QTest::newRow("InStr text compare") << "InStr(1, 'hello', 'l', 'x')" << "Parameter type is invalid.";
    QTest::newRow("InStr table") << "InStr('hello', {})" << "Parameter type is invalid.";
    QTest::newRow("InStr float start") << "InStr(1.0, 'hello', 'l')" << "Parameter type is invalid.";
    // With five arguments the start is converted, so the text '4' works, whereas a float start is
    // refused with three. The tables in the last two places do no harm.
    QTest::newRow("InStr five arguments convert the start") << "InStr('4', 'hello', 'l', {}, {})" << "4";
    QTest::newRow("InStr five arguments, no number") << "InStr('x', 'hello', 'h', 0, 0)" << "1";
    // Lua accepts a start up to one past the end, here 6. From 7 on even the empty text is not
    // found.
    QTest::newRow("InStr start past the end") << "InStr(7, 'hello', '')" << "<nil>";
    // A negative start counts from the end: -2 in five bytes is position 4, where the second l
    // stands.
    QTest::newRow("InStr negative start") << "InStr(-2, 'hello', 'l')" << "4";
    QTest::newRow("InStr empty find") << "InStr('hello', '')" << "1";
    QTest::newRow("InStr malformed pattern") << "InStr('hello', '%')" << "~malformed pattern";
    QTest::newRow("InStr one argument") << "InStr('hello')" << "At least two parameter.";

    // Text and find are both reversed: cb is found in cbacba at 1 to 2, and length - end + 1 = 6 -
    // 2 + 1 = 5 is the position in the original.
    QTest::newRow("InStrRev") << "InStrRev('abcabc', 'bc')" << "5";
    QTest::newRow("InstrRev") << "InstrRev('abcabc', 'bc')" << "5";
    QTest::newRow("InStrRev none") << "InStrRev('abc', 'x')" << "<nil>";
    // The empty match in the reversed text ends at 0, so the position is 3 - 0 + 1 = 4, one past
    // the end.
    QTest::newRow("InStrRev empty find") << "InStrRev('abc', '')" << "4";
    QTest::newRow("InStrRev any byte") << "InStrRev('abc', '.')" << "3";
    // Reversing the find text also reverses its pattern signs: %d becomes d%, and Lua refuses a
    // pattern that ends in a percent sign.
    QTest::newRow("InStrRev reversed class") << "InStrRev('d1', '%d')" << "~malformed pattern";
    QTest::newRow("InStrRev start ignored") << "InStrRev('abcabc', 'a', 1, 0)" << "4";
    QTest::newRow("InStrRev boolean") << "InStrRev('abc', true)" << "Parameter type is invalid.";
    QTest::newRow("InStrRev one argument") << "InStrRev('abc')" << "At least two parameter.";

    QTest::newRow("Replace all") << "Replace('aaa', 'a', 'b')" << "bbb";
    // The bytes before the start are missing from the result, so two letters come back and not
    // three.
    QTest::newRow("Replace from start") << "Replace('aaa', 'a', 'b', 2)" << "bb";
    QTest::newRow("Replace once") << "Replace('aaa', 'a', 'b', 1, 1)" << "baa";
    QTest::newRow("Replace none") << "Replace('aaa', 'a', 'b', 1, 0)" << "aaa";
    QTest::newRow("Replace any byte") << "Replace('a.b', '.', '-')" << "---";
    // The replacement follows Lua's gsub rules: %1 and %2 stand for the captures, which is also
    // why a lone percent sign is an error in the next row.
    QTest::newRow("Replace capture") << "Replace('ab', '(a)(b)', '%2%1')" << "ba";
    QTest::newRow("Replace lone percent") << "Replace('a', 'a', '%')" << "~invalid use of '%' in replacement string";
    QTest::newRow("Replace float start") << "Replace('aaa', 'a', 'b', 1.0)" << "The fourth paramter must be a integer.";
    QTest::newRow("Replace float count") << "Replace('aaa', 'a', 'b', 1, 1.0)" << "The fifth paramter must be a integer.";
    QTest::newRow("Replace boolean text") << "Replace(true, 'a', 'b')" << "First Paramter must be a string.";
    QTest::newRow("Replace nil find") << "Replace('a', nil, 'b')" << "Second paramter must be a string.";
    QTest::newRow("Replace table replacement") << "Replace('a', 'a', {})" << "The third paramter must be a string.";
    QTest::newRow("Replace two arguments") << "Replace('aaa', 'a')" << "At least three parameter.";

    QTest::newRow("Trim") << "Trim('  a b  ')" << "a b";
    QTest::newRow("LTrim") << "LTrim('  a b  ')" << "a b  ";
    QTest::newRow("RTrim") << "RTrim('  a b  ')" << "  a b";
    QTest::newRow("Trim tabs and line ends") << "Trim('\\t\\r\\na\\n')" << "a";
    // The ideographic space is e3 80 80 in UTF-8. Trimming takes off ASCII white space and leaves
    // these bytes alone.
    QTest::newRow("Trim ideographic spaces") << "Trim('\u3000a\u3000')" << "\u3000a\u3000";
    QTest::newRow("Trim number") << "Trim(5)" << "5";
    QTest::newRow("Trim nil") << "Trim(nil)" << "Paramter must be a valid expr.";
    QTest::newRow("LTrim no argument") << "LTrim()" << "At least one parameter.";

    QTest::newRow("Space") << "Space(3)" << "   ";
    QTest::newRow("Space zero") << "Space(0)" << "";
    QTest::newRow("Space negative") << "Space(-2)" << "";
    QTest::newRow("Space float") << "Space(2.0)" << "Paramter must be a valid expr.";
    QTest::newRow("Space no argument") << "Space()" << "Only one parameter.";
    QTest::newRow("Space two arguments") << "Space(1, 2)" << "Only one parameter.";

    QTest::newRow("Fix positive") << "Fix(3.7)" << "3";
    // The fraction is cut towards zero, so -3.7 gives -3 and not -4.
    QTest::newRow("Fix negative") << "Fix(-3.7)" << "-3";
    QTest::newRow("Fix text") << "Fix('2.5')" << "2";
    QTest::newRow("Fix integer") << "Fix(5)" << "5";
    // The value is first written with fourteen significant digits, which rounds it to 3, so
    // cutting the fraction no longer gives 2.
    QTest::newRow("Fix fourteen digits") << "Fix(2.999999999999999)" << "3";
    // 1e20 does not fit a 64-bit integer, so the result stays in float notation.
    QTest::newRow("Fix beyond 64 bits") << "Fix(1e20)" << "1e+20";
    QTest::newRow("Fix word") << "Fix('abc')" << "~bad argument #1 to 'modf'";
    QTest::newRow("Fix boolean") << "Fix(true)" << "Paramter must be a valid expr.";
    QTest::newRow("Fix no argument") << "Fix()" << "At least one parameter.";

    // The first argument is Lua source text that must yield a table when evaluated. The table
    // itself is refused, as the row with {'a'} shows.
    QTest::newRow("Join table constructor") << "Join(\"{'a', 'b'}\")" << "ab";
    QTest::newRow("Join separator") << "Join(\"{'a', 'b'}\", '-')" << "a-b";
    QTest::newRow("Join third argument ignored") << "Join(\"{'a', 'b'}\", '-', 7)" << "a-b";
    QTest::newRow("Join table value") << "Join({'a'})" << "The first parameter is not a string. ";
    QTest::newRow("Join table separator") << "Join('x', {})" << "The second parameter is not a string. ";
    QTest::newRow("Join not Lua") << "Join('{')" << "~unexpected symbol";
    // The name is unknown to Lua and yields nil, so the failure comes from concat and not from
    // reading the text.
    QTest::newRow("Join no array") << "Join('nothing')" << "~bad argument #1 to 'concat'";
    QTest::newRow("Join no argument") << "Join()" << "At least one parameter.";

    QTest::newRow("result is text") << "type(Len('abc'))" << "string";
}

void TestStringPosSub::results()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    auto pParser = MakeParser();
    const QString strValue = Eval(*pParser, expression);
    QVERIFY2(Matches(strValue, expected), qPrintable(strValue));
}

void TestStringPosSub::logs_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QStringList>("entries");   // simplified; "~text" occurs in the entry

    QTest::newRow("Len refused") << "Len(true)" << QStringList{"Parameter Type 1"};
    // The logged text differs by member: Left logs the message it returns, while Len logs the type
    // code of the refused argument.
    QTest::newRow("Left refused") << "Left('a', 1.5)" << QStringList{"Paramter must be a valid expr."};
    QTest::newRow("InStr refused") << "InStr('a', {})" << QStringList{"Parameter type is invalid."};
    QTest::newRow("InStr no start") << "InStr('a', 'a', 1)" << QStringList{"The starting position must be specified."};
    QTest::newRow("Join refused") << "Join({})" << QStringList{"Parameter type invalid. 5"};
    QTest::newRow("Replace first") << "Replace(nil, 'a', 'b')" << QStringList{"First Parameter Type 0"};
    // For the third argument the entry is the bare type code, 1 for a boolean.
    QTest::newRow("Replace third") << "Replace('a', 'a', true)" << QStringList{"1"};
    QTest::newRow("count refused silently") << "Mid('a')" << QStringList{};
    // Both spellings report the same name, so the log does not tell which one the expression used.
    QTest::newRow("InstrRev fails as InStrRev")
        << "InstrRev('d1', '%d')" << QStringList{"CVXRScriptParser::InStrRev Failed.", "~Expression is", "~The error message"};
    QTest::newRow("Join has no own line") << "Join('{')" << QStringList{"~Expression is", "~The error message"};
}

void TestStringPosSub::logs()
{
    QFETCH(QString, expression);
    QFETCH(QStringList, entries);
    auto pParser = MakeParser();
    const QStringList messages = SimplifiedLogOf(*pParser, expression);
    // The list sizes must agree before the entries are compared by index; an empty list thus
    // asserts that nothing was logged.
    QCOMPARE(messages.size(), entries.size());
    for (int i = 0; i < entries.size(); ++i)
        QVERIFY2(Matches(messages.at(i), entries.at(i)), qPrintable(messages.at(i)));
}

void TestStringPosSub::reverseSearchLeavesGlobals()
{
    auto pParser = MakeParser();
    QCOMPARE(Eval(*pParser, QStringLiteral("InStrRev('abcabc', 'bc')")), QStringLiteral("5"));
    // The search leaves its working values in globals: the text and find text unreversed, then
    // start 1 and end 2 of the match in the reversed text.
    QCOMPARE(Eval(*pParser, QStringLiteral("m .. '|' .. s .. '|' .. ff .. '|' .. ss")), QStringLiteral("abcabc|bc|1|2"));
    // A failing search leaves retValue as the last member set it.
    QVERIFY(Eval(*pParser, QStringLiteral("InStrRev('d1', '%d')")).contains(QStringLiteral("malformed")));
    // The value is still that of the first search, as neither the plain expression nor the failed
    // search replaced it. It is the number 5 here, although the first call returned it as text.
    QCOMPARE(Eval(*pParser, QStringLiteral("retValue")), QStringLiteral("<number:5>"));
}

void TestStringPosSub::joinReadsTheTemplatesArray()
{
    auto pParser = MakeParser();
    // This sets the global parts in the same Lua state, so it has to run before Join looks the
    // name up.
    QVERIFY(pParser->RegisterDyFunction(QStringLiteral("parts = Array('a', 'b', 3)")));
    // Join gets the name as text and evaluates it to reach the array. The number 3 is joined as
    // text.
    QCOMPARE(Eval(*pParser, QStringLiteral("Join('parts', ', ')")), QStringLiteral("a, b, 3"));
}

QTEST_GUILESS_MAIN(TestStringPosSub)
#include "tst_stringpossub.moc"
