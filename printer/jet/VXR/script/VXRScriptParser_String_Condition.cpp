// Test built-ins. IsNull and the answers fixed by an argument's kind are
// decided here; the rest calls the support library's helpers (isempty,
// isnumeric, isarray, string.compare) in a result chunk.

#include "jet/VXR/script/VXRScriptParser.h"
#include "jet/VXR/script/functions/BuiltinLiterals.h"
#include "jet/script/LuaLiteral.h"

#include <QtDebug>

namespace {

using Parser = CVXRScriptParser;

// Unless there is exactly one argument pushes the answer text and returns false.
bool HasOneArgument(lua_State* L)
{
    if (lua_gettop(L) == 1)
        return true;
    Parser::ReturnText(L, QStringLiteral("Only one parameter is required."));
    return false;
}

}  // namespace

int CVXRScriptParser::IsNull(lua_State* L)
{
    if (!HasOneArgument(L))
        return 1;
    lua_pushboolean(L, lua_isnil(L, 1));
    return 1;
}

int CVXRScriptParser::StrComp(lua_State* L)
{
    if (lua_gettop(L) < 2)
        return Parser::ReturnText(L, QStringLiteral("At least two parameter."));
    // Empty texts pass here on purpose: the helper answers nil for them.
    if (!lua_isstring(L, 1) || !lua_isstring(L, 2)) {
        qInfo() << "\r\nTwo compare content must be string and non-empty. " << "\n";
        return Parser::ReturnText(L, QStringLiteral("Two compare content must be string and non-empty."));
    }
    const QString strFirst = ParameterTextLiteral(L, 1);
    const QString strSecond = ParameterTextLiteral(L, 2);
    return Parser::ExecResultChunk(L, LuaCall("string.compare", strFirst + QLatin1String(", ") + strSecond), "StrComp");
}

int CVXRScriptParser::IsNumeric(lua_State* L)
{
    if (!HasOneArgument(L))
        return 1;
    if (!lua_isstring(L, 1)) {
        qInfo() << "\r\nParameter Type " << lua_type(L, 1) << "\r\n";
        return Parser::ReturnText(L, QStringLiteral("Paramter must be a valid expr."));
    }
    return Parser::ExecConditionChunk(L, LuaCall("isnumeric", ParameterTextLiteral(L, 1)), "IsNumeric");
}

int CVXRScriptParser::IsArray(lua_State* L)
{
    if (!HasOneArgument(L))
        return 1;
    if (lua_istable(L, 1)) {
        lua_pushboolean(L, 1);
        return 1;
    }
    if (!lua_isstring(L, 1)) {
        qInfo() << "\r\nParameter must be string or array. " << "\n";
        return Parser::ReturnText(L, QStringLiteral("Parameter must be string or array."));
    }
    return Parser::ExecConditionChunk(L, LuaCall("isarray", ParameterTextLiteral(L, 1)), "IsArray");
}

int CVXRScriptParser::IsEmpty(lua_State* L)
{
    if (!HasOneArgument(L))
        return 1;
    if (lua_isnil(L, 1)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    qInfo() << "\r\nCVXRScriptParser::IsEmpty Parameter Type " << lua_type(L, 1) << "\n";

    QString strArgument;
    if (lua_isinteger(L, 1)) {
        strArgument = LuaIntegerNumeral(lua_tointeger(L, 1));
    } else if (lua_isnumber(L, 1)) {
        // A float or a numeric string: the number it reads as.
        strArgument = LuaNumeralOrStringLiteral(L, Parser::getParameterValue(L, 1));
    } else if (lua_isboolean(L, 1)) {
        strArgument = lua_toboolean(L, 1) ? QStringLiteral("1") : QStringLiteral("0");
    } else if (lua_isstring(L, 1)) {
        strArgument = ParameterTextLiteral(L, 1);
    } else if (lua_iscfunction(L, 1) || lua_isuserdata(L, 1) || lua_isthread(L, 1)) {
        lua_pushboolean(L, 0);
        return 1;
    } else {
        return Parser::ReturnText(L, QStringLiteral("Unknown parameter type."));
    }
    return Parser::ExecConditionChunk(L, LuaCall("isempty", strArgument), "IsEmpty");
}
