// The Lua host: expression values, failures, the support library, globals from
// Qt values and the restricted state that downloaded templates run in.

#include "jet/script/ScriptContext.h"
#include "jet/script/ScriptParser.h"

#include "testsupport.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QUrl>
#include <QtTest>

#include <atomic>
#include <clocale>
#include <memory>

namespace {

// A host with a context, filled as the engine fills it.
std::unique_ptr<CScriptParser> MakeHost()
{
    // InitLua creates the Lua state. A host without it refuses expressions, as
    // emptyExpressionAndMissingState shows.
    auto pHost = std::make_unique<CScriptParser>();
    pHost->setContext(new CScriptContext(pHost.get()));
    pHost->InitLua();
    return pHost;
}

// Shared by the whole process, so a test that reads it sets it to 0 first.
int g_nDestroyed = 0;

struct CountsDestruction
{
    ~CountsDestruction() { ++g_nDestroyed; }
};

// A native function that fails after making a C++ local with a destructor.
int FailingNative(lua_State* L)
{
    // Shows whether the error unwinds the C++ stack. Lua built as C leaves luaL_error by longjmp,
    // which skips destructors; built as C++ it throws an exception, which runs them.
    CountsDestruction local;
    QString strHeld = QStringLiteral("a heap-held text the error must release");
    Q_UNUSED(local)
    Q_UNUSED(strHeld)
    return luaL_error(L, "native failure");
}

// Installed where failures are expected and their log lines don't matter. Whoever installs it has
// to put the previous handler back before the first check that can leave the function.
void DiscardMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace


// Runs the host through its public calls: ExecExpr for values, RegisterDyFunction for scripts,
// updateVariantValue and registObjectPtr for globals. Tests make their own hosts, so globals,
// memory limits and cancel flags don't carry over from one to the next. What they do share belongs
// to the process: the Qt message handler, the numeric locale and the destruction counter.
class TestLuaHost : public QObject
{
    Q_OBJECT

private slots:
    void expressionValues_data();
    void expressionValues();
    void failedExpressionKeepsValueAndLogs();
    void undefinedNameLogsNoReturnValue();
    void emptyExpressionAndMissingState();
    void repeatedExpressionSeesNewGlobals();
    void repeatedFailureKeepsItsText();
    void manyDistinctExpressions();
    void millionEvaluationsKeepTheStack();
    void registerDyFunction();
    void scriptAndExpressionOfOneText();
    void variantGlobals_data();
    void variantGlobals();
    void objectPointerGlobal();
    void sandbox_data();
    void sandbox();
    void binaryChunkRefused();
    void memoryCap();
    void cancelStopsEndlessScript();
    void copyingInstructionsLookSoon_data();
    void copyingInstructionsLookSoon();
    void luaErrorRunsCppDestructors();
    void hostileGlobalMetatable();
    void numbersUnderCommaLocale();
};

void TestLuaHost::expressionValues_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QVariant>("expected");

    // Numbers and strings both come back from ExecExpr as text; only booleans keep their own type,
    // which is why some rows expect a QVariant(true) or QVariant(false).
    const auto text = [](const char* sz) { return QVariant(QString::fromUtf8(sz)); };
    QTest::newRow("integer sum") << "1+1" << text("2");
    QTest::newRow("division gives float") << "7/2" << text("3.5");
    // Lua's power operator gives a float even for two integers, and a whole float is written with
    // ".0". Floor division of two integers, further down, stays an integer and is written "3".
    QTest::newRow("power is float") << "2^2" << text("4.0");
    QTest::newRow("14 significant digits") << "1/3" << text("0.33333333333333");
    QTest::newRow("floor division") << "7//2" << text("3");
    QTest::newRow("concatenation") << "'a'..'b'" << text("ab");
    QTest::newRow("chinese text") << "'金额' .. 5" << text("金额5");
    QTest::newRow("comparison") << "1<2" << QVariant(true);
    QTest::newRow("false") << "1>2" << QVariant(false);
    // Nil, like the table in the next row, gives an empty string, not an invalid QVariant.
    QTest::newRow("nil") << "nil" << text("");
    QTest::newRow("table") << "{}" << text("");
    QTest::newRow("ltrim") << "string.ltrim('  a  ')" << text("a  ");
    QTest::newRow("rtrim") << "string.rtrim('  a \\t')" << text("  a");
    QTest::newRow("trim") << "string.trim(' \\n a b ')" << text("a b");
    QTest::newRow("Split skips empty pieces") << "table.concat(Split('a,,b', ','), '|')" << text("a|b");
    // The count cuts the list: "c" is dropped, not left joined to the second piece.
    QTest::newRow("Split with count") << "table.concat(Split('a,b,c', ',', 2), '|')" << text("a|b");
    QTest::newRow("replace all") << "string.replace('hello world', 'o', '0', 1, -1)" << text("hell0 w0rld");
    // The result begins at the start position: from 3 on the text is "cabc", its first "b" becomes
    // "X", and the leading "ab" is gone. The count -1 in the row above sets no limit.
    QTest::newRow("replace drops head") << "string.replace('abcabc', 'b', 'X', 3, 1)" << text("caXc");
    // The second result is the number of replacements made: three places match, but the count
    // allows two.
    QTest::newRow("replace count") << "select(2, string.replace('aaa', 'a', 'b', 1, 2))" << text("2");
    QTest::newRow("compare empty") << "string.compare('', 'x')" << text("");
    QTest::newRow("compare after") << "string.compare('b', 'a')" << text("1");
    QTest::newRow("compare before") << "string.compare('a', 'b')" << text("-1");
    QTest::newRow("compare equal") << "string.compare('a', 'a')" << text("0");
    QTest::newRow("isnumeric") << "isnumeric('12.5')" << QVariant(true);
    QTest::newRow("isnumeric word") << "isnumeric('x')" << QVariant(false);
    QTest::newRow("isarray") << "isarray({})" << QVariant(true);
    QTest::newRow("isempty nil") << "isempty(nil)" << QVariant(true);
    QTest::newRow("isempty text") << "isempty('a')" << QVariant(false);
    QTest::newRow("Int of -0.5") << "Int(-0.5)" << text("0");
    // Int rounds up: 2.1 gives 3, -0.5 gives a plain 0 without a minus sign, and a whole number
    // stays as it is.
    QTest::newRow("Int of 2.1") << "Int(2.1)" << text("3");
    QTest::newRow("Int of 3") << "Int(3)" << text("3");
    QTest::newRow("Array stops at nil") << "#Array(1, 2, nil, 4)" << text("2");
    QTest::newRow("Filter") << "table.concat(Filter(Array('ab', 'cd'), 'a'), '|')" << text("ab");
    QTest::newRow("Filter excluding") << "table.concat(Filter(Array('ab', 'cd'), 'a', false), '|')" << text("cd");
    // A wrong number of arguments isn't a Lua error: the evaluation succeeds and the message is
    // its value.
    QTest::newRow("Filter too many") << "Filter(Array('ab'), 'a', 1, 2, 3)" << text("Filter: Incorrect number of parameters");
    QTest::newRow("UBound") << "UBound(Array(10, 20, 30))" << text("3");
    // The outer table has one element; the second dimension is measured inside it, hence 4.
    QTest::newRow("UBound second dimension") << "UBound({Array(1, 2, 3, 4)}, 2)" << text("4");
    QTest::newRow("LBound empty") << "LBound({})" << text("");
    // The lower bound is the smallest index in use, not a fixed 1.
    QTest::newRow("LBound") << "LBound({[3] = 1, [5] = 2})" << text("3");
}

void TestLuaHost::expressionValues()
{
    QFETCH(QString, expression);
    QFETCH(QVariant, expected);

    auto pHost = MakeHost();
    QVariant value;
    QVERIFY2(pHost->ExecExpr(expression, value), qPrintable(expression));
    // The types are compared first because QVariant's own comparison converts: the text "2" and
    // the number 2 would pass as equal.
    QCOMPARE(value.type(), expected.type());
    QCOMPARE(value, expected);
}

void TestLuaHost::failedExpressionKeepsValueAndLogs()
{
    struct Case
    {
        const char* szExpression;
        const char* szLuaMessage;
    };
    // The texts are looked for inside the third log message. The quoted chunk name shows that an
    // expression is compiled as an assignment to returnValue. An error value that isn't a string,
    // as in error({}), still has to give a readable message.
    const Case cases[] = {
        {"1+", "[string \"returnValue = 1+\"]:1: unexpected symbol near <eof>"},
        {"nofunc()", "[string \"returnValue = nofunc()\"]:1: attempt to call a nil value (global 'nofunc')"},
        {"error('boom')", "[string \"returnValue = error('boom')\"]:1: boom"},
        {"error({})", "(error object is a table value)"},
        {"'x' + 1", "attempt to add a 'string' with a 'number'"},
    };
    auto pHost = MakeHost();
    for (const Case& c : cases) {
        // A new capture for each case, so that the count of three messages covers this failure
        // alone.
        VogTest::MessageCapture capture;
        // A marker value: a failed evaluation must leave the caller's variable as it was.
        QVariant value(QStringLiteral("before"));
        QVERIFY(!pHost->ExecExpr(QString::fromUtf8(c.szExpression), value));
        QCOMPARE(value, QVariant(QStringLiteral("before")));
        const QStringList messages = capture.Messages();
        QCOMPARE(messages.size(), 3);
        QCOMPARE(messages.at(0), QStringLiteral("\r\nCScriptParser::ExecExpr Failed."));
        QVERIFY2(messages.at(1).startsWith(QStringLiteral("\r\nExpression is ")), qPrintable(messages.at(1)));
        QVERIFY2(messages.at(2).contains(QString::fromUtf8(c.szLuaMessage)), qPrintable(messages.at(2)));

        // The state stays usable.
        QVERIFY(pHost->ExecExpr(QStringLiteral("1+1"), value));
        QCOMPARE(value, QVariant(QStringLiteral("2")));
    }
}

void TestLuaHost::undefinedNameLogsNoReturnValue()
{
    auto pHost = MakeHost();
    VogTest::MessageCapture capture;
    QVariant value;
    // An unknown name is nil in Lua and not an error, so the call succeeds with an empty text. The
    // log is the only hint at a misspelt name.
    QVERIFY(pHost->ExecExpr(QStringLiteral("notDefined"), value));
    QCOMPARE(value, QVariant(QString()));
    QVERIFY(capture.Contains(QStringLiteral("notDefined")));
    QVERIFY(capture.Contains(QStringLiteral(" no return value.")));
}

void TestLuaHost::emptyExpressionAndMissingState()
{
    {
        CScriptParser bare;   // no InitLua: no state
        VogTest::MessageCapture capture;
        // A number, which no evaluation here would return, shows that the refused calls don't
        // touch the output.
        QVariant value(5);
        QVERIFY(!bare.ExecExpr(QStringLiteral("1"), value));
        QCOMPARE(value, QVariant(5));
        QVERIFY(!bare.RegisterDyFunction(QStringLiteral("x = 1")));
        bare.updateVariantValue(QStringLiteral("x"), 1);
        bare.registObjectPtr(QStringLiteral("x"), &bare);
        // The list is compared whole, so the order and the line breaks count too. registObjectPtr
        // places its breaks differently from the other three: its first message ends with one and
        // its second doesn't start with one.
        QCOMPARE(capture.Messages(), QStringList({
            QStringLiteral("\r\nCScriptParser::ExecExpr Failed."), QStringLiteral("\r\nm_pLuaState is NULL.\r\n"),
            QStringLiteral("\r\nCScriptParser::RegisterDyFunction Failed."), QStringLiteral("\r\nm_pLuaState is NULL.\r\n"),
            QStringLiteral("\r\nCScriptParser::updateVariantValue Failed."), QStringLiteral("\r\nm_pLuaState is NULL.\r\n"),
            QStringLiteral("\r\nCScriptParser::registObjectPtr Failed.\r\n"), QStringLiteral("m_pLuaState is NULL.\r\n"),
        }));
    }
    auto pHost = MakeHost();
    VogTest::MessageCapture capture;
    QVariant value(5);
    // An empty text is turned down with a message of its own, although the state exists.
    QVERIFY(!pHost->ExecExpr(QString(), value));
    QVERIFY(!pHost->RegisterDyFunction(QString()));
    QCOMPARE(value, QVariant(5));
    QCOMPARE(capture.Messages(), QStringList({
        QStringLiteral("\r\nCScriptParser::ExecExpr Failed."), QStringLiteral("\r\nExpression is Empty.\r\n"),
        QStringLiteral("\r\nCScriptParser::RegisterDyFunction Failed."), QStringLiteral("\r\nFunction Content is Empty.\r\n"),
    }));
}

void TestLuaHost::repeatedExpressionSeesNewGlobals()
{
    // Compiled once, evaluated against the globals of each moment.
    auto pHost = MakeHost();
    QVariant value;
    for (int i = 0; i < 3; ++i) {
        // The expected values are 1, 11 and 21; a stored result in place of a stored chunk would
        // give 1 three times.
        pHost->updateVariantValue(QStringLiteral("amount"), i * 10);
        QVERIFY(pHost->ExecExpr(QStringLiteral("amount + 1"), value));
        QCOMPARE(value, QVariant(QString::number(i * 10 + 1)));
    }
    // Failure messages show the expression as an assignment to returnValue, so this reads whether
    // the earlier evaluations wrote to the global of that name.
    QVERIFY(pHost->ExecExpr(QStringLiteral("returnValue"), value));
    QCOMPARE(value, QVariant(QString()));   // as before the evaluations: they leave no trace there
}

void TestLuaHost::repeatedFailureKeepsItsText()
{
    auto pHost = MakeHost();
    // The first text fails when it is compiled, the second only when it runs, because amount is
    // nil and can't be indexed. The message has to be the same on the second attempt in both
    // cases.
    for (const char* szExpression : {"1+", "amount.x"}) {
        QStringList texts;
        for (int i = 0; i < 2; ++i) {
            VogTest::MessageCapture capture;
            QVariant value;
            QVERIFY(!pHost->ExecExpr(QString::fromUtf8(szExpression), value));
            texts << capture.Messages().value(2);
        }
        QCOMPARE(texts.at(1), texts.at(0));
    }
}

void TestLuaHost::manyDistinctExpressions()
{
    // More distinct texts than the compiled-chunk store keeps: it starts over
    // and every value is still right.
    auto pHost = MakeHost();
    // The height of the Lua stack before the work. Any value a call leaves behind would raise it.
    const int nHeight = lua_gettop(pHost->getLuaState());
    bool bAllRight = true;
    QVariant value;
    for (int i = 0; i < 10000; ++i) {
        // Results are gathered in one flag and checked after the loop. Once it is false, the &&
        // skips the remaining evaluations.
        bAllRight = bAllRight && pHost->ExecExpr(QStringLiteral("%1 + 1").arg(i), value)
                    && value == QVariant(QString::number(i + 1));
    }
    QVERIFY(bAllRight);
    QCOMPARE(lua_gettop(pHost->getLuaState()), nHeight);
}

void TestLuaHost::millionEvaluationsKeepTheStack()
{
    auto pHost = MakeHost();
    lua_State* L = pHost->getLuaState();
    const int nHeight = lua_gettop(L);
    // The position matters: the loop expects the entries at 1 (doesn't compile) and 3 (raises an
    // error) to fail and the other four to succeed.
    const QString expressions[] = {
        QStringLiteral("RecordNo * 2"), QStringLiteral("1+"), QStringLiteral("nil"),
        QStringLiteral("error('x')"), QStringLiteral("'a' .. RecordNo"), QStringLiteral("RecordNo > 5"),
    };
    // Two of the six kinds fail, so about a third of a million evaluations would each write to the
    // log.
    const QtMessageHandler previous = qInstallMessageHandler(DiscardMessages);
    bool bAllAsExpected = true;
    QVariant value;
    for (int i = 0; i < 1000000; ++i) {
        // True for i = 0 as well, so RecordNo is set before the first expression that uses it.
        if (i % 1000 == 0)
            pHost->updateVariantValue(QStringLiteral("RecordNo"), i);
        const int nKind = i % 6;
        const bool bOk = pHost->ExecExpr(expressions[nKind], value);
        // Unlike the loop in manyDistinctExpressions, this one evaluates before it looks at the
        // flag, so all rounds run even after a surprise.
        bAllAsExpected = bAllAsExpected && (bOk == (nKind != 1 && nKind != 3));
    }
    // Put back before the checks: a failing QVERIFY returns from the function at once and would
    // leave the discarding handler in place for later tests.
    qInstallMessageHandler(previous);
    QVERIFY(bAllAsExpected);
    QCOMPARE(lua_gettop(L), nHeight);
}

void TestLuaHost::registerDyFunction()
{
    auto pHost = MakeHost();
    const int nHeight = lua_gettop(pHost->getLuaState());
    // The script defines a global function and also returns three values nobody asked for. The
    // height check below shows that they don't stay on the stack.
    QVERIFY(pHost->RegisterDyFunction(QStringLiteral("function Twice(x) return x * 2 end return 1, 2, 3")));
    QCOMPARE(lua_gettop(pHost->getLuaState()), nHeight);
    QVariant value;
    QVERIFY(pHost->ExecExpr(QStringLiteral("Twice(21)"), value));
    QCOMPARE(value, QVariant(QStringLiteral("42")));

    VogTest::MessageCapture capture;
    QVERIFY(!pHost->RegisterDyFunction(QStringLiteral("error('bad script')")));
    // A failing script must clean up as well: the error message is taken off the stack once it has
    // been logged.
    QCOMPARE(lua_gettop(pHost->getLuaState()), nHeight);
    const QStringList messages = capture.Messages();
    QCOMPARE(messages.size(), 3);
    QCOMPARE(messages.at(0), QStringLiteral("\r\nCScriptParser::RegisterDyFunction Failed."));
    QVERIFY(messages.at(1).startsWith(QStringLiteral("\r\nFunction Content is '")));
    QVERIFY(messages.at(2).contains(QStringLiteral("bad script")));
}

void TestLuaHost::scriptAndExpressionOfOneText()
{
    // "Next()" runs as a script and has a value as an expression: each use
    // compiles its own chunk, so the expression after the script has a value.
    auto pHost = MakeHost();
    // Next counts its calls. The script run makes calls 1, the expression makes it 2 and so gives
    // 20, the second script run makes it 3. Any other end value means that a use was skipped or
    // ran twice.
    QVERIFY(pHost->RegisterDyFunction(QStringLiteral("calls = 0 function Next() calls = calls + 1 return calls * 10 end")));
    QVERIFY(pHost->RegisterDyFunction(QStringLiteral("Next()")));
    QVariant value;
    QVERIFY(pHost->ExecExpr(QStringLiteral("Next()"), value));
    QCOMPARE(value, QVariant(QStringLiteral("20")));
    QVERIFY(pHost->RegisterDyFunction(QStringLiteral("Next()")));
    QVERIFY(pHost->ExecExpr(QStringLiteral("calls"), value));
    QCOMPARE(value, QVariant(QStringLiteral("3")));
}

void TestLuaHost::variantGlobals_data()
{
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QString>("luaType");
    QTest::addColumn<QString>("text");

    QTest::newRow("bool") << QVariant(true) << "boolean" << "true";
    QTest::newRow("int") << QVariant(5) << "integer" << "5";
    QTest::newRow("uint") << QVariant(7u) << "integer" << "7";
    QTest::newRow("longlong") << QVariant(qlonglong(-9000000000LL)) << "integer" << "-9000000000";
    // Lua integers are signed with 64 bits, so the largest unsigned value has the bit pattern of
    // -1.
    QTest::newRow("ulonglong wraps") << QVariant(qulonglong(~0ULL)) << "integer" << "-1";
    QTest::newRow("double") << QVariant(12.5) << "float" << "12.5";
    QTest::newRow("char") << QVariant(QChar(0x4E2D)) << "string" << QString(QChar(0x4E2D));
    QTest::newRow("string") << QVariant(QStringLiteral("a\"b")) << "string" << "a\"b";
    // A null string reaches Lua as an empty string and not as nil, so a script can join it to
    // other text without an error.
    QTest::newRow("null string") << QVariant(QVariant::String) << "string" << "";
    QTest::newRow("date") << QVariant(QDate(2020, 5, 6)) << "string" << QDate(2020, 5, 6).toString(Qt::TextDate);
    QTest::newRow("datetime") << QVariant(QDateTime(QDate(2020, 5, 6), QTime(8, 30))) << "string"
                              << QDateTime(QDate(2020, 5, 6), QTime(8, 30)).toString(Qt::TextDate);
    QTest::newRow("url") << QVariant(QUrl(QStringLiteral("http://127.0.0.1/a?b=1"))) << "string" << "http://127.0.0.1/a?b=1";
    // A time, an invalid value and a list have no conversion here. The global still exists, as an
    // empty string.
    QTest::newRow("time") << QVariant(QTime(8, 30)) << "string" << "";
    QTest::newRow("invalid") << QVariant() << "string" << "";
    QTest::newRow("list") << QVariant(QStringList{QStringLiteral("a")}) << "string" << "";
}

void TestLuaHost::variantGlobals()
{
    QFETCH(QVariant, input);
    QFETCH(QString, luaType);
    QFETCH(QString, text);

    auto pHost = MakeHost();
    pHost->updateVariantValue(QStringLiteral("v"), input);
    QVariant value;
    // math.type tells integer from float but gives nil for anything that isn't a number; type then
    // supplies the name.
    QVERIFY(pHost->ExecExpr(QStringLiteral("math.type(v) or type(v)"), value));
    QCOMPARE(value.toString(), luaType);
    // tostring turns a boolean into text inside Lua, so that one text column can serve all rows.
    QVERIFY(pHost->ExecExpr(QStringLiteral("tostring(v)"), value));
    QCOMPARE(value.toString(), text);
}

void TestLuaHost::objectPointerGlobal()
{
    auto pHost = MakeHost();
    int nTarget = 0;
    pHost->registObjectPtr(QStringLiteral("Target"), &nTarget);
    QVariant value;
    QVERIFY(pHost->ExecExpr(QStringLiteral("math.type(Target) .. ' ' .. Target"), value));
    // The global is the plain address as an integer, so the expected text is built from the
    // pointer cast to a signed integer of the same width.
    QCOMPARE(value.toString(), QStringLiteral("integer %1").arg(reinterpret_cast<qintptr>(&nTarget)));
}

void TestLuaHost::sandbox_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("works");

    QTest::newRow("io.open") << "io.open('/etc/passwd')" << false;
    QTest::newRow("os.execute") << "os.execute('true')" << false;
    QTest::newRow("os.getenv") << "os.getenv('HOME')" << false;
    QTest::newRow("os.remove") << "os.remove('x')" << false;
    QTest::newRow("os.exit") << "os.exit(1)" << false;
    QTest::newRow("require") << "require('os')" << false;
    QTest::newRow("dofile") << "dofile('/etc/passwd')" << false;
    QTest::newRow("loadfile") << "loadfile('/etc/passwd')" << false;
    QTest::newRow("string.dump") << "string.dump(print)" << false;
    // Method calls on a string go through the metatable of strings, a second way to the same
    // function.
    QTest::newRow("dump method") << "('x').dump(print)" << false;
    QTest::newRow("debug") << "debug.getinfo(1)" << false;
    QTest::newRow("package") << "package.loadlib('x', 'y')" << false;
    QTest::newRow("coroutine") << "coroutine.create(print)" << false;
    QTest::newRow("os.date") << "os.date('%Y', 0) ~= nil" << true;
    QTest::newRow("os.time") << "os.time({year=2020, month=1, day=2, hour=12}) > 0" << true;
    QTest::newRow("math.pow") << "math.pow(2, 3) == 8" << true;
    QTest::newRow("utf8") << "utf8.len('中文') == 2" << true;
    QTest::newRow("table") << "table.concat({1, 2}, ',') == '1,2'" << true;
    QTest::newRow("load text") << "load('return 1 + 1')() == 2" << true;
    // The environment given as fourth argument has to reach the loaded chunk: x exists only there.
    QTest::newRow("load with env") << "load('return x', 'c', 't', {x = 5})() == 5" << true;
    // Without a fourth argument the chunk must see the usual globals. An explicit nil passed on in
    // its place would become the chunk's environment, and math could not be looked up.
    QTest::newRow("load keeps globals") << "load('return math ~= nil')()" << true;
}

void TestLuaHost::sandbox()
{
    QFETCH(QString, expression);
    QFETCH(bool, works);

    auto pHost = MakeHost();
    const QtMessageHandler previous = qInstallMessageHandler(DiscardMessages);
    QVariant value;
    const bool bOk = pHost->ExecExpr(expression, value);
    qInstallMessageHandler(previous);
    QCOMPARE(bOk, works);
    // The rows that work are written as comparisons, so true is the one right value for them.
    if (works)
        QCOMPARE(value, QVariant(true));
}

void TestLuaHost::binaryChunkRefused()
{
    // A binary chunk made by a plain state outside the sandbox.
    lua_State* pPlain = luaL_newstate();
    QVERIFY(luaL_loadstring(pPlain, "return 42") == LUA_OK);
    QByteArray binary;
    // lua_dump hands over the chunk in pieces; returning 0 asks it to go on. The lambda captures
    // nothing, as a C callback requires, and gets the array through ud.
    lua_dump(pPlain, [](lua_State*, const void* p, size_t n, void* ud) {
        static_cast<QByteArray*>(ud)->append(static_cast<const char*>(p), static_cast<int>(n));
        return 0;
    }, &binary, 0);
    lua_close(pPlain);
    // Makes sure that the bytes really are a binary chunk, so that the refusals below are about
    // the format and not about broken input.
    QVERIFY(binary.startsWith("\x1bLua"));

    auto pHost = MakeHost();
    lua_State* L = pHost->getLuaState();
    // Pushed with its length, because a binary chunk may contain zero bytes.
    lua_pushlstring(L, binary.constData(), static_cast<size_t>(binary.size()));
    lua_setglobal(L, "binary");
    QVariant value;
    // Mode 'b' asks for binary chunks outright and is still refused. load reports this as nil and
    // a message, and select picks the message.
    QVERIFY(pHost->ExecExpr(QStringLiteral("select(2, load(binary, 'b', 'b'))"), value));
    QVERIFY2(value.toString().contains(QStringLiteral("attempt to load a binary chunk")), qPrintable(value.toString()));
    // With no mode given, standard load would take text and binary alike.
    QVERIFY(pHost->ExecExpr(QStringLiteral("load(binary) == nil"), value));
    QCOMPARE(value, QVariant(true));

    const QtMessageHandler previous = qInstallMessageHandler(DiscardMessages);
    // Latin-1 turns each byte into one character, so the text still begins with the signature of a
    // binary chunk.
    const bool bRan = pHost->RegisterDyFunction(QString::fromLatin1(binary));
    qInstallMessageHandler(previous);
    QVERIFY(!bRan);
}

void TestLuaHost::memoryCap()
{
    auto pHost = MakeHost();
    QCOMPARE(pHost->getMemoryLimit(), std::size_t(1) << 30);
    // 32 MiB in place of the default of 1 GiB, so that the cap is reached quickly.
    pHost->setMemoryLimit(std::size_t(32) << 20);

    VogTest::MessageCapture capture;
    QVariant value;
    // Each entry holds a little over 4 KiB, so some 8000 rounds fill the 32 MiB. The table is
    // global, so the collector can't free it and it is still there after the failure.
    QVERIFY(!pHost->RegisterDyFunction(QStringLiteral(
        "hoard = {} local i = 0 while true do i = i + 1 hoard[i] = string.rep('x', 4096) .. i end")));
    QVERIFY(capture.Contains(QStringLiteral("not enough memory")));

    // The state goes on once the hoard is dropped.
    QVERIFY(pHost->RegisterDyFunction(QStringLiteral("hoard = nil collectgarbage()")));
    QVERIFY(pHost->ExecExpr(QStringLiteral("#string.rep('y', 1000)"), value));
    QCOMPARE(value, QVariant(QStringLiteral("1000")));

    // One request for 64 MiB, twice the cap, has to fail by itself, without a slow build-up.
    QVERIFY(!pHost->ExecExpr(QStringLiteral("string.rep('x', 64 * 1024 * 1024)"), value));
}

void TestLuaHost::cancelStopsEndlessScript()
{
    auto pHost = MakeHost();
    std::atomic<bool> bCancel{false};
    // The host is given the address, not the value: setting the flag further down works without
    // another call.
    pHost->setCancelFlag(&bCancel);
    QVariant value;
    // With the flag down, a long loop must run to its end: 100000 * 100001 / 2 = 5000050000.
    QVERIFY(pHost->ExecExpr(QStringLiteral("(function() local n = 0 for i = 1, 100000 do n = n + i end return n end)()"), value));
    QCOMPARE(value, QVariant(QStringLiteral("5000050000")));

    bCancel = true;
    VogTest::MessageCapture capture;
    // The loop has no exit of its own; if the flag weren't looked at while Lua runs, this test
    // would never finish.
    QVERIFY(!pHost->ExecExpr(QStringLiteral("(function() while true do end end)()"), value));
    QVERIFY(capture.Contains(QString::fromUtf8(CLuaSandbox::CancelMessage)));
}

void TestLuaHost::copyingInstructionsLookSoon_data()
{
    QTest::addColumn<QString>("strScript");
    // Every round copies 4 MiB in one or two instructions.
    QTest::newRow("string.rep") << "n = 0 while true do n = n + 1 local s = string.rep('x', 4194304) end";
    QTest::newRow("concatenation")
        << "n = 0 local half = string.rep('x', 2097152) while true do n = n + 1 local s = half .. half end";
    // 64 pieces of 65536 bytes make the 4 MiB of each round.
    QTest::newRow("table.concat") << "n = 0 local t = {} for i = 1, 64 do t[i] = string.rep('x', 65536) end "
                                     "while true do n = n + 1 local s = table.concat(t) end";
}

void TestLuaHost::copyingInstructionsLookSoon()
{
    // Looks at the stop reason spaced by instructions alone would let a
    // hundred rounds, 400 MiB of copying, pass before the stop.
    QFETCH(QString, strScript);
    auto pHost = MakeHost();
    // Raised before the script starts, so the script has to end at the first look. The number of
    // rounds done by then shows how soon that look comes.
    std::atomic<bool> bCancel{true};
    pHost->setCancelFlag(&bCancel);
    VogTest::MessageCapture capture;
    QVERIFY(!pHost->RegisterDyFunction(strScript));
    QVERIFY(capture.Contains(QString::fromUtf8(CLuaSandbox::CancelMessage)));

    // The flag has to come down before n is read, since that is an evaluation on the same host.
    bCancel = false;
    QVariant rounds;
    QVERIFY(pHost->ExecExpr(QStringLiteral("n"), rounds));
    // n goes up before each copy, so five rounds mean at most 20 MiB copied.
    QVERIFY2(rounds.toInt() <= 5, qPrintable(rounds.toString()));
}

void TestLuaHost::luaErrorRunsCppDestructors()
{
    auto pHost = MakeHost();
    lua_register(pHost->getLuaState(), "FailingNative", &FailingNative);
    g_nDestroyed = 0;
    VogTest::MessageCapture capture;
    QVariant value;
    QVERIFY(!pHost->ExecExpr(QStringLiteral("FailingNative()"), value));
    // Exactly one: 0 would mean that the error jumped over the destructor.
    QCOMPARE(g_nDestroyed, 1);
    QVERIFY(capture.Contains(QStringLiteral("native failure")));
}

void TestLuaHost::hostileGlobalMetatable()
{
    // A template that makes every global access raise must not take the
    // process down through the host's own accesses.
    auto pHost = MakeHost();
    QVERIFY(pHost->RegisterDyFunction(QStringLiteral(
        "setmetatable(_G, {__newindex = function() error('no new globals') end,"
        " __index = function() error('no such global') end})")));
    const QtMessageHandler previous = qInstallMessageHandler(DiscardMessages);
    // Lua calls __newindex only for names that don't exist yet, so the names here must be new.
    // Neither call returns a result; coming back from them at all is the check.
    pHost->updateVariantValue(QStringLiteral("fresh"), 1);
    pHost->registObjectPtr(QStringLiteral("fresh2"), pHost.get());
    QVariant value;
    // Fails because the assignment above was refused: the name is still missing, and reading it
    // raises the error from __index.
    const bool bFresh = pHost->ExecExpr(QStringLiteral("fresh"), value);
    // math is already in the table of globals, so __index isn't asked.
    const bool bKnown = pHost->ExecExpr(QStringLiteral("math.max(1, 2)"), value);
    qInstallMessageHandler(previous);
    QVERIFY(!bFresh);
    QVERIFY(bKnown);
    QCOMPARE(value, QVariant(QStringLiteral("2")));
}

void TestLuaHost::numbersUnderCommaLocale()
{
    // This locale writes a comma as decimal mark. setlocale changes the whole process, not just
    // this test.
    QVERIFY2(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"),
             "the locale de_DE.UTF-8 is missing: scripts/setup.sh generates it (Debian package locales)");
    auto pHost = MakeHost();   // InitLua puts the C numeric locale back
    QVariant value;
    // Covers three conversions: the number in the source, the one tonumber reads and the result
    // written as text. With a comma in force the last would come out as "2,75".
    QVERIFY(pHost->ExecExpr(QStringLiteral("2.5 + tonumber('0.25')"), value));
    QCOMPARE(value, QVariant(QStringLiteral("2.75")));
}

QTEST_GUILESS_MAIN(TestLuaHost)
#include "tst_luahost.moc"
