// The date and time built-ins, called from template expressions through the
// report parser's Lua state. Runs with TZ=UTC.

#include "jet/VXR/script/VXRScriptParser.h"

#include "testsupport.h"

#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

// The argument checks do not make a call fail: the message comes back as the value of the
// expression, so rows can expect it like a normal result.
const QString TooFew = QStringLiteral("At least one parameter.");
// Compared character for character with the parser's answer, so the spelling here and there has to
// stay the same.
const QString BadKind = QStringLiteral("Paramter must be a valid expr.");
// The returned text has no full stop, while the logged one checked in invalidDateLogsWarning has
// one.
const QString Invalid = QStringLiteral("Invalid date time");

// Rows of an expression and the text it gives.
void AddColumns()
{
    // QFETCH in CompareRow looks these columns up by name at run time, and the rows fill them in
    // this order.
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
}

}  // namespace

// Qt Test calls the _data slot first and then the slot of the same name once for each row. Most of
// these slots just hand over to CompareRow, which evaluates the row's expression in a parser made
// for that row.
class TestDateFunctions : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each row as well as before each plain test, so globals left by one row, such as
    // retValue or an overwritten os, cannot reach the next.
    void init();
    void cleanup();

    void dateAdd_data();
    void dateAdd() { CompareRow(); }
    void dateDiff_data();
    void dateDiff() { CompareRow(); }
    void datePart_data();
    void datePart() { CompareRow(); }
    void weekdays_data();
    void weekdays() { CompareRow(); }
    void monthName_data();
    void monthName() { CompareRow(); }
    void osDateParts_data();
    void osDateParts() { CompareRow(); }
    void readDates_data();
    void readDates() { CompareRow(); }
    void serials_data();
    void serials() { CompareRow(); }
    void argumentProblems_data();
    void argumentProblems() { CompareRow(); }

    // The tests from here on have bodies of their own, because they check a pattern, the log or
    // the Lua state besides or instead of an exact text.
    void clockReadings_data();
    void clockReadings();
    void kindLogs_data();
    void kindLogs();
    void invalidDateLogsWarning();
    void failingChunk_data();
    void failingChunk();
    void resultStaysInRetValue();

private:
    QString Eval(const QString& strExpression);
    void CompareRow();

    std::unique_ptr<CVXRScriptParser> m_pParser;
};

void TestDateFunctions::init()
{
    m_pParser = std::make_unique<CVXRScriptParser>();
    // Comes before the first expression of the row, since construction and setting up Lua are
    // separate steps.
    m_pParser->InitLua();
}

void TestDateFunctions::cleanup()
{
    m_pParser.reset();
}

QString TestDateFunctions::Eval(const QString& strExpression)
{
    QVariant value;
    // Many rows expect an empty text. Without a marker of its own, a failed run would look the
    // same as such a result and the row would pass.
    if (!m_pParser->ExecExpr(strExpression, value))
        return QStringLiteral("<failed>");
    // The comparison is on text, so a row does not show whether the parser delivered a number, a
    // boolean or a string.
    return value.toString();
}

void TestDateFunctions::CompareRow()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    // On a mismatch QCOMPARE returns from this helper but not from its caller, which is enough as
    // the calling slots do nothing afterwards.
    QCOMPARE(Eval(expression), expected);
}

void TestDateFunctions::dateAdd_data()
{
    AddColumns();
    // 31 February does not exist, so the day is cut to the last of the month, the 29th in leap
    // year 2020. The result keeps the separators of the input but drops leading zeros.
    QTest::newRow("month onto a short month") << "DateAdd('m', 1, '2020-01-31')" << "2020-2-29";
    QTest::newRow("Chinese units") << "DateAdd('d', 1, '2020年1月31日')" << "2020年2月1日";
    // 22 + 5 = 27 hours, which is 3:00 on the next day.
    QTest::newRow("hours over midnight") << "DateAdd('h', 5, '2020/01/31 22:00:00')" << "2020/2/1 3:0:0";
    QTest::newRow("weeks back, ISO T") << "DateAdd('ww', -1, '2020-01-05T08:00:00')" << "2019-12-29T8:0:0";
    // 2.5 does not read as an integer, so the count is 0 and the date is merely written anew.
    QTest::newRow("float count reads as 0") << "DateAdd('d', 2.5, '2020-01-31')" << "2020-1-31";
    QTest::newRow("unknown code") << "DateAdd('x', 1, '2020-01-31')" << "";
    // The year has to come first; a day-first text is not found as a date and gives an empty
    // result.
    QTest::newRow("no date found") << "DateAdd('d', 1, '31/01/2020')" << "";
    QTest::newRow("day") << "DateAdd('d', 1, '2020-01-31')" << "2020-2-1";
    // Codes are case-sensitive: 'D' is as unknown as 'x'.
    QTest::newRow("capital code") << "DateAdd('D', 1, '2020-01-31')" << "";
    QTest::newRow("leap day plus a year") << "DateAdd('yyyy', 1, '2020-02-29')" << "2021-2-28";
    // One hour after midnight is still the same day, and the format taken from the text has no
    // time fields to show the hour.
    QTest::newRow("hour, no time in text") << "DateAdd('h', 1, '2020-01-05')" << "2020-1-5";
    // A quarter is three months: 31 January leads to April, which is cut to the 30th.
    QTest::newRow("quarter") << "DateAdd('q', 1, '2020-01-31')" << "2020-4-30";
    QTest::newRow("day of year") << "DateAdd('y', -1, '2020-03-01')" << "2020-2-29";
    // 'w' adds plain days, weekends included: Friday 31 January plus 3 is Monday 3 February.
    QTest::newRow("weekday") << "DateAdd('w', 3, '2020-01-31')" << "2020-2-3";
    QTest::newRow("minutes") << "DateAdd('n', 90, '2020-01-05 23:00:00')" << "2020-1-6 0:30:0";
    QTest::newRow("seconds") << "DateAdd('s', -1, '2020-01-01 00:00:00')" << "2019-12-31 23:59:59";
    QTest::newRow("count as text") << "DateAdd('d', '10', '2020-01-01')" << "2020-1-11";
    QTest::newRow("impossible date") << "DateAdd('d', 1, '2020-02-30')" << "";
    // The date is still usable, so the count starts from midnight: 0:00 plus one hour. The time
    // fields stay in the result because the text had them.
    QTest::newRow("impossible time is midnight") << "DateAdd('h', 1, '2020-01-05 25:00:00')" << "2020-1-5 1:0:0";
    // 1,000,000,000 quarters are 3,000,000,000 months, above the 32-bit limit of 2,147,483,647.
    // The result must be empty and not a date from a wrapped count.
    QTest::newRow("quarters beyond 32 bits") << "DateAdd('q', 1000000000, '2020-01-31')" << "";
}

void TestDateFunctions::dateDiff_data()
{
    AddColumns();
    // Months are counted by calendar month, not by elapsed time: one day apart, yet 1.
    QTest::newRow("months across a month end") << "DateDiff('m', '2020-01-31', '2020-02-01')" << "1";
    // The result is the second date minus the first: 31 days of January and 29 of February,
    // negative.
    QTest::newRow("days backwards") << "DateDiff('d', '2020-03-01', '2020-01-01')" << "-60";
    QTest::newRow("day of year code") << "DateDiff('y', '2020-01-01', '2020-12-31')" << "365";
    // Six days hold no whole week, so 6 / 7 gives 0; 'ww' in the next row gives the same quotient
    // plus one.
    QTest::newRow("whole weeks") << "DateDiff('w', '2020-01-01', '2020-01-07')" << "0";
    QTest::newRow("weeks plus one") << "DateDiff('ww', '2020-01-01', '2020-01-07')" << "1";
    // -8 / 7 is cut to -1, where rounding down would give -2. With 'ww' one is added, which makes
    // 0 in the next row.
    QTest::newRow("weeks truncate toward zero") << "DateDiff('w', '2020-01-09', '2020-01-01')" << "-1";
    QTest::newRow("weeks plus one, backwards") << "DateDiff('ww', '2020-01-09', '2020-01-01')" << "0";
    QTest::newRow("hours") << "DateDiff('h', '2020-01-01 10:00:00', '2020-01-01 12:30:00')" << "2";
    // 2 hours, 30 minutes and 59 seconds count as 150 whole minutes; the rest is dropped.
    QTest::newRow("minutes") << "DateDiff('n', '2020-01-01 10:00:00', '2020-01-01 12:30:59')" << "150";
    QTest::newRow("seconds over days") << "DateDiff('s', '2020-01-01', '2020-01-02 00:00:01')" << "86401";
    QTest::newRow("years") << "DateDiff('yyyy', '2020-12-31', '2021-01-01')" << "1";
    QTest::newRow("quarters") << "DateDiff('q', '2020-01-15', '2020-07-01')" << "2";
    // A date that is not found counts as year 0 and month 0, so years give 2020 - 0 and months
    // 2020 * 12 + 1 = 24241. Days and hours give 0 instead.
    QTest::newRow("years from no date") << "DateDiff('yyyy', 'none', '2020-01-01')" << "2020";
    QTest::newRow("months from no date") << "DateDiff('m', 'none', '2020-01-01')" << "24241";
    QTest::newRow("days from no date") << "DateDiff('d', 'none', '2020-01-01')" << "0";
    QTest::newRow("hours from no date") << "DateDiff('h', '2020-01-01', 'none')" << "0";
    QTest::newRow("unknown code") << "DateDiff('YYYY', '2020-01-01', '2021-01-01')" << "";
    // A fourth and fifth argument are accepted and leave this difference unchanged; a sixth is
    // refused in argumentProblems.
    QTest::newRow("five arguments") << "DateDiff('d', '2020-01-01', '2020-01-03', 1, 1)" << "2";
}

void TestDateFunctions::datePart_data()
{
    AddColumns();
    QTest::newRow("quarter") << "DatePart('q', '2020-05-06')" << "2";
    QTest::newRow("day of year") << "DatePart('y', '2020-02-01')" << "32";
    // 1 January 2021 is a Friday and belongs to the last ISO week of 2020, hence 53 and not 1.
    QTest::newRow("ISO week") << "DatePart('ww', '2021-01-01')" << "53";
    // A date without a time reads as midnight, hour 0, while a missing date or an impossible time
    // gives -1.
    QTest::newRow("hour without time") << "DatePart('h', '2020-01-01')" << "0";
    QTest::newRow("hour without date") << "DatePart('h', 'none')" << "-1";
    QTest::newRow("hour of impossible time") << "DatePart('h', '2020-01-05 25:00:00')" << "-1";
    QTest::newRow("Sunday, week from Sunday") << "DatePart('w', '2020-01-05', 1)" << "1";
    // First days count from Sunday = 1, so 4 is Wednesday. Counting Wednesday as 1, Monday comes
    // sixth.
    QTest::newRow("Monday, week from Wednesday") << "DatePart('w', '2020-01-06', 4)" << "6";
    // Numbers above 7 wrap round: 9 - 7 = 2 is Monday, so Monday is day 1.
    QTest::newRow("Monday, first day 9") << "DatePart('w', '2020-01-06', 9)" << "1";
    // 0 means Sunday. Had it wrapped to 7, Saturday would be day 1 here and not day 7.
    QTest::newRow("Saturday, first day 0 is Sunday") << "DatePart('w', '2020-01-11', 0)" << "7";
    QTest::newRow("Sunday, no first day") << "DatePart('w', '2020-01-05')" << "1";
    QTest::newRow("year") << "DatePart('yyyy', '2020-05-06')" << "2020";
    QTest::newRow("month without zero") << "DatePart('m', '2020-05-06')" << "5";
    QTest::newRow("day without zero") << "DatePart('d', '2020-05-06')" << "6";
    QTest::newRow("minute") << "DatePart('n', '2020-01-01 10:20:30')" << "20";
    QTest::newRow("second") << "DatePart('s', '2020-01-01 10:20:30')" << "30";
    // Without a date the parts share no common fallback: the year is 0, the day of the year 1 and
    // the hour -1.
    QTest::newRow("year without date") << "DatePart('yyyy', 'none')" << "0";
    QTest::newRow("day of year without date") << "DatePart('y', 'none')" << "1";
    QTest::newRow("four arguments") << "DatePart('d', '2020-05-06', 1, 1)" << "6";
    QTest::newRow("unknown code") << "DatePart('Q', '2020-05-06')" << "";
}

void TestDateFunctions::weekdays_data()
{
    AddColumns();
    // Weekday starts its week on Monday by default, unlike DatePart with 'w': Sunday 5 January is
    // 7 here and 1 there.
    QTest::newRow("Monday, week from Monday") << "Weekday('2020-01-06')" << "1";
    QTest::newRow("Sunday, week from Monday") << "Weekday('2020-01-05')" << "7";
    QTest::newRow("Monday, week from Sunday") << "Weekday('2020-01-06', 1)" << "2";
    QTest::newRow("Sunday, week from Sunday") << "Weekday('2020-01-05', 1)" << "1";
    QTest::newRow("no integer is Monday") << "Weekday('2020-01-06', 'x')" << "1";
    // A first day outside the range gives an empty text here, where DatePart wraps it.
    QTest::newRow("first day 8") << "Weekday('2020-01-06', 8)" << "";
    QTest::newRow("first day -1") << "Weekday('2020-01-06', -1)" << "";
    // WeekdayName counts from Sunday by default, so its numbers do not match those of Weekday
    // unless both get the same first day.
    QTest::newRow("name of 1") << "WeekdayName(1)" << "星期日";
    QTest::newRow("short name of 1") << "WeekdayName(1, true)" << "周日";
    QTest::newRow("short as text") << "WeekdayName(3, 'true')" << "周二";
    // With first day 2 the week runs from Monday to Sunday, which makes Sunday the seventh.
    QTest::newRow("7, week from Monday") << "WeekdayName(7, false, 2)" << "星期日";
    QTest::newRow("1, week from Monday") << "WeekdayName(1, false, 2)" << "星期一";
    QTest::newRow("0") << "WeekdayName(0)" << "";
    QTest::newRow("8") << "WeekdayName(8)" << "";
    QTest::newRow("first day 8") << "WeekdayName(1, false, 8)" << "";
    QTest::newRow("first day -1") << "WeekdayName(1, false, -1)" << "";
}

void TestDateFunctions::monthName_data()
{
    AddColumns();
    QTest::newRow("12") << "MonthName(12)" << "十二月";
    QTest::newRow("short 5") << "MonthName(5, true)" << "5月";
    // The text is read as a number, so the leading zero does not matter.
    QTest::newRow("text 05") << "MonthName('05')" << "五月";
    // What is no month from 1 to 12 is put before the unit as it stands, be it a number or a word,
    // and gives no error.
    QTest::newRow("13") << "MonthName(13)" << "13月";
    // The switch as text has to be lower-case 'true'.
    QTest::newRow("True is not short") << "MonthName(5, 'True')" << "五月";
    QTest::newRow("word") << "MonthName('Mai')" << "Mai月";
}

void TestDateFunctions::osDateParts_data()
{
    AddColumns();
    QTest::newRow("year") << "year('2020-05-06')" << "2020";
    QTest::newRow("Year") << "Year('2020-05-06')" << "2020";
    // These functions keep the leading zero, unlike DatePart, which gives 5 for the same date.
    QTest::newRow("month") << "month('2020-05-06')" << "05";
    QTest::newRow("month of ISO date-time") << "month('2020-05-06T08:30:00')" << "05";
    // The ISO form needs two digits for month and day, so a text that DateAdd can read may be
    // refused here.
    QTest::newRow("month without zeros") << "month('2020-5-6')" << Invalid;
    QTest::newRow("month of a boolean") << "month(true)" << BadKind;
    QTest::newRow("Month") << "Month('2020-05-06')" << "05";
    QTest::newRow("day") << "day('2020-05-06')" << "06";
    QTest::newRow("Day") << "Day('2020-05-06 08:30:00')" << "06";
    // Further arguments are not checked, not even a table, which is a bad kind as first argument.
    QTest::newRow("only the first argument") << "year('2020-05-06', {})" << "2020";
    QTest::newRow("Hour") << "Hour('08:05:09')" << "08";
    // Hour, Minute and Second read a time of day alone; a date in front makes the text invalid.
    QTest::newRow("Hour after a date") << "Hour('2020-05-06 08:05:09')" << Invalid;
    QTest::newRow("Minute") << "Minute('08:05:09')" << "05";
    QTest::newRow("Second") << "Second('08:05:09')" << "09";
    QTest::newRow("Second without seconds") << "Second('08:05')" << "00";
    QTest::newRow("year of empty text") << "year('')" << Invalid;
    QTest::newRow("year without argument") << "year()" << TooFew;
    QTest::newRow("Hour of a table") << "Hour({})" << BadKind;
}

void TestDateFunctions::readDates_data()
{
    AddColumns();
    QTest::newRow("IsDate impossible date") << "IsDate('2020-02-30')" << "False";
    QTest::newRow("IsDate impossible time") << "IsDate('2020-01-05 25:00:00')" << "False";
    // The date may stand anywhere in the text.
    QTest::newRow("IsDate inside text") << "IsDate('text 2020-01-05 text')" << "True";
    QTest::newRow("IsDate with time") << "IsDate('2020/1/5 8:3:7')" << "True";
    // IsDate needs a year, although DateValue accepts the same text and puts in the year 2000.
    QTest::newRow("IsDate no date") << "IsDate('5/6')" << "False";
    QTest::newRow("DateValue Chinese") << "DateValue('2020年5月6日')" << "2020/5/6";
    QTest::newRow("DateValue without year") << "DateValue('5/6')" << "2000/5/6";
    QTest::newRow("DateValue two-digit year") << "DateValue('20-5-6')" << "2020/5/6";
    QTest::newRow("DateValue impossible") << "DateValue('2020-02-30')" << "";
    QTest::newRow("DateValue no date") << "DateValue('none')" << "";
    // Minutes and seconds are padded to two digits, the hour is not, and missing seconds become
    // 00.
    QTest::newRow("TimeValue short") << "TimeValue('8:5')" << "8:05:00";
    // PM adds 12 to the hour, 10 + 12 = 22, except at 12, which stays 12; 12 AM becomes 0.
    QTest::newRow("TimeValue PM") << "TimeValue('10:30 PM')" << "22:30:00";
    QTest::newRow("TimeValue noon") << "TimeValue('12:30 PM')" << "12:30:00";
    QTest::newRow("TimeValue after midnight") << "TimeValue('12:30 AM')" << "0:30:00";
    QTest::newRow("TimeValue AM") << "TimeValue('9:15:07 AM')" << "9:15:07";
    QTest::newRow("TimeValue 13 PM") << "TimeValue('13:00 PM')" << "";
    QTest::newRow("TimeValue Chinese") << "TimeValue('8时5分9秒')" << "8:05:09";
    QTest::newRow("TimeValue with seconds") << "TimeValue('22:30:15')" << "22:30:15";
    QTest::newRow("TimeValue impossible") << "TimeValue('25:00')" << "";
    QTest::newRow("TimeValue no time") << "TimeValue('none')" << "";
}

void TestDateFunctions::serials_data()
{
    AddColumns();
    QTest::newRow("DateSerial") << "DateSerial(2020, 1, 5)" << "2020/1/5";
    // The parts are joined as given, with no carry of month 13 or day 40 into a real date.
    QTest::newRow("DateSerial not normalised") << "DateSerial(2020, 13, 40)" << "2020/13/40";
    QTest::newRow("DateSerial any texts") << "DateSerial('x', 1.5, true)" << "x/1.5/true";
    QTest::newRow("TimeSerial") << "TimeSerial(8, 5, 9)" << "8:5:9";
    // Lua sees a double quote, one backslash and two closing brackets. Each could end or change a
    // Lua string literal, so the row checks that they pass through unaltered.
    QTest::newRow("TimeSerial with quotes") << "TimeSerial('\"', '\\\\', ']]')" << "\":\\:]]";
}

void TestDateFunctions::argumentProblems_data()
{
    AddColumns();
    // The same message answers too few and too many arguments, whatever its wording says.
    QTest::newRow("DateAdd two") << "DateAdd('d', 1)" << TooFew;
    QTest::newRow("DateSerial two") << "DateSerial(2020, 1)" << TooFew;
    QTest::newRow("TimeSerial two") << "TimeSerial(8, 5)" << TooFew;
    QTest::newRow("DateValue two") << "DateValue('5/6', 1)" << TooFew;
    QTest::newRow("TimeValue two") << "TimeValue('8:5', 1)" << TooFew;
    QTest::newRow("IsDate two") << "IsDate('2020-01-01', 1)" << TooFew;
    QTest::newRow("DateDiff six") << "DateDiff('d', '2020-01-01', '2020-01-02', 1, 1, 1)" << TooFew;
    QTest::newRow("DatePart one") << "DatePart('d')" << TooFew;
    QTest::newRow("Weekday three") << "Weekday('2020-01-01', 1, 1)" << TooFew;
    QTest::newRow("MonthName none") << "MonthName()" << TooFew;
    QTest::newRow("WeekdayName four") << "WeekdayName(1, false, 1, 1)" << TooFew;
    // nil, tables and functions are refused in any of the positions tried here, first, middle or
    // last.
    QTest::newRow("DateAdd nil") << "DateAdd(nil, 1, '2020-01-01')" << BadKind;
    QTest::newRow("DateAdd table") << "DateAdd('d', {}, '2020-01-01')" << BadKind;
    QTest::newRow("Weekday function") << "Weekday('2020-01-01', print)" << BadKind;
}

void TestDateFunctions::clockReadings_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("pattern");
    // The reading changes from run to run, so its shape is checked. The anchors refuse extra text,
    // and the fields are padded, unlike those of DateSerial.
    QTest::newRow("Date") << "Date()" << "^\\d{4}/\\d{2}/\\d{2}$";
    QTest::newRow("Date ignores arguments") << "Date(nil, {}, 'x')" << "^\\d{4}/\\d{2}/\\d{2}$";
    QTest::newRow("Time") << "Time(1)" << "^\\d{2}:\\d{2}:\\d{2}$";
    QTest::newRow("Now") << "Now({})" << "^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}$";
}

void TestDateFunctions::clockReadings()
{
    QFETCH(QString, expression);
    QFETCH(QString, pattern);
    const QString strValue = Eval(expression);
    QVERIFY2(QRegularExpression(pattern).match(strValue).hasMatch(), qPrintable(strValue));
}

void TestDateFunctions::kindLogs_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("logged");
    // The number is Lua's own type code: 5 for a table, 1 for a boolean and 0 for nil.
    QTest::newRow("checkParameter") << "DateAdd('d', {}, '2020-01-01')" << "Parameter Type  5";
    QTest::newRow("year") << "year(true)" << "Parameter Type  1";
    QTest::newRow("Second") << "Second(nil)" << "Parameter Type  0";
}

void TestDateFunctions::kindLogs()
{
    QFETCH(QString, expression);
    QFETCH(QString, logged);
    // Has to exist before the expression runs, or the message would be missed.
    VogTest::MessageCapture capture;
    QCOMPARE(Eval(expression), BadKind);
    QVERIFY2(capture.Contains(logged), qPrintable(capture.Messages().join(QLatin1Char('|'))));
}

void TestDateFunctions::invalidDateLogsWarning()
{
    VogTest::MessageCapture capture;
    QCOMPARE(Eval(QStringLiteral("Minute('later')")), Invalid);
    // Two messages are expected for one bad text: this one and the one QTime2LuaOSTimeTable logs
    // when it cannot read a time.
    QVERIFY(capture.Contains(QStringLiteral("\r\nInvalid date time.\r\n")));
    QVERIFY(capture.Contains(QStringLiteral("\r\nInvalid QDateTime.\r\n")));
}

void TestDateFunctions::failingChunk_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("member");
    // The log names the member with a capital even when the expression used the lower-case name.
    QTest::newRow("year") << "year('2020-05-06')" << "Year";
    QTest::newRow("Month") << "Month('2020-05-06')" << "Month";
    QTest::newRow("Hour") << "Hour('08:05:09')" << "Hour";
    QTest::newRow("Now") << "Now()" << "Now";
}

void TestDateFunctions::failingChunk()
{
    QFETCH(QString, expression);
    QFETCH(QString, member);
    // A template may overwrite any global, the os library included.
    QVERIFY(m_pParser->RegisterDyFunction(QStringLiteral("os = nil")));
    // Starts after os has been overwritten, so what it holds comes from the evaluation alone.
    VogTest::MessageCapture capture;
    const QString strValue = Eval(expression);
    QVERIFY2(strValue.contains(QLatin1String("os")) && strValue.contains(QLatin1String(":1:")), qPrintable(strValue));
    QVERIFY(capture.Contains(QStringLiteral("\r\nCVXRScriptParser::%1 Failed.").arg(member)));
    QVERIFY(capture.Contains(QStringLiteral("The error message given by lua is")));
}

void TestDateFunctions::resultStaysInRetValue()
{
    QCOMPARE(Eval(QStringLiteral("DateValue('2020年5月6日')")), QStringLiteral("2020/5/6"));
    // Reads the global that the call before left behind, which works because both run in the same
    // parser. The next call replaces it.
    QCOMPARE(Eval(QStringLiteral("retValue")), QStringLiteral("2020/5/6"));
    QCOMPARE(Eval(QStringLiteral("day('2020-05-06')")), QStringLiteral("06"));
    QCOMPARE(Eval(QStringLiteral("retValue")), QStringLiteral("06"));
}

// Runs without a GUI application. The moc output is included below because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestDateFunctions)
#include "tst_datefunctions.moc"
