// Built-in functions: Aggregate functions and IIf.

#include "jet/VXR/script/VXRScriptParser.h"

#include <QtDebug>

bool CVXRScriptParser::Gather(const QString& strFunction, const QString& strExpression, QVariant& value)
{
    Q_UNUSED(value)
    qCritical() << "\r\nCVXRScriptParser::Gather is not available in this build:" << strFunction << strExpression;
    return true;   // the value stays empty: no value found
}

bool CVXRScriptParser::ConstructSQL(CVXDb* pTarget, BatchField* pFields)
{
    Q_UNUSED(pTarget)
    if (!pFields)
        return false;
    while (pFields) {   // the chain is ours to free
        BatchField* pNext = pFields->pNext;
        delete pFields;
        pFields = pNext;
    }
    qCritical() << "\r\nCVXRScriptParser::ConstructSQL is not available in this build.";
    return false;
}

int CVXRScriptParser::Sum(lua_State* L)
{
    return NotBuiltYet(L, "Sum");
}

int CVXRScriptParser::Count(lua_State* L)
{
    return NotBuiltYet(L, "Count");
}

int CVXRScriptParser::Avg(lua_State* L)
{
    return NotBuiltYet(L, "Avg");
}

int CVXRScriptParser::Max(lua_State* L)
{
    return NotBuiltYet(L, "Max");
}

int CVXRScriptParser::Min(lua_State* L)
{
    return NotBuiltYet(L, "Min");
}

int CVXRScriptParser::IIf(lua_State* L)
{
    return NotBuiltYet(L, "IIf");
}
