#include "PrintObject/VarFormat.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTime>

#include <cmath>
#include <cstdlib>

namespace {

enum class CodeKind { Number, Date, Time };

// Spreadsheet serials count days from this date (day 1 is 1899-12-31).
const QDate kSerialEpoch(1899, 12, 30);
// Serial of 9999-12-31, the last date a date code writes.
const qint64 kLastSerial = 2958465;
// Beyond this many days every date is out of Qt's range; stopping here keeps
// the day arithmetic from overflowing.
const qint64 kDayLimit = 1000000000000LL;

const QRegularExpression& SerialPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?(\\d+)(\\.\\d+)?$"));
    return pattern;
}

struct CodeClass {
    CodeKind eKind = CodeKind::Number;
    bool bDateFlag = false;
    bool bTimePart = false;
};

// The code letter that comes first decides the kind; none means a number.
CodeClass ClassifyCode(const QString& strCode)
{
    struct Letter { QChar ch; CodeKind eKind; };
    static const Letter kLetters[] = {
        {QLatin1Char('0'), CodeKind::Number}, {QLatin1Char('#'), CodeKind::Number},
        {QLatin1Char('c'), CodeKind::Date}, {QLatin1Char('d'), CodeKind::Date}, {QLatin1Char('e'), CodeKind::Date},
        {QLatin1Char('g'), CodeKind::Date}, {QLatin1Char('q'), CodeKind::Date}, {QLatin1Char('w'), CodeKind::Date},
        {QLatin1Char('y'), CodeKind::Date},
        {QLatin1Char('h'), CodeKind::Time}, {QLatin1Char('m'), CodeKind::Time}, {QLatin1Char('n'), CodeKind::Time},
        {QLatin1Char('s'), CodeKind::Time},
    };
    CodeClass result;
    int nFirst = -1;
    bool bAnyTimeLetter = false;
    for (const Letter& letter : kLetters) {
        const int nPos = strCode.indexOf(letter.ch);
        if (nPos < 0)
            continue;
        if (letter.eKind == CodeKind::Time)
            bAnyTimeLetter = true;
        if (nFirst < 0 || nPos < nFirst) {
            nFirst = nPos;
            result.eKind = letter.eKind;
        }
    }
    result.bDateFlag = result.eKind == CodeKind::Date;
    result.bTimePart = result.eKind == CodeKind::Time || (result.bDateFlag && bAnyTimeLetter);
    return result;
}

// A short time code ("m/d/yy h:mm AM/PM", "hh:nn:ss") in Qt's terms: a leading
// month "m" becomes "M", minutes "mm", and the am/pm marker "ap". Empty when
// the code has another shape.
QString TimeCodeForQt(const QString& strCode)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(m?)(/?)(d?)(/?)((?:yy)?)(\\s?)(hh|h):(?:mm|nn)(:?)((?:ss)?)(\\s?)((?:AMPM|AM/PM)?)$"));
    const QRegularExpressionMatch match = pattern.match(strCode);
    if (!match.hasMatch())
        return QString();
    QString strQt = match.captured(1).isEmpty() ? QString() : QStringLiteral("M");
    for (int i = 2; i <= 7; ++i)
        strQt += match.captured(i);
    strQt += QStringLiteral(":mm");
    for (int i = 8; i <= 10; ++i)
        strQt += match.captured(i);
    if (!match.captured(11).isEmpty())
        strQt += QStringLiteral("ap");
    return strQt;
}

// Whole days from the epoch, or an invalid date when out of range.
QDate SerialDate(qint64 nDays)
{
    if (nDays > kDayLimit || nDays < -kDayLimit)
        return QDate();
    return kSerialEpoch.addDays(nDays);
}

// Time of day of a serial's fraction, truncated to whole seconds.
QTime SerialTime(const QString& strFraction)
{
    if (strFraction.isEmpty())
        return QTime(0, 0, 0);
    const double dDay = (QLatin1Char('0') + strFraction).toDouble();
    const double dHours = dDay * 24;
    const int nHours = static_cast<int>(dHours);
    const double dMinutes = (dHours - nHours) * 60;
    const int nMinutes = static_cast<int>(dMinutes);
    const int nSeconds = static_cast<int>((dMinutes - nMinutes) * 60);
    return QTime(nHours, nMinutes, nSeconds);
}

bool TimeRoad(const QString& strValue, QString strCode, bool bDateFlag, QString& strText)
{
    const QString strQtCode = TimeCodeForQt(strCode);
    if (!strQtCode.isEmpty())
        strCode = strQtCode;

    const QRegularExpressionMatch serial = SerialPattern().match(strValue);
    if (serial.hasMatch()) {
        bool bOk = false;
        const qint64 nDays = serial.captured(1).toLongLong(&bOk);   // the sign plays no part
        if (!bOk)
            return false;
        strText = QDateTime(SerialDate(nDays), SerialTime(serial.captured(2))).toString(strCode);
        return true;
    }

    static const QRegularExpression dateTimePattern(QStringLiteral(
        "^(?:(\\d{4})?[-/年]?(\\d{1,2})?[-/月]?(\\d{1,2})?日)?\\s?(\\d{1,2})?:?(\\d{1,2})?:?(\\d{1,2})?$"));
    const QRegularExpressionMatch match = dateTimePattern.match(strValue);
    if (!match.hasMatch())
        return false;
    // Missing numbers count as 0.
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(), 0);
    if (date.isValid() && time.isValid())
        strText = QDateTime(date, time).toString(strCode);
    else if (date.isValid())
        strText = date.toString(strCode);
    else if (time.isValid())
        strText = bDateFlag ? QDateTime(kSerialEpoch, time).toString(strCode) : time.toString(strCode);
    else
        strText.clear();
    return true;
}

bool DateRoad(const QString& strValue, QString strCode, QString& strText)
{
    // A long date code ending in "aaaa" asks for the weekday name.
    static const QRegularExpression weekdayCode(QStringLiteral("^yyyy.(?:MM|M).(?:dd|d)日?\\s?aaaa$"));
    if (weekdayCode.match(strCode).hasMatch())
        strCode.replace(strCode.indexOf(QStringLiteral("aaaa")), 4, QStringLiteral("dddd"));

    const QRegularExpressionMatch serial = SerialPattern().match(strValue);
    if (serial.hasMatch()) {
        bool bOk = false;
        const QString strWhole = strValue.left(strValue.length() - serial.captured(2).length());
        const qint64 nDays = strWhole.toLongLong(&bOk);
        if (!bOk || nDays > kLastSerial)
            return false;
        strText = SerialDate(nDays).toString(strCode);
        return true;
    }

    static const QRegularExpression datePattern(QStringLiteral("^(\\d{4})[-/年](\\d{1,2})[-/月](\\d{1,2})日?"));
    const QRegularExpressionMatch match = datePattern.match(strValue);
    if (!match.hasMatch())
        return false;
    strText = QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()).toString(strCode);
    return true;
}

bool IsPlaceholder(QChar ch)
{
    return ch == QLatin1Char('0') || ch == QLatin1Char('#') || ch == QLatin1Char('|');
}

// Inserts at nPos; nothing before the start, blanks up to a position past the end.
void InsertLiteral(QString& strText, int nPos, const QString& strLiteral)
{
    if (nPos < 0)
        return;
    if (nPos > strText.length())
        strText = strText.leftJustified(nPos, QLatin1Char(' '));
    strText.insert(nPos, strLiteral);
}

// Places the literal runs of the code around the digits, counting positions
// from the decimal point. A text without a point counts from a point after its
// last digit, so the prefixes, infixes and suffixes of codes without decimals
// keep their places.
void PlaceLiterals(const QString& strCode, int nDecimals, QString& strText)
{
    QStringList entries;
    QString strRun;
    for (const QChar ch : strCode) {
        if (!IsPlaceholder(ch)) {
            strRun += ch;
            continue;
        }
        if (!strRun.isEmpty())
            entries.append(strRun);
        strRun.clear();
        entries.append(QString());
    }
    if (!strRun.isEmpty())
        entries.append(strRun);
    entries.append(QString());

    int nPoint = entries.indexOf(QStringLiteral("."));
    const int nShift = nDecimals == 0 ? 1 : 0;
    if (nPoint < 0)
        nPoint = entries.size() - 1;

    for (int k = nPoint - 1; k >= 0; --k) {
        if (entries.at(k).isEmpty())
            continue;
        bool bEmptyBefore = false;
        for (int i = 0; i < k && !bEmptyBefore; ++i)
            bEmptyBefore = entries.at(i).isEmpty();
        const int j = nPoint - k;
        const int nPos = bEmptyBefore ? strText.length() + nShift - nDecimals - j : 0;
        InsertLiteral(strText, nPos, entries.at(k));
    }
    int nSkipped = 0;
    for (int k = nPoint + 1; k < entries.size() - 1; ++k) {
        if (entries.at(k).isEmpty())
            ++nSkipped;
        else
            InsertLiteral(strText, strText.length() + nSkipped - nDecimals, entries.at(k));
    }
}

bool NumberRoad(const QString& strValue, const QString& strCode, QString& strText)
{
    static const QRegularExpression numberPattern(QStringLiteral("^[+-]?\\d*(\\.\\d+)?$"));
    if (!numberPattern.match(strValue).hasMatch())
        return false;

    // The negative section: an optional ";" with what follows it, then a part
    // in parentheses. Only the section goes; the positive code before it stays.
    static const QRegularExpression negativeSection(QStringLiteral("(?:;[^)]*)?\\([^)]*\\)"));
    QString strReduced = strCode;
    strReduced.remove(negativeSection);
    const bool bNegativeSection = strReduced != strCode;

    const bool bGrouped = strReduced.contains(QLatin1Char(','));
    strReduced.remove(QLatin1Char(','));

    static const QRegularExpression decimalRun(QStringLiteral("\\.([0#|]+)"));
    int nDecimals = 0;
    for (auto it = decimalRun.globalMatch(strReduced); it.hasNext();)
        nDecimals += it.next().capturedLength(1);

    bool bOk = false;
    double dValue = strValue.toDouble(&bOk);
    if (!bOk || !std::isfinite(dValue))
        return false;
    // "%" scales unless a decimal point comes first after it.
    const int nPoint = strCode.indexOf(QLatin1Char('.'));
    const int nPercent = strCode.indexOf(QLatin1Char('%'));
    if (nPercent >= 0 && (nPoint < 0 || nPoint < nPercent))
        dValue *= 100;
    const bool bParentheses = bNegativeSection && dValue < 0;
    if (bParentheses)
        dValue = std::fabs(dValue);

    if (bGrouped) {
        // A code asks for grouping with ","; the C locale would leave it out.
        QLocale locale;
        locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
        strText = locale.toString(dValue, 'f', nDecimals);
    } else {
        strText = QString::number(dValue, 'f', nDecimals);
    }
    PlaceLiterals(strReduced, nDecimals, strText);
    if (bParentheses)
        strText = QLatin1Char('(') + strText + QLatin1Char(')');
    return true;
}

}  // namespace

bool VarFormat::format(std::wstring value, std::wstring code, std::wstring* out)
{
    const QString strValue = QString::fromStdWString(value).trimmed();
    const QString strCode = QString::fromStdWString(code);
    if (strValue.isEmpty() || strCode.isEmpty())
        return true;

    const CodeClass codeClass = ClassifyCode(strCode);
    QString strText;
    bool bFormatted = false;
    if (codeClass.eKind == CodeKind::Number)
        bFormatted = NumberRoad(strValue, strCode, strText);
    else if (codeClass.bTimePart || !TimeCodeForQt(strCode).isEmpty())
        bFormatted = TimeRoad(strValue, strCode, codeClass.bDateFlag, strText);
    else
        bFormatted = DateRoad(strValue, strCode, strText);

    *out = (bFormatted ? strText : strValue).toStdWString();
    return bFormatted;
}
