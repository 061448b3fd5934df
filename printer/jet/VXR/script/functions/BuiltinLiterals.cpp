/*
 * Turns argument values into pieces of Lua source that the built-ins join into an expression.
 */
#include "jet/VXR/script/functions/BuiltinLiterals.h"

#include "jet/VXR/script/VXRScriptParser.h"
#include "jet/script/LuaLiteral.h"

#include <limits>

QString LuaIntegerNumeral(lua_Integer nValue)
{
    // As digits, 9223372036854775808 overflows and Lua would read a float.
    if (nValue == std::numeric_limits<lua_Integer>::min())
        return QStringLiteral("math.mininteger");
    // Without brackets, a minus before -5 could form "--", which starts a Lua comment.
    return QLatin1Char('(') + QString::number(static_cast<qlonglong>(nValue)) + QLatin1Char(')');
}

QString ParameterTextLiteral(lua_State* L, int nIndex)
{
    return LuaStringLiteral(Parser::getParameterValue(L, nIndex));
}

QString LuaCall(const char* szFunction, const QString& strArguments)
{
    // Arguments are inserted verbatim, so texts must already be literals.
    return QLatin1String(szFunction) + QLatin1Char('(') + strArguments + QLatin1Char(')');
}
