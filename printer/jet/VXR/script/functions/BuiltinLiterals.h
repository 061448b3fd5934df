#pragma once
// Numerals for the Lua source that the built-ins generate from integers they
// have already tested as Lua integers. Texts go through LuaStringLiteral.

#include <lua.hpp>

#include <QString>

// The integer as source: digits in brackets, so a minus never joins an
// operator before it; the smallest integer by name, since it has no positive
// counterpart to negate.
QString LuaIntegerNumeral(lua_Integer nValue);
