// An expression that only names a field is answered without Lua, with the
// value Lua gives; only the fields the template's code reads become globals.

#include "db/CVXField.h"
#include "jet/VXR/script/VXRScriptParser.h"
#include "jet/script/TemplateCode.h"

#include <QDate>
#include <QDateTime>
#include <QDomDocument>
#include <QUrl>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Reads "x" directly; "y" only inside a longer expression; "z" nowhere.
const char* const kTemplate =
    "<Report><Sections><Detail><Os>"
    "<O Calculated='1' Text='x'/><O Calculated='1' Text='y * 2'/>"
    "</Os></Detail></Sections></Report>";

// XML that does not parse gives empty code, the same value the tests pass on purpose to have every
// read go through Lua.
CTemplateCode CodeOf(const QString& strXml)
{
    QDomDocument document;
    if (!document.setContent(strXml))
        return CTemplateCode();
    return CTemplateCode(document.documentElement());
}

// The template's code is set before the caller passes a record with updateFieldValue, because it
// decides which fields that call turns into globals.
std::unique_ptr<CVXRScriptParser> MakeParser(const CTemplateCode& code)
{
    auto pParser = std::make_unique<CVXRScriptParser>();
    pParser->InitLua();
    pParser->setTemplateCode(code);
    return pParser;
}

// One row of fields x, y and z.
struct Row
{
    // Name and alias are the same text, so a field is found under one name whichever of the two is
    // looked up.
    Row(const QVariant& x, const QVariant& y, const QVariant& z)
    {
        const char* const names[] = {"x", "y", "z"};
        const QVariant values[] = {x, y, z};
        for (int i = 0; i < 3; ++i) {
            auto* pField = new CVXField;
            pField->setName(QLatin1String(names[i]));
            pField->setAlias(QLatin1String(names[i]));
            pField->Value = values[i];
            fields.m_Items.append(pField);
        }
    }
    // Handed to updateFieldValue by address; the tests keep their Row alive until the last
    // expression on it has been evaluated.
    CVXFields fields;
};

// The global's Lua type, or -1 when the name is not a global.
int GlobalType(CScriptParser& parser, const char* szName)
{
    lua_State* L = parser.getLuaState();
    // lua_getglobal pushes the value and returns its type. A name that is not set pushes nil, so
    // the tests compare with LUA_TNIL for a missing global.
    const int nType = lua_getglobal(L, szName);
    // Takes the pushed value off again, so that looking does not change the stack the parser goes
    // on using.
    lua_pop(L, 1);
    return nType;
}

// Gives type, text and a null mark in one string: the text 1 becomes QString:1:set, a null string
// QString::null. The mark is needed because QString's comparison treats null and empty as equal.
QString Describe(const QVariant& value)
{
    return QStringLiteral("%1:%2:%3")
        .arg(QLatin1String(value.typeName()))
        .arg(value.toString())
        .arg(value.type() == QVariant::String && value.toString().isNull() ? "null" : "set");
}

}  // namespace

// Most slots put the same record into a parser and ask two things: which fields became globals,
// and what the expression gives. A right value with no global behind it proves the direct read.
class TestFieldReads : public QObject
{
    Q_OBJECT

private slots:
    void directReadIsLuaText_data();
    void directReadIsLuaText();
    void onlyReadFieldsBecomeGlobals();
    void computedNamesNeedEveryField();
    void scriptsKeepLuaInCharge();
    void aGlobalSetLaterWins();
    void bandValuesAsLuaGivesThem_data();
    void bandValuesAsLuaGivesThem();
    void comparisonsAndStringsKeepTheDirectRead();
};

// The table has no column for the expected text, because the answer of the parser that goes
// through Lua is the expectation. The rows gather values whose text or bytes a second
// implementation could easily get wrong.
void TestFieldReads::directReadIsLuaText_data()
{
    QTest::addColumn<QVariant>("value");
    const double dNaN = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("zero") << QVariant(0LL);
    QTest::newRow("negative integer") << QVariant(-42LL);
    QTest::newRow("int") << QVariant(7);
    // 2^63 - 1 has no exact double, so a route through floating point would come out as 2^63.
    QTest::newRow("largest integer") << QVariant(std::numeric_limits<qlonglong>::max());
    QTest::newRow("smallest integer") << QVariant(std::numeric_limits<qlonglong>::min());
    // Lua integers are signed 64-bit, so this value does not fit one; both routes must agree on
    // what becomes of it.
    QTest::newRow("unsigned above the signed range") << QVariant(std::numeric_limits<qulonglong>::max());
    QTest::newRow("real") << QVariant(2.5);
    // Lua 5.3 and later write a whole float as 3.0, while QString::number writes 3.
    QTest::newRow("whole real") << QVariant(3.0);
    QTest::newRow("negative zero") << QVariant(-0.0);
    QTest::newRow("third") << QVariant(1.0 / 3.0);
    QTest::newRow("tenth") << QVariant(0.1);
    QTest::newRow("huge") << QVariant(1e300);
    // Has 16 digits, more than the 14 significant ones of Lua's usual %.14g format, so the text is
    // expected to be rounded in the same way on both routes.
    QTest::newRow("2^53") << QVariant(9007199254740992.0);
    QTest::newRow("1e15") << QVariant(1e15);
    QTest::newRow("1e16") << QVariant(1e16);
    QTest::newRow("tiny") << QVariant(1e-300);
    QTest::newRow("denormal") << QVariant(5e-324);
    QTest::newRow("small") << QVariant(0.0001);
    QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity());
    QTest::newRow("minus infinity") << QVariant(-std::numeric_limits<double>::infinity());
    // The sum is 0.30000000000000004 as a double, but with fourteen significant digits it is
    // written as 0.3.
    QTest::newRow("sum off in the last bit") << QVariant(0.1 + 0.2);
    // Rounding to fourteen digits carries through all the nines up to 1e+14, which also moves the
    // number into exponent form.
    QTest::newRow("fourteen digits round up") << QVariant(99999999999999.5);
    QTest::newRow("rounding tie") << QVariant(0.000012345678901235);
    QTest::newRow("many digits") << QVariant(123456789012345.6);
    QTest::newRow("exponent below one") << QVariant(1e-5);
    QTest::newRow("subnormal") << QVariant(2.5e-310);
    QTest::newRow("largest real") << QVariant(std::numeric_limits<double>::max());
    QTest::newRow("NaN") << QVariant(dNaN);
    // The C library may print the sign bit of a NaN, as in -nan, so both signs are tried.
    QTest::newRow("negative NaN") << QVariant(std::copysign(dNaN, -1.0));
    QTest::newRow("text") << QVariant(QStringLiteral("r12c3"));
    QTest::newRow("number as text") << QVariant(QStringLiteral("007"));
    QTest::newRow("Chinese text") << QVariant(QStringLiteral("华北地区"));
    QTest::newRow("outside the BMP") << QVariant(QString::fromUtf8("\xF0\x9F\x98\x80"));
    // Half of a surrogate pair has no valid UTF-8 form, so the way through Lua's byte strings can
    // change it; the direct read has to give the same result, changed or not.
    QTest::newRow("lone surrogate") << QVariant(QString(QChar(0xD800)));
    // A UTF-8 decoder may drop a leading byte order mark, which a plain copy of the QString would
    // keep.
    QTest::newRow("byte order mark") << QVariant(QString(QChar(0xFEFF)) + QStringLiteral("a"));
    // Tells a conversion that passes the length from one that stops at the first zero byte.
    QTest::newRow("embedded NUL") << QVariant(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
    QTest::newRow("empty text") << QVariant(QStringLiteral(""));
    // Equal to the empty text of the row above for QString's comparison; the null mark of Describe
    // keeps the two apart.
    QTest::newRow("null text (database NULL)") << QVariant(QString());
    QTest::newRow("true") << QVariant(true);
    QTest::newRow("false") << QVariant(false);
    QTest::newRow("date") << QVariant(QDate(2026, 12, 14));
    QTest::newRow("date and time") << QVariant(QDateTime(QDate(2026, 12, 14), QTime(19, 45, 1)));
    QTest::newRow("link") << QVariant(QUrl(QStringLiteral("http://example.invalid/a b")));
    QTest::newRow("char") << QVariant(QChar(0x4E2D));
    QTest::newRow("no value") << QVariant();
}

// Evaluates the same bare name in two parsers holding the same record, one without template code
// and one with it, and requires the same type, text and null state from both.
void TestFieldReads::directReadIsLuaText()
{
    QFETCH(QVariant, value);
    // Without the template's code every read goes through Lua.
    auto pLua = MakeParser(CTemplateCode());
    auto pDirect = MakeParser(CodeOf(QString::fromLatin1(kTemplate)));
    // The values of y and z play no part here; the record just needs its three fields.
    Row row(value, 1, 2);
    pLua->updateFieldValue(&row.fields);
    pDirect->updateFieldValue(&row.fields);

    QVariant fromLua;
    QVERIFY(pLua->ExecExpr(QStringLiteral("x"), fromLua));
    // x is read by no code but the bare expression: no global, so a value
    // here can only come from the direct read.
    QCOMPARE(GlobalType(*pDirect, "x"), LUA_TNIL);
    QVariant direct;
    QVERIFY(pDirect->ExecExpr(QStringLiteral("x"), direct));
    // Compares the descriptions first: they catch a null against an empty text, and on failure
    // they show both results in readable form.
    QCOMPARE(Describe(direct), Describe(fromLua));
    QCOMPARE(direct, fromLua);
}

// In kTemplate x stands alone, y is inside y * 2 and z is not read, so y alone needs a global. The
// first record gives 21 * 2 = 42.
void TestFieldReads::onlyReadFieldsBecomeGlobals()
{
    auto pParser = MakeParser(CodeOf(QString::fromLatin1(kTemplate)));
    Row row(QStringLiteral("a"), 21, QStringLiteral("c"));
    pParser->updateFieldValue(&row.fields);
    QCOMPARE(GlobalType(*pParser, "x"), LUA_TNIL);
    QCOMPARE(GlobalType(*pParser, "y"), LUA_TNUMBER);
    QCOMPARE(GlobalType(*pParser, "z"), LUA_TNIL);
    QVariant value;
    QVERIFY(pParser->ExecExpr(QStringLiteral("y * 2"), value));
    QCOMPARE(value.toString(), QStringLiteral("42"));

    // The next record replaces the values.
    Row next(QStringLiteral("b"), 5, QStringLiteral("d"));
    pParser->updateFieldValue(&next.fields);
    QVERIFY(pParser->ExecExpr(QStringLiteral("y * 2"), value));
    QCOMPARE(value.toString(), QStringLiteral("10"));
    // The direct read must follow the record too: b is the second row's x, while a would be left
    // over from the first.
    QVERIFY(pParser->ExecExpr(QStringLiteral("x"), value));
    QCOMPARE(value.toString(), QStringLiteral("b"));
}

// Here the code indexes _G, where a name can be put together at run time, so the fields it needs
// cannot be told from its text. All three must become globals, even x and y, which the template
// does not mention.
void TestFieldReads::computedNamesNeedEveryField()
{
    auto pParser = MakeParser(CodeOf(QStringLiteral("<Report><O Calculated='1' Text='_G[\"z\"]'/></Report>")));
    Row row(1, 2, 3);
    pParser->updateFieldValue(&row.fields);
    for (const char* szName : {"x", "y", "z"})
        QCOMPARE(GlobalType(*pParser, szName), LUA_TNUMBER);
    QVariant value;
    QVERIFY(pParser->ExecExpr(QStringLiteral("_G[\"z\"]"), value));
    QCOMPARE(value.toString(), QStringLiteral("3"));
}

void TestFieldReads::scriptsKeepLuaInCharge()
{
    // An event script may assign a field's global between two evaluations.
    auto pParser = MakeParser(
        CodeOf(QStringLiteral("<Report OnInit='x = 5'><O Calculated='1' Text='x'/></Report>")));
    Row row(1, 2, 3);
    pParser->updateFieldValue(&row.fields);
    // The same bare x gets no global with kTemplate; the event script in this template is what
    // makes the difference.
    QCOMPARE(GlobalType(*pParser, "x"), LUA_TNUMBER);
    // Runs after the record is set and changes the global from 1 to 5. Answering x from the record
    // would still give 1.
    QVERIFY(pParser->RegisterDyFunction(QStringLiteral("x = 5")));
    QVariant value;
    QVERIFY(pParser->ExecExpr(QStringLiteral("x"), value));
    QCOMPARE(value.toString(), QStringLiteral("5"));
}

// The last writer decides. After updateVariantValue the name x means the variable, although the
// template would allow a direct read; passing the record once more gives the field its name back.
void TestFieldReads::aGlobalSetLaterWins()
{
    // A variable of the same name set after the record is what Lua holds.
    auto pParser = MakeParser(CodeOf(QString::fromLatin1(kTemplate)));
    Row row(1, 2, 3);
    pParser->updateFieldValue(&row.fields);
    pParser->updateVariantValue(QStringLiteral("x"), QStringLiteral("variable"));
    QVariant value;
    QVERIFY(pParser->ExecExpr(QStringLiteral("x"), value));
    QCOMPARE(value.toString(), QStringLiteral("variable"));
    // The same row as before, so the 1 below comes from setting it again and not from new data.
    pParser->updateFieldValue(&row.fields);
    QVERIFY(pParser->ExecExpr(QStringLiteral("x"), value));
    QCOMPARE(value.toString(), QStringLiteral("1"));
}

// The template of one detail band showing these texts, in order.
QString BandTemplate(const QStringList& texts)
{
    QString strXml = QStringLiteral("<Report><Sections><Detail><Os>");
    // Escaping turns quotes, ampersands and angle brackets into entities, so texts such as y <= 3
    // or "c=d" stay inside the attribute and come back unchanged when the XML is read.
    for (const QString& strText : texts)
        strXml += QStringLiteral("<O Calculated=\"1\" Text=\"%1\"/>").arg(strText.toHtmlEscaped());
    return strXml + QStringLiteral("</Os></Detail></Sections></Report>");
}

// The band's texts evaluated in order after the record is set, each as
// Describe gives it, or "<failed>".
QStringList BandValues(CScriptParser& parser, const QStringList& texts)
{
    // The texts share one parser and run in the given order, so what one of them assigns is there
    // for those after it.
    QStringList values;
    for (const QString& strText : texts) {
        QVariant value;
        // A failure is recorded and the loop goes on, since a text may have changed a global
        // before it failed and the next text must show that.
        values << (parser.ExecExpr(strText, value) ? Describe(value) : QStringLiteral("<failed>"));
    }
    return values;
}

// In the first three rows the first text changes x and the second reads it. The template scan has
// to notice this, or x would be answered from the record with its old value 1.
void TestFieldReads::bandValuesAsLuaGivesThem_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("extraField");   // a fourth field, holding "own"

    // Each text may change what a later one reads; the direct read must see
    // the same. Texts the fuzz target luasandbox found to differ:
    QTest::newRow("statement after the value") << QStringList{"1; x = 5", "x"} << QString();
    // The text assigns x and then raises an error. An error does not undo assignments already
    // made, so the next text must read what Lua holds by then.
    QTest::newRow("assignment before a failure") << QStringList{"1 x = 5 error('stop')", "x"} << QString();
    // A function statement is also an assignment to a global, though it has no equals sign. The
    // outer call returns nothing, so the or supplies an empty text as the result.
    QTest::newRow("function declared in the value") << QStringList{"(function() function x() end end)() or ''", "x"}
                                                    << QString();
    // The field is read again after another expression was evaluated, so a result stored under
    // that name in between would replace its value own.
    QTest::newRow("field named like the host's result") << QStringList{"x", "returnValue", "y * 2", "returnValue"}
                                                        << QStringLiteral("returnValue");
    QTest::newRow("plain reads") << QStringList{"x", "y * 2", "x .. y"} << QString();
}

// Runs the whole band twice on equal records, once with the code of its own template and once
// without any, and compares the two lists of descriptions. No expected values are written down:
// Lua's behaviour is the measure.
void TestFieldReads::bandValuesAsLuaGivesThem()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, extraField);
    // Makes a new parser and a new record per call, so the globals changed by one run cannot reach
    // the other.
    const auto read = [&](const CTemplateCode& code) {
        auto pParser = MakeParser(code);
        Row row(1, 2, 3);
        // Row builds x, y and z alone; a row of the table that needs another name gets it appended
        // before the record is passed on.
        if (!extraField.isEmpty()) {
            auto* pField = new CVXField;
            pField->setName(extraField);
            pField->Value = QStringLiteral("own");
            row.fields.m_Items.append(pField);
        }
        pParser->updateFieldValue(&row.fields);
        return BandValues(*pParser, texts);
    };
    // Without the template's code every read goes through Lua.
    QCOMPARE(read(CodeOf(BandTemplate(texts))), read(CTemplateCode()));
}

// Guards against a scan that takes any equals sign for an assignment and would then give up direct
// reads for the whole template.
void TestFieldReads::comparisonsAndStringsKeepTheDirectRead()
{
    // An "=" of a comparison, a string or a comment assigns nothing: x is
    // still answered without a global.
    const QStringList texts{"x == 1 and y ~= 1 and y <= 3 and y >= 0 and 'a=b' .. \"c=d\" .. [==[e=f]==] --[[g=h]] -- i=j",
                            "x"};
    auto pParser = MakeParser(CodeOf(BandTemplate(texts)));
    Row row(1, 2, 3);
    pParser->updateFieldValue(&row.fields);
    QCOMPARE(GlobalType(*pParser, "x"), LUA_TNUMBER);   // the first text reads it through Lua
    // With x = 1 and y = 2 the comparisons hold, so the and chain yields its last operand, the
    // three strings joined: a=b, c=d and e=f. The two comments add nothing.
    QCOMPARE(BandValues(*pParser, texts), QStringList({"QString:a=bc=de=f:set", "QString:1:set"}));

    // Drops the long comparison, so x is read by the bare name alone and the missing global can be
    // checked; the string still contains an equals sign.
    auto pOnlyName = MakeParser(CodeOf(BandTemplate({"'a=b'", "x"})));
    pOnlyName->updateFieldValue(&row.fields);
    QCOMPARE(GlobalType(*pOnlyName, "x"), LUA_TNIL);   // answered directly: no global needed
    QCOMPARE(BandValues(*pOnlyName, {"x"}), QStringList({"QString:1:set"}));
}

QTEST_GUILESS_MAIN(TestFieldReads)
#include "tst_fieldreads.moc"
