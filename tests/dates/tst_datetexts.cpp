// Reading date and time texts: the date-time pattern with its derived format,
// and the os.time tables of a date or a time of day.

#include "jet/VXR/script/VXRScriptParser.h"

#include "testsupport.h"

#include <QDateTime>
#include <QtTest>

// The functions under test are static, so no parser and no Lua state is needed. Each reader is
// checked for its result and for what it does with unreadable text.
class TestDateTexts : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void notFoundKeepsOutValues();
    void dateTable_data();
    void dateTable();
    void timeTable_data();
    void timeTable();
};

void TestDateTexts::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("format");
    // Writing a second, fixed date shows that the format works in Qt and not just that its text is
    // as expected.
    QTest::addColumn<QString>("written");   // 2021-03-04 09:05:06 written with the format

    const QTime midnight(0, 0, 0);
    QTest::newRow("date with dashes") << "2020-01-05" << QDate(2020, 1, 5) << midnight << "yyyy-M-d" << "2021-3-4";
    // Month, day and time fields are single letters even where the text has leading zeros, so
    // 2021-03-04 is written as 2021/3/4.
    QTest::newRow("slashes and time") << "2020/01/05 08:03:07" << QDate(2020, 1, 5) << QTime(8, 3, 7)
                                      << "yyyy/M/d h:m:s" << "2021/3/4 9:5:6";
    QTest::newRow("ISO T") << "2020-01-05T08:03:07" << QDate(2020, 1, 5) << QTime(8, 3, 7) << "yyyy-M-dTh:m:s"
                           << "2021-3-4T9:5:6";
    QTest::newRow("Chinese units") << "2020年1月5日 8时3分7秒" << QDate(2020, 1, 5) << QTime(8, 3, 7)
                                   << "yyyy年M月d日 h时m分s秒" << "2021年3月4日 9时5分6秒";
    // A time counts only with its seconds; 08:30 is passed over, leaving midnight and a format
    // without time fields.
    QTest::newRow("time without seconds") << "2020-01-05 08:30" << QDate(2020, 1, 5) << midnight << "yyyy-M-d"
                                          << "2021-3-4";
    QTest::newRow("first of two dates") << "due 2020-1-5, paid 2020-2-1" << QDate(2020, 1, 5) << midnight
                                        << "yyyy-M-d" << "2021-3-4";
    // The shape matches, so the call still reports success; callers have to check the date for
    // validity themselves.
    QTest::newRow("impossible date") << "2020-13-01" << QDate() << midnight << "yyyy-M-d" << "2021-3-4";
    // An impossible time stays invalid and does not turn into midnight, which is kept for texts
    // without a time. The format has its time fields all the same.
    QTest::newRow("impossible time") << "2020-01-05 25:00:00" << QDate(2020, 1, 5) << QTime() << "yyyy-M-d h:m:s"
                                     << "2021-3-4 9:5:6";
    // The blanks between date and time go into the format one by one, tab included.
    QTest::newRow("blanks kept") << "2020-01-05  \t08:03:07" << QDate(2020, 1, 5) << QTime(8, 3, 7)
                                 << "yyyy-M-d  \th:m:s" << "2021-3-4  \t9:5:6";
}

void TestDateTexts::parse()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    QFETCH(QString, format);
    QFETCH(QString, written);

    QDate parsedDate;
    QTime parsedTime;
    QString strFormat;
    QVERIFY(CVXRScriptParser::dataTimeParseFormString(text, parsedDate, parsedTime, strFormat));
    // Validity is compared first, and the values only where a valid one is expected.
    QCOMPARE(parsedDate.isValid(), date.isValid());
    if (date.isValid())
        QCOMPARE(parsedDate, date);
    QCOMPARE(parsedTime.isValid(), time.isValid());
    if (time.isValid())
        QCOMPARE(parsedTime, time);
    QCOMPARE(strFormat, format);
    QCOMPARE(QDateTime(QDate(2021, 3, 4), QTime(9, 5, 6)).toString(strFormat), written);
}

void TestDateTexts::notFoundKeepsOutValues()
{
    // A two-digit year, dots as separators and an empty text are not matched.
    for (const QString& strText : {QStringLiteral("20-1-5"), QStringLiteral("20-01-05"),
                                   QStringLiteral("2020.01.05"), QString()}) {
        // Recognisable values, so that any write to the out parameters on failure shows up below.
        QDate date(1999, 9, 9);
        QTime time(1, 2, 3);
        QString strFormat = QStringLiteral("kept");
        QVERIFY2(!CVXRScriptParser::dataTimeParseFormString(strText, date, time, strFormat), qPrintable(strText));
        QCOMPARE(date, QDate(1999, 9, 9));
        QCOMPARE(time, QTime(1, 2, 3));
        QCOMPARE(strFormat, QStringLiteral("kept"));
    }
}

void TestDateTexts::dateTable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("warning");

    // Month and day keep their zeros, as the table is Lua source text; Lua reads 05 as decimal 5.
    QTest::newRow("ISO date") << "2020-05-06" << "{year=2020,month=05,day=06}" << QString();
    QTest::newRow("time dropped") << "2020-05-06 08:30:00" << "{year=2020,month=05,day=06}" << QString();
    QTest::newRow("ISO date-time") << "2020-05-06T08:30:00" << "{year=2020,month=05,day=06}" << QString();
    // Besides ISO, Qt's English text form of a date is read.
    QTest::newRow("text date") << "Wed May 6 08:30:00 2020" << "{year=2020,month=05,day=06}" << QString();
    // Empty and unreadable texts both give an empty table text and differ only in the warning.
    QTest::newRow("empty") << "" << "" << "\r\nEmpty string to QDateTime.\r\n";
    QTest::newRow("short month") << "2020-5-6" << "" << "\r\nInvalid QDateTime.\r\n";
}

void TestDateTexts::dateTable()
{
    QFETCH(QString, text);
    QFETCH(QString, table);
    QFETCH(QString, warning);

    // Also catches unwanted output: rows without a warning require that nothing at all was logged.
    VogTest::MessageCapture capture;
    QCOMPARE(CVXRScriptParser::QDateTime2LuaOSTimeTable(text), table);
    if (!warning.isEmpty())
        QVERIFY(capture.Contains(warning));
    else
        QVERIFY(capture.Messages().isEmpty());
}

void TestDateTexts::timeTable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("warning");

    // The time is set on 2 January 1970. On the 1st, an early hour in a zone ahead of UTC would
    // lie before the epoch: 05:00 at UTC+8 is 21:00 of the day before.
    QTest::newRow("seconds") << "08:05:09" << "{year=1970,month=1,day=2,hour=8,min=5,sec=9}" << QString();
    QTest::newRow("minutes") << "23:45" << "{year=1970,month=1,day=2,hour=23,min=45,sec=0}" << QString();
    // No date is skipped here, whereas QDateTime2LuaOSTimeTable drops a time after the date.
    QTest::newRow("date first") << "2020-05-06 08:05:09" << "" << "\r\nInvalid QDateTime.\r\n";
    QTest::newRow("empty") << "" << "" << "\r\nEmpty string to QDateTime.\r\n";
}

void TestDateTexts::timeTable()
{
    QFETCH(QString, text);
    QFETCH(QString, table);
    QFETCH(QString, warning);

    VogTest::MessageCapture capture;
    QCOMPARE(CVXRScriptParser::QTime2LuaOSTimeTable(text), table);
    if (!warning.isEmpty())
        QVERIFY(capture.Contains(warning));
    else
        QVERIFY(capture.Messages().isEmpty());
}

QTEST_GUILESS_MAIN(TestDateTexts)
#include "tst_datetexts.moc"
