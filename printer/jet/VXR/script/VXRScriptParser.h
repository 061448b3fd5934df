#pragma once
// The report script parser: the Lua host as the report engine uses it.

#include "jet/VXR/script/FieldGlobals.h"
#include "jet/VXR/script/JetGlobalVariant.h"
#include "jet/VXR/script/VXScriptParser.h"
#include "model/CObjectArray.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QTime>
#include <QVariant>

class CVXDb;
class CVXFields;
class CVXObject;

// One aggregate request; requests are chained through pNext, and whoever
// builds a chain frees it (ConstructSQL frees the chain it is given).
struct BatchField
{
    QString strFunction;     // SQL aggregate name in capitals: SUM, AVG, COUNT, MAX, MIN
    QString strExpression;   // the argument text as the template gave it
    BatchField* pNext = nullptr;
};

// Holds what template expressions may ask about the run, fills the Lua state
// with the report's system variables and registers the built-in functions.
//
// The built-ins are static members registered with Lua; those that need the
// parser reach the one live parser through gVXRScriptParser. Each family of
// built-ins has its own source file (VXRScriptParser_<Family>.cpp); the
// machinery they share (argument checks, argument text, the result chunk)
// lives in VXRScriptParser_Builtin.cpp.
class CVXRScriptParser : public CVXScriptParser
{
public:
    CVXRScriptParser();
    ~CVXRScriptParser() override;

    void CreateSysGlobalVariant() override;
    void CreateSysGlobalFunction() override;

    // The chunk a section's event script runs as: the script wrapped in a
    // function whose result lands in returnValue.
    static QString EventChunk(const QString& strScript);

    void setPage(long lPage) { m_lPage = lPage; }
    long getPage() const { return m_lPage; }
    void IncreasePage() { ++m_lPage; }
    void setVXDb(CVXDb* pDb) { m_pVXDb = pDb; }
    CVXDb* getVXDb() const { return m_pVXDb; }
    void setThisVXObject(CVXObject* pObject) { m_pThisVXObject = pObject; }
    CVXObject* getThisVXObject() const { return m_pThisVXObject; }

    // Each also sets the Lua global of the same name.
    void setRecordSequence(int n);
    int getRecordSequence() const { return m_nRecordSequence; }
    void setGroupSequence(int n);
    int getGroupSequence() const { return m_nGroupSequence; }
    void setGroupRecordSequence(int n);
    int getGroupRecordSequence() const { return m_nGroupRecordSequence; }
    // Set the Lua globals "GroupFieldName" and "GroupCount" only.
    void setGroupFieldName(const QString& strName);
    void setGroupCount(int nCount);

    // One Lua global per field, named by its alias, holding its current value
    // (only for the fields the template's code can read, see CFieldGlobals).
    void updateFieldValue(CVXFields* pFields);
    // What the template's code reads; until set, every field is set in Lua.
    void setTemplateCode(const CTemplateCode& code) { m_FieldGlobals.setTemplateCode(code); }
    // Whether the template can see the value of the field strAlias.
    bool ReadsField(const QString& strAlias) const { return m_FieldGlobals.ReadsField(strAlias); }
    void OpenBatchSQL(BatchField* pFields);

    // Aggregates (VXRScriptParser_Agg.cpp).
    bool Gather(const QString& strFunction, const QString& strExpression, QVariant& value);
    bool ConstructSQL(CVXDb* pTarget, BatchField* pFields);
    // Forgets the batch row and the aggregate results remembered so far: at
    // the start of each layout phase and whenever batch objects are deleted.
    void ResetAggregateState();

    // Machinery shared by the built-ins (VXRScriptParser_Builtin.cpp).
    // Every argument must be an integer, number, string or boolean; at the
    // first other one, logs its type, pushes "Paramter must be a valid expr."
    // and returns false (the built-in then returns that text at once).
    static bool checkParameter(lua_State* L);
    // Lua's text of one argument; a number is converted on the stack itself.
    static QString getParameterValue(lua_State* L, int nIndex);
    // Runs "retValue = " followed by strValue (built from argument texts only
    // through LuaStringLiteral / LuaNumeralOrStringLiteral) and pushes the
    // text of retValue, or nil when it is no string or number. When the chunk
    // fails, logs at the given level (szMember null: no own line for the
    // member) and pushes Lua's error message. Returns 1, the result count.
    static int ExecResultChunk(lua_State* L, const QString& strValue, const char* szMember,
                               QtMsgType level = QtInfoMsg);
    // As ExecResultChunk, but pushes retValue as a boolean.
    static int ExecConditionChunk(lua_State* L, const QString& strValue, const char* szMember,
                                  QtMsgType level = QtInfoMsg);
    // Pushes a text result and returns 1: for the fixed answer texts.
    static int ReturnText(lua_State* L, const QString& strText);

    // Date and time texts (VXRScriptParser_DateTime.cpp).
    static bool dataTimeParseFormString(const QString& strText, QDate& date, QTime& time, QString& strFormat);
    static QString QDateTime2LuaOSTimeTable(const QString& strText);
    static QString QTime2LuaOSTimeTable(const QString& strText);

    // Built-in functions, by family file.
    // VXRScriptParser_Agg.cpp
    static int Sum(lua_State* L);
    static int Count(lua_State* L);
    static int Avg(lua_State* L);
    static int Max(lua_State* L);
    static int Min(lua_State* L);
    static int IIf(lua_State* L);
    // VXRScriptParser_Convert.cpp
    static int GBMoney(lua_State* L);
    static int GBNumber(lua_State* L);
    static int GBMoneyEx(lua_State* L);
    // VXRScriptParser_Math.cpp
    static int CCur(lua_State* L);
    static int CDbl(lua_State* L);
    static int Round(lua_State* L);
    static int Abs(lua_State* L);
    static int Atn(lua_State* L);
    static int Cos(lua_State* L);
    static int Exp(lua_State* L);
    static int Log(lua_State* L);
    static int Rnd(lua_State* L);
    static int Sgn(lua_State* L);
    static int Sin(lua_State* L);
    static int Sqr(lua_State* L);
    static int Tan(lua_State* L);
    // VXRScriptParser_DateTime.cpp (Year, Month and Day are registered as
    // second names of year, month and day)
    static int year(lua_State* L);
    static int month(lua_State* L);
    static int day(lua_State* L);
    static int Date(lua_State* L);
    static int DateAdd(lua_State* L);
    static int DateDiff(lua_State* L);
    static int DatePart(lua_State* L);
    static int DateSerial(lua_State* L);
    static int DateValue(lua_State* L);
    static int Hour(lua_State* L);
    static int IsDate(lua_State* L);
    static int Minute(lua_State* L);
    static int MonthName(lua_State* L);
    static int Now(lua_State* L);
    static int Second(lua_State* L);
    static int Time(lua_State* L);
    static int TimeSerial(lua_State* L);
    static int TimeValue(lua_State* L);
    static int Weekday(lua_State* L);
    static int WeekdayName(lua_State* L);
    // VXRScriptParser_String_Convert.cpp
    static int Asc(lua_State* L);
    static int Chr(lua_State* L);
    static int Hex(lua_State* L);
    static int LCase(lua_State* L);
    static int Oct(lua_State* L);
    static int StrReverse(lua_State* L);
    static int String(lua_State* L);
    static int UCase(lua_State* L);
    // VXRScriptParser_String_Pos_Sub.cpp
    static int Fix(lua_State* L);
    static int InStr(lua_State* L);
    static int InStrRev(lua_State* L);
    static int InstrRev(lua_State* L);
    static int Join(lua_State* L);
    static int Left(lua_State* L);
    static int Len(lua_State* L);
    static int LTrim(lua_State* L);
    static int Mid(lua_State* L);
    static int Replace(lua_State* L);
    static int Right(lua_State* L);
    static int RTrim(lua_State* L);
    static int Space(lua_State* L);
    static int Trim(lua_State* L);
    // VXRScriptParser_String_Condition.cpp
    static int IsArray(lua_State* L);
    static int IsEmpty(lua_State* L);
    static int IsNull(lua_State* L);
    static int IsNumeric(lua_State* L);
    static int StrComp(lua_State* L);
    // VXRScriptParser_String_Format.cpp
    static int FormatCurrency(lua_State* L);
    static int FormatDateTime(lua_State* L);
    static int FormatNumber(lua_State* L);
    static int FormatPercent(lua_State* L);

    // Fields the engine's steps read and write directly.
    bool m_bNestSQL = false;             // aggregate queries nest the report query
    long m_lSQLOptions = 0;              // bit values 4 and 8 shape aggregate queries
    CVXDb* m_pVXDb = nullptr;            // the report data-access object; not owned
    CVXDb* m_pAggregateDb = nullptr;     // where aggregate queries run; not owned
    QString m_strGroupWhere;             // condition of the current group levels
    QString m_strCalcMessage;            // text handed to the band calculation
    CVXDb* m_pBatchDb = nullptr;         // the current group's batch rows; not owned
    bool m_bBatchRowValid = false;       // the batch row belongs to the current group
    // Aggregate statement text -> its value. The data table does not change
    // within a layout phase, so a statement asked again (a page footer total
    // on every page) need not scan the table again.
    QHash<QString, QVariant> m_AggregateResults;

protected:
    bool ReadDirectly(const QString& strExpression, QVariant& value) override;
    void GlobalSet(const QString& strName) override;

private:
    CFieldGlobals m_FieldGlobals;
    long m_lPage = 0;                    // current page number; not a Lua global
    int m_nRecordSequence = 0;
    int m_nGroupSequence = 0;
    int m_nGroupRecordSequence = 0;
    CVXObject* m_pThisVXObject = nullptr;   // object whose expression is being evaluated
    CObjectArray<JETGLOBALVARIANT*> m_GlobalVariants;   // owning; nothing fills it
};

// The live report parser, or null.
extern CVXRScriptParser* gVXRScriptParser;
