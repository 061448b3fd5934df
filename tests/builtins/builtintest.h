#pragma once
// A report parser for the built-in tests and the evaluation of expressions
// into texts that tell the kind of the result apart.

#include "jet/VXR/script/VXRScriptParser.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace BuiltinTest {

// A filled report parser, as a run has it.
std::unique_ptr<CVXRScriptParser> MakeParser();

// The value of one call as text: a string as itself, nil as "<nil>", a
// boolean as "<true>" or "<false>", anything else as "<type:value>"; more or
// fewer than one result as "<results:n>"; a failed evaluation as "<failed>".
QString Eval(CScriptParser& parser, const QString& strExpression);

// Compares an evaluated text with the expected one; an expected text that
// starts with "~" only has to occur in the value (for Lua's error messages).
bool Matches(const QString& strValue, const QString& strExpected);

// The messages logged while the expression is evaluated, each simplified so
// that line breaks and runs of blanks inside a message do not matter.
QStringList SimplifiedLogOf(CScriptParser& parser, const QString& strExpression);

}  // namespace BuiltinTest
