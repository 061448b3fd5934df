// Built-in functions: Format functions.
//
// Amounts, numbers and percentages are written here, not by Lua or a locale:
// a point for the decimals and "," between groups of three digits always,
// whatever locale the process runs under.

#include "jet/VXR/script/VXRScriptParser.h"
#include "jet/script/LuaLiteral.h"

#include <QDateTime>
#include <QtDebug>

#include <charconv>
#include <cmath>
#include <string>

namespace {

const char* const TooFewText = "At least one parameter.";

// Fractional digits of the exact decimal expansion of any double.
constexpr int ExactFractionDigits = 1074;

struct NumberStyle
{
    QString strPositive;   // %1 stands for the number text
    QString strNegative;
    QString strParentheses;
    bool bGroupingByDefault;
    const char* szMember;
};

// The exact decimal digits of a finite, non-negative value rounded to
// nDecimals places, half away from zero on the stored double (0.125 gives
// 0.13, while 9.995, stored just below the half, gives 9.99). Returns the
// integer digits and the fraction digits; false when the value cannot be written.
bool RoundedDigits(double dValue, int nDecimals, std::string& strInteger, std::string& strFraction)
{
    // Room for the largest double's 309 integer digits, the point and every fraction digit.
    char buffer[320 + ExactFractionDigits];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), dValue, std::chars_format::fixed,
                                      ExactFractionDigits);
    if (result.ec != std::errc())
        return false;   // cannot happen for a finite double: the buffer holds the longest one
    std::string strExact(buffer, result.ptr);
    const std::string::size_type nPoint = strExact.find('.');
    strInteger = strExact.substr(0, nPoint);
    std::string strAllFraction = strExact.substr(nPoint + 1);
    if (static_cast<std::string::size_type>(nDecimals) > strAllFraction.size())
        strAllFraction.append(nDecimals - strAllFraction.size(), '0');   // exact: only zeros follow

    strFraction = strAllFraction.substr(0, nDecimals);
    const bool bRoundUp = static_cast<std::string::size_type>(nDecimals) < strAllFraction.size()
                          && strAllFraction[nDecimals] >= '5';
    if (!bRoundUp)
        return true;

    // Carry from the last fraction digit into the integer part (1.999 gives 2.00).
    std::string strDigits = strInteger + strFraction;
    int i = static_cast<int>(strDigits.size()) - 1;
    for (; i >= 0 && strDigits[i] == '9'; --i)
        strDigits[i] = '0';
    if (i >= 0)
        ++strDigits[i];
    else
        strDigits.insert(strDigits.begin(), '1');
    strInteger = strDigits.substr(0, strDigits.size() - nDecimals);
    strFraction = strDigits.substr(strDigits.size() - nDecimals);
    return true;
}

QString GroupedByThousands(const std::string& strDigits)
{
    QString strGrouped;
    const int nLength = static_cast<int>(strDigits.size());
    for (int i = 0; i < nLength; ++i) {
        if (i > 0 && (nLength - i) % 3 == 0)
            strGrouped += QLatin1Char(',');
        strGrouped += QLatin1Char(strDigits[i]);
    }
    return strGrouped;
}

// The text of the number formats' arguments: value, decimals, leading digit,
// parentheses, grouping. Empty for a value that is not finite, which has no
// amount to write. The integer part has as many digits as it needs.
QString FormatAmount(double dValue, const QStringList& texts, const NumberStyle& style)
{
    if (!std::isfinite(dValue))
        return QString();

    int nDecimals = 2;
    if (!texts.at(1).isEmpty())
        nDecimals = texts.at(1).toInt(nullptr, 10);   // 2.0 or abc: no decimals
    if (nDecimals < 0)
        nDecimals = 6;
    const bool bLeadingDigit = texts.at(2) != QLatin1String("0");
    const bool bGrouping = style.bGroupingByDefault ? texts.at(4) != QLatin1String("0") : texts.at(4) == QLatin1String("-1");

    // The form is chosen before rounding, so -0.001 stays negative as -0.00.
    const QString* pForm = &style.strPositive;
    if (dValue < 0 && texts.at(3) == QLatin1String("-1")) {
        pForm = &style.strParentheses;
        dValue = -dValue;
    } else if (dValue < 0) {
        pForm = &style.strNegative;
        dValue = -dValue;
    }

    std::string strInteger;
    std::string strFraction;
    if (!RoundedDigits(dValue, nDecimals, strInteger, strFraction))
        return QString();

    QString strNumber;
    if (strInteger != "0" || bLeadingDigit)
        strNumber = bGrouping ? GroupedByThousands(strInteger) : QString::fromStdString(strInteger);
    if (nDecimals > 0)
        strNumber += QLatin1Char('.') + QString::fromStdString(strFraction);
    return pForm->arg(strNumber);
}

int FormatNumberBuiltin(lua_State* L, double dScale, const NumberStyle& style)
{
    const int nCount = lua_gettop(L);
    if (nCount < 1 || nCount > 5)
        return CVXRScriptParser::ReturnText(L, QLatin1String(TooFewText));
    if (!CVXRScriptParser::checkParameter(L))
        return 1;

    QStringList texts;
    for (int i = 1; i <= 5; ++i)
        texts << CVXRScriptParser::getParameterValue(L, i);   // absent arguments read as empty texts
    // QString::toDouble reads the C form whatever the locale; no number counts as 0.
    const double dValue = texts.at(0).toDouble() * dScale;
    const QString strResult = FormatAmount(dValue, texts, style);
    return CVXRScriptParser::ExecResultChunk(L, LuaStringLiteral(strResult), style.szMember);
}

}  // namespace

int CVXRScriptParser::FormatCurrency(lua_State* L)
{
    static const NumberStyle Style{QStringLiteral("¥%1"), QStringLiteral("¥-%1"), QStringLiteral("(¥%1)"), false,
                                   "FormatCurrency"};
    return FormatNumberBuiltin(L, 1.0, Style);
}

int CVXRScriptParser::FormatNumber(lua_State* L)
{
    static const NumberStyle Style{QStringLiteral("%1"), QStringLiteral("-%1"), QStringLiteral("(%1)"), false,
                                   "FormatNumber"};
    return FormatNumberBuiltin(L, 1.0, Style);
}

int CVXRScriptParser::FormatPercent(lua_State* L)
{
    static const NumberStyle Style{QStringLiteral("%1%"), QStringLiteral("-%1%"), QStringLiteral("(%1%)"), true,
                                   "FormatPercent"};
    return FormatNumberBuiltin(L, 100.0, Style);
}

int CVXRScriptParser::FormatDateTime(lua_State* L)
{
    const int nCount = lua_gettop(L);
    if (nCount < 1 || nCount > 2)
        return ReturnText(L, QLatin1String(TooFewText));
    if (!checkParameter(L))
        return 1;

    QDate date;
    QTime time;
    QString strUnusedFormat;
    // A text without a date leaves both invalid; one without a time of day comes with 00:00:00.
    dataTimeParseFormString(getParameterValue(L, 1), date, time, strUnusedFormat);

    const QString strNamed = getParameterValue(L, 2);
    QString strResult;
    if (strNamed.isEmpty() || strNamed == QLatin1String("0")) {
        // Date and time written side by side: the text read, not a clock, so
        // no local-time adjustment can move it.
        if (date.isValid())
            strResult = date.toString(QStringLiteral("yyyy/M/d ")) +
                        (time.isValid() ? time : QTime(0, 0)).toString(QStringLiteral("h:m:s"));
    } else if (strNamed == QLatin1String("1")) {
        if (date.isValid())
            strResult = date.toString(QStringLiteral("yyyy年M月d日"));
    } else if (strNamed == QLatin1String("2")) {
        if (date.isValid())
            strResult = date.toString(QStringLiteral("yyyy/M/d"));
    } else if (strNamed == QLatin1String("3")) {
        if (time.isValid())
            strResult = time.toString(QStringLiteral("h:m:s"));
    } else if (strNamed == QLatin1String("4")) {
        if (time.isValid())
            strResult = time.toString(QStringLiteral("h:m"));
    }
    return ExecResultChunk(L, LuaStringLiteral(strResult), "FormatDateTime");
}
