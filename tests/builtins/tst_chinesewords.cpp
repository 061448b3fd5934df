// Chinese number and money words: the writers, the texts the three built-ins
// answer, and the built-ins called from expressions.

#include "builtintest.h"

#include "jet/VXR/script/functions/ChineseWords.h"

#include "testsupport.h"

#include <QtTest>

using BuiltinTest::Eval;
using BuiltinTest::MakeParser;

// The tests go up in three layers: the writers with their rounding helper; the ChineseWords
// functions, which take the text of a Lua argument; and the built-ins, called through a parser. Qt
// Test runs a slot once for each row of the slot with the same name and _data. Two refusals recur
// in the expected words: "Undefine" for a number out of range, an empty text for one that cannot
// be read.
class TestChineseWords : public QObject
{
    Q_OBJECT

private slots:
    void integerWords_data();
    void integerWords();
    void moneyWriter_data();
    void moneyWriter();
    void numberWriter_data();
    void numberWriter();
    void fixedTwoDecimals_data();
    void fixedTwoDecimals();
    void moneyAmounts_data();
    void moneyAmounts();
    void numberTexts_data();
    void numberTexts();
    void moneyDigits_data();
    void moneyDigits();
    void builtinCalls_data();
    void builtinCalls();
    void argumentErrorsEndTheExpression_data();
    void argumentErrorsEndTheExpression();
    void retValueIsLeftAlone();
    void kindIsLogged();
};

void TestChineseWords::integerWords_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << "" << "";
    // Zero gives no words here, whereas number2cn is expected to answer 零 for it.
    QTest::newRow("zero") << "0" << "";
    QTest::newRow("ten") << "10" << "一十";
    QTest::newRow("twelve") << "12" << "一十二";
    QTest::newRow("zero inside") << "101" << "一百零一";
    // The 万 group is 100 and ends in zeros, so 零 stands before 一千. The money writer leaves it out
    // for the same digits: 壹佰万壹仟元整.
    QTest::newRow("zero before thousands") << "1001000" << "一百万零一千";
    QTest::newRow("million and one") << "1000001" << "一百万零一";
    QTest::newRow("ten thousand") << "10000" << "一万";
    QTest::newRow("hundred million") << "100000000" << "一亿";
    // The 亿 group is 12 and its ten is the capital 拾, while the tens and hundreds below keep 十 and
    // 百.
    QTest::newRow("capital units past 亿") << "1234567890" << "一拾二亿三千四百五十六万七千八百九十";
    QTest::newRow("leading zeros") << "007" << "七";
    // The text has 18 digits, one more than the writer takes.
    QTest::newRow("beyond seventeen positions") << "100000000000000000" << "Undefine";
    QTest::newRow("no digit text") << "1a" << "";
}

void TestChineseWords::integerWords()
{
    QFETCH(QString, digits);
    QFETCH(QString, expected);
    QCOMPARE(integer2cn(digits), expected);
}

void TestChineseWords::moneyWriter_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("zeroYuan");
    QTest::addColumn<QString>("expected");

    // The words follow the decimals as typed: "12.5" has no second one and ends in 整, "12.50" has
    // one and does not, though both are the same amount. Amounts must therefore be brought to two
    // decimals first if equal values are to read alike.
    QTest::newRow("whole yuan") << "12" << false << "壹拾贰元整";
    QTest::newRow("one decimal") << "12.5" << false << "壹拾贰元伍角整";
    QTest::newRow("two decimals") << "12.50" << false << "壹拾贰元伍角";
    QTest::newRow("zero jiao") << "12.05" << false << "壹拾贰元零伍分";
    QTest::newRow("zero decimals") << "12.00" << false << "壹拾贰元整";
    QTest::newRow("point alone") << "12." << false << "壹拾贰元整";
    // With no yuan written, the zero jiao is passed over; once 零元 is written, 零 also marks the
    // empty jiao before 伍分.
    QTest::newRow("fen only") << "0.05" << false << "伍分";
    QTest::newRow("fen only, zero yuan") << "0.05" << true << "零元零伍分";
    QTest::newRow("zero") << "0" << false << "整";
    QTest::newRow("zero, zero yuan") << "0" << true << "零元整";
    QTest::newRow("minus dropped") << "-12.50" << false << "壹拾贰元伍角";
    // Further decimals are cut, not rounded: 1.239 ends in 叁分, where rounding would give 肆分.
    QTest::newRow("third decimal ignored") << "1.239" << false << "壹元贰角叁分";
    QTest::newRow("ten thousand and one") << "10001" << false << "壹万零壹元整";
    QTest::newRow("ten thousands") << "11000" << false << "壹万壹仟元整";
    // A lower group of four with an empty thousands place takes 零 in front: 100010 splits into 10
    // and 0010, 10100 into 1 and 0100. With 11000 or 1001000 the lower group is 1000 and needs
    // none.
    QTest::newRow("zero after 万") << "100010" << false << "壹拾万零壹拾元整";
    QTest::newRow("zero before hundreds") << "10100" << false << "壹万零壹佰元整";
    QTest::newRow("no zero before thousands") << "1001000" << false << "壹佰万壹仟元整";
    // Here the lower group is 1000 as well, yet 零 is expected because the whole 万 group between is
    // zero.
    QTest::newRow("hundred million") << "100001000" << false << "壹亿零壹仟元整";
    QTest::newRow("billion") << "1000000000" << false << "壹拾亿元整";
    QTest::newRow("largest") << "999999999999" << false << "玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元整";
    QTest::newRow("thirteen digits") << "1000000000000" << false << "Undefine";
    QTest::newRow("no digit text") << "1,000" << false << "";
}

void TestChineseWords::moneyWriter()
{
    QFETCH(QString, amount);
    QFETCH(bool, zeroYuan);
    QFETCH(QString, expected);
    QCOMPARE(number2Currency(amount, zeroYuan), expected);
}

void TestChineseWords::numberWriter_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("expected");

    // The integer part takes ordinary digits and the decimals capital ones, read one by one, so
    // the closing zero stays: 三 but 伍零.
    QTest::newRow("decimals in capitals") << "3.50" << "三点伍零";
    QTest::newRow("integer") << "12" << "一十二";
    QTest::newRow("negative below one") << "-0.50" << "负零点伍零";
    QTest::newRow("zero") << "0" << "零";
    // Blanks are dropped by this writer, whereas ChineseWords::Money answers " 12" with an empty
    // text.
    QTest::newRow("blanks around") << " 7 " << "七";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("no digit text") << "x1" << "";
}

void TestChineseWords::numberWriter()
{
    QFETCH(QString, number);
    QFETCH(QString, expected);
    QCOMPARE(number2cn(number), expected);
}

void TestChineseWords::fixedTwoDecimals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // 0.125 is exact in binary, a true half, and goes away from zero. 1.005 and 2.675 are stored
    // slightly lower and round down, 0.005 slightly higher and rounds up: the stored value
    // decides, not the decimal typed.
    QTest::newRow("exact half away from zero") << 0.125 << "0.13";
    QTest::newRow("negative exact half") << -0.125 << "-0.13";
    QTest::newRow("stored below the half") << 1.005 << "1.00";
    QTest::newRow("stored below the half 2") << 2.675 << "2.67";
    QTest::newRow("stored above the half") << 0.005 << "0.01";
    QTest::newRow("carry into the integer") << 12.999 << "13.00";
    QTest::newRow("carry into a new digit") << 999.996 << "1000.00";
    QTest::newRow("zero") << 0.0 << "0.00";
    QTest::newRow("large") << 123456789012.34 << "123456789012.34";
    QTest::newRow("infinity") << qInf() << "";
}

void TestChineseWords::fixedTwoDecimals()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(FixedTwoDecimals(value), expected);
}

void TestChineseWords::moneyAmounts_data()
{
    // Amount texts as Lua writes the argument.
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("zeroYuan");
    QTest::addColumn<QString>("expected");

    QTest::newRow("yuan, jiao and fen") << "1234567.89" << false << "壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分";
    QTest::newRow("whole yuan") << "12" << false << "壹拾贰元整";
    QTest::newRow("whole float") << "12.0" << false << "壹拾贰元整";
    QTest::newRow("jiao") << "12.5" << false << "壹拾贰元伍角";
    QTest::newRow("zero") << "0" << false << "整";
    QTest::newRow("zero, zero yuan") << "0" << true << "零元整";
    QTest::newRow("fen") << "0.05" << false << "伍分";
    QTest::newRow("fen, zero yuan") << "0.05" << true << "零元零伍分";
    QTest::newRow("negative") << "-12.5" << false << "壹拾贰元伍角";
    QTest::newRow("point first") << ".5" << false << "伍角";
    QTest::newRow("zero inside") << "10001" << false << "壹万零壹元整";
    QTest::newRow("ten thousands") << "1001000" << false << "壹佰万壹仟元整";
    QTest::newRow("hundred millions") << "100001000" << false << "壹亿零壹仟元整";
    QTest::newRow("largest") << "999999999999" << false << "玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元整";
    QTest::newRow("10^12") << "1000000000000" << false << "Undefine";
    // An exponent makes the text unreadable and the answer empty; the same amount written out in
    // digits is read and then found too large.
    QTest::newRow("2e12 as Lua writes it") << "2e+12" << false << "";
    QTest::newRow("2e12 as a float text") << "2000000000000.0" << false << "Undefine";
    // The limit counts after rounding: this has twelve integer digits, but two decimals make it
    // 1000000000000.00, which has thirteen.
    QTest::newRow("rounding reaches 10^12") << "999999999999.996" << false << "Undefine";
    // Rounding to the fen comes before the writing: 0.125 becomes 0.13 and 12.999 becomes 13.00,
    // whose empty decimals give 整.
    QTest::newRow("rounding at the fen, half up") << "0.125" << false << "壹角叁分";
    QTest::newRow("rounding at the fen, below half") << "1.004" << false << "壹元整";
    QTest::newRow("rounding carries") << "12.999" << false << "壹拾叁元整";
    QTest::newRow("plus sign dropped") << "+12" << false << "壹拾贰元整";
    QTest::newRow("beyond 64 bits") << "123456789012345678901" << false << "Undefine";
    QTest::newRow("negative beyond range") << "-1234567890123" << false << "Undefine";
    QTest::newRow("letters") << "abc" << false << "";
    QTest::newRow("group separator") << "1,000" << false << "";
    QTest::newRow("trailing point") << "12." << false << "";
    QTest::newRow("exponent") << "1e+15" << false << "";
    QTest::newRow("blanks") << " 12" << false << "";
}

void TestChineseWords::moneyAmounts()
{
    QFETCH(QString, amount);
    QFETCH(bool, zeroYuan);
    QFETCH(QString, expected);
    QCOMPARE(ChineseWords::Money(amount, zeroYuan), expected);
}

void TestChineseWords::numberTexts_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("expected");

    QTest::newRow("integer") << "12" << "一十二";
    // Decimals are brought to two places first, so 3.5 reads as 3.50 and 0.125 as 0.13; integers
    // get no 点.
    QTest::newRow("decimal") << "3.5" << "三点伍零";
    QTest::newRow("negative decimal") << "-0.5" << "负零点伍零";
    QTest::newRow("zero") << "0" << "零";
    QTest::newRow("zero inside") << "101" << "一百零一";
    QTest::newRow("zero before thousands") << "1001000" << "一百万零一千";
    QTest::newRow("leading zeros") << "007" << "七";
    QTest::newRow("plus sign") << "+5" << "五";
    QTest::newRow("negative integer") << "-007" << "负七";
    QTest::newRow("capital units past 亿") << "1234567890" << "一拾二亿三千四百五十六万七千八百九十";
    QTest::newRow("rounded half away from zero") << "0.125" << "零点壹叁";
    QTest::newRow("largest Lua integer") << "9223372036854775807" << "Undefine";
    QTest::newRow("letters") << "abc" << "";
}

void TestChineseWords::numberTexts()
{
    QFETCH(QString, number);
    QFETCH(QString, expected);
    QCOMPARE(ChineseWords::Number(number), expected);
}

void TestChineseWords::moneyDigits_data()
{
    QTest::addColumn<QString>("amount");
    // Qt Test checks that a row's value has the column's exact type, hence the qint64 around each
    // position; a plain int would stop the test.
    QTest::addColumn<qint64>("position");
    QTest::addColumn<QString>("expected");

    // Position 1 is the units digit and counting goes leftwards; -1 is the jiao and -2 the fen. In
    // 1234.56 position 3 is the 2 and -1 the 5. The digit is written as a whole amount of yuan
    // wherever it stood.
    QTest::newRow("units") << "1234.56" << qint64(1) << "肆元整";
    QTest::newRow("tens") << "1234.56" << qint64(2) << "叁元整";
    QTest::newRow("hundreds") << "1234.56" << qint64(3) << "贰元整";
    QTest::newRow("thousands") << "1234.56" << qint64(4) << "壹元整";
    QTest::newRow("beyond the digits") << "1234.56" << qint64(5) << "零元整";
    QTest::newRow("jiao") << "1234.56" << qint64(-1) << "伍元整";
    QTest::newRow("fen") << "1234.56" << qint64(-2) << "陆元整";
    QTest::newRow("below -2 is fen") << "1234.56" << qint64(-7) << "陆元整";
    QTest::newRow("the amount itself") << "1234.56" << qint64(0) << "1234.56";
    QTest::newRow("zero jiao") << "12.05" << qint64(-1) << "零元整";
    // The digits are taken after rounding: 12.999 is 13.00, so the units give 3, not 2, and the
    // jiao 0, not 9.
    QTest::newRow("carry to units") << "12.999" << qint64(1) << "叁元整";
    QTest::newRow("carry empties jiao") << "12.999" << qint64(-1) << "零元整";
    QTest::newRow("below one yuan") << "0.5" << qint64(1) << "零元整";
    QTest::newRow("negative by its absolute value") << "-1234.56" << qint64(1) << "肆元整";
    QTest::newRow("past 2^31") << "98765432109" << qint64(11) << "玖元整";
    QTest::newRow("above 10^12") << "1000000000001" << qint64(1) << "Undefine";
    QTest::newRow("letters") << "abc" << qint64(1) << "";
}

void TestChineseWords::moneyDigits()
{
    QFETCH(QString, amount);
    QFETCH(qint64, position);
    QFETCH(QString, expected);
    QCOMPARE(ChineseWords::MoneyDigit(amount, position), expected);
}

void TestChineseWords::builtinCalls_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");

    QTest::newRow("GBMoney") << "GBMoney(1234567.89)" << "壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分";
    QTest::newRow("GBMoney integer") << "GBMoney(12)" << "壹拾贰元整";
    QTest::newRow("GBMoney whole float") << "GBMoney(12.0)" << "壹拾贰元整";
    QTest::newRow("GBMoney jiao") << "GBMoney(12.5)" << "壹拾贰元伍角";
    QTest::newRow("GBMoney zero") << "GBMoney(0)" << "整";
    QTest::newRow("GBMoney zero yuan") << "GBMoney(0, true)" << "零元整";
    // In Lua only nil and false are false, so 0 and the empty text turn the switch on.
    QTest::newRow("GBMoney 0 is true") << "GBMoney(0, 0)" << "零元整";
    QTest::newRow("GBMoney empty text is true") << "GBMoney(0, '')" << "零元整";
    QTest::newRow("GBMoney false switch") << "GBMoney(0.05, false)" << "伍分";
    // The switch counts in a call with two arguments; with a third one the zero yuan is left out
    // again.
    QTest::newRow("GBMoney switch with three arguments") << "GBMoney(0, true, 1)" << "整";
    QTest::newRow("GBMoney fen zero yuan") << "GBMoney(0.05, true)" << "零元零伍分";
    QTest::newRow("GBMoney negative") << "GBMoney(-12.5)" << "壹拾贰元伍角";
    QTest::newRow("GBMoney text") << "GBMoney('.5')" << "伍角";
    QTest::newRow("GBMoney 10^12") << "GBMoney(1000000000000)" << "Undefine";
    // Lua writes a float with 14 significant digits: 2e12 comes out in full and is too large,
    // while 1e15 becomes "1e+15", which Money cannot read.
    QTest::newRow("GBMoney 2e12") << "GBMoney(2e12)" << "Undefine";
    QTest::newRow("GBMoney 1e15") << "GBMoney(1e15)" << "";
    QTest::newRow("GBMoney empty") << "GBMoney('')" << "";
    QTest::newRow("GBMoney letters") << "GBMoney('abc')" << "";
    QTest::newRow("GBNumber") << "GBNumber(12)" << "一十二";
    QTest::newRow("GBNumber decimal") << "GBNumber(3.5)" << "三点伍零";
    QTest::newRow("GBNumber negative") << "GBNumber(-0.5)" << "负零点伍零";
    QTest::newRow("GBNumber text") << "GBNumber('007')" << "七";
    QTest::newRow("GBNumber letters") << "GBNumber('abc')" << "";
    QTest::newRow("GBMoneyEx no argument") << "GBMoneyEx()" << "At least two parameter.";
    QTest::newRow("GBMoneyEx one argument") << "GBMoneyEx(12.5)" << "壹拾贰元伍角";
    QTest::newRow("GBMoneyEx units") << "GBMoneyEx(1234.56, 1)" << "肆元整";
    QTest::newRow("GBMoneyEx fen") << "GBMoneyEx(1234.56, -2)" << "陆元整";
    QTest::newRow("GBMoneyEx amount text") << "GBMoneyEx(1234.56, 0)" << "1234.56";
    QTest::newRow("GBMoneyEx position text") << "GBMoneyEx(1234.56, '4')" << "壹元整";
    // 4.0 has an integer value and passes as 4, as the text '4' does; 1.5 has none and ends the
    // expression.
    QTest::newRow("GBMoneyEx integral float position") << "GBMoneyEx(1234.56, 4.0)" << "壹元整";
    // The empty amount settles the answer before the position matters, as 1.5 would otherwise be
    // an argument error.
    QTest::newRow("GBMoneyEx empty amount") << "GBMoneyEx('', 1.5)" << "";
    QTest::newRow("result is text") << "type(GBMoney(12))" << "string";
}

void TestChineseWords::builtinCalls()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    auto pParser = MakeParser();
    QCOMPARE(Eval(*pParser, expression), expected);
}

void TestChineseWords::argumentErrorsEndTheExpression_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("message");

    QTest::newRow("GBMoney nil") << "GBMoney(nil)" << "bad argument #1 to 'GBMoney'";
    QTest::newRow("GBMoney boolean") << "GBMoney(true)" << "bad argument #1 to 'GBMoney'";
    QTest::newRow("GBNumber table") << "GBNumber({})" << "bad argument #1 to 'GBNumber'";
    QTest::newRow("GBMoneyEx fractional position") << "GBMoneyEx(12.5, 1.5)" << "bad argument #2 to 'GBMoneyEx'";
    QTest::newRow("GBMoneyEx nil amount") << "GBMoneyEx(nil, 1)" << "bad argument #1 to 'GBMoneyEx'";
}

void TestChineseWords::argumentErrorsEndTheExpression()
{
    QFETCH(QString, expression);
    QFETCH(QString, message);
    auto pParser = MakeParser();
    // The capture has to stand before the evaluation, because Eval reports only "<failed>" and the
    // reason is looked up in the log.
    VogTest::MessageCapture capture;
    QCOMPARE(Eval(*pParser, expression), QStringLiteral("<failed>"));
    QVERIFY2(capture.Contains(message), qPrintable(capture.Messages().join(QLatin1Char('|'))));
    // The state stays usable.
    QCOMPARE(Eval(*pParser, QStringLiteral("GBMoney(1)")), QStringLiteral("壹元整"));
}

void TestChineseWords::retValueIsLeftAlone()
{
    auto pParser = MakeParser();
    // A global named retValue is set first; a built-in that passed its result through that name
    // would overwrite the text checked at the end.
    QVERIFY(pParser->RegisterDyFunction(QStringLiteral("retValue = 'kept'")));
    QCOMPARE(Eval(*pParser, QStringLiteral("GBMoney(5) .. GBNumber(5) .. GBMoneyEx(5, 1)")),
             QStringLiteral("伍元整五伍元整"));
    QCOMPARE(Eval(*pParser, QStringLiteral("retValue")), QStringLiteral("kept"));
}

void TestChineseWords::kindIsLogged()
{
    auto pParser = MakeParser();
    VogTest::MessageCapture capture;
    QCOMPARE(Eval(*pParser, QStringLiteral("GBNumber(3.5)")), QStringLiteral("三点伍零"));
    // 3.5 arrives from Lua as a double, and the name of that type has to show in the log.
    QVERIFY2(capture.Contains(QStringLiteral("QVariant::double")), qPrintable(capture.Messages().join(QLatin1Char('|'))));
}

QTEST_GUILESS_MAIN(TestChineseWords)
#include "tst_chinesewords.moc"
