#include "jet/script/ScriptParser.h"

#include "jet/script/ScriptContext.h"

#include <QDate>
#include <QDateTime>
#include <QUrl>
#include <QtDebug>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>

CScriptParser* _thisScriptParser = nullptr;
const char* pReturnValueVarName = "returnValue";

namespace {

// Compiled chunks kept per state and kind. Template texts are few; the bound
// only protects against a run that makes up texts without end.
const int MaxCachedChunks = 4096;

// Lua writes and reads numbers through the C library, which follows
// LC_NUMERIC; the application's start sets the user's locale, under which a
// number could come out as "2,5". Scripts must see a point everywhere.
void UseCNumericLocale()
{
    const char* szCurrent = std::setlocale(LC_NUMERIC, nullptr);
    if (!szCurrent || std::strcmp(szCurrent, "C") != 0)
        std::setlocale(LC_NUMERIC, "C");
}

// Runs the compiled expression chunk below it and takes "returnValue", which
// then holds again what it held before: an evaluation leaves no trace there,
// so that it leaves the globals as a text the host answers itself does (a
// field named "returnValue" keeps its value). All inside the protected call,
// since a template may have given the globals table metamethods that raise
// errors.
int EvaluateChunk(lua_State* L)
{
    lua_getglobal(L, pReturnValueVarName);
    lua_insert(L, 1);   // below the chunk
    lua_call(L, 0, 0);
    lua_getglobal(L, pReturnValueVarName);
    lua_pushvalue(L, 1);
    lua_setglobal(L, pReturnValueVarName);
    return 1;
}

// Arguments: name, value. Sets the global through the globals table, honouring
// any metamethods a template gave it, inside a protected call.
int SetGlobalValue(lua_State* L)
{
    lua_pushglobaltable(L);
    lua_insert(L, 1);
    lua_settable(L, 1);
    return 0;
}

void PushUtf8(lua_State* L, const QString& strText)
{
    const QByteArray utf8 = strText.toUtf8();
    lua_pushlstring(L, utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

// A text as it comes back from Lua after PushUtf8. Only the empty text (never
// null after the trip), lone surrogates (replaced) and a byte order mark need
// the trip itself; any other text comes back unchanged.
QString AfterUtf8Trip(const QString& strText)
{
    bool bTrip = strText.isEmpty();
    for (QChar c : strText) {
        if (c.isSurrogate() || c.unicode() == 0xFEFF) {
            bTrip = true;
            break;
        }
    }
    if (!bTrip)
        return strText;
    const QByteArray utf8 = strText.toUtf8();
    return QString::fromUtf8(utf8.constData(), utf8.size());
}

// Lua's own text of a number (lobject.c, tostringbuff), with its formats
// ("%lld" and "%.14g"). Every cell showing a field's number asks for it, so
// std::to_chars writes it: the same text as the C library's printf under the
// C numeric locale, which scripts run under, in a fraction of the time.
QString LuaIntegerText(lua_Integer nValue)
{
    char szBuffer[32];
    const std::to_chars_result result = std::to_chars(szBuffer, szBuffer + sizeof(szBuffer), nValue);
    return QString::fromLatin1(szBuffer, static_cast<int>(result.ptr - szBuffer));
}

const int kLuaFloatDigits = 14;

QString LuaFloatText(lua_Number dValue)
{
    char szBuffer[64];
    int nLength = 0;
    // Infinities, NaNs and another decimal point keep the C library's spelling.
    if (std::isfinite(dValue) && lua_getlocaledecpoint() == '.') {
        const std::to_chars_result result = std::to_chars(szBuffer, szBuffer + sizeof(szBuffer) - 2, dValue,
                                                          std::chars_format::general, kLuaFloatDigits);
        nLength = static_cast<int>(result.ptr - szBuffer);
        szBuffer[nLength] = '\0';
    } else {
        nLength = lua_number2str(szBuffer, sizeof(szBuffer) - 2, dValue);
    }
    if (szBuffer[std::strspn(szBuffer, "-0123456789")] == '\0') {   // looks like an integer
        szBuffer[nLength++] = lua_getlocaledecpoint();
        szBuffer[nLength++] = '0';
    }
    return QString::fromLatin1(szBuffer, nLength);
}

}  // namespace

void PushVariant(lua_State* L, const QVariant& value)
{
    switch (value.type()) {
    case QVariant::Bool:
        lua_pushboolean(L, value.toBool());
        break;
    case QVariant::Int:
    case QVariant::LongLong:
        lua_pushinteger(L, static_cast<lua_Integer>(value.toLongLong()));
        break;
    case QVariant::UInt:
    case QVariant::ULongLong:
        // An unsigned value above the signed range wraps, as Lua's own casts do.
        lua_pushinteger(L, static_cast<lua_Integer>(value.toULongLong()));
        break;
    case QVariant::Double:
        lua_pushnumber(L, static_cast<lua_Number>(value.toDouble()));
        break;
    case QVariant::Char:
        PushUtf8(L, QString(value.toChar()));
        break;
    case QVariant::String:
        PushUtf8(L, value.toString());
        break;
    case QVariant::Date:
        PushUtf8(L, value.toDate().toString(Qt::TextDate));
        break;
    case QVariant::DateTime:
        PushUtf8(L, value.toDateTime().toString(Qt::TextDate));
        break;
    case QVariant::Url:
        PushUtf8(L, value.toUrl().toString());
        break;
    default:
        lua_pushliteral(L, "");
        break;
    }
}

QVariant ExprValueOfPushed(const QVariant& value)
{
    // Case by case as PushVariant pushes.
    switch (value.type()) {
    case QVariant::Bool:
        return QVariant(value.toBool());
    case QVariant::Int:
    case QVariant::LongLong:
        return LuaIntegerText(static_cast<lua_Integer>(value.toLongLong()));
    case QVariant::UInt:
    case QVariant::ULongLong:
        return LuaIntegerText(static_cast<lua_Integer>(value.toULongLong()));
    case QVariant::Double:
        return LuaFloatText(static_cast<lua_Number>(value.toDouble()));
    case QVariant::Char:
        return AfterUtf8Trip(QString(value.toChar()));
    case QVariant::String:
        return AfterUtf8Trip(value.toString());
    case QVariant::Date:
        return AfterUtf8Trip(value.toDate().toString(Qt::TextDate));
    case QVariant::DateTime:
        return AfterUtf8Trip(value.toDateTime().toString(Qt::TextDate));
    case QVariant::Url:
        return AfterUtf8Trip(value.toUrl().toString());
    default:
        return AfterUtf8Trip(QString());
    }
}

QString LuaErrorText(lua_State* L, int nIndex)
{
    // lua_type, not lua_isstring: a number error object is text too, but
    // anything else must not be converted (its __tostring could raise).
    const int nType = lua_type(L, nIndex);
    if (nType == LUA_TSTRING || nType == LUA_TNUMBER) {
        std::size_t nLength = 0;
        const char* szText = lua_tolstring(L, nIndex, &nLength);
        return QString::fromUtf8(szText, static_cast<int>(nLength));
    }
    return QStringLiteral("(error object is a %1 value)").arg(QString::fromUtf8(lua_typename(L, nType)));
}

CScriptParser::CScriptParser()
{
    _thisScriptParser = this;
}

CScriptParser::~CScriptParser()
{
    // The state itself closes with m_Sandbox.
    if (_thisScriptParser == this)
        _thisScriptParser = nullptr;
}

void CScriptParser::setContext(CScriptContext* pContext)
{
    if (m_pContext.get() != pContext)
        m_pContext.reset(pContext);
}

void CScriptParser::InitLua()
{
    UseCNumericLocale();
    if (!m_pLuaState) {
        QString strError;
        if (!m_Sandbox.Create(strError)) {
            qCritical() << "\r\nCScriptParser::InitLua Failed." << strError;
            return;
        }
        m_pLuaState = m_Sandbox.State();
    }
    CreateSysGlobalVariant();
    CreateSysGlobalFunction();
}

void CScriptParser::CreateSysGlobalVariant()
{
    if (!m_pLuaState || !m_pContext)
        return;
    updateVariantValue(QString::fromLatin1(pReturnValueVarName), QString(QLatin1String("")));
}

void CScriptParser::CreateSysGlobalFunction()
{
    CreateSysGlobalFunction_String();
    CreateSysGlobalFunction_Array();
}

int CScriptParser::ProtectedCall(int nArgs, int nResults)
{
    CLuaSandbox::ScriptGuard guard(m_Sandbox);
    return lua_pcall(m_pLuaState, nArgs, nResults, 0);
}

int CScriptParser::PushCompiledChunk(QHash<QString, int>& cache, const QString& strKey,
                                     const std::function<QByteArray()>& makeSource)
{
    lua_State* L = m_pLuaState;
    const auto cached = cache.constFind(strKey);
    if (cached != cache.constEnd()) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, cached.value());
        // A main chunk's one upvalue is its _ENV.
        lua_pushglobaltable(L);
        lua_setupvalue(L, -2, 1);
        return LUA_OK;
    }

    const QByteArray source = makeSource();
    int nStatus = LUA_OK;
    {
        CLuaSandbox::ScriptGuard guard(m_Sandbox);
        // Text only; the chunk is named after its own text, as Lua's messages expect.
        nStatus = luaL_loadbufferx(L, source.constData(), static_cast<std::size_t>(source.size()),
                                   source.constData(), "t");
    }
    if (nStatus != LUA_OK)
        return nStatus;
    if (cache.size() >= MaxCachedChunks) {
        for (int nRef : qAsConst(cache))
            luaL_unref(L, LUA_REGISTRYINDEX, nRef);
        cache.clear();
    }
    lua_pushvalue(L, -1);
    cache.insert(strKey, luaL_ref(L, LUA_REGISTRYINDEX));
    return LUA_OK;
}

bool CScriptParser::ExecExpr(const QString& strExpression, QVariant& value)
{
    if (!m_pLuaState) {
        qDebug() << "\r\nCScriptParser::ExecExpr Failed.";
        qDebug() << "\r\nm_pLuaState is NULL.\r\n";
        return false;
    }
    if (strExpression.isEmpty()) {
        qDebug() << "\r\nCScriptParser::ExecExpr Failed.";
        qDebug() << "\r\nExpression is Empty.\r\n";
        return false;
    }

    if (ReadDirectly(strExpression, value))
        return true;

    lua_State* L = m_pLuaState;
    const int nTop = lua_gettop(L);
    // Found by the expression itself: a layout evaluates the same few
    // expressions for every record.
    int nStatus = PushCompiledChunk(m_ExpressionChunks, strExpression, [&strExpression] {
        return (QString::fromLatin1(pReturnValueVarName) + QStringLiteral(" = ") + strExpression).toUtf8();
    });
    if (nStatus == LUA_OK) {
        lua_pushcfunction(L, &EvaluateChunk);
        lua_insert(L, -2);
        nStatus = ProtectedCall(1, 1);
    }
    if (nStatus != LUA_OK) {
        const QString strMessage = LuaErrorText(L, -1);
        lua_settop(L, nTop);
        qDebug() << "\r\nCScriptParser::ExecExpr Failed.";
        qDebug() << "\r\nExpression is " << strExpression << " .";
        qDebug() << "\r\nThe error message given by lua is ' " << qUtf8Printable(strMessage) << " '.\r\n";
        return false;
    }

    // lua_type, not lua_isstring: the value is tested as the text conversion
    // would see it, numbers included.
    const int nType = lua_type(L, -1);
    if (nType == LUA_TSTRING || nType == LUA_TNUMBER) {
        std::size_t nLength = 0;
        const char* szText = lua_tolstring(L, -1, &nLength);
        value = QString::fromUtf8(szText, static_cast<int>(nLength));
    } else if (nType == LUA_TBOOLEAN) {
        value = static_cast<bool>(lua_toboolean(L, -1));
    } else {
        value = QString(QLatin1String(""));
        qDebug() << "\r\n" << strExpression << " no return value.\r\n";
    }
    lua_settop(L, nTop);
    return true;
}

bool CScriptParser::RegisterDyFunction(const QString& strContent)
{
    if (!m_pLuaState) {
        qDebug() << "\r\nCScriptParser::RegisterDyFunction Failed.";
        qDebug() << "\r\nm_pLuaState is NULL.\r\n";
        return false;
    }
    if (strContent.isEmpty()) {
        qDebug() << "\r\nCScriptParser::RegisterDyFunction Failed.";
        qDebug() << "\r\nFunction Content is Empty.\r\n";
        return false;
    }

    lua_State* L = m_pLuaState;
    const int nTop = lua_gettop(L);
    int nStatus = PushCompiledChunk(m_ScriptChunks, strContent, [&strContent] { return strContent.toUtf8(); });
    if (nStatus == LUA_OK)
        nStatus = ProtectedCall(0, LUA_MULTRET);
    if (nStatus != LUA_OK) {
        const QString strMessage = LuaErrorText(L, -1);
        lua_settop(L, nTop);
        qDebug() << "\r\nCScriptParser::RegisterDyFunction Failed.";
        qDebug() << "\r\nFunction Content is '" << strContent << "'.";
        qDebug() << "\r\nError message given by lua is '" << qUtf8Printable(strMessage) << "'.\r\n";
        return false;
    }
    lua_settop(L, nTop);
    return true;
}

bool CScriptParser::ReadDirectly(const QString&, QVariant&)
{
    return false;
}

void CScriptParser::GlobalSet(const QString&)
{
}

void CScriptParser::SetGlobal(const char* szOperation, const QString& strName)
{
    GlobalSet(strName);
    lua_State* L = m_pLuaState;
    lua_pushcfunction(L, &SetGlobalValue);
    PushUtf8(L, strName);
    lua_rotate(L, -3, 2);   // function, name, value
    if (ProtectedCall(2, 0) != LUA_OK) {
        // Only a template's own metamethods or the memory cap get here.
        qDebug().noquote() << QStringLiteral("\r\nCScriptParser::%1 Failed.").arg(QLatin1String(szOperation));
        qDebug() << "\r\nGlobal is " << strName << " ." << qUtf8Printable(LuaErrorText(L, -1));
        lua_pop(L, 1);
    }
}

void CScriptParser::updateVariantValue(const QString& strName, const QVariant& value)
{
    if (!m_pLuaState) {
        qDebug() << "\r\nCScriptParser::updateVariantValue Failed.";
        qDebug() << "\r\nm_pLuaState is NULL.\r\n";
        return;
    }
    PushVariant(m_pLuaState, value);
    SetGlobal("updateVariantValue", strName);
}

void CScriptParser::registObjectPtr(const QString& strName, void* pObject)
{
    if (!m_pLuaState) {
        qDebug() << "\r\nCScriptParser::registObjectPtr Failed.\r\n";
        qDebug() << "m_pLuaState is NULL.\r\n";
        return;
    }
    lua_pushinteger(m_pLuaState, static_cast<lua_Integer>(reinterpret_cast<std::intptr_t>(pObject)));
    SetGlobal("registObjectPtr", strName);
}
