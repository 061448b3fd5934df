#include "jet/script/LuaSandbox.h"

#include <QtDebug>

#include <cstdlib>

const char* CLuaSandbox::CancelMessage = "script stopped: the run was cancelled";

namespace {
// Instructions between two looks at the cancel flag: rare enough to cost
// nothing measurable, often enough to stop an endless loop at once.
const int CancelHookInterval = 1000;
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
    lua_pop(L, 1);

    luaL_requiref(L, LUA_STRLIBNAME, luaopen_string, 1);
    // string.dump makes binary chunks, which nothing here may load.
    lua_pushnil(L);
    lua_setfield(L, -2, "dump");
    lua_pop(L, 1);

    luaL_requiref(L, LUA_TABLIBNAME, luaopen_table, 1);
    lua_pop(L, 1);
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

void* CLuaSandbox::Allocate(void* pUserData, void* pBlock, std::size_t nOldSize, std::size_t nNewSize)
{
    Memory& memory = static_cast<CLuaSandbox*>(pUserData)->m_Memory;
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
    return pNew;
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

void CLuaSandbox::CancelHook(lua_State* L, lua_Debug*)
{
    void* pUserData = nullptr;
    lua_getallocf(L, &pUserData);
    const CLuaSandbox* pSandbox = static_cast<const CLuaSandbox*>(pUserData);
    if (pSandbox && pSandbox->m_pCancel && pSandbox->m_pCancel->load())
        luaL_error(L, "%s", CancelMessage);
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
}

CLuaSandbox::ScriptGuard::~ScriptGuard()
{
    m_Sandbox.m_Memory.bEnforced = m_bWasEnforced;
}
