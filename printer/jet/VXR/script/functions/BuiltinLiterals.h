#pragma once
// Numerals for the Lua source that the built-ins generate from integers they
// have already tested as Lua integers. Texts go through LuaStringLiteral.

#include <lua.hpp>

#include <QString>

// The integer as source: digits in brackets, so a minus never joins an
// operator before it; the smallest integer by name, since it has no positive
// counterpart to negate.
QString LuaIntegerNumeral(lua_Integer nValue);

// The parameter at nIndex, read as the parser reads parameters, as a Lua string literal.
QString ParameterTextLiteral(lua_State* L, int nIndex);

// The source of a call of the Lua function on the arguments' source.
QString LuaCall(const char* szFunction, const QString& strArguments);
