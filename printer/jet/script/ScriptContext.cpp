/*
 * Stamps each new context with the current local date as text.
 */
#include "jet/script/ScriptContext.h"

#include <QDate>

CScriptContext::CScriptContext(CScriptParser* pParser)
    : m_strPrintDate(QDate::currentDate().toString(Qt::TextDate)), m_pParser(pParser)
{
}

CScriptContext::~CScriptContext()
{
    // Only dropped, not deleted: the parser owns this context.
    m_pParser = nullptr;
}
