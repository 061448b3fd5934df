/*
 * Runs expressions through a report parser and turns what comes back into texts a test can
 * compare. SimplifiedLogOf goes through the same evaluation but keeps only the logged messages, so
 * its expression takes effect on the parser too.
 */
#include "builtintest.h"

#include "testsupport.h"

#include <QVariant>

namespace BuiltinTest {

std::unique_ptr<CVXRScriptParser> MakeParser()
{
    auto pParser = std::make_unique<CVXRScriptParser>();
    pParser->InitLua();
    return pParser;
}

QString Eval(CScriptParser& parser, const QString& strExpression)
{
    // The results are counted before the first is looked at, which keeps a call returning nothing
    // ("<results:0>") apart from one returning nil ("<nil>"). The text nil, as type(nil) gives it,
    // stays without brackets.
    const QString strWrapped = QStringLiteral(
        "(function(...) "
        "local n = select('#', ...) "
        "if n ~= 1 then return '<results:' .. n .. '>' end "
        "local v = ... "
        "if type(v) == 'string' then return v end "
        "if v == nil or type(v) == 'boolean' then return '<' .. tostring(v) .. '>' end "
        "return '<' .. type(v) .. ':' .. tostring(v) .. '>' "
        "end)(%1)").arg(strExpression);
    QVariant value;
    if (!parser.ExecExpr(strWrapped, value))
        return QStringLiteral("<failed>");
    return value.toString();
}

bool Matches(const QString& strValue, const QString& strExpected)
{
    if (strExpected.startsWith(QLatin1Char('~')))
        return strValue.contains(strExpected.mid(1));
    return strValue == strExpected;
}

QStringList SimplifiedLogOf(CScriptParser& parser, const QString& strExpression)
{
    VogTest::MessageCapture capture;
    // The value does not matter here, only what was logged on the way.
    Eval(parser, strExpression);
    QStringList simplified;
    for (const QString& strMessage : capture.Messages())
        simplified << strMessage.simplified();
    return simplified;
}

}  // namespace BuiltinTest
