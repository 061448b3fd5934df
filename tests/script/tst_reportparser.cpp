// The report script parser: system variables, field globals, the registration
// of the built-ins and the machinery they share.

#include "jet/VXR/script/VXRScriptContext.h"
#include "jet/VXR/script/VXRScriptParser.h"
#include "jet/script/LuaLiteral.h"

#include "db/CVXField.h"

#include "testsupport.h"

#include <QDate>
#include <QtTest>

#include <memory>

namespace {

// No context is set here: the parser has one from its construction, as liveParserPointer shows.
std::unique_ptr<CVXRScriptParser> MakeParser()
{
    auto pParser = std::make_unique<CVXRScriptParser>();
    pParser->InitLua();
    return pParser;
}

// Returns the value as text, or "<failed>" when the evaluation fails, so a failure can't be
// mistaken for an empty result. Booleans come back as "true" or "false".
QString Eval(CScriptParser& parser, const QString& strExpression)
{
    QVariant value;
    if (!parser.ExecExpr(strExpression, value))
        return QStringLiteral("<failed>");
    return value.toString();
}

// Test built-ins that drive the shared machinery the way the family members do.
int EchoThroughChunk(lua_State* L)
{
    // When the check fails, its message is already on the Lua stack, and returning 1 makes it the
    // result of the call.
    if (!CVXRScriptParser::checkParameter(L))
        return 1;
    // The text becomes part of a Lua chunk, so it is turned into a string literal first. Put in as
    // it is, it would run as code.
    return CVXRScriptParser::ExecResultChunk(L, LuaStringLiteral(CVXRScriptParser::getParameterValue(L, 1)), "Echo");
}

int ChunkOf(lua_State* L)
{
    // The argument is the template's own code here, as a test of failures.
    return CVXRScriptParser::ExecResultChunk(L, CVXRScriptParser::getParameterValue(L, 1), "ChunkOf");
}

int SilentChunkOf(lua_State* L)
{
    // Without a name, a failure gets no "Failed." line of its own; failingResultChunk counts the
    // messages.
    return CVXRScriptParser::ExecResultChunk(L, CVXRScriptParser::getParameterValue(L, 1), nullptr);
}

int ConditionOf(lua_State* L)
{
    return CVXRScriptParser::ExecConditionChunk(L, CVXRScriptParser::getParameterValue(L, 1), "ConditionOf");
}

// Returns the argument texts joined by "|", then whether argument 1 is still an integer.
int ParameterTexts(lua_State* L)
{
    QStringList texts;
    for (int i = 1; i <= lua_gettop(L); ++i)
        texts << CVXRScriptParser::getParameterValue(L, i);
    // Asked after the texts were read: Lua's conversion to a string changes a number on the stack
    // in place, so even an integer argument is no longer one here.
    texts << (lua_isinteger(L, 1) ? QStringLiteral("integer") : QStringLiteral("not integer"));
    return CVXRScriptParser::ReturnText(L, texts.join(QLatin1Char('|')));
}

// The names a parser has to register. "Round" stands here twice, so the 77 entries make 76
// different names. Lua's names are case-sensitive, so "Year" and "year" count as two.
const char* const RegisteredNames[] = {
    "Sum", "Count", "Avg", "Max", "Min", "GBMoney", "GBNumber", "GBMoneyEx", "IIf", "CCur", "CDbl", "Round",
    "year", "Year", "month", "Month", "day", "Day", "Date", "DateAdd", "DateDiff", "DatePart", "DateSerial",
    "DateValue", "Hour", "IsDate", "Minute", "MonthName", "Now", "Second", "Time", "TimeSerial", "TimeValue",
    "Weekday", "WeekdayName", "Abs", "Atn", "Cos", "Exp", "Log", "Rnd", "Round", "Sgn", "Sin", "Sqr", "Tan",
    "Asc", "Chr", "Hex", "LCase", "Oct", "StrReverse", "String", "UCase", "Fix", "InStr", "InStrRev",
    "InstrRev", "Join", "Left", "Len", "LTrim", "Mid", "Replace", "Right", "RTrim", "Space", "Trim", "IsArray",
    "IsEmpty", "IsNull", "IsNumeric", "StrComp", "FormatCurrency", "FormatDateTime", "FormatNumber",
    "FormatPercent",
};

}  // namespace

// Works mostly through Eval on a parser made for the test. The machinery behind the built-ins is
// reached through the small native functions above, which single tests register under a name of
// their own with lua_register. Only one thing lies outside the parser: the global pointer to the
// live one, which liveParserPointer follows from construction to destruction.
class TestReportParser : public QObject
{
    Q_OBJECT

private slots:
    void systemVariants_data();
    void systemVariants();
    void everyRegistrationIsAFunction();
    void sequencesAndGroupGlobals();
    void fieldGlobals();
    void liveParserPointer();
    void parameterKinds();
    void parameterTexts_data();
    void parameterTexts();
    void hostileTextsComeBackUnchanged_data();
    void hostileTextsComeBackUnchanged();
    void numeralLiterals_data();
    void numeralLiterals();
    void failingResultChunk();
    void conditionChunk();
};

void TestReportParser::systemVariants_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");

    // Type and value are joined into one text, so "integer0" rules out both a float 0.0 and a
    // string "0".
    QTest::newRow("RecordSequence") << "math.type(RecordSequence) .. RecordSequence" << "integer0";
    QTest::newRow("GroupSequence") << "math.type(GroupSequence) .. GroupSequence" << "integer0";
    QTest::newRow("GroupRecordSequence") << "math.type(GroupRecordSequence) .. GroupRecordSequence" << "integer0";
    QTest::newRow("Page") << "Page" << "[@Page]";
    // Page numbers are placeholders in square brackets at this stage, so a script can only pass
    // them on as text.
    QTest::newRow("Pages") << "'Page ' .. Page .. ' of ' .. Pages" << "Page [@Page] of [@Pages]";
    QTest::newRow("HPage") << "HPage .. HPages" << "[@HPage][@HPages]";
    QTest::newRow("PrintDate") << "PrintDate" << QDate::currentDate().toString(Qt::TextDate);
    // The expected text is the type name followed by nothing: the global is an empty string. Were
    // it nil, the joining would fail.
    QTest::newRow("ParameterScheme") << "type(ParameterScheme) .. ParameterScheme" << "string";
    QTest::newRow("retValue") << "type(retValue) .. retValue" << "string";
    QTest::newRow("returnValue") << "type(returnValue) .. returnValue" << "string";
    // Adding 1 to the placeholder raises an error. pcall turns it into false plus a message, and
    // the expression keeps only the first of the two.
    QTest::newRow("Page is text") << "pcall(function() return Page + 1 end)" << "false";
}

void TestReportParser::systemVariants()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    auto pParser = MakeParser();
    QCOMPARE(Eval(*pParser, expression), expected);
}

void TestReportParser::everyRegistrationIsAFunction()
{
    auto pParser = MakeParser();
    lua_State* L = pParser->getLuaState();
    QSet<QString> names;
    for (const char* szName : RegisteredNames) {
        names.insert(QString::fromLatin1(szName));
        lua_getglobal(L, szName);
        // Asks for a native function: a Lua function of the same name from the support library
        // would not pass.
        QVERIFY2(lua_iscfunction(L, -1), szName);
        lua_pop(L, 1);
    }
    // The two counts guard the table above: a name added or dropped there has to be matched here.
    QCOMPARE(int(sizeof(RegisteredNames) / sizeof(RegisteredNames[0])), 77);
    QCOMPARE(names.size(), 76);

    const auto nativeOf = [L](const char* szName) {
        lua_getglobal(L, szName);
        const lua_CFunction pFunction = lua_tocfunction(L, -1);
        lua_pop(L, 1);
        return pFunction;
    };
    // Compares addresses, so it shows which native function ended up under the name and not merely
    // that there is one.
    QVERIFY(nativeOf("Round") == &CVXRScriptParser::Round);
    QVERIFY(nativeOf("Year") == nativeOf("year"));
    QVERIFY(nativeOf("Month") == nativeOf("month"));
    QVERIFY(nativeOf("Day") == nativeOf("day"));
    // Here, unlike with Year and year, the two spellings belong to different functions and must
    // not be merged.
    QVERIFY(nativeOf("InStrRev") != nativeOf("InstrRev"));

    // The support library came first and is there too.
    QCOMPARE(Eval(*pParser, QStringLiteral("type(Split) .. type(UBoundOne) .. type(string.trim)")),
             QStringLiteral("functionfunctionfunction"));
}

void TestReportParser::sequencesAndGroupGlobals()
{
    auto pParser = MakeParser();
    // The setter updates the Lua global along with the member, as the next two checks show.
    pParser->setRecordSequence(5);
    QCOMPARE(pParser->getRecordSequence(), 5);
    QCOMPARE(Eval(*pParser, QStringLiteral("RecordSequence + 1")), QStringLiteral("6"));
    pParser->setGroupSequence(2);
    pParser->setGroupRecordSequence(3);
    pParser->setGroupFieldName(QStringLiteral("区域"));
    pParser->setGroupCount(4);
    QCOMPARE(Eval(*pParser, QStringLiteral("GroupSequence .. GroupRecordSequence .. GroupFieldName .. math.type(GroupCount) .. GroupCount")),
             QStringLiteral("23区域integer4"));

    pParser->setPage(3);
    pParser->IncreasePage();
    QCOMPARE(pParser->getPage(), 4L);
    QCOMPARE(Eval(*pParser, QStringLiteral("Page")), QStringLiteral("[@Page]"));   // the page number is no global
}

void TestReportParser::fieldGlobals()
{
    auto pParser = MakeParser();
    CVXFields fields;
    // Builds a field and appends it to the list. An empty alias means that the global takes the
    // field's name.
    const auto add = [&fields](const QString& strName, const QString& strAlias, const QVariant& value) {
        auto* pField = new CVXField;
        pField->setName(strName);
        pField->setAlias(strAlias);
        pField->Value = value;
        fields.m_Items.append(pField);
    };
    add(QStringLiteral("amount"), QString(), 12.5);
    add(QStringLiteral("qty"), QString(), qlonglong(3));
    // The alias takes the place of the name: the checks below find the value under it, while col3
    // stays nil.
    add(QStringLiteral("col3"), QStringLiteral("客户"), QStringLiteral("张三"));
    add(QStringLiteral("note"), QString(), QVariant(QVariant::String));   // a database NULL
    // An empty place in the list has to be skipped by the update.
    fields.m_Items.append(nullptr);

    pParser->updateFieldValue(&fields);
    pParser->updateFieldValue(nullptr);   // does nothing
    QCOMPARE(Eval(*pParser, QStringLiteral("math.type(amount) .. ' ' .. amount")), QStringLiteral("float 12.5"));
    QCOMPARE(Eval(*pParser, QStringLiteral("math.type(qty) .. ' ' .. qty * 2")), QStringLiteral("integer 6"));
    QCOMPARE(Eval(*pParser, QStringLiteral("客户")), QStringLiteral("<failed>"));   // no Lua name: only through _G
    QCOMPARE(Eval(*pParser, QStringLiteral("_G['客户']")), QStringLiteral("张三"));
    QCOMPARE(Eval(*pParser, QStringLiteral("col3 == nil")), QStringLiteral("true"));
    // A database NULL arrives as an empty string, so joining it to other text works.
    QCOMPARE(Eval(*pParser, QStringLiteral("type(note) .. note")), QStringLiteral("string"));

    // A later update with the same fields has to replace the old values, as happens when a report
    // moves from row to row.
    fields.m_Items.at(0)->Value = 7.25;
    pParser->updateFieldValue(&fields);
    QCOMPARE(Eval(*pParser, QStringLiteral("amount")), QStringLiteral("7.25"));
}

void TestReportParser::liveParserPointer()
{
    // Fails if a parser from an earlier test is still alive.
    QVERIFY(gVXRScriptParser == nullptr);
    {
        CVXRScriptParser parser;
        QCOMPARE(gVXRScriptParser, &parser);
        // The context is there before InitLua, and it is the report's own type, not just the base
        // class.
        QVERIFY(dynamic_cast<CVXRScriptContext*>(parser.getContext()) != nullptr);
        parser.InitLua();
        // Scripts see the parser and its context as plain integers holding their addresses.
        QCOMPARE(Eval(parser, QStringLiteral("ScriptParser")), QString::number(reinterpret_cast<qintptr>(&parser)));
        QCOMPARE(Eval(parser, QStringLiteral("variants")), QString::number(reinterpret_cast<qintptr>(parser.getContext())));
    }
    // The destructor clears both pointers, so neither is left pointing at a parser that is gone.
    QVERIFY(gVXRScriptParser == nullptr);
    QVERIFY(_thisScriptParser == nullptr);
}

void TestReportParser::parameterKinds()
{
    auto pParser = MakeParser();
    lua_register(pParser->getLuaState(), "Echo", &EchoThroughChunk);
    // Strings, numbers and booleans are the accepted kinds. Echo returns only its first argument.
    QCOMPARE(Eval(*pParser, QStringLiteral("Echo('a', 1, 2.5, true)")), QStringLiteral("a"));

    // The bad value stands in second place, which Echo itself never uses: the check covers all
    // arguments and rejects the whole call.
    for (const char* szArgument : {"{}", "nil", "print"}) {
        VogTest::MessageCapture capture;
        QCOMPARE(Eval(*pParser, QStringLiteral("Echo('a', %1)").arg(QLatin1String(szArgument))),
                 QStringLiteral("Paramter must be a valid expr."));
        QVERIFY(capture.Contains(QStringLiteral("\r\n\r\nParameter Type ")));
    }
    VogTest::MessageCapture capture;
    Eval(*pParser, QStringLiteral("Echo({})"));
    // The log gives the type as Lua's own number for it, and a table is 5.
    QVERIFY2(capture.Messages().value(0).contains(QStringLiteral(" 5 ")), qPrintable(capture.Messages().value(0)));
}

void TestReportParser::parameterTexts_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("expected");

    QTest::newRow("integer") << "3" << "3|not integer";
    // A whole float keeps its ".0", so the text still tells it from an integer.
    QTest::newRow("float") << "3.0" << "3.0|not integer";
    QTest::newRow("large float") << "1e20" << "1e+20|not integer";
    QTest::newRow("14 digits") << "2/3" << "0.66666666666667|not integer";
    QTest::newRow("booleans") << "true, false" << "true|false|not integer";
    // Nil and a table, in the next row, give an empty text; what remains is the separator and the
    // last word.
    QTest::newRow("nil") << "nil" << "|not integer";
    QTest::newRow("table") << "{}" << "|not integer";
    QTest::newRow("chinese") << "'中文'" << "中文|not integer";
}

void TestReportParser::parameterTexts()
{
    QFETCH(QString, arguments);
    QFETCH(QString, expected);
    auto pParser = MakeParser();
    lua_register(pParser->getLuaState(), "ParameterTexts", &ParameterTexts);
    QCOMPARE(Eval(*pParser, QStringLiteral("ParameterTexts(%1)").arg(arguments)), expected);
}

void TestReportParser::hostileTextsComeBackUnchanged_data()
{
    QTest::addColumn<QString>("text");
    VogTest::AddHostileTextRows();
}

void TestReportParser::hostileTextsComeBackUnchanged()
{
    QFETCH(QString, text);
    auto pParser = MakeParser();
    lua_register(pParser->getLuaState(), "Echo", &EchoThroughChunk);
    // The text gets in as a global and not as part of the expression, so the quoting under test is
    // done by Echo alone.
    pParser->updateVariantValue(QStringLiteral("hostile"), text);
    QVariant value;
    QVERIFY(pParser->ExecExpr(QStringLiteral("Echo(hostile)"), value));
    QCOMPARE(value.toString(), text);
    // The chunk leaves its value in retValue. Comparing inside Lua checks the bytes themselves,
    // without the way back through QString.
    QCOMPARE(Eval(*pParser, QStringLiteral("retValue == hostile")), QStringLiteral("true"));
    // Shows that nothing in the text ran as code that changed os, and that os.exit is still
    // missing.
    QCOMPARE(Eval(*pParser, QStringLiteral("os ~= nil and os.exit == nil")), QStringLiteral("true"));
}

void TestReportParser::numeralLiterals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");   // math.type and value as Lua writes them

    QTest::newRow("integer") << "-3" << "integer -3";
    QTest::newRow("float") << "3.0" << "float 3.0";
    // Blanks around the number and the hexadecimal form are accepted, as Lua itself does when it
    // converts text.
    QTest::newRow("blanks and hex") << " 0x10 " << "integer 16";
    QTest::newRow("exponent") << "1e3" << "float 1000.0";
    QTest::newRow("precision") << "0.1" << "float 0.1";
    // A number too large for a double has to become a literal that Lua reads as infinity.
    QTest::newRow("overflow to inf") << "1e999" << "float inf";
    // Needs care: in Lua source the minus is an operator, and 9223372036854775808 alone doesn't
    // fit an integer and would be read as a float.
    QTest::newRow("smallest integer") << "-9223372036854775808" << "integer -9223372036854775808";
    QTest::newRow("word") << "abc" << "nil abc";
    // Not a numeral, so it is quoted as a string. math.type gives nil for it, and the text comes
    // back whole without running.
    QTest::newRow("code") << "1) os.exit(1) --" << "nil 1) os.exit(1) --";
    QTest::newRow("empty") << "" << "nil ";
}

void TestReportParser::numeralLiterals()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    auto pParser = MakeParser();
    const QString strLiteral = LuaNumeralOrStringLiteral(pParser->getLuaState(), text);
    // The literal is put in twice, for its type and its value. tostring is needed because
    // math.type may give nil, which can't be joined.
    QCOMPARE(Eval(*pParser, QStringLiteral("tostring(math.type(%1)) .. ' ' .. %1").arg(strLiteral)), expected);
}

void TestReportParser::failingResultChunk()
{
    auto pParser = MakeParser();
    lua_State* L = pParser->getLuaState();
    lua_register(L, "ChunkOf", &ChunkOf);
    lua_register(L, "SilentChunkOf", &SilentChunkOf);
    const int nHeight = lua_gettop(L);

    {
        VogTest::MessageCapture capture;
        // The failure stays inside the built-in: the outer expression succeeds and its value is
        // Lua's message. Otherwise Eval would return "<failed>".
        const QString strResult = Eval(*pParser, QStringLiteral("ChunkOf('nosuch()')"));
        QCOMPARE(strResult, QStringLiteral("[string \"retValue = nosuch()\"]:1: attempt to call a nil value (global 'nosuch')"));
        const QStringList messages = capture.Messages();
        QCOMPARE(messages.size(), 3);
        QCOMPARE(messages.at(0), QStringLiteral("\r\nCVXRScriptParser::ChunkOf Failed."));
        QVERIFY(messages.at(1).contains(QStringLiteral("retValue = nosuch()")));
        QVERIFY(messages.at(2).contains(strResult));
    }
    {
        VogTest::MessageCapture capture;
        QCOMPARE(Eval(*pParser, QStringLiteral("SilentChunkOf('1 +')")),
                 QStringLiteral("[string \"retValue = 1 +\"]:1: unexpected symbol near <eof>"));
        // The same failure with a name gives three messages; here the first of them, the "Failed."
        // line, is left out.
        QCOMPARE(capture.Messages().size(), 2);   // no line of its own
    }
    // A chunk that succeeds: a number comes back as Lua's text, anything else as nil.
    QCOMPARE(Eval(*pParser, QStringLiteral("ChunkOf('2 * 3')")), QStringLiteral("6"));
    // The result is text even for a number, so type gives "string"; the two parts together read
    // "0.5string".
    QCOMPARE(Eval(*pParser, QStringLiteral("ChunkOf('2 / 4') .. type(ChunkOf('2 / 4'))")), QStringLiteral("0.5string"));
    QCOMPARE(Eval(*pParser, QStringLiteral("type(ChunkOf('{}'))")), QStringLiteral("nil"));
    QCOMPARE(Eval(*pParser, QStringLiteral("type(retValue)")), QStringLiteral("table"));   // retValue is not reset
    // Neither the failing chunks nor the successful ones may leave anything on the stack.
    QCOMPARE(lua_gettop(L), nHeight);
}

void TestReportParser::conditionChunk()
{
    auto pParser = MakeParser();
    lua_register(pParser->getLuaState(), "ConditionOf", &ConditionOf);
    QVariant value;
    QVERIFY(pParser->ExecExpr(QStringLiteral("ConditionOf('isnumeric(\"12\")')"), value));
    QCOMPARE(value, QVariant(true));
    // Nil counts as false and comes back as a real boolean, not as an empty text.
    QVERIFY(pParser->ExecExpr(QStringLiteral("ConditionOf('nil')"), value));
    QCOMPARE(value, QVariant(false));
}

QTEST_GUILESS_MAIN(TestReportParser)
#include "tst_reportparser.moc"
