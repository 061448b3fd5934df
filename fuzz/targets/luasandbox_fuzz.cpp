// Fuzz target "luasandbox": template expressions and scripts run by the report
// script parser, in the restricted Lua state downloaded templates get, with
// the report built-ins registered.
//
// The first byte of an input tells what the rest is:
//   bits 0-1  0: an expression, evaluated as a template field's text is
//             1: a script (an event script or a template's functions)
//             2, 3: a script, the separator line "\n--expr--\n", and an
//             expression evaluated after the script has run
//   bit 2     record mode: 16 bytes follow first, the values of two fields
//             (a double and an integer), and the expression and script
//             belong to a report template (see below)
//
// The sandbox's own limits keep every input short: a small time limit per
// evaluation and a small memory cap. Checked on every input: the Lua stack
// is as high after an evaluation as before, and the state holds no more
// memory than the cap allows (plus what the host itself pushes).
//
// Record mode checks the parser's field globals: a template whose detail band
// shows the expression and every field by its name, with the script as the
// band's OnFormat event, is laid out over two records as the engine does
// (fields set, event script, the band's texts evaluated). The parser reads
// the template's code, so that it sets only the fields the code can read and
// answers a text that only names a field itself; the same run without the
// code read sets every field and asks Lua for everything. Both runs must give
// the same values: a difference aborts.

#include "fuzztarget.h"

#include "db/CVXField.h"
#include "jet/VXR/script/VXRScriptParser.h"
#include "jet/script/TemplateCode.h"

#include <QDate>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QStringList>
#include <QVariant>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const size_t kMaxScriptInputBytes = 64 * 1024;
const int kTimeLimitMs = 50;
// Small: a script that fills the cap costs time in proportion, and the sanitizers
// multiply it.
const std::size_t kMemoryLimit = std::size_t(8) << 20;
// What the host may add outside the cap: the values it pushes and converts.
const std::size_t kHostAllowance = std::size_t(1) << 20;
const QByteArray kSeparator("\n--expr--\n");
// An evaluation this slow may have met the time limit in one run and not in
// the other: such a record mode input is not compared.
const qint64 kComparedMs = kTimeLimitMs / 3;
// Values that differ from one Lua state to the next (clocks, random numbers,
// the order of a table's keys, addresses) make the two runs differ without a
// fault: inputs naming them are not compared.
const char* const kUnstableWords[] = {"Rnd", "random", "Now", "Time", "time", "Date", "date", "clock",
                                      "pairs", "next", "collectgarbage", "%p", "tostring", "print"};

[[noreturn]] void Fail(const char* szWhat, const QString& strDetail = QString())
{
    std::fprintf(stderr, "luasandbox: %s\n%s\n", szWhat, qPrintable(strDetail));
    std::abort();
}

struct Input
{
    QString strScript;
    QString strExpression;
    bool bRecords = false;
    double dAmount = 0;
    qint64 nCount = 0;
};

Input Read(const uint8_t* data, size_t size)
{
    Input input;
    input.bRecords = (data[0] & 4) != 0;
    size_t nStart = 1;
    if (input.bRecords && size >= nStart + 16) {
        std::memcpy(&input.dAmount, data + nStart, 8);
        std::memcpy(&input.nCount, data + nStart + 8, 8);
        nStart += 16;
    }
    const QByteArray rest(reinterpret_cast<const char*>(data) + nStart, static_cast<int>(size - nStart));
    switch (data[0] & 3) {
    case 0:
        input.strExpression = QString::fromUtf8(rest);
        break;
    case 1:
        input.strScript = QString::fromUtf8(rest);
        break;
    default: {
        const int nSeparator = rest.indexOf(kSeparator);
        input.strScript = QString::fromUtf8(nSeparator < 0 ? rest : rest.left(nSeparator));
        if (nSeparator >= 0)
            input.strExpression = QString::fromUtf8(rest.mid(nSeparator + kSeparator.size()));
        break;
    }
    }
    return input;
}

// A fresh state for every run, made as a run makes it.
std::unique_ptr<CVXRScriptParser> MakeParser()
{
    auto pParser = std::make_unique<CVXRScriptParser>();
    pParser->setTimeLimit(kTimeLimitMs);
    pParser->setMemoryLimit(kMemoryLimit);
    pParser->InitLua();
    if (!pParser->getLuaState())
        Fail("no Lua state");
    return pParser;
}

// Runs one evaluation and checks what it leaves behind; returns its time.
template <typename Evaluate>
qint64 Checked(CVXRScriptParser& parser, Evaluate evaluate)
{
    lua_State* L = parser.getLuaState();
    const int nTop = lua_gettop(L);
    QElapsedTimer timer;
    timer.start();
    evaluate();
    const qint64 nMs = timer.elapsed();
    if (lua_gettop(L) != nTop)
        Fail("an evaluation left the Lua stack at another height");
    if (parser.getLuaState() != L)
        Fail("an evaluation replaced the Lua state");
    if (CLuaSandbox::Of(L)->getMemoryUsed() > kMemoryLimit + kHostAllowance)
        Fail("the Lua state holds more memory than its cap");
    return nMs;
}

void RunPlain(const Input& input)
{
    auto pParser = MakeParser();
    if (!input.strScript.isEmpty())
        Checked(*pParser, [&] { pParser->RegisterDyFunction(input.strScript); });
    if (!input.strExpression.isEmpty()) {
        QVariant value;
        Checked(*pParser, [&] { pParser->ExecExpr(input.strExpression, value); });
        // The same text a second time comes from the chunk cache.
        Checked(*pParser, [&] { pParser->ExecExpr(input.strExpression, value); });
    }
}

// ---- Record mode

struct FieldSpec
{
    QString strName;
    QVariant first;    // the value in the first record
    QVariant second;   // in the second
};

// Fields of every kind the in-memory query gives, with names Lua can and
// cannot use, a name used twice and names of the host's own globals.
QVector<FieldSpec> FieldSpecs(const Input& input)
{
    return {
        {QStringLiteral("name"), QStringLiteral("名称 a"), QStringLiteral("b")},
        {QStringLiteral("amount"), input.dAmount, -input.dAmount},
        {QStringLiteral("count"), input.nCount, ~input.nCount},
        {QStringLiteral("flag"), true, false},
        {QStringLiteral("missing"), QString(), QStringLiteral("")},   // a database NULL, then empty
        {QStringLiteral("day"), QDate(2024, 2, 29), QDate(1999, 12, 31)},
        {QStringLiteral("名称"), QStringLiteral("x"), QStringLiteral("y")},
        {QStringLiteral("end"), 1, 2},
        {QStringLiteral("returnValue"), QStringLiteral("r1"), QStringLiteral("r2")},
        {QStringLiteral("dup"), QStringLiteral("first"), QStringLiteral("one")},
        {QStringLiteral("dup"), QStringLiteral("second"), QStringLiteral("two")},
    };
}

// The template the record mode lays out: the script as the detail band's
// format event, the expression and every field name as the band's texts.
QDomDocument MakeTemplate(const Input& input, const QVector<FieldSpec>& specs)
{
    QDomDocument doc;
    QDomElement report = doc.createElement(QStringLiteral("Report"));
    doc.appendChild(report);
    QDomElement sections = doc.createElement(QStringLiteral("Sections"));
    report.appendChild(sections);
    QDomElement detail = doc.createElement(QStringLiteral("Detail"));
    sections.appendChild(detail);
    if (!input.strScript.isEmpty())
        detail.setAttribute(QStringLiteral("OnFormat"), input.strScript);
    QDomElement objects = doc.createElement(QStringLiteral("Os"));
    detail.appendChild(objects);
    QStringList texts;
    if (!input.strExpression.isEmpty())
        texts << input.strExpression;
    for (const FieldSpec& spec : specs)
        texts << spec.strName;
    for (const QString& strText : texts) {
        QDomElement object = doc.createElement(QStringLiteral("O"));
        object.setAttribute(QStringLiteral("Text"), strText);
        objects.appendChild(object);
    }
    return doc;
}

struct Outcome
{
    QStringList values;   // each evaluation's result, in order
    bool bSlow = false;   // some evaluation came near the time limit
};

// What one evaluation gave, as text that tells kinds apart.
QString Described(bool bOk, const QVariant& value)
{
    if (!bOk)
        return QStringLiteral("<failed>");
    return QString::fromLatin1(value.typeName()) + QLatin1Char(':') + value.toString();
}

// Lays the two records out as the engine lays out a detail band.
Outcome LayOutRecords(const Input& input, bool bReadCode)
{
    const QVector<FieldSpec> specs = FieldSpecs(input);
    const QDomDocument doc = MakeTemplate(input, specs);
    auto pParser = MakeParser();
    pParser->setTemplateCode(bReadCode ? CTemplateCode(doc.documentElement()) : CTemplateCode());

    CVXFields fields;
    for (const FieldSpec& spec : specs) {
        auto* pField = new CVXField;
        pField->setName(spec.strName);
        fields.m_Items.append(pField);
    }
    const QString strEvent = CVXRScriptParser::EventChunk(input.strScript);

    Outcome outcome;
    const auto evaluate = [&](const QString& strText) {
        QVariant value;
        bool bOk = false;
        const qint64 nMs = Checked(*pParser, [&] { bOk = pParser->ExecExpr(strText, value); });
        outcome.bSlow = outcome.bSlow || nMs > kComparedMs;
        outcome.values << Described(bOk, value);
    };
    for (int nRecord = 0; nRecord < 2; ++nRecord) {
        for (int i = 0; i < specs.size(); ++i)
            fields.m_Items.at(i)->Value = nRecord == 0 ? specs.at(i).first : specs.at(i).second;
        Checked(*pParser, [&] { pParser->updateFieldValue(&fields); });
        if (!input.strScript.isEmpty()) {
            const qint64 nMs = Checked(*pParser, [&] { pParser->RegisterDyFunction(strEvent); });
            outcome.bSlow = outcome.bSlow || nMs > kComparedMs;
        }
        if (!input.strExpression.isEmpty())
            evaluate(input.strExpression);
        for (const FieldSpec& spec : specs)
            evaluate(spec.strName);
    }
    return outcome;
}

bool Unstable(const Input& input)
{
    for (const char* szWord : kUnstableWords) {
        if (input.strScript.contains(QLatin1String(szWord)) || input.strExpression.contains(QLatin1String(szWord)))
            return true;
    }
    return false;
}

void CompareRecords(const Input& input)
{
    // One after the other: the built-ins reach the parser made last.
    const Outcome read = LayOutRecords(input, true);
    const Outcome plain = LayOutRecords(input, false);
    if (read.bSlow || plain.bSlow || Unstable(input))
        return;
    if (read.values.join(QLatin1Char('\n')).contains(QLatin1String("0x"))
        || plain.values.join(QLatin1Char('\n')).contains(QLatin1String("0x")))
        return;   // an address: a table's or function's text, or an error naming one
    if (read.values != plain.values)
        Fail("a template's values differ when the parser reads its code",
             QStringLiteral("with the code read:\n%1\nwithout:\n%2")
                 .arg(read.values.join(QLatin1Char('\n')), plain.values.join(QLatin1Char('\n'))));
}

}  // namespace

VOG_FUZZ_TARGET(luasandbox)(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxScriptInputBytes)
        return 0;
    vog::fuzz::EnsureApplication();
    const Input input = Read(data, size);
    if (input.bRecords)
        CompareRecords(input);
    else
        RunPlain(input);
    return 0;
}
