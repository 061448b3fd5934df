#include "jet/script/LuaSandbox.h"

#include "jet/script/LuaPatterns.h"

#include <QtDebug>

#include <cstdlib>

const char* CLuaSandbox::CancelMessage = "script stopped: the run was cancelled";
const char* CLuaSandbox::TimeLimitMessage = "script stopped: it ran longer than the time limit";

namespace {
// Instructions between two looks at the cancel flag: rare enough to cost
// nothing measurable, often enough to stop an endless loop at once.
const int CancelHookInterval = 1000;
// New memory after which the next instruction looks at once: a few
// instructions can each copy megabytes (string.rep, "..", table.concat), and
// a thousand of them would run far past the time limit. A look per MiB costs
// nothing next to filling the MiB.
const std::size_t BytesBetweenLooks = std::size_t(1) << 20;
// table.move copies element by element inside C, nils included, so its work
// is not bounded by memory; a table this long would not fit under the cap anyway.
const lua_Integer MaxMovedElements = lua_Integer(1) << 24;
}

CLuaSandbox::CLuaSandbox() = default;

CLuaSandbox::~CLuaSandbox()
{
    if (m_pState)
        lua_close(m_pState);
}

bool CLuaSandbox::Create(QString& strError)
{
    if (m_pState)
        return true;
    m_pState = lua_newstate(&CLuaSandbox::Allocate, this);
    if (!m_pState) {
        strError = QStringLiteral("cannot create a Lua state: out of memory");
        return false;
    }
    lua_atpanic(m_pState, &CLuaSandbox::Panic);
    lua_setwarnf(m_pState, &CLuaSandbox::Warn, nullptr);
    lua_sethook(m_pState, &CLuaSandbox::CancelHook, LUA_MASKCOUNT, CancelHookInterval);
    OpenLibraries();
    return true;
}

void CLuaSandbox::OpenLibraries()
{
    lua_State* L = m_pState;

    luaL_requiref(L, LUA_GNAME, luaopen_base, 1);
    // The file loaders reach the disk; load stays, but only for text chunks
    // (a crafted binary chunk can corrupt the state).
    lua_pushnil(L);
    lua_setfield(L, -2, "dofile");
    lua_pushnil(L);
    lua_setfield(L, -2, "loadfile");
    lua_getfield(L, -1, "load");
    lua_pushcclosure(L, &CLuaSandbox::LoadTextOnly, 1);
    lua_setfield(L, -2, "load");
    // print writes to the day log, never into the output of the program.
    lua_pushcfunction(L, &CLuaSandbox::Print);
    lua_setfield(L, -2, "print");
    lua_pop(L, 1);
    Wrap(LUA_GNAME, "setmetatable", &CLuaSandbox::SetMetatable);

    luaL_requiref(L, LUA_STRLIBNAME, luaopen_string, 1);
    // string.dump makes binary chunks, which nothing here may load.
    lua_pushnil(L);
    lua_setfield(L, -2, "dump");
    InstallBoundedPatterns(L);
    lua_pop(L, 1);

    Wrap(LUA_STRLIBNAME, "rep", &CLuaSandbox::StringRep);

    luaL_requiref(L, LUA_TABLIBNAME, luaopen_table, 1);
    lua_pop(L, 1);
    Wrap(LUA_TABLIBNAME, "move", &CLuaSandbox::TableMove);
    luaL_requiref(L, LUA_MATHLIBNAME, luaopen_math, 1);   // with math.pow and the other 5.3 functions
    lua_pop(L, 1);
    luaL_requiref(L, LUA_UTF8LIBNAME, luaopen_utf8, 1);
    lua_pop(L, 1);

    // Of os only the clock: the date built-ins need os.date and os.time; the
    // process, file and environment functions are left out.
    lua_pushcfunction(L, luaopen_os);
    lua_call(L, 0, 1);
    lua_createtable(L, 0, 2);
    lua_getfield(L, -2, "date");
    lua_setfield(L, -2, "date");
    lua_getfield(L, -2, "time");
    lua_setfield(L, -2, "time");
    lua_setglobal(L, LUA_OSLIBNAME);
    lua_pop(L, 1);
}

void CLuaSandbox::Wrap(const char* szLibrary, const char* szName, lua_CFunction fn)
{
    lua_State* L = m_pState;
    lua_getglobal(L, szLibrary);
    lua_getfield(L, -1, szName);
    lua_pushcclosure(L, fn, 1);
    lua_setfield(L, -2, szName);
    lua_pop(L, 1);
}

void* CLuaSandbox::Allocate(void* pUserData, void* pBlock, std::size_t nOldSize, std::size_t nNewSize)
{
    CLuaSandbox* pSandbox = static_cast<CLuaSandbox*>(pUserData);
    Memory& memory = pSandbox->m_Memory;
    // Without a block, the old size names the kind of object, not a size.
    const std::size_t nHeld = pBlock ? nOldSize : 0;
    if (nNewSize == 0) {
        std::free(pBlock);
        memory.nUsed -= nHeld;
        return nullptr;
    }
    // Only growth can be refused: Lua requires shrinking to succeed. A refusal
    // becomes Lua's "not enough memory" error after an emergency collection.
    if (memory.bEnforced && nNewSize > nHeld && memory.nUsed - nHeld + nNewSize > memory.nLimit)
        return nullptr;
    void* pNew = std::realloc(pBlock, nNewSize);
    if (!pNew)
        return nullptr;
    memory.nUsed = memory.nUsed - nHeld + nNewSize;
    if (nNewSize > nHeld)
        pSandbox->CountNewMemory(nNewSize - nHeld);
    return pNew;
}

void CLuaSandbox::CountNewMemory(std::size_t nBytes)
{
    m_Memory.nSinceLook += nBytes;
    // lua_sethook may be called at any moment, even from inside Lua's own work.
    if (m_Memory.nSinceLook >= BytesBetweenLooks && !m_bLookSoon && m_pState) {
        m_bLookSoon = true;
        lua_sethook(m_pState, &CLuaSandbox::CancelHook, LUA_MASKCOUNT, 1);
    }
}

int CLuaSandbox::Panic(lua_State* L)
{
    const char* szMessage = lua_tostring(L, -1);
    qCritical() << "\r\nCLuaSandbox: unprotected Lua error, aborting:" << (szMessage ? szMessage : "(no message)");
    return 0;   // Lua aborts the process after this
}

void CLuaSandbox::Warn(void*, const char*, int)
{
    // Templates have no console; their warn() calls are dropped, as in a
    // standard state whose warnings are off.
}

const CLuaSandbox* CLuaSandbox::Of(lua_State* L)
{
    return OwnerOf(L);
}

CLuaSandbox* CLuaSandbox::OwnerOf(lua_State* L)
{
    void* pUserData = nullptr;
    lua_getallocf(L, &pUserData);
    return static_cast<CLuaSandbox*>(pUserData);
}

const char* CLuaSandbox::StopReason() const
{
    if (m_pCancel && m_pCancel->load())
        return CancelMessage;
    if (m_nGuardDepth > 0 && m_Deadline.hasExpired())
        return TimeLimitMessage;
    return nullptr;
}

void CLuaSandbox::CheckStop(lua_State* L)
{
    const CLuaSandbox* pSandbox = Of(L);
    const char* szReason = pSandbox ? pSandbox->StopReason() : nullptr;
    if (szReason)
        luaL_error(L, "%s", szReason);
}

void CLuaSandbox::CancelHook(lua_State* L, lua_Debug*)
{
    if (CLuaSandbox* pSandbox = OwnerOf(L)) {
        pSandbox->m_Memory.nSinceLook = 0;
        if (L == pSandbox->m_pState)
            pSandbox->m_bLookSoon = false;
    }
    // The early look CountNewMemory asked for is done: back to the interval,
    // also in a coroutine made meanwhile, which took the count of its maker.
    if (lua_gethookcount(L) != CancelHookInterval)
        lua_sethook(L, &CLuaSandbox::CancelHook, LUA_MASKCOUNT, CancelHookInterval);
    CheckStop(L);
}

int CLuaSandbox::Print(lua_State* L)
{
    const int nArgs = lua_gettop(L);
    QByteArray line;
    for (int i = 1; i <= nArgs; ++i) {
        std::size_t nLength = 0;
        const char* szText = luaL_tolstring(L, i, &nLength);
        if (i > 1)
            line += '\t';
        line.append(szText, static_cast<int>(nLength));
        lua_pop(L, 1);
    }
    qInfo().noquote() << "Lua print:" << QString::fromUtf8(line);
    return 0;
}

int CLuaSandbox::SetMetatable(lua_State* L)
{
    // Lua runs finalizers with hooks off, so neither a cancel nor the time
    // limit could stop one, and the last ones run when the state closes.
    if (lua_type(L, 2) == LUA_TTABLE) {
        lua_pushliteral(L, "__gc");
        const bool bFinalizer = lua_rawget(L, 2) != LUA_TNIL;
        lua_pop(L, 1);
        if (bFinalizer)
            return luaL_error(L, "setmetatable: finalizers (__gc) are not available to templates");
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

int CLuaSandbox::StringRep(lua_State* L)
{
    // An empty text repeated empty-separated makes nothing, but Lua would
    // still loop n times.
    std::size_t nText = 0;
    std::size_t nSeparator = 0;
    luaL_checklstring(L, 1, &nText);
    luaL_optlstring(L, 3, "", &nSeparator);
    if (luaL_checkinteger(L, 2) > 0 && nText + nSeparator == 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

int CLuaSandbox::TableMove(lua_State* L)
{
    const lua_Integer nFirst = luaL_checkinteger(L, 2);
    const lua_Integer nLast = luaL_checkinteger(L, 3);
    if (nLast >= nFirst && static_cast<lua_Unsigned>(nLast) - static_cast<lua_Unsigned>(nFirst)
                               >= static_cast<lua_Unsigned>(MaxMovedElements))
        return luaL_error(L, "table.move: too many elements to move");
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

int CLuaSandbox::LoadTextOnly(lua_State* L)
{
    // load(chunk [, chunkname [, mode [, env]]]): force mode "t" while keeping
    // an absent env absent (an explicit nil env would mean "no globals").
    if (lua_gettop(L) < 3)
        lua_settop(L, 3);
    lua_pushstring(L, "t");
    lua_replace(L, 3);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

CLuaSandbox::ScriptGuard::ScriptGuard(CLuaSandbox& sandbox)
    : m_Sandbox(sandbox), m_bWasEnforced(sandbox.m_Memory.bEnforced)
{
    m_Sandbox.m_Memory.bEnforced = true;
    // The limit holds for one evaluation as a whole, the built-ins' nested
    // chunks included.
    if (m_Sandbox.m_nGuardDepth++ == 0)
        m_Sandbox.m_Deadline.setRemainingTime(m_Sandbox.m_nTimeLimitMs);
}

CLuaSandbox::ScriptGuard::~ScriptGuard()
{
    --m_Sandbox.m_nGuardDepth;
    m_Sandbox.m_Memory.bEnforced = m_bWasEnforced;
}
