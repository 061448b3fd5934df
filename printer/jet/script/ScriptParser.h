#pragma once
// The Lua host: one Lua state per report run.

#include "jet/script/LuaSandbox.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

class CScriptContext;

// Evaluates template expressions into QVariant values, runs chunks (event
// scripts, the support library) and sets globals from Qt values. Knows nothing
// about reports; the report parsers derive from it.
//
// Made and filled (InitLua) on the thread that starts a run, then used only by
// the run's worker thread: no lock.
class CScriptParser
{
public:
    CScriptParser();
    virtual ~CScriptParser();
    CScriptParser(const CScriptParser&) = delete;
    CScriptParser& operator=(const CScriptParser&) = delete;

    virtual void InitLua();
    virtual void CreateSysGlobalVariant();
    virtual void CreateSysGlobalFunction();
    virtual void CreateSysGlobalFunction_String();
    virtual void CreateSysGlobalFunction_Array();

    // Evaluates the expression; on success the value is a QString (texts and
    // numbers, in Lua's number-to-text form) or a bool. On failure the value
    // is untouched and the failure is logged.
    bool ExecExpr(const QString& strExpression, QVariant& value);
    // Runs a chunk of Lua source; true when it loaded and ran without error.
    bool RegisterDyFunction(const QString& strContent);
    void updateVariantValue(const QString& strName, const QVariant& value);
    void registObjectPtr(const QString& strName, void* pObject);

    // The host owns the context it is given.
    void setContext(CScriptContext* pContext);
    CScriptContext* getContext() const { return m_pContext.get(); }

    void setLastError(const QString& strError) { m_strLastError = strError; }
    QString getLastError() const { return m_strLastError; }

    lua_State* getLuaState() const { return m_pLuaState; }

    // Memory the template's scripts may hold in the state; a script that
    // needs more fails with Lua's "not enough memory" error.
    void setMemoryLimit(std::size_t nBytes) { m_Sandbox.setMemoryLimit(nBytes); }
    std::size_t getMemoryLimit() const { return m_Sandbox.getMemoryLimit(); }
    // A running script stops with a Lua error soon after the flag turns true.
    void setCancelFlag(const std::atomic<bool>* pCancel) { m_Sandbox.setCancelFlag(pCancel); }
    // One evaluation running longer than this fails like any failing one.
    void setTimeLimit(int nMs) { m_Sandbox.setTimeLimit(nMs); }
    int getTimeLimit() const { return m_Sandbox.getTimeLimit(); }
    // True when running template code must stop (cancel or time limit); work
    // done on its behalf outside Lua, such as SQL, looks at it too.
    bool ShouldStop() const { return m_Sandbox.StopReason() != nullptr; }

    // Puts the time limit and the memory cap in force for work done for
    // template code outside Lua, such as the SQL a template's group keys and
    // aggregates make, as if an evaluation ran it.
    class TimedWork
    {
    public:
        explicit TimedWork(CScriptParser& parser) : m_Guard(parser.m_Sandbox) {}

    private:
        CLuaSandbox::ScriptGuard m_Guard;
    };

protected:
    // Lets a derived host answer an expression without Lua, giving exactly
    // what the evaluation would; the default answers nothing.
    virtual bool ReadDirectly(const QString& strExpression, QVariant& value);
    // Told of every global the host sets by name.
    virtual void GlobalSet(const QString& strName);

    // Calls the function below its nArgs arguments in protected mode with the
    // memory cap in force, as every run of template code must be.
    int ProtectedCall(int nArgs, int nResults);

private:
    // Pushes the chunk cache holds under strKey, compiling the source that
    // makeSource gives on first use in this state; on a compile error pushes
    // Lua's message and returns the status.
    // Every run of a cached chunk starts with the global environment, even
    // when an earlier run assigned _ENV.
    int PushCompiledChunk(QHash<QString, int>& cache, const QString& strKey,
                          const std::function<QByteArray()>& makeSource);
    void SetGlobal(const char* szOperation, const QString& strName);   // value on the stack top

    std::unique_ptr<CScriptContext> m_pContext;
    QString m_strLastError;            // nothing in the system sets it
    CLuaSandbox m_Sandbox;             // declared before the state pointer that borrows from it
    lua_State* m_pLuaState = nullptr;  // null until InitLua
    // Compiled chunks as registry references: expressions by their text, and
    // scripts by theirs (an expression compiles to a different chunk).
    QHash<QString, int> m_ExpressionChunks;
    QHash<QString, int> m_ScriptChunks;
};

// The most recently constructed host; nothing reads it back.
extern CScriptParser* _thisScriptParser;
// Name of the global that receives the value of every evaluated expression.
extern const char* pReturnValueVarName;

// Lua's error object as text; an error that is no string is named by its type.
QString LuaErrorText(lua_State* L, int nIndex);

// Pushes a Qt value as the host hands values to Lua: booleans, integers and
// reals as such, texts (dates, times and links in their text form) as UTF-8,
// anything else as the empty text.
void PushVariant(lua_State* L, const QVariant& value);
// What ExecExpr gives for an expression that only names a global holding
// value as PushVariant pushed it: the text (Lua's text of a number) or bool.
QVariant ExprValueOfPushed(const QVariant& value);
