#pragma once
// The current record's field values as Lua globals.

#include "jet/script/TemplateCode.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <map>

struct lua_State;
class CVXFields;

// Sets the globals of one record's fields in one protected call, and only
// those of the fields the template's Lua code can read; remembers every
// field's value, so that an expression that only names a field is answered
// without Lua, with exactly the value Lua would give.
//
// A field list is prepared once: which fields to set and their names as
// UTF-8. It is prepared again when the list's names change.
class CFieldGlobals
{
public:
    using ProtectedCall = std::function<int(int nArgs, int nResults)>;

    // Forgets the prepared lists and the values.
    void setTemplateCode(const CTemplateCode& code);

    // The record of fields becomes the fields' globals.
    void Update(lua_State* L, const CVXFields& fields, const ProtectedCall& call);
    // The value of an expression that only names a field whose global holds
    // what Update set; false for any other expression.
    bool Read(const QString& strExpression, QVariant& value) const;
    // The global strName was set to something else.
    void Forget(const QString& strName);
    // Whether anything can see the value of the field strAlias: its global,
    // or the template naming it. Every field Update sets in Lua counts.
    bool ReadsField(const QString& strAlias) const;

private:
    struct Slot
    {
        QVariant value;       // as Update set the global
        bool bValid = false;  // nothing has set the global since
        bool bLuaName = false;   // the name is one the direct read answers for
    };
    struct Prepared
    {
        const CVXFields* pFields = nullptr;
        QVector<QString> aliases;      // of every field, in list order
        QVector<Slot*> fieldSlots;          // of every field, in list order
        QVector<int> pushed;           // indexes of the fields set in Lua
        QVector<QByteArray> names;     // their names as UTF-8
    };

    Prepared& PreparedFor(const CVXFields& fields);
    void Push(lua_State* L, const Prepared& prepared, const CVXFields& fields, const ProtectedCall& call);

    CTemplateCode m_Code;
    std::map<QString, Slot> m_Slots;   // by global name; a node never moves
    QVector<Prepared> m_Prepared;      // a few lists: the records, the groups' rows
};
