#pragma once
// Script context of a report run: adds the data set's field list.

#include "jet/VXR/script/VXScriptContext.h"

class CVXRFields;

class CVXRScriptContext : public CVXScriptContext
{
public:
    explicit CVXRScriptContext(CScriptParser* pParser) : CVXScriptContext(pParser) {}

    // Borrowed; nothing in the system sets it.
    void setFields(CVXRFields* pFields) { m_pFields = pFields; }
    CVXRFields* getFields() const { return m_pFields; }

private:
    CVXRFields* m_pFields = nullptr;
};
