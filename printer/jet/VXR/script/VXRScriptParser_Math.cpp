// Mathematical built-ins. Lua computes every value (except the sign of Sgn)
// in a result chunk and the member answers with its text, never a number.

#include "jet/VXR/script/VXRScriptParser.h"
#include "jet/script/LuaLiteral.h"

#include <QtDebug>

namespace {

using Parser = CVXRScriptParser;

// Without an argument pushes the answer text and returns false.
bool HasArgument(lua_State* L)
{
    if (lua_gettop(L) >= 1)
        return true;
    Parser::ReturnText(L, QStringLiteral("At least one parameter."));
    return false;
}

// A number or any string passes; otherwise logs the argument's type and
// pushes the answer text.
bool IsNumberOrString(lua_State* L, int nIndex)
{
    if (lua_isstring(L, nIndex))
        return true;
    qInfo() << "\r\n\r\nParameter Type " << lua_type(L, nIndex) << "\n";
    Parser::ReturnText(L, QStringLiteral("Paramter must be a valid expr."));
    return false;
}

// The argument as the chunk sees it: a numeral when its text reads as one,
// so an integer stays an integer; otherwise a string the math function rejects.
QString ValueSource(lua_State* L, int nIndex)
{
    return LuaNumeralOrStringLiteral(L, Parser::getParameterValue(L, nIndex));
}

// retValue = tostring(<function>(value)), with no failure line of its own.
int ThroughToString(lua_State* L, const char* szFunction)
{
    if (!HasArgument(L) || !IsNumberOrString(L, 1))
        return 1;
    const QString strValue = QLatin1String("tostring(") + QLatin1String(szFunction) + QLatin1Char('(')
                             + ValueSource(L, 1) + QLatin1String("))");
    return Parser::ExecResultChunk(L, strValue, nullptr);
}

}  // namespace

int CVXRScriptParser::Round(lua_State* L)
{
    if (!HasArgument(L) || !IsNumberOrString(L, 1))
        return 1;
    const bool bDigits = lua_gettop(L) >= 2;
    if (bDigits && !IsNumberOrString(L, 2))
        return 1;
    const QString strValue = ValueSource(L, 1);
    // The digits enter the format as text: 2 and "2" both give "%.2f".
    const QString strFormat = bDigits ? QLatin1String("%.") + Parser::getParameterValue(L, 2) + QLatin1Char('f')
                                      : QStringLiteral("%f");
    return Parser::ExecResultChunk(
        L, QLatin1String("string.format(") + LuaStringLiteral(strFormat) + QLatin1String(", ") + strValue + QLatin1Char(')'),
        "Round");
}

int CVXRScriptParser::Rnd(lua_State* L)
{
    if (!HasArgument(L) || !IsNumberOrString(L, 1))
        return 1;
    return Parser::ExecResultChunk(L, QStringLiteral("tostring(math.random())"), nullptr);
}

int CVXRScriptParser::Sgn(lua_State* L)
{
    if (!HasArgument(L) || !IsNumberOrString(L, 1))
        return 1;
    // A text toDouble cannot read counts as 0 (it returns 0 then); so does a
    // nan, which has no sign either.
    const double dValue = Parser::getParameterValue(L, 1).toDouble();
    QString strSign = QStringLiteral("0");
    if (dValue > 0)
        strSign = QStringLiteral("1");
    else if (dValue < 0)
        strSign = QStringLiteral("-1");
    return Parser::ExecResultChunk(L, LuaStringLiteral(strSign), nullptr);
}

int CVXRScriptParser::Log(lua_State* L)
{
    return ThroughToString(L, "math.log");
}

int CVXRScriptParser::CDbl(lua_State* L)
{
    if (!HasArgument(L) || !IsNumberOrString(L, 1))
        return 1;
    return Parser::ExecResultChunk(L, QLatin1String("string.format(\"%E\", ") + ValueSource(L, 1) + QLatin1Char(')'),
                                   "CDbl");
}

int CVXRScriptParser::CCur(lua_State* L)
{
    if (!HasArgument(L) || !IsNumberOrString(L, 1))
        return 1;
    // Half a unit of the fourth decimal rounds towards positive infinity.
    const QString strValue = ValueSource(L, 1);
    return Parser::ExecResultChunk(L,
                                   QLatin1String("string.format(\"%.4f\", math.floor(") + strValue
                                       + QLatin1String(" * math.pow(10, 4) + 0.5) / math.pow(10, 4))"),
                                   "CCur");
}

int CVXRScriptParser::Abs(lua_State* L)
{
    return ThroughToString(L, "math.abs");
}

int CVXRScriptParser::Cos(lua_State* L)
{
    return ThroughToString(L, "math.cos");
}

int CVXRScriptParser::Sqr(lua_State* L)
{
    return ThroughToString(L, "math.sqrt");
}

int CVXRScriptParser::Exp(lua_State* L)
{
    return ThroughToString(L, "math.exp");
}

int CVXRScriptParser::Tan(lua_State* L)
{
    return ThroughToString(L, "math.tan");
}

int CVXRScriptParser::Atn(lua_State* L)
{
    return ThroughToString(L, "math.atan");
}

int CVXRScriptParser::Sin(lua_State* L)
{
    return ThroughToString(L, "math.sin");
}
