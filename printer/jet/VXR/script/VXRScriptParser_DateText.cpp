// Date and time texts: reading the dates that template expressions hand to the
// date built-ins, and the os.time tables that year .. Second put into Lua.

#include "jet/VXR/script/VXRScriptParser.h"

#include <QDateTime>
#include <QRegExp>
#include <QtDebug>

namespace {

// A date with a four-digit year, optionally followed by a whole time of day.
// Groups: 2 year, 3 and 5 separators, 4 month, 6 day, 7 "日", 8 what lies
// between date and time, 9 the time, 10 hour, 11 and 13 separators, 12 minute,
// 14 second, 15 "秒".
const QString DateTimePattern = QStringLiteral(
    "((\\d{4})(-|/|年)(\\d{1,2})(-|/|月)(\\d{1,2})(日|))(\\s+|T|)"
    "((\\d{1,2})(:|时)(\\d{1,2})(:|分)(\\d{1,2})(秒|)|)");

void WarnEmptyText()
{
    qWarning() << "\r\nEmpty string to QDateTime.\r\n";
}

void WarnInvalidText()
{
    qWarning() << "\r\nInvalid QDateTime.\r\n";
}

}  // namespace

bool CVXRScriptParser::dataTimeParseFormString(const QString& strText, QDate& date, QTime& time, QString& strFormat)
{
    // A QRegExp keeps the captures of its last match: one per call, never shared.
    QRegExp pattern(DateTimePattern, Qt::CaseSensitive, QRegExp::RegExp);
    if (pattern.indexIn(strText, 0) < 0)
        return false;

    // Groups that took no part in the match are empty and read as 0, so a
    // date alone comes with 00:00:00.
    date = QDate(pattern.cap(2).toInt(nullptr, 10), pattern.cap(4).toInt(nullptr, 10),
                 pattern.cap(6).toInt(nullptr, 10));
    time = QTime(pattern.cap(10).toInt(nullptr, 10), pattern.cap(12).toInt(nullptr, 10),
                 pattern.cap(14).toInt(nullptr, 10), 0);

    // The text's own separators and unit characters stand between Qt's format
    // letters, so a computed result is written in the style of the text. The
    // multi-argument arg() fills all places at once: a separator is never
    // read as a place marker.
    if (!pattern.cap(9).isEmpty()) {
        strFormat = QStringLiteral("yyyy%1M%2d%3%4h%5m%6s%7")
                        .arg(pattern.cap(3), pattern.cap(5), pattern.cap(7), pattern.cap(8), pattern.cap(11),
                             pattern.cap(13), pattern.cap(15));
    } else {
        strFormat = QStringLiteral("yyyy%1M%2d%3").arg(pattern.cap(3), pattern.cap(5), pattern.cap(7));
    }
    return true;
}

QString CVXRScriptParser::QDateTime2LuaOSTimeTable(const QString& strText)
{
    if (strText.isEmpty()) {
        WarnEmptyText();
        return QString();
    }
    QDateTime dateTime = QDateTime::fromString(strText, Qt::TextDate);
    if (!dateTime.isValid())
        dateTime = QDateTime::fromString(strText, Qt::ISODate);
    if (!dateTime.isValid()) {
        WarnInvalidText();
        return QString();
    }
    // Digits only: the table text is Lua source, and nothing of the argument
    // text itself reaches it.
    const QDate date = dateTime.date();
    return QStringLiteral("{year=%1,month=%2,day=%3}")
        .arg(date.toString(QStringLiteral("yyyy")), date.toString(QStringLiteral("MM")),
             date.toString(QStringLiteral("dd")));
}

QString CVXRScriptParser::QTime2LuaOSTimeTable(const QString& strText)
{
    if (strText.isEmpty()) {
        WarnEmptyText();
        return QString();
    }
    QTime time = QTime::fromString(strText, Qt::TextDate);
    if (!time.isValid())
        time = QTime::fromString(strText, Qt::ISODate);
    if (!time.isValid()) {
        WarnInvalidText();
        return QString();
    }
    // 2 January, not 1 January 1970: os.time of a time of day on the first day
    // could fall before the epoch in a zone east of Greenwich.
    return QStringLiteral("{year=1970,month=1,day=2,hour=%1,min=%2,sec=%3}")
        .arg(time.toString(QStringLiteral("H")), time.toString(QStringLiteral("m")),
             time.toString(QStringLiteral("s")));
}
