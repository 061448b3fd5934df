#pragma once
// Literals for Lua source that the built-ins generate.

#include <lua.hpp>

#include <QString>

// The one way an argument text enters generated Lua source: a double-quoted
// Lua string literal that yields exactly the text (quotes, backslashes, line
// breaks, NUL and every other control character escaped), so that no data
// value can become code. Non-ASCII characters stay as they are (UTF-8).
QString LuaStringLiteral(const QString& strText);

// For built-ins that hand Lua a number: when the text reads in full as a Lua
// numeral (Lua's own reading: blanks around it, a sign, decimal or hexadecimal,
// point and exponent), a numeral of the same value and kind (integer or float);
// otherwise the text as a string literal, which the Lua function then rejects.
// Needs a state only for Lua's reading of the text; leaves its stack as it was.
QString LuaNumeralOrStringLiteral(lua_State* L, const QString& strText);
