#pragma once
// The Lua host of template runs: adds the "variants" global.

#include "jet/script/ScriptParser.h"

class CVXScriptParser : public CScriptParser
{
public:
    CVXScriptParser() = default;

    void InitLua() override;
    void CreateSysGlobalVariant() override;
};
