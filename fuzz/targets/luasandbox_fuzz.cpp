// Fuzz target "luasandbox": template expressions and scripts run by the report
// script parser, in the restricted Lua state downloaded templates get, with
// the report built-ins registered.
//
// The first byte of an input tells what the rest is:
//   bits 0-1  0: an expression, evaluated as a template field's text is
//             1: a script (an event script or a template's functions)
//             2, 3: a script, the separator line "\n--expr--\n", and an
//             expression evaluated after the script has run
//
// The sandbox's own limits keep every input short: a small time limit per
// evaluation and a small memory cap. Checked on every input: the Lua stack
// is as high after an evaluation as before, and the state holds no more
// memory than the cap allows (plus what the host itself pushes).

#include "fuzztarget.h"

#include "jet/VXR/script/VXRScriptParser.h"

#include <QVariant>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

const size_t kMaxScriptInputBytes = 64 * 1024;
const int kTimeLimitMs = 50;
const std::size_t kMemoryLimit = std::size_t(32) << 20;
// What the host may add outside the cap: the values it pushes and converts.
const std::size_t kHostAllowance = std::size_t(1) << 20;
const QByteArray kSeparator("\n--expr--\n");

[[noreturn]] void Fail(const char* szWhat)
{
    std::fprintf(stderr, "luasandbox: %s\n", szWhat);
    std::abort();
}

// Runs one evaluation and checks what it leaves behind.
template <typename Evaluate>
void Checked(CVXRScriptParser& parser, Evaluate evaluate)
{
    lua_State* L = parser.getLuaState();
    const int nTop = lua_gettop(L);
    evaluate();
    if (lua_gettop(L) != nTop)
        Fail("an evaluation left the Lua stack at another height");
    if (parser.getLuaState() != L)
        Fail("an evaluation replaced the Lua state");
}

}  // namespace

VOG_FUZZ_TARGET(luasandbox)(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxScriptInputBytes)
        return 0;
    vog::fuzz::EnsureApplication();
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, static_cast<int>(size - 1));
    QString strScript;
    QString strExpression;
    switch (data[0] & 3) {
    case 0:
        strExpression = QString::fromUtf8(rest);
        break;
    case 1:
        strScript = QString::fromUtf8(rest);
        break;
    default: {
        const int nSeparator = rest.indexOf(kSeparator);
        strScript = QString::fromUtf8(nSeparator < 0 ? rest : rest.left(nSeparator));
        if (nSeparator >= 0)
            strExpression = QString::fromUtf8(rest.mid(nSeparator + kSeparator.size()));
        break;
    }
    }

    // A fresh state for every input, made as a run makes it.
    auto pParser = std::make_unique<CVXRScriptParser>();
    pParser->setTimeLimit(kTimeLimitMs);
    pParser->setMemoryLimit(kMemoryLimit);
    pParser->InitLua();
    if (!pParser->getLuaState())
        Fail("no Lua state");

    if (!strScript.isEmpty())
        Checked(*pParser, [&] { pParser->RegisterDyFunction(strScript); });
    if (!strExpression.isEmpty()) {
        QVariant value;
        Checked(*pParser, [&] { pParser->ExecExpr(strExpression, value); });
        // The same text a second time comes from the chunk cache.
        Checked(*pParser, [&] { pParser->ExecExpr(strExpression, value); });
    }
    if (CLuaSandbox::Of(pParser->getLuaState())->getMemoryUsed() > kMemoryLimit + kHostAllowance)
        Fail("the Lua state holds more memory than its cap");
    return 0;
}
