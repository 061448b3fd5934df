/*
 * Fills a report's Lua state with its system variables and built-in functions, and keeps those
 * variables current while the report runs. The sequence setters write a C++ member and a Lua
 * global together, so native code and template expressions see the same number. Field values take
 * another path: updateFieldValue hands a record to m_FieldGlobals, ReadDirectly answers from what
 * that object remembers, and GlobalSet makes it forget a name that has since been set to something
 * else. The built-ins are static functions without a parser argument, so the constructor publishes
 * the instance in gVXRScriptParser for those that need it.
 */
#include "jet/VXR/script/VXRScriptParser.h"

#include "db/CVXField.h"
#include "jet/VXR/script/VXRScriptContext.h"

#include <QtDebug>

// Set by the constructor and cleared by the destructor, so a built-in has to test it for null
// before use, as Aggregate does.
CVXRScriptParser* gVXRScriptParser = nullptr;

namespace {

struct BuiltinEntry
{
    // Lua names are case-sensitive, so each accepted spelling needs an entry of its own, as year
    // and Year have.
    const char* szName;
    lua_CFunction pFunction;
};

// In registration order: 77 registrations of 76 names. Round comes twice;
// Year, Month and Day are second names of year, month and day.
const BuiltinEntry Builtins[] = {
    {"Sum", &CVXRScriptParser::Sum},
    {"Count", &CVXRScriptParser::Count},
    {"Avg", &CVXRScriptParser::Avg},
    {"Max", &CVXRScriptParser::Max},
    {"Min", &CVXRScriptParser::Min},
    {"GBMoney", &CVXRScriptParser::GBMoney},
    {"GBNumber", &CVXRScriptParser::GBNumber},
    {"GBMoneyEx", &CVXRScriptParser::GBMoneyEx},
    {"IIf", &CVXRScriptParser::IIf},
    {"CCur", &CVXRScriptParser::CCur},
    {"CDbl", &CVXRScriptParser::CDbl},
    {"Round", &CVXRScriptParser::Round},
    {"year", &CVXRScriptParser::year},
    {"Year", &CVXRScriptParser::year},
    {"month", &CVXRScriptParser::month},
    {"Month", &CVXRScriptParser::month},
    {"day", &CVXRScriptParser::day},
    {"Day", &CVXRScriptParser::day},
    {"Date", &CVXRScriptParser::Date},
    {"DateAdd", &CVXRScriptParser::DateAdd},
    {"DateDiff", &CVXRScriptParser::DateDiff},
    {"DatePart", &CVXRScriptParser::DatePart},
    {"DateSerial", &CVXRScriptParser::DateSerial},
    {"DateValue", &CVXRScriptParser::DateValue},
    {"Hour", &CVXRScriptParser::Hour},
    {"IsDate", &CVXRScriptParser::IsDate},
    {"Minute", &CVXRScriptParser::Minute},
    {"MonthName", &CVXRScriptParser::MonthName},
    {"Now", &CVXRScriptParser::Now},
    {"Second", &CVXRScriptParser::Second},
    {"Time", &CVXRScriptParser::Time},
    {"TimeSerial", &CVXRScriptParser::TimeSerial},
    {"TimeValue", &CVXRScriptParser::TimeValue},
    {"Weekday", &CVXRScriptParser::Weekday},
    {"WeekdayName", &CVXRScriptParser::WeekdayName},
    {"Abs", &CVXRScriptParser::Abs},
    {"Atn", &CVXRScriptParser::Atn},
    {"Cos", &CVXRScriptParser::Cos},
    {"Exp", &CVXRScriptParser::Exp},
    {"Log", &CVXRScriptParser::Log},
    {"Rnd", &CVXRScriptParser::Rnd},
    {"Round", &CVXRScriptParser::Round},
    {"Sgn", &CVXRScriptParser::Sgn},
    {"Sin", &CVXRScriptParser::Sin},
    {"Sqr", &CVXRScriptParser::Sqr},
    {"Tan", &CVXRScriptParser::Tan},
    {"Asc", &CVXRScriptParser::Asc},
    {"Chr", &CVXRScriptParser::Chr},
    {"Hex", &CVXRScriptParser::Hex},
    {"LCase", &CVXRScriptParser::LCase},
    {"Oct", &CVXRScriptParser::Oct},
    {"StrReverse", &CVXRScriptParser::StrReverse},
    {"String", &CVXRScriptParser::String},
    {"UCase", &CVXRScriptParser::UCase},
    {"Fix", &CVXRScriptParser::Fix},
    {"InStr", &CVXRScriptParser::InStr},
    {"InStrRev", &CVXRScriptParser::InStrRev},
    {"InstrRev", &CVXRScriptParser::InstrRev},
    {"Join", &CVXRScriptParser::Join},
    {"Left", &CVXRScriptParser::Left},
    {"Len", &CVXRScriptParser::Len},
    {"LTrim", &CVXRScriptParser::LTrim},
    {"Mid", &CVXRScriptParser::Mid},
    {"Replace", &CVXRScriptParser::Replace},
    {"Right", &CVXRScriptParser::Right},
    {"RTrim", &CVXRScriptParser::RTrim},
    {"Space", &CVXRScriptParser::Space},
    {"Trim", &CVXRScriptParser::Trim},
    {"IsArray", &CVXRScriptParser::IsArray},
    {"IsEmpty", &CVXRScriptParser::IsEmpty},
    {"IsNull", &CVXRScriptParser::IsNull},
    {"IsNumeric", &CVXRScriptParser::IsNumeric},
    {"StrComp", &CVXRScriptParser::StrComp},
    {"FormatCurrency", &CVXRScriptParser::FormatCurrency},
    {"FormatDateTime", &CVXRScriptParser::FormatDateTime},
    {"FormatNumber", &CVXRScriptParser::FormatNumber},
    {"FormatPercent", &CVXRScriptParser::FormatPercent},
};
// Adding or removing an entry means changing this number too. Only the count is checked: a
// repeated name or a wrong function pointer still compiles.
static_assert(sizeof(Builtins) / sizeof(Builtins[0]) == 77, "77 registrations");

// Runs inside a protected call: a failed allocation ends it with an error
// instead of aborting the process.
int RegisterBuiltins(lua_State* L)
{
    // Each registration assigns a global, so a later entry replaces an earlier one of the same
    // name. The second Round names the same function and changes nothing.
    for (const BuiltinEntry& entry : Builtins)
        lua_register(L, entry.szName, entry.pFunction);
    // No results for Lua, matching the 0 results asked for in CreateSysGlobalFunction.
    return 0;
}

}  // namespace

// The parser built last becomes the one the built-ins reach.
CVXRScriptParser::CVXRScriptParser()
{
    setContext(new CVXRScriptContext(this));
    gVXRScriptParser = this;
}

CVXRScriptParser::~CVXRScriptParser()
{
    m_pVXDb = nullptr;   // not owned
    m_GlobalVariants.removeAll();
    // With parsers A and B built in that order, destroying A must leave the pointer at B; only the
    // parser it names may clear it.
    if (gVXRScriptParser == this)
        gVXRScriptParser = nullptr;
}

QString CVXRScriptParser::EventChunk(const QString& strScript)
{
    return QStringLiteral("function onVogPrintEvent() \n") + strScript
           + QStringLiteral("\n end\nreturnValue = onVogPrintEvent();");
}

void CVXRScriptParser::CreateSysGlobalVariant()
{
    CVXScriptParser::CreateSysGlobalVariant();
    CScriptContext* pContext = getContext();
    if (!getLuaState() || !pContext)
        return;
    registObjectPtr(QStringLiteral("ScriptParser"), this);
    // These starting values come from the context, not from the members behind the getters; the
    // setters below replace them later.
    updateVariantValue(QStringLiteral("RecordSequence"), pContext->getRecordSequence());
    updateVariantValue(QStringLiteral("GroupSequence"), pContext->getGroupSequence());
    updateVariantValue(QStringLiteral("GroupRecordSequence"), pContext->getGroupRecordSequence());
    // Placeholders: the page painter puts the real numbers into printed texts.
    updateVariantValue(QStringLiteral("Page"), QStringLiteral("[@Page]"));
    updateVariantValue(QStringLiteral("Pages"), QStringLiteral("[@Pages]"));
    updateVariantValue(QStringLiteral("HPage"), QStringLiteral("[@HPage]"));
    updateVariantValue(QStringLiteral("HPages"), QStringLiteral("[@HPages]"));
    updateVariantValue(QStringLiteral("PrintDate"), pContext->getPrintDate());
    updateVariantValue(QStringLiteral("ParameterScheme"), pContext->getParameterScheme());
    // Gives the global a text value before the first result chunk assigns it; until then it would
    // be nil.
    updateVariantValue(QStringLiteral("retValue"), QString(QLatin1String("")));
}

void CVXRScriptParser::CreateSysGlobalFunction()
{
    lua_State* L = getLuaState();
    if (!L || !getContext())
        return;
    CScriptParser::CreateSysGlobalFunction();   // the Lua support library first
    // The function is pushed first because the protected call takes it from the stack, with no
    // arguments and no results. On success the stack is as high as before.
    lua_pushcfunction(L, &RegisterBuiltins);
    if (ProtectedCall(0, 0) != LUA_OK) {
        qCritical() << "\r\nCVXRScriptParser::CreateSysGlobalFunction Failed." << qUtf8Printable(LuaErrorText(L, -1));
        // The error message is still on the stack after being logged and has to be removed to
        // restore its height.
        lua_pop(L, 1);
    }
}

// Change the number through this setter only: writing the member alone would leave scripts reading
// the old global.
void CVXRScriptParser::setRecordSequence(int n)
{
    m_nRecordSequence = n;
    updateVariantValue(QStringLiteral("RecordSequence"), n);
}

void CVXRScriptParser::setGroupSequence(int n)
{
    m_nGroupSequence = n;
    updateVariantValue(QStringLiteral("GroupSequence"), n);
}

void CVXRScriptParser::setGroupRecordSequence(int n)
{
    m_nGroupRecordSequence = n;
    updateVariantValue(QStringLiteral("GroupRecordSequence"), n);
}

// No C++ copy is kept, so the Lua global is the only place this value can be read from.
void CVXRScriptParser::setGroupFieldName(const QString& strName)
{
    updateVariantValue(QStringLiteral("GroupFieldName"), strName);
}

void CVXRScriptParser::setGroupCount(int nCount)
{
    updateVariantValue(QStringLiteral("GroupCount"), nCount);
}

void CVXRScriptParser::updateFieldValue(CVXFields* pFields)
{
    // A null list leaves the previous record's globals and remembered values in force.
    if (!pFields)
        return;
    // CFieldGlobals has no access to the parser, so it is lent ProtectedCall for the length of
    // this update.
    m_FieldGlobals.Update(getLuaState(), *pFields,
                          [this](int nArgs, int nResults) { return ProtectedCall(nArgs, nResults); });
}

bool CVXRScriptParser::ReadDirectly(const QString& strExpression, QVariant& value)
{
    return m_FieldGlobals.Read(strExpression, value);
}

// If a field set Amount to 5 and something then sets that global to 7, a direct read would still
// answer 5 without this call.
void CVXRScriptParser::GlobalSet(const QString& strName)
{
    m_FieldGlobals.Forget(strName);
}

// The chain is neither read nor freed here, unlike in ConstructSQL, so it stays with the caller.
void CVXRScriptParser::OpenBatchSQL(BatchField*)
{
    // Group aggregates come from the group's batch row (Gather); there is no
    // separate batch to open here.
}
