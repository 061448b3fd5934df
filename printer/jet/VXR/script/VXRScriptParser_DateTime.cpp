// Built-in functions: Date and time functions.
//
// Dates go in and come out as texts. DateAdd .. WeekdayName compute their text
// here and hand it to the result chunk as a string literal; Date, Time, Now
// and year .. Second let os.date compute it inside the chunk.

#include "jet/VXR/script/VXRScriptParser.h"
#include "jet/script/LuaLiteral.h"

#include <QDateTime>
#include <QRegExp>
#include <QtDebug>

#include <limits>

namespace {

const char* const TooFewText = "At least one parameter.";
const char* const InvalidDateTimeText = "Invalid date time";

const char* const ChineseMonths[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "十一", "十二"};
const char* const ChineseWeekdays[] = {"日", "一", "二", "三", "四", "五", "六"};   // Sunday first

// Argument texts that are no decimal integer read as 0 (also 2.0, the text of a float).
int ToInt(const QString& strText)
{
    return strText.toInt(nullptr, 10);
}

struct DateTimeText
{
    QDate date;     // null when the text holds no date
    QTime time;     // invalid when the text holds no date or an impossible time
    QString strFormat;
};

DateTimeText ReadDateTime(const QString& strText)
{
    DateTimeText result;
    // Whether a date was found shows in the date itself, which stays null.
    CVXRScriptParser::dataTimeParseFormString(strText, result.date, result.time, result.strFormat);
    return result;
}

// A valid date whose time of day is impossible counts as its midnight.
QDateTime LocalDateTime(const DateTimeText& text)
{
    return QDateTime(text.date, text.time.isValid() ? text.time : QTime(0, 0), Qt::LocalTime);
}

// Position 1 to 7 of the date in the week beginning on nFirstDay (1 Sunday ..
// 7 Saturday); any other first day counts the week from Monday.
int WeekdayNumber(const QDate& date, int nFirstDay)
{
    const int nIsoDay = date.isValid() ? date.dayOfWeek() : 0;
    const int n = (nFirstDay >= 1 && nFirstDay <= 7) ? nIsoDay + 2 - nFirstDay : nIsoDay;
    if (n <= 0)
        return n + 7;
    if (n > 7)
        return n - 7;
    return n;
}

int ReturnChunkText(lua_State* L, const QString& strText, const char* szMember, QtMsgType level = QtInfoMsg)
{
    return CVXRScriptParser::ExecResultChunk(L, LuaStringLiteral(strText), szMember, level);
}

// DateAdd's shift; an invalid date-time when the code is none of the table or
// the shift leaves the range of the Qt calls.
QDateTime ShiftDateTime(const QDateTime& dateTime, const QString& strInterval, int n)
{
    // 64 bits: 3·n months or 3600·n seconds can exceed an int.
    const qint64 count = n;
    if (strInterval == QLatin1String("yyyy"))
        return dateTime.addYears(n);
    if (strInterval == QLatin1String("q") || strInterval == QLatin1String("m")) {
        const qint64 months = strInterval == QLatin1String("q") ? 3 * count : count;
        if (months < std::numeric_limits<int>::min() || months > std::numeric_limits<int>::max())
            return QDateTime();
        return dateTime.addMonths(static_cast<int>(months));
    }
    if (strInterval == QLatin1String("y") || strInterval == QLatin1String("d") || strInterval == QLatin1String("w"))
        return dateTime.addDays(count);
    if (strInterval == QLatin1String("ww"))
        return dateTime.addDays(7 * count);
    if (strInterval == QLatin1String("h"))
        return dateTime.addSecs(3600 * count);
    if (strInterval == QLatin1String("n"))
        return dateTime.addSecs(60 * count);
    if (strInterval == QLatin1String("s"))
        return dateTime.addSecs(count);
    return QDateTime();
}

// DateDiff's count from text 1 to text 2; false for a code none of the table.
bool DateDifference(const QString& strInterval, const DateTimeText& from, const DateTimeText& to, qint64& result)
{
    // A text without a date counts as year 0, month 0.
    const qint64 fromMonths = from.date.isValid() ? 12 * from.date.year() + from.date.month() : 0;
    const qint64 toMonths = to.date.isValid() ? 12 * to.date.year() + to.date.month() : 0;
    const bool bBothValid = from.date.isValid() && to.date.isValid();
    const qint64 days = bBothValid ? from.date.daysTo(to.date) : 0;
    const qint64 secs = bBothValid ? LocalDateTime(from).secsTo(LocalDateTime(to)) : 0;

    if (strInterval == QLatin1String("yyyy"))
        result = (to.date.isValid() ? to.date.year() : 0) - (from.date.isValid() ? from.date.year() : 0);
    else if (strInterval == QLatin1String("q"))
        result = (toMonths - fromMonths) / 3;
    else if (strInterval == QLatin1String("m"))
        result = toMonths - fromMonths;
    else if (strInterval == QLatin1String("y") || strInterval == QLatin1String("d"))
        result = days;
    else if (strInterval == QLatin1String("w"))
        result = days / 7;
    else if (strInterval == QLatin1String("ww"))
        result = days / 7 + 1;   // one more than "w", as the template language has it
    else if (strInterval == QLatin1String("h"))
        result = secs / 3600;
    else if (strInterval == QLatin1String("n"))
        result = secs / 60;
    else if (strInterval == QLatin1String("s"))
        result = secs;
    else
        return false;
    return true;
}

// DatePart's part; false for a code none of the table.
bool DatePartOf(const QString& strInterval, const DateTimeText& text, int nFirstDay, int& result)
{
    const QDate& date = text.date;
    const bool bValid = date.isValid();
    if (strInterval == QLatin1String("yyyy"))
        result = bValid ? date.year() : 0;
    else if (strInterval == QLatin1String("q"))
        result = bValid ? (date.month() + 2) / 3 : 0;
    else if (strInterval == QLatin1String("m"))
        result = bValid ? date.month() : 0;
    else if (strInterval == QLatin1String("y"))
        result = bValid ? date.dayOfYear() : 1;
    else if (strInterval == QLatin1String("d"))
        result = bValid ? date.day() : 0;
    else if (strInterval == QLatin1String("w"))
        result = WeekdayNumber(date, nFirstDay);
    else if (strInterval == QLatin1String("ww"))
        result = bValid ? date.weekNumber() : 0;
    else if (strInterval == QLatin1String("h"))
        result = text.time.isValid() ? text.time.hour() : -1;
    else if (strInterval == QLatin1String("n"))
        result = text.time.isValid() ? text.time.minute() : -1;
    else if (strInterval == QLatin1String("s"))
        result = text.time.isValid() ? text.time.second() : -1;
    else
        return false;
    return true;
}

// year .. Second: the first argument's date or time turned into an os.time
// table, written back by os.date in the given format.
int OsDatePartOf(lua_State* L, QString (*pToTable)(const QString&), const char* szFormat, const char* szMember,
                 QtMsgType level)
{
    if (lua_gettop(L) < 1)
        return CVXRScriptParser::ReturnText(L, QLatin1String(TooFewText));
    const int nType = lua_type(L, 1);
    if (nType != LUA_TNUMBER && nType != LUA_TSTRING) {
        if (level == QtCriticalMsg)
            qCritical() << "\r\n\r\nParameter Type " << nType << "\n";
        else
            qInfo() << "\r\n\r\nParameter Type " << nType << "\n";
        return CVXRScriptParser::ReturnText(L, QStringLiteral("Paramter must be a valid expr."));
    }
    const QString strTable = pToTable(CVXRScriptParser::getParameterValue(L, 1));
    if (strTable.isEmpty()) {
        qWarning() << "\r\nInvalid date time.\r\n";
        return CVXRScriptParser::ReturnText(L, QLatin1String(InvalidDateTimeText));
    }
    // The table holds digits only (see the table functions).
    return CVXRScriptParser::ExecResultChunk(
        L, QStringLiteral("os.date(\"%1\", os.time(%2))").arg(QLatin1String(szFormat), strTable), szMember, level);
}

// Date, Time, Now: the clock, in local time; arguments are ignored.
int OsDateNow(lua_State* L, const char* szFormat, const char* szMember)
{
    return CVXRScriptParser::ExecResultChunk(L, QStringLiteral("os.date(\"%1\")").arg(QLatin1String(szFormat)),
                                             szMember);
}

bool ArgumentCountIn(lua_State* L, int nMin, int nMax)
{
    const int nCount = lua_gettop(L);
    return nCount >= nMin && nCount <= nMax;
}

}  // namespace

int CVXRScriptParser::year(lua_State* L)
{
    return OsDatePartOf(L, &QDateTime2LuaOSTimeTable, "%Y", "Year", QtInfoMsg);
}

int CVXRScriptParser::month(lua_State* L)
{
    return OsDatePartOf(L, &QDateTime2LuaOSTimeTable, "%m", "Month", QtInfoMsg);
}

int CVXRScriptParser::day(lua_State* L)
{
    return OsDatePartOf(L, &QDateTime2LuaOSTimeTable, "%d", "Day", QtInfoMsg);
}

int CVXRScriptParser::Hour(lua_State* L)
{
    return OsDatePartOf(L, &QTime2LuaOSTimeTable, "%H", "Hour", QtCriticalMsg);
}

int CVXRScriptParser::Minute(lua_State* L)
{
    return OsDatePartOf(L, &QTime2LuaOSTimeTable, "%M", "Minute", QtCriticalMsg);
}

int CVXRScriptParser::Second(lua_State* L)
{
    return OsDatePartOf(L, &QTime2LuaOSTimeTable, "%S", "Second", QtCriticalMsg);
}

int CVXRScriptParser::Date(lua_State* L)
{
    return OsDateNow(L, "%Y/%m/%d", "Date");
}

int CVXRScriptParser::Time(lua_State* L)
{
    return OsDateNow(L, "%H:%M:%S", "Time");
}

int CVXRScriptParser::Now(lua_State* L)
{
    return OsDateNow(L, "%Y/%m/%d %H:%M:%S", "Now");
}

int CVXRScriptParser::DateAdd(lua_State* L)
{
    if (!ArgumentCountIn(L, 3, 3))
        return ReturnText(L, QLatin1String(TooFewText));
    if (!checkParameter(L))
        return 1;
    const QString strInterval = getParameterValue(L, 1);
    const int n = ToInt(getParameterValue(L, 2));
    const DateTimeText text = ReadDateTime(getParameterValue(L, 3));

    const QDateTime dateTime = LocalDateTime(text);
    QString strResult;
    if (dateTime.isValid()) {
        const QDateTime shifted = ShiftDateTime(dateTime, strInterval, n);
        if (shifted.isValid())
            strResult = shifted.toString(text.strFormat);
    }
    return ReturnChunkText(L, strResult, "DateAdd");
}

int CVXRScriptParser::DateDiff(lua_State* L)
{
    // The fourth and fifth arguments (first day of week and of year) are accepted and not used.
    if (!ArgumentCountIn(L, 3, 5))
        return ReturnText(L, QLatin1String(TooFewText));
    if (!checkParameter(L))
        return 1;
    const QString strInterval = getParameterValue(L, 1);
    const DateTimeText from = ReadDateTime(getParameterValue(L, 2));
    const DateTimeText to = ReadDateTime(getParameterValue(L, 3));

    qint64 difference = 0;
    const QString strResult = DateDifference(strInterval, from, to, difference) ? QString::number(difference) : QString();
    return ReturnChunkText(L, strResult, "DateDiff");
}

int CVXRScriptParser::DatePart(lua_State* L)
{
    if (!ArgumentCountIn(L, 2, 4))
        return ReturnText(L, QLatin1String(TooFewText));
    if (!checkParameter(L))
        return 1;
    const QString strInterval = getParameterValue(L, 1);
    const DateTimeText text = ReadDateTime(getParameterValue(L, 2));
    int nFirstDay = ToInt(getParameterValue(L, 3));
    if (nFirstDay == 0)
        nFirstDay = 1;

    int nPart = 0;
    const QString strResult = DatePartOf(strInterval, text, nFirstDay, nPart) ? QString::number(nPart) : QString();
    return ReturnChunkText(L, strResult, "DatePart");
}

int CVXRScriptParser::IsDate(lua_State* L)
{
    if (!ArgumentCountIn(L, 1, 1))
        return ReturnText(L, QLatin1String(TooFewText));
    if (!checkParameter(L))
        return 1;
    const DateTimeText text = ReadDateTime(getParameterValue(L, 1));
    const bool bDate = text.date.isValid() && text.time.isValid();
    return ReturnChunkText(L, bDate ? QStringLiteral("True") : QStringLiteral("False"), "IsDate", QtCriticalMsg);
}

int CVXRScriptParser::DateValue(lua_State* L)
{
    if (!ArgumentCountIn(L, 1, 1))
        return ReturnText(L, QLatin1String(TooFewText));
    if (!checkParameter(L))
        return 1;
    // The year is optional here: 5/6 is 6 May 2000, 20-5-6 is 6 May 2020.
    QRegExp pattern(QStringLiteral("((\\d{1,4})(-|/|年)|)(\\d{1,2})(-|/|月)(\\d{1,2})(日|)"), Qt::CaseSensitive,
                    QRegExp::RegExp);
    QString strResult;
    if (pattern.indexIn(getParameterValue(L, 1), 0) >= 0) {
        int nYear = pattern.cap(1).isEmpty() ? 0 : ToInt(pattern.cap(2));
        if (nYear < 100)
            nYear += 2000;
        const QDate date(nYear, ToInt(pattern.cap(4)), ToInt(pattern.cap(6)));
        if (date.isValid())
            strResult = date.toString(QStringLiteral("yyyy/M/d"));
    }
    return ReturnChunkText(L, strResult, "DateValue");
}

int CVXRScriptParser::TimeValue(lua_State* L)
{
    if (!ArgumentCountIn(L, 1, 1))
        return ReturnText(L, QLatin1String(TooFewText));
    if (!checkParameter(L))
        return 1;
    QRegExp pattern(QStringLiteral("(\\d{1,2})(:|时)(\\d{1,2})(:|分|)((\\d{1,2})|)(秒|)( PM| AM|)"),
                    Qt::CaseSensitive, QRegExp::RegExp);
    QString strResult;
    if (pattern.indexIn(getParameterValue(L, 1), 0) >= 0) {
        int nHour = ToInt(pattern.cap(1));
        // 12 PM is noon and 12 AM the hour after midnight; other hours move by 12 after PM.
        const QString strHalf = pattern.cap(8);
        if (strHalf == QLatin1String(" PM") && nHour != 12)
            nHour += 12;
        else if (strHalf == QLatin1String(" AM") && nHour == 12)
            nHour = 0;
        const QTime time(nHour, ToInt(pattern.cap(3)), ToInt(pattern.cap(5)));
        if (time.isValid())
            strResult = time.toString(QStringLiteral("h:mm:ss"));
    }
    return ReturnChunkText(L, strResult, "TimeValue");
}

int CVXRScriptParser::DateSerial(lua_State* L)
{
    if (!ArgumentCountIn(L, 3, 3))
        return ReturnText(L, QLatin1String(TooFewText));
    if (!checkParameter(L))
        return 1;
    // Not checked or normalised: 2020/13/40 stays as written.
    const QString strResult = QStringLiteral("%1/%2/%3")
                                  .arg(getParameterValue(L, 1), getParameterValue(L, 2), getParameterValue(L, 3));
    return ReturnChunkText(L, strResult, "DateSerial");
}

int CVXRScriptParser::TimeSerial(lua_State* L)
{
    if (!ArgumentCountIn(L, 3, 3))
        return ReturnText(L, QLatin1String(TooFewText));
    if (!checkParameter(L))
        return 1;
    const QString strResult = QStringLiteral("%1:%2:%3")
                                  .arg(getParameterValue(L, 1), getParameterValue(L, 2), getParameterValue(L, 3));
    return ReturnChunkText(L, strResult, "TimeSerial");
}

int CVXRScriptParser::Weekday(lua_State* L)
{
    if (!ArgumentCountIn(L, 1, 2))
        return ReturnText(L, QLatin1String(TooFewText));
    if (!checkParameter(L))
        return 1;
    int nFirstDay = ToInt(getParameterValue(L, 2));
    if (nFirstDay == 0)
        nFirstDay = 2;   // weeks begin on Monday unless told otherwise
    QString strResult;
    if (nFirstDay >= 1 && nFirstDay <= 7)
        strResult = QString::number(WeekdayNumber(ReadDateTime(getParameterValue(L, 1)).date, nFirstDay));
    return ReturnChunkText(L, strResult, "Weekday");
}

int CVXRScriptParser::MonthName(lua_State* L)
{
    if (!ArgumentCountIn(L, 1, 2))
        return ReturnText(L, QLatin1String(TooFewText));
    if (!checkParameter(L))
        return 1;
    QString strMonth = getParameterValue(L, 1);
    if (getParameterValue(L, 2) != QLatin1String("true")) {
        const int nMonth = ToInt(strMonth);
        if (nMonth >= 1 && nMonth <= 12)
            strMonth = QString::fromUtf8(ChineseMonths[nMonth - 1]);
    }
    return ReturnChunkText(L, strMonth + QStringLiteral("月"), "MonthName");
}

int CVXRScriptParser::WeekdayName(lua_State* L)
{
    if (!ArgumentCountIn(L, 1, 3))
        return ReturnText(L, QLatin1String(TooFewText));
    if (!checkParameter(L))
        return 1;
    const int nNumber = ToInt(getParameterValue(L, 1));
    const bool bShort = getParameterValue(L, 2) == QLatin1String("true");
    int nFirstDay = ToInt(getParameterValue(L, 3));

    QString strResult;
    if (nFirstDay >= 0 && nFirstDay <= 7 && nNumber >= 1 && nNumber <= 7) {
        if (nFirstDay == 0)
            nFirstDay = 1;   // weeks begin on Sunday unless told otherwise
        const int nSundayBased = (nNumber + nFirstDay - 2) % 7;
        strResult = (bShort ? QStringLiteral("周") : QStringLiteral("星期"))
                    + QString::fromUtf8(ChineseWeekdays[nSundayBased]);
    }
    return ReturnChunkText(L, strResult, "WeekdayName");
}
