// The format built-ins for amounts, numbers, percentages and dates, called
// from template expressions through the report parser's Lua state.

#include "jet/VXR/script/VXRScriptParser.h"

#include "testsupport.h"

#include <QtTest>

#include <memory>

namespace {

// Returned as the value of the expression for too few and for too many arguments alike.
const QString TooFew = QStringLiteral("At least one parameter.");
const QString BadKind = QStringLiteral("Paramter must be a valid expr.");

}  // namespace

// Each row evaluates one template expression in a parser of its own and compares the text. The
// last two tests look at the log and at the global that keeps the result.
class TestFormatFunctions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void numbers_data();
    void numbers() { CompareRow(); }
    void dates_data();
    void dates() { CompareRow(); }
    void argumentProblems_data();
    void argumentProblems() { CompareRow(); }
    void kindIsLogged();
    void resultStaysInRetValue();

private:
    QString Eval(const QString& strExpression);
    void CompareRow();
    static void AddColumns();

    std::unique_ptr<CVXRScriptParser> m_pParser;
};

void TestFormatFunctions::init()
{
    // A new parser for each row keeps globals such as retValue from carrying over.
    m_pParser = std::make_unique<CVXRScriptParser>();
    m_pParser->InitLua();
}

void TestFormatFunctions::cleanup()
{
    m_pParser.reset();
}

QString TestFormatFunctions::Eval(const QString& strExpression)
{
    QVariant value;
    // Some rows expect an empty text, so a failed run needs a marker that differs from it.
    if (!m_pParser->ExecExpr(strExpression, value))
        return QStringLiteral("<failed>");
    return value.toString();
}

void TestFormatFunctions::CompareRow()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    QCOMPARE(Eval(expression), expected);
}

void TestFormatFunctions::AddColumns()
{
    // The names have to match those fetched in CompareRow.
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
}

void TestFormatFunctions::numbers_data()
{
    AddColumns();
    QTest::newRow("currency") << "FormatCurrency(1234.5)" << "¥1234.50";
    // After the value come the decimals, the leading digit, parentheses for negatives and
    // grouping. -1 switches an option on and 0 off.
    QTest::newRow("currency grouped") << "FormatCurrency(1234567.891, 2, -1, -1, -1)" << "¥1,234,567.89";
    QTest::newRow("currency negative") << "FormatCurrency(-5)" << "¥-5.00";
    // The parentheses replace the minus sign and enclose the currency sign as well.
    QTest::newRow("currency parentheses") << "FormatCurrency(-5, 2, -1, -1)" << "(¥5.00)";
    QTest::newRow("currency no leading digit") << "FormatCurrency(0.5, 2, 0)" << "¥.50";
    // Rounding carries into the whole part: 1.999 to two decimals is 2.00.
    QTest::newRow("currency carry") << "FormatCurrency(1.999)" << "¥2.00";
    QTest::newRow("number carry") << "FormatNumber(9.999, 2)" << "10.00";
    // 0.125 is exact in binary, so it is a true half and goes away from zero. 9.995 in the next
    // row is stored slightly below the half and gives 9.99.
    QTest::newRow("exact half away from zero") << "FormatNumber(0.125, 2)" << "0.13";
    QTest::newRow("stored below the half") << "FormatNumber(9.995, 2)" << "9.99";
    QTest::newRow("negative half") << "FormatNumber(-2.5, 0)" << "-3";
    QTest::newRow("no decimals") << "FormatNumber(5, 0)" << "5";
    // 2.0 is a Lua float and does not read as an integer, so the decimals become 0 and not the
    // default 2.
    QTest::newRow("float decimals are none") << "FormatNumber(5, 2.0)" << "5";
    // A negative count falls back to six decimals.
    QTest::newRow("negative decimals are six") << "FormatNumber(5, -1)" << "5.000000";
    QTest::newRow("decimals as text") << "FormatNumber(5, '3')" << "5.000";
    QTest::newRow("grouped negative") << "FormatNumber(-1234.567, 1, -1, 0, -1)" << "-1,234.6";
    QTest::newRow("parentheses, not grouped") << "FormatNumber(-1234.567, 1, -1, -1)" << "(1234.6)";
    // The switches need integers too: -1.0 leaves both parentheses and grouping off.
    QTest::newRow("float switch is off") << "FormatNumber(-1234.567, 1, -1, -1.0, -1.0)" << "-1234.6";
    // The sign is taken from the value before rounding, so it stays although the digits are all
    // zero.
    QTest::newRow("sign before rounding") << "FormatNumber(-0.001)" << "-0.00";
    // 0.004 rounds to 0.00, and without the leading digit .00 is left. In the next row the 1
    // stays, as only a zero is dropped.
    QTest::newRow("zero without leading digit") << "FormatNumber(0.004, 2, 0)" << ".00";
    QTest::newRow("leading digit kept above zero") << "FormatNumber(1.5, 1, 0)" << "1.5";
    QTest::newRow("exponent text") << "FormatNumber('1e3')" << "1000.00";
    QTest::newRow("blanks around the value") << "FormatNumber(' 12.5 ')" << "12.50";
    // A text with separators is no number and counts as 0, not as 1234 or 1.
    QTest::newRow("group separators not read") << "FormatNumber('1,234')" << "0.00";
    QTest::newRow("beyond 32 bits") << "FormatNumber(12345678901.5, 1, -1, 0, -1)" << "12,345,678,901.5";
    // Three digits are the limit case for grouping: no separator may appear in front.
    QTest::newRow("group of exactly three") << "FormatNumber(123, 0, -1, 0, -1)" << "123";
    QTest::newRow("percent") << "FormatPercent(0.1234)" << "12.34%";
    // 12.5 * 100 = 1250. Percentages are grouped unless the fifth argument is 0, whereas currency
    // and numbers are grouped on request.
    QTest::newRow("percent grouped by default") << "FormatPercent(12.5)" << "1,250.00%";
    QTest::newRow("percent not grouped") << "FormatPercent(12.5, 2, -1, -1, 0)" << "1250.00%";
    QTest::newRow("percent negative") << "FormatPercent(-0.5)" << "-50.00%";
    QTest::newRow("percent parentheses") << "FormatPercent(-0.5, 0, -1, -1)" << "(50%)";
    QTest::newRow("currency of a word") << "FormatCurrency('abc')" << "¥0.00";
    QTest::newRow("number of empty text") << "FormatNumber('')" << "0.00";
    // A boolean passes the argument check, unlike nil or a table, and then counts as 0.
    QTest::newRow("percent of a boolean") << "FormatPercent(true)" << "0.00%";
    // 1/0 is infinity in Lua; it gives an empty text and no error.
    QTest::newRow("not finite") << "FormatNumber(1/0)" << "";
}

void TestFormatFunctions::dates_data()
{
    AddColumns();
    // Fields are written without leading zeros, and slashes replace the dashes of the input.
    QTest::newRow("date and time") << "FormatDateTime('2024-03-05 09:07:03')" << "2024/3/5 9:7:3";
    QTest::newRow("0") << "FormatDateTime('2024-03-05 09:07:03', 0)" << "2024/3/5 9:7:3";
    QTest::newRow("1 Chinese date") << "FormatDateTime('2024-03-05 09:07:03', 1)" << "2024年3月5日";
    QTest::newRow("2 date") << "FormatDateTime('2024-03-05 09:07:03', 2)" << "2024/3/5";
    QTest::newRow("3 time") << "FormatDateTime('2024-03-05 09:07:03', 3)" << "9:7:3";
    QTest::newRow("4 hours and minutes") << "FormatDateTime('2024-03-05 09:07:03', '4')" << "9:7";
    QTest::newRow("5") << "FormatDateTime('2024-03-05 09:07:03', 5)" << "";
    // The format number has to be an integer or its text, such as '4' above; 1.0 is treated like
    // the unknown 5.
    QTest::newRow("1.0") << "FormatDateTime('2024-03-05 09:07:03', 1.0)" << "";
    QTest::newRow("date alone") << "FormatDateTime('2024-03-05')" << "2024/3/5 0:0:0";
    QTest::newRow("date alone, time") << "FormatDateTime('2024-03-05', 3)" << "0:0:0";
    // With an impossible time the full form falls back to midnight, but the time alone, in the
    // next row, is empty.
    QTest::newRow("impossible time") << "FormatDateTime('2024-03-05 25:00:00')" << "2024/3/5 0:0:0";
    QTest::newRow("impossible time, time") << "FormatDateTime('2024-03-05 25:00:00', 3)" << "";
    QTest::newRow("impossible date") << "FormatDateTime('2024-02-30 08:00:00', 2)" << "";
    QTest::newRow("no date") << "FormatDateTime('none')" << "";
    // The midnight of a date without a time is not used when there is no date at all.
    QTest::newRow("no date, time") << "FormatDateTime('none', 3)" << "";
    QTest::newRow("no date, Chinese") << "FormatDateTime('none', 1)" << "";
}

void TestFormatFunctions::argumentProblems_data()
{
    AddColumns();
    QTest::newRow("no argument") << "FormatNumber()" << TooFew;
    QTest::newRow("six arguments") << "FormatNumber(1, 2, -1, -1, -1, 1)" << TooFew;
    QTest::newRow("currency none") << "FormatCurrency()" << TooFew;
    QTest::newRow("percent six") << "FormatPercent(1, 2, 3, 4, 5, 6)" << TooFew;
    QTest::newRow("nil") << "FormatNumber(nil)" << BadKind;
    // Optional arguments are checked for their kind as well, not just the value.
    QTest::newRow("table decimals") << "FormatCurrency(1, {})" << BadKind;
    QTest::newRow("date none") << "FormatDateTime()" << TooFew;
    QTest::newRow("date three") << "FormatDateTime('2024-03-05', 1, 1)" << TooFew;
    QTest::newRow("date table") << "FormatDateTime({})" << BadKind;
}

void TestFormatFunctions::kindIsLogged()
{
    // Created before the call so that the message logged during it is caught.
    VogTest::MessageCapture capture;
    QCOMPARE(Eval(QStringLiteral("FormatPercent(0.5, print)")), BadKind);
    QVERIFY(capture.Contains(QStringLiteral("Parameter Type")));
}

void TestFormatFunctions::resultStaysInRetValue()
{
    QCOMPARE(Eval(QStringLiteral("FormatCurrency(-5, 2, -1, -1)")), QStringLiteral("(¥5.00)"));
    // Asking Lua for the type shows that the global holds the formatted text and not the number.
    QCOMPARE(Eval(QStringLiteral("type(retValue) .. ':' .. retValue")), QStringLiteral("string:(¥5.00)"));
}

// No window is needed, so a core application is enough.
QTEST_GUILESS_MAIN(TestFormatFunctions)
#include "tst_formatfunctions.moc"
