// String conversion built-ins. One function of Lua's string library does the
// work of each, on the bytes of the UTF-8 text.

#include "jet/VXR/script/VXRScriptParser.h"
#include "jet/VXR/script/functions/BuiltinLiterals.h"
#include "jet/script/LuaLiteral.h"

#include <QtDebug>

namespace {

using Parser = CVXRScriptParser;

void LogParameterType(lua_State* L, int nIndex)
{
    qInfo() << "\r\n\r\nParameter Type " << lua_type(L, nIndex) << "\n";
}

// Pushes the answer text and returns 1.
int NotValid(lua_State* L)
{
    return Parser::ReturnText(L, QStringLiteral("Paramter must be a valid expr."));
}

// Count and kind of the first argument; on a refusal pushes the answer text.
bool HasTextArgument(lua_State* L)
{
    if (lua_gettop(L) < 1) {
        Parser::ReturnText(L, QStringLiteral("At least one parameter."));
        return false;
    }
    if (!lua_isstring(L, 1)) {
        LogParameterType(L, 1);
        NotValid(L);
        return false;
    }
    return true;
}

// An integer as a numeral; anything else as a string that the Lua function
// converts itself (or rejects).
QString IntegerOrTextSource(lua_State* L, int nIndex)
{
    if (lua_isinteger(L, nIndex))
        return LuaIntegerNumeral(lua_tointeger(L, nIndex));
    return ParameterTextLiteral(L, nIndex);
}

// retValue = <function>(<prefix><first argument>).
int OneArgument(lua_State* L, const char* szFunction, const QString& strPrefix, const QString& strArgument,
                const char* szMember)
{
    return Parser::ExecResultChunk(
        L, QLatin1String(szFunction) + QLatin1Char('(') + strPrefix + strArgument + QLatin1Char(')'), szMember);
}

int TextFunction(lua_State* L, const char* szFunction, const char* szMember)
{
    if (!HasTextArgument(L))
        return 1;
    return OneArgument(L, szFunction, QString(), ParameterTextLiteral(L, 1), szMember);
}

int NumberFunction(lua_State* L, const char* szFunction, const QString& strPrefix, const char* szMember)
{
    if (!HasTextArgument(L))
        return 1;
    return OneArgument(L, szFunction, strPrefix, IntegerOrTextSource(L, 1), szMember);
}

}  // namespace

int CVXRScriptParser::String(lua_State* L)
{
    if (lua_gettop(L) < 2)
        return Parser::ReturnText(L, QStringLiteral("At least two parameter."));
    if (!lua_isinteger(L, 1)) {
        LogParameterType(L, 1);
        return NotValid(L);
    }
    if (!lua_isstring(L, 2)) {
        LogParameterType(L, 2);
        return NotValid(L);
    }
    const QString strCount = LuaIntegerNumeral(lua_tointeger(L, 1));
    return Parser::ExecResultChunk(
        L, LuaCall("string.rep", ParameterTextLiteral(L, 2) + QLatin1String(", ") + strCount), nullptr);
}

int CVXRScriptParser::Hex(lua_State* L)
{
    return NumberFunction(L, "string.format", QStringLiteral("\"%x\", "), "Hex");
}

int CVXRScriptParser::Oct(lua_State* L)
{
    return NumberFunction(L, "string.format", QStringLiteral("\"%o\", "), "Oct");
}

int CVXRScriptParser::Chr(lua_State* L)
{
    const int nResults = NumberFunction(L, "string.char", QString(), "Chr");
    // The result is handed back as a zero-terminated text: a byte 0 ends it.
    if (lua_type(L, -1) == LUA_TSTRING) {
        const char* szText = lua_tostring(L, -1);
        lua_pushstring(L, szText);
        lua_remove(L, -2);
    }
    return nResults;
}

int CVXRScriptParser::StrReverse(lua_State* L)
{
    return TextFunction(L, "string.reverse", "StrReverse");
}

int CVXRScriptParser::LCase(lua_State* L)
{
    return TextFunction(L, "string.lower", "LCase");
}

int CVXRScriptParser::UCase(lua_State* L)
{
    return TextFunction(L, "string.upper", "UCase");
}

int CVXRScriptParser::Asc(lua_State* L)
{
    // An empty text gives no byte, so retValue and the answer are nil.
    return TextFunction(L, "string.byte", "Asc");
}
