#pragma once
// The restricted Lua state that runs report templates.

#include <lua.hpp>

#include <QString>

#include <QDeadlineTimer>

#include <atomic>
#include <cstddef>

// Templates come from a server named in a web request, so their scripts are
// downloaded code: the state they run in offers no file, process or module
// access, accepts text chunks only, caps its memory and can be stopped: by a
// cancel, or when one evaluation runs longer than the time limit (a direct
// print has nobody to press cancel). The library functions whose work inside
// C is not bounded by the memory they take look at the same stop signal.
class CLuaSandbox
{
public:
    static constexpr std::size_t DefaultMemoryLimit = std::size_t(1) << 30;   // 1 GiB
    static constexpr int DefaultTimeLimitMs = 30000;

    CLuaSandbox();
    ~CLuaSandbox();
    CLuaSandbox(const CLuaSandbox&) = delete;
    CLuaSandbox& operator=(const CLuaSandbox&) = delete;

    // Creates the state with the capped allocator and opens the permitted
    // libraries. False, with the reason, when the state cannot be made.
    bool Create(QString& strError);
    lua_State* State() const { return m_pState; }

    // The cap counts only while script code runs (see ScriptGuard): the host's
    // own small unprotected pushes must never fail, or Lua would abort.
    void setMemoryLimit(std::size_t nBytes) { m_Memory.nLimit = nBytes; }
    std::size_t getMemoryLimit() const { return m_Memory.nLimit; }
    std::size_t getMemoryUsed() const { return m_Memory.nUsed; }

    // A flag owned by whoever can cancel the run; a script still running when
    // it turns true is stopped with a Lua error at the next hook.
    void setCancelFlag(const std::atomic<bool>* pCancel) { m_pCancel = pCancel; }
    // Longest time one evaluation (the outermost ScriptGuard) may run.
    void setTimeLimit(int nMs) { m_nTimeLimitMs = nMs; }
    int getTimeLimit() const { return m_nTimeLimitMs; }

    // Why template code must stop now, or null while it may go on: the cancel
    // counts at any time, the time limit only inside a ScriptGuard.
    const char* StopReason() const;
    // The sandbox of a state made by Create.
    static const CLuaSandbox* Of(lua_State* L);
    // Raises the stop reason as a Lua error when there is one.
    static void CheckStop(lua_State* L);

    // Puts the memory cap in force for its lifetime; nested guards (a built-in
    // running its own chunk inside an expression) keep it in force.
    class ScriptGuard
    {
    public:
        explicit ScriptGuard(CLuaSandbox& sandbox);
        ~ScriptGuard();
        ScriptGuard(const ScriptGuard&) = delete;
        ScriptGuard& operator=(const ScriptGuard&) = delete;

    private:
        CLuaSandbox& m_Sandbox;
        bool m_bWasEnforced;
    };

    static const char* CancelMessage;     // the error a cancelled script ends with
    static const char* TimeLimitMessage;  // the error of an evaluation that ran too long

private:
    struct Memory
    {
        std::size_t nUsed = 0;
        std::size_t nLimit = DefaultMemoryLimit;
        bool bEnforced = false;
        std::size_t nSinceLook = 0;   // allocated since the hook last looked for a stop reason
    };

    static void* Allocate(void* pUserData, void* pBlock, std::size_t nOldSize, std::size_t nNewSize);
    static int Panic(lua_State* L);
    static void Warn(void* pUserData, const char* szMessage, int bToContinue);
    static void CancelHook(lua_State* L, lua_Debug* pDebug);
    static CLuaSandbox* OwnerOf(lua_State* L);
    // Counts memory a script took and has the next instruction look for a
    // stop reason once enough was taken since the last look.
    void CountNewMemory(std::size_t nBytes);
    static int LoadTextOnly(lua_State* L);
    static int Print(lua_State* L);
    static int SetMetatable(lua_State* L);
    static int StringRep(lua_State* L);
    static int TableMove(lua_State* L);

    void OpenLibraries();

    // Replaces lib.name by fn, which gets the original as its upvalue.
    void Wrap(const char* szLibrary, const char* szName, lua_CFunction fn);

    Memory m_Memory;
    const std::atomic<bool>* m_pCancel = nullptr;
    int m_nTimeLimitMs = DefaultTimeLimitMs;
    int m_nGuardDepth = 0;
    QDeadlineTimer m_Deadline;           // of the outermost running guard
    lua_State* m_pState = nullptr;
    bool m_bLookSoon = false;            // the main thread's hook runs at the next instruction
};
