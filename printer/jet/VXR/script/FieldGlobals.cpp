#include "jet/VXR/script/FieldGlobals.h"

#include "db/CVXField.h"
#include "jet/script/ScriptParser.h"

#include <QtDebug>

#include <cstring>

namespace {

// Names a global under which the host or the built-ins keep values of their own.
const char* const kHostGlobals[] = {"returnValue", "retValue"};

const char* const kLuaKeywords[] = {"and",   "break", "do",   "else", "elseif", "end",    "false", "for",
                                    "function", "goto", "if", "in",   "local",  "nil",    "not",   "or",
                                    "repeat", "return", "then", "true", "until", "while"};

// A Lua name: ASCII letters, digits and underscores, not starting with a
// digit, and no keyword.
bool IsLuaName(const QString& strText)
{
    if (strText.isEmpty() || strText.size() > 64)
        return false;
    for (int i = 0; i < strText.size(); ++i) {
        const ushort c = strText.at(i).unicode();
        const bool bLetter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!bLetter && !(i > 0 && c >= '0' && c <= '9'))
            return false;
    }
    for (const char* szKeyword : kLuaKeywords) {
        if (strText == QLatin1String(szKeyword))
            return false;
    }
    for (const char* szName : kHostGlobals) {
        if (strText == QLatin1String(szName))
            return false;
    }
    return true;
}

// What the protected call receives: which fields to set, from where on.
struct Batch
{
    const QVector<int>* pPushed = nullptr;
    const QVector<QByteArray>* pNames = nullptr;
    const CVXFields* pFields = nullptr;
    int nNext = 0;   // the entry being set; after an error, the one that failed
};

// Argument: the batch as light userdata. Sets each global through the
// globals table, honouring any metamethods a template gave it.
int SetGlobals(lua_State* L)
{
    auto* pBatch = static_cast<Batch*>(lua_touserdata(L, 1));
    lua_pushglobaltable(L);
    for (; pBatch->nNext < pBatch->pPushed->size(); ++pBatch->nNext) {
        const QByteArray& name = pBatch->pNames->at(pBatch->nNext);
        lua_pushlstring(L, name.constData(), static_cast<std::size_t>(name.size()));
        PushVariant(L, pBatch->pFields->m_Items.at(pBatch->pPushed->at(pBatch->nNext))->Value);
        lua_settable(L, 2);
    }
    return 0;
}

}  // namespace

void CFieldGlobals::setTemplateCode(const CTemplateCode& code)
{
    m_Code = code;
    m_Prepared.clear();
    m_Slots.clear();
}

CFieldGlobals::Prepared& CFieldGlobals::PreparedFor(const CVXFields& fields)
{
    const auto& items = fields.m_Items;
    for (Prepared& prepared : m_Prepared) {
        if (prepared.pFields != &fields || prepared.aliases.size() != items.size())
            continue;
        bool bSame = true;
        for (int i = 0; i < items.size() && bSame; ++i)
            bSame = items.at(i) && items.at(i)->getAlias() == prepared.aliases.at(i);
        if (bSame)
            return prepared;
        prepared.pFields = nullptr;   // the list changed: prepared again below
    }

    Prepared prepared;
    prepared.pFields = &fields;
    for (int i = 0; i < items.size(); ++i) {
        const QString strAlias = items.at(i) ? items.at(i)->getAlias() : QString();
        prepared.aliases.append(strAlias);
        Slot* pSlot = nullptr;
        if (items.at(i)) {
            pSlot = &m_Slots[strAlias];
            pSlot->bLuaName = IsLuaName(strAlias);
        }
        prepared.fieldSlots.append(pSlot);
        // A name the direct read refuses is always set: Lua answers for it.
        if (items.at(i) && (m_Code.NeedsGlobal(strAlias) || !IsLuaName(strAlias))) {
            prepared.pushed.append(i);
            prepared.names.append(strAlias.toUtf8());
        }
    }
    for (Prepared& old : m_Prepared) {
        if (!old.pFields) {
            old = prepared;
            return old;
        }
    }
    m_Prepared.append(prepared);
    return m_Prepared.last();
}

void CFieldGlobals::Update(lua_State* L, const CVXFields& fields, const ProtectedCall& call)
{
    if (!L)
        return;
    const Prepared& prepared = PreparedFor(fields);
    for (int i = 0; i < prepared.fieldSlots.size(); ++i) {
        if (Slot* pSlot = prepared.fieldSlots.at(i)) {
            pSlot->value = fields.m_Items.at(i)->Value;
            pSlot->bValid = true;
        }
    }
    Push(L, prepared, fields, call);
}

void CFieldGlobals::Push(lua_State* L, const Prepared& prepared, const CVXFields& fields, const ProtectedCall& call)
{
    Batch batch{&prepared.pushed, &prepared.names, &fields, 0};
    while (batch.nNext < prepared.pushed.size()) {
        lua_pushcfunction(L, &SetGlobals);
        lua_pushlightuserdata(L, &batch);
        if (call(1, 0) == LUA_OK)
            return;
        // Only a template's own metamethods or the memory cap get here: the
        // failing field is logged and skipped, the others are still set.
        qDebug().noquote() << "\r\nCScriptParser::updateVariantValue Failed.";
        qDebug() << "\r\nGlobal is " << QString::fromUtf8(prepared.names.at(batch.nNext)) << " ."
                 << qUtf8Printable(LuaErrorText(L, -1));
        lua_pop(L, 1);
        ++batch.nNext;
    }
}

bool CFieldGlobals::Read(const QString& strExpression, QVariant& value) const
{
    if (!m_Code.KeepsGlobals())
        return false;
    // Asked once per cell: whether the name is a Lua name was settled when
    // its slot was made.
    const auto slot = m_Slots.find(strExpression);
    if (slot == m_Slots.end() || !slot->second.bLuaName || !slot->second.bValid)
        return false;
    value = ExprValueOfPushed(slot->second.value);
    return true;
}

bool CFieldGlobals::ReadsField(const QString& strAlias) const
{
    // Covers every field PreparedFor sets in Lua: NeedsGlobal implies Mentions.
    return m_Code.Mentions(strAlias) || !IsLuaName(strAlias);
}

void CFieldGlobals::Forget(const QString& strName)
{
    const auto slot = m_Slots.find(strName);
    if (slot != m_Slots.end())
        slot->second.bValid = false;
}
