// The machinery every built-in shares: argument kinds, argument texts and the
// result chunk, a line of Lua that assigns the global "retValue".

#include "jet/VXR/script/VXRScriptParser.h"

#include <QtDebug>

namespace {

const char* const ResultVarName = "retValue";

QDebug LogStream(QtMsgType level)
{
    QMessageLogger logger(__FILE__, __LINE__, Q_FUNC_INFO);
    switch (level) {
    case QtDebugMsg:
        return logger.debug();
    case QtWarningMsg:
        return logger.warning();
    case QtCriticalMsg:
    case QtFatalMsg:   // never fatal: a template must not end the process
        return logger.critical();
    case QtInfoMsg:
        break;
    }
    return logger.info();
}

// Loads and runs "retValue = <value>" on the calling state. On failure logs
// the member's lines and leaves Lua's message on the stack; returns false.
bool RunChunk(lua_State* L, const QString& strValue, const char* szMember, QtMsgType level)
{
    const QString strLine = QString::fromLatin1(ResultVarName) + QStringLiteral(" = ") + strValue;
    const QByteArray source = strLine.toUtf8();
    // Named after its own text, so Lua's message quotes the line and gives line 1.
    int nStatus = luaL_loadbufferx(L, source.constData(), static_cast<size_t>(source.size()),
                                   source.constData(), "t");
    if (nStatus == LUA_OK)
        nStatus = lua_pcall(L, 0, LUA_MULTRET, 0);
    if (nStatus == LUA_OK)
        return true;

    const QString strMessage = LuaErrorText(L, -1);
    if (szMember)
        LogStream(level).noquote() << QStringLiteral("\r\nCVXRScriptParser::%1 Failed.").arg(QLatin1String(szMember));
    LogStream(level) << "\r\nExpression is " << strLine << " .";
    LogStream(level) << "\r\nThe error message given by lua is ' " << qUtf8Printable(strMessage) << " '.\r\n";
    return false;
}

}  // namespace

bool CVXRScriptParser::checkParameter(lua_State* L)
{
    const int nTop = lua_gettop(L);
    for (int i = 1; i <= nTop; ++i) {
        const int nType = lua_type(L, i);
        if (nType == LUA_TNUMBER || nType == LUA_TSTRING || nType == LUA_TBOOLEAN)
            continue;
        qCritical() << "\r\n\r\nParameter Type " << nType << "\n";
        lua_pushliteral(L, "Paramter must be a valid expr.");
        return false;
    }
    return true;
}

QString CVXRScriptParser::getParameterValue(lua_State* L, int nIndex)
{
    switch (lua_type(L, nIndex)) {
    case LUA_TSTRING:
    case LUA_TNUMBER: {
        // lua_tolstring turns a number into its text in place, as Lua's own
        // conversions do; later tests of that argument see a string.
        size_t nLength = 0;
        const char* szText = lua_tolstring(L, nIndex, &nLength);
        return QString::fromUtf8(szText, static_cast<int>(nLength));
    }
    case LUA_TBOOLEAN:
        return lua_toboolean(L, nIndex) ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QString();
    }
}

int CVXRScriptParser::ExecResultChunk(lua_State* L, const QString& strValue, const char* szMember, QtMsgType level)
{
    if (!RunChunk(L, strValue, szMember, level))
        return 1;   // Lua's message is the result
    lua_getglobal(L, ResultVarName);
    const int nType = lua_type(L, -1);
    if (nType != LUA_TSTRING && nType != LUA_TNUMBER) {
        lua_pop(L, 1);
        lua_pushnil(L);
    } else if (nType == LUA_TNUMBER) {
        lua_tolstring(L, -1, nullptr);   // the copy on the stack becomes Lua's text of the number
    }
    return 1;
}

int CVXRScriptParser::ExecConditionChunk(lua_State* L, const QString& strValue, const char* szMember, QtMsgType level)
{
    if (!RunChunk(L, strValue, szMember, level))
        return 1;
    lua_getglobal(L, ResultVarName);
    const bool bValue = lua_toboolean(L, -1);
    lua_pop(L, 1);
    lua_pushboolean(L, bValue);
    return 1;
}

int CVXRScriptParser::ReturnText(lua_State* L, const QString& strText)
{
    const QByteArray utf8 = strText.toUtf8();
    lua_pushlstring(L, utf8.constData(), static_cast<size_t>(utf8.size()));
    return 1;
}
