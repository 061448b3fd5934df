// String position and substring built-ins. Positions, lengths and counts are
// bytes of the UTF-8 text, as Lua's string library counts them; searches take
// the find text as a Lua pattern. None of these uses checkParameter: each
// makes its own kind tests and answers with its own texts.

#include "jet/VXR/script/VXRScriptParser.h"
#include "jet/VXR/script/functions/BuiltinLiterals.h"
#include "jet/script/LuaLiteral.h"

#include <QtDebug>

namespace {

using Parser = CVXRScriptParser;

// A number or a string (a number is text too).
bool IsText(lua_State* L, int nIndex)
{
    return lua_isstring(L, nIndex);
}

bool IsInteger(lua_State* L, int nIndex)
{
    return lua_isinteger(L, nIndex);
}

// Lua's string form of the argument up to its first zero byte; an invalid
// UTF-8 sequence becomes U+FFFD. A number is turned into text in place.
QString ArgumentText(lua_State* L, int nIndex)
{
    const char* szText = lua_tostring(L, nIndex);
    return szText ? QString::fromUtf8(szText) : QString();
}

QString ArgumentTextLiteral(lua_State* L, int nIndex)
{
    return LuaStringLiteral(ArgumentText(L, nIndex));
}

// The low 32 bits of the integer, as a signed value.
qint32 Integer32(lua_State* L, int nIndex)
{
    return static_cast<qint32>(static_cast<quint32>(static_cast<quint64>(lua_tointeger(L, nIndex)) & 0xFFFFFFFFu));
}

int Answer(lua_State* L, const char* szText)
{
    return Parser::ReturnText(L, QString::fromLatin1(szText));
}

// Logs "\r\n\r\nParameter Type <type>" and answers with szAnswer.
int RefuseType(lua_State* L, int nIndex, const char* szAnswer)
{
    qInfo() << "\r\n\r\nParameter Type " << lua_type(L, nIndex) << "\n";
    return Answer(L, szAnswer);
}

// Logs szEntry on its own and answers with szAnswer.
int Refuse(const char* szEntry, lua_State* L, const char* szAnswer)
{
    qInfo() << szEntry << "\n";
    return Answer(L, szAnswer);
}

int RefuseInvalidSearch(lua_State* L)
{
    return Refuse("\r\nParameter type is invalid.", L, "Parameter type is invalid.");
}

int RefuseNotValid(lua_State* L)
{
    return Refuse("\r\nParamter must be a valid expr.", L, "Paramter must be a valid expr.");
}

QString Arguments(std::initializer_list<QString> arguments)
{
    QString strResult;
    for (const QString& strArgument : arguments) {
        if (!strResult.isEmpty())
            strResult += QLatin1String(", ");
        strResult += strArgument;
    }
    return strResult;
}

int TrimFunction(lua_State* L, const char* szFunction, const char* szMember)
{
    if (lua_gettop(L) < 1)
        return Answer(L, "At least one parameter.");
    if (!IsText(L, 1))
        return RefuseType(L, 1, "Paramter must be a valid expr.");
    return Parser::ExecResultChunk(L, LuaCall(szFunction, ArgumentTextLiteral(L, 1)), szMember);
}

}  // namespace

int CVXRScriptParser::Fix(lua_State* L)
{
    if (lua_gettop(L) < 1)
        return Answer(L, "At least one parameter.");
    if (!IsText(L, 1))
        return RefuseType(L, 1, "Paramter must be a valid expr.");

    QString strValue;
    if (IsInteger(L, 1))
        strValue = LuaIntegerNumeral(lua_tointeger(L, 1));
    else if (lua_type(L, 1) == LUA_TNUMBER)
        // Its 14-digit text, as a numeral: a float just below 3 whose text is 3.0 gives 3.
        strValue = LuaNumeralOrStringLiteral(L, ArgumentText(L, 1));
    else
        strValue = ArgumentTextLiteral(L, 1);
    return Parser::ExecResultChunk(L, LuaCall("math.modf", strValue), "Fix");
}

int CVXRScriptParser::Trim(lua_State* L)
{
    return TrimFunction(L, "string.trim", "Trim");
}

int CVXRScriptParser::LTrim(lua_State* L)
{
    return TrimFunction(L, "string.ltrim", "LTrim");
}

int CVXRScriptParser::RTrim(lua_State* L)
{
    return TrimFunction(L, "string.rtrim", "RTrim");
}

int CVXRScriptParser::Len(lua_State* L)
{
    if (lua_gettop(L) < 1)
        return Answer(L, "At least one parameter.");
    if (!IsText(L, 1))
        return RefuseType(L, 1, "Paramter must be a string.");
    return Parser::ExecResultChunk(L, LuaCall("string.len", ArgumentTextLiteral(L, 1)), "Len");
}

int CVXRScriptParser::Join(lua_State* L)
{
    const int nCount = lua_gettop(L);
    if (nCount < 1)
        return Answer(L, "At least one parameter.");
    if (!IsText(L, 1)) {
        qInfo() << "\r\nParameter type invalid. " << lua_type(L, 1) << "\n";
        return Answer(L, "The first parameter is not a string. ");
    }
    if (nCount >= 2 && !IsText(L, 2)) {
        qInfo() << "\r\nParameter type invalid. " << lua_type(L, 2) << "\n";
        return Answer(L, "The second parameter is not a string. ");
    }
    // The first argument is the template's own code naming the array (a
    // global an event script filled, or a table constructor); it is compiled
    // in the sandboxed state like any template expression. The separator is data.
    QString strArguments = ArgumentText(L, 1);
    if (nCount >= 2)
        strArguments += QLatin1String(", ") + ArgumentTextLiteral(L, 2);
    return Parser::ExecResultChunk(L, LuaCall("table.concat", strArguments), nullptr);
}

int CVXRScriptParser::Space(lua_State* L)
{
    if (lua_gettop(L) != 1)
        return Answer(L, "Only one parameter.");
    if (!IsInteger(L, 1))
        return RefuseType(L, 1, "Paramter must be a valid expr.");
    const QString strCount = LuaIntegerNumeral(lua_tointeger(L, 1));
    return Parser::ExecResultChunk(L, LuaCall("string.rep", Arguments({QStringLiteral("\" \""), strCount})), "Space");
}

int CVXRScriptParser::Replace(lua_State* L)
{
    const int nCount = lua_gettop(L);
    if (nCount < 3)
        return Answer(L, "At least three parameter.");
    if (!IsText(L, 1)) {
        qInfo() << "\r\n\r\nFirst Parameter Type " << lua_type(L, 1) << "\n";
        return Answer(L, "First Paramter must be a string.");
    }
    if (!IsText(L, 2)) {
        qInfo() << "\r\n\r\nSecond Parameter Type " << lua_type(L, 2) << "\n";
        return Answer(L, "Second paramter must be a string.");
    }
    if (!IsText(L, 3)) {
        qInfo() << lua_type(L, 3) << "\n";
        return Answer(L, "The third paramter must be a string.");
    }
    if (nCount >= 4 && !IsInteger(L, 4)) {
        qInfo() << lua_type(L, 4) << "\n";
        return Answer(L, "The fourth paramter must be a integer.");
    }
    if (nCount >= 5 && !IsInteger(L, 5)) {
        qInfo() << lua_type(L, 5) << "\n";
        return Answer(L, "The fifth paramter must be a integer.");
    }
    const QString strStart = nCount >= 4 ? LuaIntegerNumeral(lua_tointeger(L, 4)) : QStringLiteral("1");
    const QString strNumber = nCount >= 5 ? LuaIntegerNumeral(lua_tointeger(L, 5)) : QStringLiteral("-1");
    const QString strText = ArgumentTextLiteral(L, 1);
    const QString strFind = ArgumentTextLiteral(L, 2);
    const QString strReplacement = ArgumentTextLiteral(L, 3);
    return Parser::ExecResultChunk(
        L, LuaCall("string.replace", Arguments({strText, strFind, strReplacement, strStart, strNumber})), "Replace");
}

int CVXRScriptParser::InStr(lua_State* L)
{
    const int nCount = lua_gettop(L);
    if (nCount < 2)
        return Answer(L, "At least two parameter.");

    int nText = 1;
    QString strStart;   // empty: no start
    if (nCount == 2) {
        if (!IsText(L, 1) || !IsText(L, 2))
            return RefuseInvalidSearch(L);
    } else if (nCount == 3) {
        // (text, find, compare) has no start; a number is text too, so a
        // call whose first and third arguments are integers lands here.
        if (IsText(L, 1) && IsText(L, 2) && IsInteger(L, 3))
            return Refuse("\r\nThe starting position must be specified.", L, "The starting position must be specified.");
        if (!IsInteger(L, 1) || !IsText(L, 2) || !IsText(L, 3))
            return RefuseInvalidSearch(L);
        nText = 2;
        strStart = LuaIntegerNumeral(lua_tointeger(L, 1));
    } else if (nCount == 4) {
        // The compare value is not used: matching is always byte for byte.
        if (!IsInteger(L, 1) || !IsText(L, 2) || !IsText(L, 3) || !IsInteger(L, 4))
            return RefuseInvalidSearch(L);
        nText = 2;
        strStart = LuaIntegerNumeral(lua_tointeger(L, 1));
    } else {
        if (!IsText(L, 2) || !IsText(L, 3))
            return RefuseInvalidSearch(L);
        nText = 2;
        // Lua's conversion; what does not convert counts as 0 (and so as 1).
        strStart = LuaIntegerNumeral(lua_tointegerx(L, 1, nullptr));
    }

    const QString strText = ArgumentTextLiteral(L, nText);
    const QString strFind = ArgumentTextLiteral(L, nText + 1);
    const QString strArguments = strStart.isEmpty() ? Arguments({strText, strFind}) : Arguments({strText, strFind, strStart});
    return Parser::ExecResultChunk(L, LuaCall("string.find", strArguments), "InStr");
}

int CVXRScriptParser::InStrRev(lua_State* L)
{
    if (lua_gettop(L) < 2)
        return Answer(L, "At least two parameter.");
    if (!IsText(L, 1) || !IsText(L, 2))
        return RefuseInvalidSearch(L);
    const QString strText = ArgumentTextLiteral(L, 1);
    const QString strFind = ArgumentTextLiteral(L, 2);
    // The first match of the reversed find in the reversed text is the last
    // match in the text. Templates may read m, s, ff and ss afterwards. One
    // expression, so that retValue keeps its value when the search fails.
    const QString strValue = QLatin1String("(function() m = ") + strText + QLatin1String("; s = ") + strFind
                             + QLatin1String("; ff, ss = string.find(string.reverse(m), string.reverse(s)); "
                                             "if ss == nil then return nil end; return string.len(m) - ss + 1 end)()");
    return Parser::ExecResultChunk(L, strValue, "InStrRev");
}

// A second name of InStrRev; its failures are logged under that name.
int CVXRScriptParser::InstrRev(lua_State* L)
{
    return InStrRev(L);
}

int CVXRScriptParser::Left(lua_State* L)
{
    if (lua_gettop(L) < 2)
        return Answer(L, "At least two parameter.");
    if (!IsText(L, 1) || !IsInteger(L, 2))
        return RefuseNotValid(L);
    const QString strCount = LuaIntegerNumeral(lua_tointeger(L, 2));
    const QString strArguments = Arguments({ArgumentTextLiteral(L, 1), QStringLiteral("1"), strCount});
    return Parser::ExecResultChunk(L, LuaCall("string.sub", strArguments), "Left");
}

int CVXRScriptParser::Mid(lua_State* L)
{
    const int nCount = lua_gettop(L);
    if (nCount < 2 || nCount > 3)
        return Answer(L, "At least two parameter.");
    if (!IsText(L, 1) || !IsInteger(L, 2) || (nCount == 3 && !IsInteger(L, 3)))
        return RefuseNotValid(L);

    const QString strStart = LuaIntegerNumeral(Integer32(L, 2));
    const bool bToEnd = nCount == 2 || Integer32(L, 3) == -1;
    const QString strText = ArgumentTextLiteral(L, 1);
    if (bToEnd)
        return Parser::ExecResultChunk(L, LuaCall("string.sub", Arguments({strText, strStart})), "Mid");
    const QString strEnd = strStart + QLatin1String(" + (") + LuaIntegerNumeral(Integer32(L, 3)) + QLatin1String(" - 1)");
    return Parser::ExecResultChunk(L, LuaCall("string.sub", Arguments({strText, strStart, strEnd})), "Mid");
}

int CVXRScriptParser::Right(lua_State* L)
{
    if (lua_gettop(L) != 2)
        return Answer(L, "At least two parameter.");
    if (!IsText(L, 1) || !IsInteger(L, 2))
        return RefuseNotValid(L);
    const QString strCount = LuaIntegerNumeral(Integer32(L, 2));
    const QString strText = ArgumentTextLiteral(L, 1);
    const QString strStart = LuaCall("string.len", strText) + QLatin1String(" - ") + strCount + QLatin1String(" + 1");
    return Parser::ExecResultChunk(L, LuaCall("string.sub", Arguments({strText, strStart})), nullptr);
}
