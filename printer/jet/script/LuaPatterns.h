#pragma once
// Lua's pattern functions with a stop check: a pattern can backtrack for
// longer than any report runs (a few quantifiers over a short text), all inside
// one C call where no hook fires. These behave as string.find, string.match,
// string.gmatch and string.gsub of Lua 5.4, and look at the sandbox's stop
// signal (cancel, time limit) every few thousand matching steps.

#include <lua.hpp>

// Replaces the four functions in the string table on the top of the stack.
void InstallBoundedPatterns(lua_State* L);
