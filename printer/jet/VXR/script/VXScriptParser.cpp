#include "jet/VXR/script/VXScriptParser.h"

void CVXScriptParser::InitLua()
{
    CScriptParser::InitLua();
}

void CVXScriptParser::CreateSysGlobalVariant()
{
    CScriptParser::CreateSysGlobalVariant();
    if (!getLuaState() || !getContext())
        return;
    // Identifies the context object; nothing reads it back.
    registObjectPtr(QStringLiteral("variants"), getContext());
}
