// Mathematical built-ins called from expressions.

#include "builtintest.h"

#include "testsupport.h"

#include <QtTest>

using BuiltinTest::Eval;
using BuiltinTest::MakeParser;
using BuiltinTest::Matches;

namespace {

// Each name yields four generated rows in results_data(), 52 for these thirteen. A name belongs
// here only if the member refuses an empty call, nil, a boolean and a table with the same two
// messages.
const char* const Members[] = {"Round", "Rnd", "Sgn", "Log", "CDbl", "CCur", "Abs",
                               "Cos", "Sqr", "Exp", "Tan", "Atn", "Sin"};

}  // namespace

// Qt Test runs the private slots in order and feeds a slot from the one with the same name plus
// "_data". Both table-driven result tests evaluate an expression and judge the returned text; the
// log tests judge the messages written on the way. Every test function builds its own parser per
// row, so a value left in Lua by one row cannot reach the next.
class TestMathFunctions : public QObject
{
    Q_OBJECT

private slots:
    void results_data();
    void results();
    void randomNumbers_data();
    void randomNumbers();
    void failureLog_data();
    void failureLog();
    void refusedKindIsLogged_data();
    void refusedKindIsLogged();
    void failureKeepsRetValue();
};

void TestMathFunctions::results_data()
{
    // The column names must equal the variable names in QFETCH, and each row must stream its
    // values in the order the columns are added.
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");   // "~text": Lua's error message containing the text

    for (const char* szMember : Members) {
        const QString strName = QString::fromLatin1(szMember);
        // addRow() formats its title like printf, which is how the member name gets into it;
        // newRow() below takes the title as it stands.
        QTest::addRow("%s no argument", szMember) << strName + "()" << "At least one parameter.";
        QTest::addRow("%s nil", szMember) << strName + "(nil)" << "Paramter must be a valid expr.";
        QTest::addRow("%s boolean", szMember) << strName + "(true)" << "Paramter must be a valid expr.";
        QTest::addRow("%s table", szMember) << strName + "({})" << "Paramter must be a valid expr.";
    }

    QTest::newRow("Round digits") << "Round(3.14159, 2)" << "3.14";
    QTest::newRow("Round default six") << "Round(3.14159)" << "3.141590";
    QTest::newRow("Round texts") << "Round('3.14159', '2')" << "3.14";
    // Exact ties go to the even neighbour: 2.5 gives 2 while 3.5 gives 4, and -1.5 gives -2.
    QTest::newRow("Round half to even down") << "Round(2.5, 0)" << "2";
    QTest::newRow("Round half to even up") << "Round(3.5, 0)" << "4";
    QTest::newRow("Round negative half") << "Round(-1.5, 0)" << "-2";
    // No tie arises here, because the double nearest to 1.005 lies slightly below it, so two
    // digits give 1.00 and not 1.01.
    QTest::newRow("Round stored below half") << "Round(1.005, 2)" << "1.00";
    QTest::newRow("Round integer") << "Round(5, 2)" << "5.00";
    QTest::newRow("Round float digits") << "Round(3.14159, 2.0)" << "~invalid conversion";
    // Lua's format accepts at most two digits of precision, so 100 fails inside Lua and its error
    // text comes back as the result.
    QTest::newRow("Round three-digit precision") << "Round(3.14159, 100)" << "~invalid conversion";
    QTest::newRow("Round negative precision") << "Round(3.14159, -1)" << "~invalid conversion";
    // Fourteen threes and then two zeros: the value has been cut to fourteen significant digits,
    // as in Lua's usual number text, before the sixteen decimals are written.
    QTest::newRow("Round fourteen digits kept") << "Round(1/3, 16)" << "0.3333333333333300";
    QTest::newRow("Round third argument ignored") << "Round(3.14159, 2, 7)" << "3.14";
    QTest::newRow("Round nil digits") << "Round(3.14159, nil)" << "Paramter must be a valid expr.";
    QTest::newRow("Round word") << "Round('abc')" << "~number expected, got string";

    QTest::newRow("Log one") << "Log(1)" << "0.0";
    // This is the natural logarithm, shown with fourteen significant digits.
    QTest::newRow("Log hundred") << "Log(100)" << "4.6051701859881";
    QTest::newRow("Log zero") << "Log(0)" << "-inf";
    // The spelling of a NaN and its sign come from the C library's number formatting, so this text
    // depends on the platform.
    QTest::newRow("Log negative") << "Log(-1)" << "-nan";
    // Lua's math.log would take the second argument as the base and give 2.0. The unchanged result
    // shows that it is not passed on.
    QTest::newRow("Log second argument ignored") << "Log(100, 10)" << "4.6051701859881";
    QTest::newRow("Log word") << "Log('abc')" << "~bad argument #1 to 'log'";
    QTest::newRow("Log empty text") << "Log('')" << "~bad argument #1 to 'log'";

    QTest::newRow("CDbl") << "CDbl(1234.5)" << "1.234500E+03";
    QTest::newRow("CDbl zero") << "CDbl(0)" << "0.000000E+00";
    // Text passes the check on the argument's kind, which stops nil, booleans and tables. Text
    // that is no number therefore fails later, in Lua's format, with Lua's own message.
    QTest::newRow("CDbl word") << "CDbl('abc')" << "~bad argument #2 to 'format'";
    QTest::newRow("CDbl empty text") << "CDbl('')" << "~bad argument #2 to 'format'";

    QTest::newRow("CCur rounds") << "CCur(12.3456789)" << "12.3457";
    QTest::newRow("CCur pads") << "CCur(12.34)" << "12.3400";
    QTest::newRow("CCur zero") << "CCur(0)" << "0.0000";
    QTest::newRow("CCur fifth decimal") << "CCur(1.23456)" << "1.2346";
    QTest::newRow("CCur half") << "CCur(2.5)" << "2.5000";
    QTest::newRow("CCur negative") << "CCur(-1.5)" << "-1.5000";
    QTest::newRow("CCur integer") << "CCur(5)" << "5.0000";
    // The message speaks of mul and not of format, so CCur does arithmetic on its argument before
    // any formatting.
    QTest::newRow("CCur word") << "CCur('abc')" << "~attempt to mul a 'string' with a 'number'";

    QTest::newRow("Abs integer") << "Abs(-3)" << "3";
    QTest::newRow("Abs integer text") << "Abs('-3')" << "3";
    QTest::newRow("Abs float") << "Abs(-2.5)" << "2.5";
    // The integer or float kind survives: -3 gives 3, but -3.0 gives 3.0.
    QTest::newRow("Abs whole float") << "Abs(-3.0)" << "3.0";
    // Lua's conversion of text to a number allows blanks around it and hexadecimal digits, so '
    // 0x10 ' is 16.
    QTest::newRow("Abs hexadecimal text") << "Abs(' 0x10 ')" << "16";
    QTest::newRow("Abs word") << "Abs('abc')" << "~bad argument #1 to 'abs'";
    QTest::newRow("Abs empty text") << "Abs('')" << "~bad argument #1 to 'abs'";

    QTest::newRow("Cos") << "Cos(0)" << "1.0";
    QTest::newRow("Sqr") << "Sqr(4)" << "2.0";
    QTest::newRow("Sqr two") << "Sqr(2)" << "1.4142135623731";
    QTest::newRow("Sqr negative") << "Sqr(-1)" << "-nan";
    // Fourteen digits of e would end in a zero, 2.7182818284590, and the number format drops that
    // zero.
    QTest::newRow("Exp") << "Exp(1)" << "2.718281828459";
    QTest::newRow("Exp overflow") << "Exp(1000)" << "inf";
    QTest::newRow("Tan") << "Tan(1)" << "1.5574077246549";
    QTest::newRow("Atn") << "Atn(1)" << "0.78539816339745";
    QTest::newRow("Sin") << "Sin(1)" << "0.8414709848079";

    QTest::newRow("Sgn negative") << "Sgn(-2.5)" << "-1";
    QTest::newRow("Sgn zero") << "Sgn(0)" << "0";
    QTest::newRow("Sgn minus zero") << "Sgn(-0.0)" << "0";
    // The sign is taken without a tolerance, so even 1e-300 counts as positive.
    QTest::newRow("Sgn tiny") << "Sgn(1e-300)" << "1";
    // Unlike Abs or Log, Sgn answers 0 for text that is no number instead of passing on a Lua
    // error.
    QTest::newRow("Sgn word") << "Sgn('abc')" << "0";
    QTest::newRow("Sgn empty text") << "Sgn('')" << "0";
    QTest::newRow("Sgn group separator") << "Sgn('1,5')" << "0";
    QTest::newRow("Sgn blanks around") << "Sgn(' -2.5 ')" << "-1";
    QTest::newRow("Sgn nan has no sign") << "Sgn('nan')" << "0";
    // Lua's own conversion refuses the words inf and nan, yet '-INF' gives -1 here. Sgn therefore
    // reads text by other rules than Abs does.
    QTest::newRow("Sgn inf") << "Sgn('-INF')" << "-1";

    QTest::newRow("result is text") << "type(Abs(-3)) .. type(Sgn(1)) .. type(Round(1))" << "stringstringstring";
    // The result of Abs is the text 3, which Lua turns back into a number for the addition. The
    // angle brackets mark a result that is a number and not text.
    QTest::newRow("text computes on") << "Abs(-3) + 1" << "<number:4>";
}

void TestMathFunctions::results()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    auto pParser = MakeParser();
    const QString strValue = Eval(*pParser, expression);
    // The actual value goes first and the expected one, which may carry the "~" mark, second. On
    // failure the actual value is printed.
    QVERIFY2(Matches(strValue, expected), qPrintable(strValue));
}

void TestMathFunctions::randomNumbers_data()
{
    QTest::addColumn<QString>("expression");
    QTest::newRow("number argument") << "Rnd(0)";
    QTest::newRow("text argument") << "Rnd('any text')";
}

void TestMathFunctions::randomNumbers()
{
    QFETCH(QString, expression);
    auto pParser = MakeParser();
    // One parser serves all hundred draws, so they are successive numbers from the same Lua state.
    // The range is half open: 0 may occur, 1 may not.
    for (int i = 0; i < 100; ++i) {
        const QString strValue = Eval(*pParser, expression);
        bool bOk = false;
        const double dValue = strValue.toDouble(&bOk);
        QVERIFY2(bOk && dValue >= 0 && dValue < 1, qPrintable(strValue));
    }
}

void TestMathFunctions::failureLog_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("firstEntry");

    // The log is compared raw in this test, so the line break at the start of the entry is part of
    // the expected text.
    QTest::newRow("CDbl names itself") << "CDbl('abc')" << "\r\nCVXRScriptParser::CDbl Failed.";
    QTest::newRow("Round names itself") << "Round(1, 100)" << "\r\nCVXRScriptParser::Round Failed.";
    QTest::newRow("CCur names itself") << "CCur('abc')" << "\r\nCVXRScriptParser::CCur Failed.";
    QTest::newRow("Log starts with the expression") << "Log('abc')" << "\r\nExpression is";
    QTest::newRow("Abs starts with the expression") << "Abs('abc')" << "\r\nExpression is";
}

void TestMathFunctions::failureLog()
{
    QFETCH(QString, expression);
    QFETCH(QString, firstEntry);
    auto pParser = MakeParser();
    // Created after the parser, so that messages from building it stay out of the count.
    VogTest::MessageCapture capture;
    Eval(*pParser, expression);
    const QStringList messages = capture.Messages();
    // A member that names itself logs three entries: its own line, the expression and Lua's
    // message. Log and Abs lack the first, which leaves two. The count is checked before first()
    // and last(), which need a list that is not empty.
    QCOMPARE(messages.size(), 3 - (firstEntry.startsWith(QStringLiteral("\r\nExpression")) ? 1 : 0));
    QVERIFY2(messages.first().startsWith(firstEntry), qPrintable(messages.first()));
    QVERIFY(messages.last().contains(QStringLiteral("The error message given by lua is")));
}

void TestMathFunctions::refusedKindIsLogged_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("entry");

    // The numbers are Lua's type codes: 0 for nil, 1 for a boolean, 5 for a table.
    QTest::newRow("boolean") << "Abs(true)" << "Parameter Type 1";
    QTest::newRow("nil") << "Cos(nil)" << "Parameter Type 0";
    QTest::newRow("table as Round's digits") << "Round(1, {})" << "Parameter Type 5";
}

void TestMathFunctions::refusedKindIsLogged()
{
    QFETCH(QString, expression);
    QFETCH(QString, entry);
    auto pParser = MakeParser();
    VogTest::MessageCapture capture;
    QCOMPARE(Eval(*pParser, expression), QStringLiteral("Paramter must be a valid expr."));
    QCOMPARE(capture.Messages().size(), 1);
    // simplified() removes line breaks and blanks around the entry, so just its words are
    // compared.
    QCOMPARE(capture.Messages().first().simplified(), entry);
}

// The three calls share a parser and depend on their order: Abs stores 3 in retValue, CDbl fails,
// and reading retValue must still give 3.
void TestMathFunctions::failureKeepsRetValue()
{
    auto pParser = MakeParser();
    QCOMPARE(Eval(*pParser, QStringLiteral("Abs(-3)")), QStringLiteral("3"));
    QVERIFY(Eval(*pParser, QStringLiteral("CDbl('abc')")).contains(QStringLiteral("bad argument")));
    QCOMPARE(Eval(*pParser, QStringLiteral("retValue")), QStringLiteral("3"));
}

QTEST_GUILESS_MAIN(TestMathFunctions)
#include "tst_mathfunctions.moc"
