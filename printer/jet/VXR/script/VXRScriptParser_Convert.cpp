// GBMoney, GBNumber and GBMoneyEx: read the Lua arguments and push the words.
// They run no result chunk and leave retValue alone. An argument of the
// wrong kind raises Lua's own argument error, which ends the expression.

#include "jet/VXR/script/VXRScriptParser.h"
#include "jet/VXR/script/functions/ChineseWords.h"

namespace {

// The first argument's text (Lua's text of a number); raises Lua's argument
// error for any other kind. Called before any C++ object with a destructor
// lives in the calling frame.
const char* CheckedAmount(lua_State* L, size_t& nLength)
{
    return luaL_checklstring(L, 1, &nLength);
}

QString Amount(const char* szText, size_t nLength)
{
    return QString::fromUtf8(szText, static_cast<int>(nLength));
}

int MoneyWords(lua_State* L, bool bZeroYuan)
{
    size_t nLength = 0;
    const char* szAmount = CheckedAmount(L, nLength);
    if (nLength == 0)
        return CVXRScriptParser::ReturnText(L, QString());
    return CVXRScriptParser::ReturnText(L, ChineseWords::Money(Amount(szAmount, nLength), bZeroYuan));
}

}  // namespace

int CVXRScriptParser::GBMoney(lua_State* L)
{
    // Lua's truth of a second argument, only when there are exactly two:
    // 0 and the empty text are true.
    return MoneyWords(L, lua_gettop(L) == 2 && lua_toboolean(L, 2));
}

int CVXRScriptParser::GBNumber(lua_State* L)
{
    size_t nLength = 0;
    const char* szNumber = CheckedAmount(L, nLength);
    if (nLength == 0)
        return ReturnText(L, QString());
    return ReturnText(L, ChineseWords::Number(Amount(szNumber, nLength)));
}

int CVXRScriptParser::GBMoneyEx(lua_State* L)
{
    const int nCount = lua_gettop(L);
    if (nCount == 0)
        return ReturnText(L, QStringLiteral("At least two parameter."));
    if (nCount == 1)
        return MoneyWords(L, false);

    size_t nLength = 0;
    const char* szAmount = CheckedAmount(L, nLength);
    if (nLength == 0)
        return ReturnText(L, QString());
    const lua_Integer nPosition = luaL_checkinteger(L, 2);
    return ReturnText(L, ChineseWords::MoneyDigit(Amount(szAmount, nLength), nPosition));
}
