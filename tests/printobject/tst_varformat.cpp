// Cell number formats: numbers with grouping, decimals, percent, literals and
// negative sections; dates and times from serials and from texts.

#include "PrintObject/VarFormat.h"

#include <QDate>
#include <QLocale>
#include <QtTest>

// VarFormat::format is called as a static function, so the only state these tests share is Qt's
// default locale. initTestCase sets it before the other tests run, and groupingFollowsTheLocale
// changes it for a moment and puts it back. The large table in format_data covers numbers, dates
// and times; the small tests cover empty input and names or separators that depend on a locale.
class TestVarFormat : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void format_data();
    void format();
    void emptyValueLeavesOutUntouched_data();
    void emptyValueLeavesOutUntouched();
    void weekdayName();
    void groupingFollowsTheLocale();
};

void TestVarFormat::initTestCase()
{
    // Grouping follows the default locale, month and weekday names the system
    // locale; the test pins both (the system one through LC_ALL=C).
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The system locale comes from the environment and cannot be set here, so it is only checked.
    // If this fails, Qt Test skips the remaining tests, which spares a row of puzzling failures.
    // Day 6 is Saturday because Qt counts from Monday as 1.
    QCOMPARE(QLocale::system().dayName(6), QStringLiteral("Saturday"));
}

// The last column is the return value of format. When it is false the value is handed back as it
// came; an empty expected text with true means the value had the right shape but no valid date or
// time.
void TestVarFormat::format_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("formatted");

    // Numbers.
    QTest::newRow("grouped") << "1234.5" << "#,##0.00" << "1,234.50" << true;
    QTest::newRow("currency prefix") << "1234.5" << "¥#,##0.00" << "¥1,234.50" << true;
    QTest::newRow("suffix") << "3.14159" << "0.00元" << "3.14元" << true;
    QTest::newRow("suffix with blank") << "12" << "0.0 kg" << "12.0 kg" << true;
    QTest::newRow("percent") << "0.256" << "0.00%" << "25.60%" << true;
    // The part after the semicolon is used for negative values. It brings its own brackets, so the
    // minus sign is dropped.
    QTest::newRow("negative section") << "-1234.5" << "#,##0.00;(#,##0.00)" << "(1,234.50)" << true;
    QTest::newRow("negative section, positive value") << "1234.5" << "#,##0.00;(#,##0.00)" << "1,234.50" << true;
    QTest::newRow("negative without section") << "-1234.5" << "#,##0.00" << "-1,234.50" << true;
    // Digits fill the code from the right: 12.50 puts 2 behind the dash and leaves 1 in front of
    // it.
    QTest::newRow("infix") << "12.5" << "0-0.00" << "1-2.50" << true;
    // A # after the point still counts as a decimal place, so 3.1 is filled up to 3.10.
    QTest::newRow("hash decimals") << "3.1" << "#.##" << "3.10" << true;
    QTest::newRow("no zero filling") << "3.1" << "000.00" << "3.10" << true;
    QTest::newRow("rounds to nearest") << "2.675" << "0.0" << "2.7" << true;
    QTest::newRow("trimmed") << "  42  " << "0" << "42" << true;
    QTest::newRow("plus sign") << "+7" << "0.0" << "7.0" << true;
    QTest::newRow("not a number") << "abc" << "0.00" << "abc" << false;
    QTest::newRow("sign without digits") << "-" << "0.00" << "-" << false;
    QTest::newRow("point without digits") << "1." << "0.00" << "1." << false;
    // Codes without decimals keep their literals and percent scaling.
    QTest::newRow("suffix, no decimals") << "5" << "0元" << "5元" << true;
    QTest::newRow("grouped suffix, no decimals") << "1234" << "#,##0元" << "1,234元" << true;
    QTest::newRow("prefix, no decimals") << "5" << "¥0" << "¥5" << true;
    QTest::newRow("infix, no decimals") << "12" << "0-0" << "1-2" << true;
    QTest::newRow("percent, no decimals") << "0.25" << "0%" << "25%" << true;

    // Dates.
    QTest::newRow("date serial") << "45000" << "yyyy-MM-dd" << "2023-03-15" << true;
    QTest::newRow("last serial") << "2958465" << "yyyy-MM-dd" << "9999-12-31" << true;
    // One day after 9999-12-31 no date is made, and the number comes back unchanged with false.
    QTest::newRow("serial past the last") << "2958466" << "yyyy-MM-dd" << "2958466" << false;
    QTest::newRow("serial too long") << "99999999999999999999" << "yyyy-MM-dd" << "99999999999999999999" << false;
    QTest::newRow("date serial fraction ignored") << "45000.9" << "yyyy/M/d" << "2023/3/15" << true;
    QTest::newRow("date text") << "2023-5-6" << "yyyy年M月d日" << "2023年5月6日" << true;
    QTest::newRow("date text with rest") << "2023/05/06 anything" << "yyyy-MM-dd" << "2023-05-06" << true;
    // Shaped like a date, but month 13 does not exist: the result is empty, yet it counts as
    // formatted.
    QTest::newRow("invalid date text") << "2023-13-40" << "yyyy-MM-dd" << "" << true;
    QTest::newRow("not a date") << "tomorrow" << "yyyy-MM-dd" << "tomorrow" << false;

    // Times.
    QTest::newRow("date and time serial") << "45000.75" << "yyyy-MM-dd hh:mm" << "2023-03-15 18:00" << true;
    QTest::newRow("time serial") << "0.5" << "hh:mm:ss" << "12:00:00" << true;
    QTest::newRow("time text") << "10:20:30" << "hh:mm:ss" << "10:20:30" << true;
    // The letter m is the month in m/d/yy and the minutes after h. The AM/PM mark gives a
    // lower-case pm and turns 18:00 into 6:00.
    QTest::newRow("short time code") << "45000.75" << "m/d/yy h:mm AM/PM" << "3/15/23 6:00 pm" << true;
    QTest::newRow("minutes as nn") << "0.25" << "hh:nn" << "06:00" << true;
    QTest::newRow("date text with time") << "2023年5月6日 10:20" << "yyyy-MM-dd hh:mm" << "2023-05-06 10:20" << true;
    QTest::newRow("invalid time") << "99:99" << "hh:mm" << "" << true;
    // A time without a date falls on day 0 of the serials, 1899-12-30.
    QTest::newRow("time on the epoch") << "10:20" << "yyyy-MM-dd hh:mm" << "1899-12-30 10:20" << true;
    // Differs from a too large serial with a date-only code: with a time code the result is empty
    // and true, not the number and false.
    QTest::newRow("huge serial") << "9999999999999999" << "hh:mm" << "" << true;
    QTest::newRow("not a time") << "noon" << "hh:mm" << "noon" << false;
}

void TestVarFormat::format()
{
    QFETCH(QString, value);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QFETCH(bool, formatted);

    // Filled beforehand to show that format replaces the text in these rows, also when it returns
    // false and hands the value back.
    std::wstring out = L"stale";
    const bool bResult = VarFormat::format(value.toStdWString(), code.toStdWString(), &out);
    QCOMPARE(QString::fromStdWString(out), expected);
    QCOMPARE(bResult, formatted);
}

void TestVarFormat::emptyValueLeavesOutUntouched_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("code");
    QTest::newRow("empty value") << "" << "0.00";
    QTest::newRow("blank value") << "   " << "yyyy-MM-dd";
    QTest::newRow("empty code") << "12" << "";
}

// An empty or blank value, or an empty code, returns true without writing to out. A caller who
// reuses a string must therefore clear it first, or the previous cell's text stays in it.
void TestVarFormat::emptyValueLeavesOutUntouched()
{
    QFETCH(QString, value);
    QFETCH(QString, code);
    std::wstring out = L"untouched";
    QVERIFY(VarFormat::format(value.toStdWString(), code.toStdWString(), &out));
    QCOMPARE(QString::fromStdWString(out), QStringLiteral("untouched"));
}

void TestVarFormat::weekdayName()
{
    std::wstring out;
    // The code aaaa gives the full weekday name in the system locale, English here through
    // LC_ALL=C, while the Chinese characters of the code are copied as they are.
    QVERIFY(VarFormat::format(L"2023年5月6日", L"yyyy年M月d日 aaaa", &out));
    QCOMPARE(QString::fromStdWString(out), QStringLiteral("2023年5月6日 Saturday"));
}

// A grouped number is written as the process's locale writes numbers.
void TestVarFormat::groupingFollowsTheLocale()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::wstring out;
    const bool bFormatted = VarFormat::format(L"-1234.5", L"#,##0.00", &out);
    // The locale is put back before the checks, because a failing QVERIFY leaves the function at
    // once and the German locale would stay set.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(bFormatted);
    // German swaps the two separators: a point between the thousands and a comma before the
    // decimals.
    QCOMPARE(QString::fromStdWString(out), QStringLiteral("-1.234,50"));
}

QTEST_GUILESS_MAIN(TestVarFormat)
#include "tst_varformat.moc"
