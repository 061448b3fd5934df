#pragma once
// Script context of a template: adds the template's variable list.

#include "jet/script/ScriptContext.h"
#include "model/VXReport/VXRReport/GlobalVariant.h"

class CVXScriptContext : public CScriptContext
{
public:
    explicit CVXScriptContext(CScriptParser* pParser) : CScriptContext(pParser) {}

    // Borrowed; nothing in the system sets it.
    void setVariants(CVXVariants* pVariants) { m_pVariants = pVariants; }
    CVXVariants* getVXVariants() const { return m_pVariants; }

private:
    CVXVariants* m_pVariants = nullptr;
};
