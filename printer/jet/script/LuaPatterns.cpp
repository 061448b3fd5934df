/*
 * Searches, extracts and replaces text by Lua patterns, as four C functions stored in the table on
 * top of the Lua stack. The entry functions try Match at one start position after another; Match
 * walks the pattern and goes through helpers for repetitions and captures, which call it again for
 * the rest of the pattern, so a null result means backtracking to the caller's next choice. All of
 * them share one MatchState, which needs PrepareState once and ResetState before each attempt. On
 * success its captures still point into the source text, and PushCaptures or the replacement code
 * turns them into Lua values before the next attempt overwrites them.
 */
#include "jet/script/LuaPatterns.h"

#include "jet/script/LuaSandbox.h"

#include <cctype>
#include <cstddef>
#include <cstring>

// Lua's own matcher cannot be stopped: hooks never fire inside a C function.
// This matcher follows the structure of Lua 5.4's pattern matcher (lstrlib.c,
// MIT licence, Copyright (C) 1994-2020 Lua.org, PUC-Rio) so that templates see
// the same results and error texts, and adds a stop check every few thousand
// steps.
//
// Lua errors unwind these frames with longjmp: nothing here may own a
// resource or have a destructor.

namespace {

const int kMaxCaptures = 32;         // as LUA_MAXCAPTURES
const int kMaxMatchDepth = 200;      // nested match calls, as Lua's MAXCCALLS
const unsigned kStepsPerCheck = 4096;
const char kEscape = '%';
const char* const kSpecials = "^$*+?.([%-";
// Both marks are negative so that they can share nLength with real lengths, which start at 0.
const std::ptrdiff_t kCapUnfinished = -1;
const std::ptrdiff_t kCapPosition = -2;

// Source and pattern are borrowed pointers into Lua strings, which must stay reachable from Lua
// for as long as the state is used. Only captures below nLevel are valid; slots above it hold
// leftovers from abandoned attempts.
struct MatchState
{
    const char* szSourceInit;
    const char* szSourceEnd;
    const char* szPatternEnd;
    lua_State* L;
    int nDepthLeft;
    // Not cleared by ResetState, so many short attempts over a long text add up to a stop check
    // just as one long attempt does.
    unsigned nSteps;
    int nLevel;
    struct
    {
        const char* szInit;
        std::ptrdiff_t nLength;
    } captures[kMaxCaptures];
};

// The ctype functions take only EOF and unsigned char values; a plain char may be negative for
// UTF-8 bytes, which would also break the range comparisons in sets.
unsigned char Byte(char c)
{
    return static_cast<unsigned char>(c);
}

void Step(MatchState* ms)
{
    if (++ms->nSteps % kStepsPerCheck == 0)
        CLuaSandbox::CheckStop(ms->L);
}

const char* Match(MatchState* ms, const char* s, const char* p);

// Turns the digit of a back reference into a capture index: "%1" arrives as '1' and gives 0, while
// "%0" gives -1 and is rejected. A capture still open has no length to compare with, so it is an
// error too.
int CheckCapture(MatchState* ms, int nIndex)
{
    nIndex -= '1';
    if (nIndex < 0 || nIndex >= ms->nLevel || ms->captures[nIndex].nLength == kCapUnfinished)
        return luaL_error(ms->L, "invalid capture index %%%d", nIndex + 1);
    return nIndex;
}

// Searching from the top down pairs a ')' with the innermost open '('. In "((a)b)" the first ')'
// closes capture 1 and the second closes capture 0, because capture 1 then has a length.
int CaptureToClose(MatchState* ms)
{
    for (int nLevel = ms->nLevel - 1; nLevel >= 0; --nLevel) {
        if (ms->captures[nLevel].nLength == kCapUnfinished)
            return nLevel;
    }
    return luaL_error(ms->L, "invalid pattern capture");
}

// Returns the position just behind one single-character item, where a repetition sign may stand:
// for "%d+" the '+', for "[a-z]*" the '*'. It also rejects malformed items, so the matching
// functions can rely on a closing ']'.
const char* ClassEnd(MatchState* ms, const char* p)
{
    if (*p++ == kEscape) {
        if (p == ms->szPatternEnd)
            luaL_error(ms->L, "malformed pattern (ends with '%%')");
        return p + 1;
    }
    if (*(p - 1) == '[') {
        if (*p == '^')
            ++p;
        // The first character is consumed before the test for ']', so "[]]" and "[^]]" are sets
        // that contain a bracket.
        do {
            if (p == ms->szPatternEnd)
                luaL_error(ms->L, "malformed pattern (missing ']')");
            // Skipping the character behind '%' keeps "%]" from closing the set.
            if (*(p++) == kEscape && p < ms->szPatternEnd)
                ++p;
        } while (*p != ']');
        return p + 1;
    }
    return p;
}

// An upper-case letter is the complement of its class: for '7', "%D" finds isdigit true and
// returns false. Anything that is not a class letter stands for itself, which is how "%." matches
// a plain point.
bool MatchClass(int c, int nClass)
{
    bool bResult = false;
    switch (std::tolower(nClass)) {
    case 'a': bResult = std::isalpha(c); break;
    case 'c': bResult = std::iscntrl(c); break;
    case 'd': bResult = std::isdigit(c); break;
    case 'g': bResult = std::isgraph(c); break;
    case 'l': bResult = std::islower(c); break;
    case 'p': bResult = std::ispunct(c); break;
    case 's': bResult = std::isspace(c); break;
    case 'u': bResult = std::isupper(c); break;
    case 'w': bResult = std::isalnum(c); break;
    case 'x': bResult = std::isxdigit(c); break;
    default: return nClass == c;
    }
    return std::isupper(nClass) ? !bResult : bResult;
}

// p at the '[', pEnd at the closing ']'.
bool MatchBracketClass(int c, const char* p, const char* pEnd)
{
    bool bWanted = true;
    if (*(p + 1) == '^') {
        bWanted = false;
        ++p;
    }
    // Stops at the first entry that fits. The range test needs a character between '-' and the
    // closing bracket, so in "[a-]" the '-' is an ordinary member, while "[a-f]" compares against
    // both ends inclusively.
    while (++p < pEnd) {
        if (*p == kEscape) {
            ++p;
            if (MatchClass(c, Byte(*p)))
                return bWanted;
        } else if (*(p + 1) == '-' && p + 2 < pEnd) {
            p += 2;
            if (Byte(*(p - 2)) <= c && c <= Byte(*p))
                return bWanted;
        } else if (Byte(*p) == c) {
            return bWanted;
        }
    }
    return !bWanted;
}

// Tests one character against one item without consuming it. The end of the source never matches,
// not even for '.', and this is what ends the loops in MaxExpand and MinExpand.
bool SingleMatch(MatchState* ms, const char* s, const char* p, const char* pEnd)
{
    if (s >= ms->szSourceEnd)
        return false;
    const int c = Byte(*s);
    switch (*p) {
    case '.': return true;
    case kEscape: return MatchClass(c, Byte(*(p + 1)));
    case '[': return MatchBracketClass(c, p, pEnd - 1);
    default: return Byte(*p) == c;
    }
}

// p stands on the two delimiters behind "%b". For "%b()" on "(a(b))c" the count goes 1, 2, 1, 0
// and the result points at 'c'. A text that ends before the count reaches zero is no match.
const char* MatchBalance(MatchState* ms, const char* s, const char* p)
{
    if (p >= ms->szPatternEnd - 1)
        luaL_error(ms->L, "malformed pattern (missing arguments to '%%b')");
    if (s >= ms->szSourceEnd || *s != *p)
        return nullptr;
    const char cOpen = *p;
    const char cClose = *(p + 1);
    int nOpen = 1;
    while (++s < ms->szSourceEnd) {
        Step(ms);
        // The closing delimiter is tested first, so that equal delimiters work: "%b''" ends at the
        // next quote instead of counting it as another opening one.
        if (*s == cClose) {
            if (--nOpen == 0)
                return s + 1;
        } else if (*s == cOpen) {
            ++nOpen;
        }
    }
    return nullptr;
}

const char* MaxExpand(MatchState* ms, const char* s, const char* p, const char* pEnd)
{
    std::ptrdiff_t i = 0;
    // Counts ahead without calling Match, so this loop has to report its own steps. For "a*ab" on
    // "aaab" it reaches 3; the rest "ab" fails there and fits once one 'a' is given back.
    while (SingleMatch(ms, s + i, p, pEnd)) {
        Step(ms);
        ++i;
    }
    // Longest first, giving back one character at a time.
    for (; i >= 0; --i) {
        const char* szResult = Match(ms, s + i, pEnd + 1);
        if (szResult)
            return szResult;
    }
    return nullptr;
}

const char* MinExpand(MatchState* ms, const char* s, const char* p, const char* pEnd)
{
    // Tries the rest of the pattern first and takes one more character only when that fails. Each
    // round goes through Match, which counts the step.
    for (;;) {
        const char* szResult = Match(ms, s, pEnd + 1);
        if (szResult)
            return szResult;
        if (!SingleMatch(ms, s, p, pEnd))
            return nullptr;
        ++s;
    }
}

// Opens a capture and matches everything behind it. The entry must be in place before Match runs,
// since the rest may close it or refer to it; on failure the level drops again, so that another
// alternative does not see it.
const char* StartCapture(MatchState* ms, const char* s, const char* p, std::ptrdiff_t nWhat)
{
    if (ms->nLevel >= kMaxCaptures)
        luaL_error(ms->L, "too many captures");
    ms->captures[ms->nLevel].szInit = s;
    ms->captures[ms->nLevel].nLength = nWhat;
    ++ms->nLevel;
    const char* szResult = Match(ms, s, p);
    if (!szResult)
        --ms->nLevel;
    return szResult;
}

const char* EndCapture(MatchState* ms, const char* s, const char* p)
{
    const int nLevel = CaptureToClose(ms);
    ms->captures[nLevel].nLength = s - ms->captures[nLevel].szInit;
    const char* szResult = Match(ms, s, p);
    // Reopens the capture on failure. For "(a*)ab" an earlier, longer try closes it too far right,
    // and the next try must find it open to close it at a shorter length.
    if (!szResult)
        ms->captures[nLevel].nLength = kCapUnfinished;
    return szResult;
}

// Compares the bytes of the earlier capture, not its pattern: "(%a)%1" matches "oo" but not "on".
// A position capture has length -2, which becomes a huge unsigned value, so the length test fails
// and there is no match.
const char* MatchCapture(MatchState* ms, const char* s, int nIndex)
{
    nIndex = CheckCapture(ms, nIndex);
    const std::size_t nLength = static_cast<std::size_t>(ms->captures[nIndex].nLength);
    if (static_cast<std::size_t>(ms->szSourceEnd - s) >= nLength
        && std::memcmp(ms->captures[nIndex].szInit, s, nLength) == 0)
        return s + nLength;
    return nullptr;
}

// The pattern items from p on matched at s: the end of the match, or null.
const char* Match(MatchState* ms, const char* s, const char* p)
{
    // Limits recursion on the C stack. Plain items and failed optional ones advance in the loop
    // below and cost no depth, so a long literal pattern is fine, while nested repetitions and
    // captures use it up. Every normal way out must leave by break, so that the depth is given
    // back at the end.
    if (ms->nDepthLeft-- == 0)
        luaL_error(ms->L, "pattern too complex");
    Step(ms);
    for (;;) {
        if (p == ms->szPatternEnd)
            break;
        // StartCapture and EndCapture already match the rest of the pattern, so their result is
        // final and the loop ends.
        if (*p == '(') {
            s = *(p + 1) == ')' ? StartCapture(ms, s, p + 2, kCapPosition)
                                : StartCapture(ms, s, p + 1, kCapUnfinished);
            break;
        }
        if (*p == ')') {
            s = EndCapture(ms, s, p + 1);
            break;
        }
        // Only as the last pattern character is '$' an anchor; elsewhere it falls through and is
        // matched literally.
        if (*p == '$' && p + 1 == ms->szPatternEnd) {
            s = s == ms->szSourceEnd ? s : nullptr;
            break;
        }
        if (*p == kEscape && *(p + 1) == 'b') {
            s = MatchBalance(ms, s, p + 2);
            if (!s)
                break;
            // Passes '%', 'b' and both delimiters.
            p += 4;
            continue;
        }
        if (*p == kEscape && *(p + 1) == 'f') {
            p += 2;
            if (*p != '[')
                luaL_error(ms->L, "missing '[' after '%%f' in pattern");
            const char* pEnd = ClassEnd(ms, p);
            // Lua strings end with a NUL, so *s is readable at the end too.
            const char cPrevious = s == ms->szSourceInit ? '\0' : *(s - 1);
            // The frontier is a place between characters: the previous one outside the set, the
            // next one inside. Nothing is consumed, so s stays. "%f[%a]" fits at the start of
            // "the", since the start counts as a NUL before it.
            if (!MatchBracketClass(Byte(cPrevious), p, pEnd - 1) && MatchBracketClass(Byte(*s), p, pEnd - 1)) {
                p = pEnd;
                continue;
            }
            s = nullptr;
            break;
        }
        if (*p == kEscape && std::isdigit(Byte(*(p + 1)))) {
            s = MatchCapture(ms, s, Byte(*(p + 1)));
            if (!s)
                break;
            p += 2;
            continue;
        }
        const char* pEnd = ClassEnd(ms, p);
        if (!SingleMatch(ms, s, p, pEnd)) {
            if (*pEnd == '*' || *pEnd == '?' || *pEnd == '-') {
                p = pEnd + 1;   // the item may match nothing
                continue;
            }
            s = nullptr;
            break;
        }
        // Tries with the character first; when the rest fails, the loop goes on as if the item
        // were absent, with s unchanged.
        if (*pEnd == '?') {
            const char* szResult = Match(ms, s + 1, pEnd + 1);
            if (szResult) {
                s = szResult;
                break;
            }
            p = pEnd + 1;
            continue;
        }
        if (*pEnd == '+') {
            // The first character has already matched above, so the expansion starts behind it and
            // may then find nothing more.
            s = MaxExpand(ms, s + 1, p, pEnd);
            break;
        }
        if (*pEnd == '*') {
            s = MaxExpand(ms, s, p, pEnd);
            break;
        }
        if (*pEnd == '-') {
            s = MinExpand(ms, s, p, pEnd);
            break;
        }
        ++s;
        p = pEnd;
    }
    ++ms->nDepthLeft;
    return s;
}

// Length of capture nIndex (or of the whole match s..e without captures),
// its start in *pszCapture; a position capture pushes its value instead.
std::ptrdiff_t GetOneCapture(MatchState* ms, int nIndex, const char* s, const char* e, const char** pszCapture)
{
    if (nIndex >= ms->nLevel) {
        if (nIndex != 0)
            luaL_error(ms->L, "invalid capture index %%%d", nIndex + 1);
        *pszCapture = s;
        return e - s;
    }
    const std::ptrdiff_t nLength = ms->captures[nIndex].nLength;
    *pszCapture = ms->captures[nIndex].szInit;
    // The caller must look for kCapPosition in the result: the value is then already on the Lua
    // stack and must not be pushed again.
    if (nLength == kCapUnfinished)
        luaL_error(ms->L, "unfinished capture");
    else if (nLength == kCapPosition)
        lua_pushinteger(ms->L, (ms->captures[nIndex].szInit - ms->szSourceInit) + 1);
    return nLength;
}

void PushOneCapture(MatchState* ms, int nIndex, const char* s, const char* e)
{
    const char* szCapture = nullptr;
    const std::ptrdiff_t nLength = GetOneCapture(ms, nIndex, s, e, &szCapture);
    if (nLength != kCapPosition)
        lua_pushlstring(ms->L, szCapture, static_cast<std::size_t>(nLength));
}

int PushCaptures(MatchState* ms, const char* s, const char* e)
{
    // Without captures the whole match counts as one. A null s suppresses that, which find uses
    // because it has already returned the match's positions.
    const int nCaptures = ms->nLevel == 0 && s ? 1 : ms->nLevel;
    // A C function is only guaranteed 20 free stack slots, fewer than the 32 captures a pattern
    // may have.
    luaL_checkstack(ms->L, nCaptures, "too many captures");
    for (int i = 0; i < nCaptures; ++i)
        PushOneCapture(ms, i, s, e);
    return nCaptures;
}

// Leaves nLevel unset; ResetState does that for each attempt.
void PrepareState(MatchState* ms, lua_State* L, const char* s, std::size_t nSource, const char* p, std::size_t nPattern)
{
    ms->L = L;
    ms->nDepthLeft = kMaxMatchDepth;
    ms->nSteps = 0;
    ms->szSourceInit = s;
    ms->szSourceEnd = s + nSource;
    ms->szPatternEnd = p + nPattern;
}

void ResetState(MatchState* ms)
{
    ms->nLevel = 0;
    ms->nDepthLeft = kMaxMatchDepth;
}

// A 1-based, possibly negative start position as an offset from 1.
std::size_t StartOffset(lua_Integer nPosition, std::size_t nLength)
{
    if (nPosition > 0)
        return static_cast<std::size_t>(nPosition);
    if (nPosition == 0)
        return 1;
    if (nPosition < -static_cast<lua_Integer>(nLength))
        return 1;
    // Counts back from the end through unsigned wrap-around: for length 5 and position -2 this
    // gives 4, the last but one character. Positions before the start were turned into 1 above.
    return nLength + static_cast<std::size_t>(nPosition) + 1;
}

bool HasNoSpecials(const char* p, std::size_t nLength)
{
    std::size_t nUpTo = 0;
    do {
        // strpbrk stops at a NUL, so the loop continues behind each one; otherwise the '.' in
        // "a\0.b" would be missed and the pattern searched as plain text.
        if (std::strpbrk(p + nUpTo, kSpecials))
            return false;
        nUpTo += std::strlen(p + nUpTo) + 1;   // past an embedded NUL
    } while (nUpTo <= nLength);
    return true;
}

int FindOrMatch(lua_State* L, bool bFind)
{
    std::size_t nSource = 0;
    std::size_t nPattern = 0;
    const char* s = luaL_checklstring(L, 1, &nSource);
    const char* p = luaL_checklstring(L, 2, &nPattern);
    const std::size_t nInit = StartOffset(luaL_optinteger(L, 3, 1), nSource) - 1;
    // A start exactly at the end is still allowed, because an empty pattern can match there.
    if (nInit > nSource) {
        lua_pushnil(L);
        return 1;
    }
    if (bFind && (lua_toboolean(L, 4) || HasNoSpecials(p, nPattern))) {
        // memmem runs in linear time, unlike a naive search.
        const void* pFound = memmem(s + nInit, nSource - nInit, p, nPattern);
        if (pFound) {
            const char* szFound = static_cast<const char*>(pFound);
            lua_pushinteger(L, (szFound - s) + 1);
            lua_pushinteger(L, (szFound - s) + static_cast<lua_Integer>(nPattern));
            return 2;
        }
        lua_pushnil(L);
        return 1;
    }
    MatchState ms;
    const char* szStart = s + nInit;
    const bool bAnchor = *p == '^';
    if (bAnchor) {
        ++p;
        --nPattern;
    }
    PrepareState(&ms, L, s, nSource, p, nPattern);
    // Runs once more with szStart at the end of the source, so patterns that match nothing are
    // tried there as well. An anchored pattern gets a single attempt.
    do {
        ResetState(&ms);
        const char* e = Match(&ms, szStart, p);
        if (e) {
            if (!bFind)
                return PushCaptures(&ms, szStart, e);
            // Lua positions are 1-based and inclusive. For "l+" in "hello" the offsets are 2 and
            // 4, which gives 3 and 4; the exclusive end needs no correction.
            lua_pushinteger(L, (szStart - s) + 1);
            lua_pushinteger(L, e - s);
            return PushCaptures(&ms, nullptr, nullptr) + 2;
        }
    } while (szStart++ < ms.szSourceEnd && !bAnchor);
    lua_pushnil(L);
    return 1;
}

int Find(lua_State* L)
{
    return FindOrMatch(L, true);
}

int MatchFunction(lua_State* L)
{
    return FindOrMatch(L, false);
}

// Lives in a Lua userdata between iterator calls and is freed by the garbage collector without a
// destructor.
struct GMatchState
{
    const char* szSource;
    const char* p;
    const char* szLastMatch;   // an empty match right after a match is skipped
    MatchState ms;
};

int GMatchNext(lua_State* L)
{
    auto* gm = static_cast<GMatchState*>(lua_touserdata(L, lua_upvalueindex(3)));
    // The iterator may be called from another coroutine than the one that made it; errors,
    // captures and stop checks must use the calling state.
    gm->ms.L = L;
    for (const char* szSource = gm->szSource; szSource <= gm->ms.szSourceEnd; ++szSource) {
        ResetState(&gm->ms);
        const char* e = Match(&gm->ms, szSource, gm->p);
        // On "ab", "%a*" first yields "ab"; the empty match at the end has the same end pointer
        // and is skipped, so the iteration finishes. An empty match elsewhere is returned, and the
        // next call moves on by this same test.
        if (e && e != gm->szLastMatch) {
            gm->szSource = gm->szLastMatch = e;
            return PushCaptures(&gm->ms, szSource, e);
        }
    }
    return 0;
}

int GMatch(lua_State* L)
{
    std::size_t nSource = 0;
    std::size_t nPattern = 0;
    const char* s = luaL_checklstring(L, 1, &nSource);
    const char* p = luaL_checklstring(L, 2, &nPattern);
    std::size_t nInit = StartOffset(luaL_optinteger(L, 3, 1), nSource) - 1;
    // Also drops the optional start position, so that the closure takes exactly text, pattern and
    // userdata; GMatchNext expects the userdata as upvalue 3.
    lua_settop(L, 2);   // the text and the pattern stay alive as upvalues
    auto* gm = static_cast<GMatchState*>(lua_newuserdatauv(L, sizeof(GMatchState), 0));
    if (nInit > nSource)
        nInit = nSource + 1;   // past the end: no match
    PrepareState(&gm->ms, L, s, nSource, p, nPattern);
    gm->szSource = s + nInit;
    // '^' is not stripped here, so Match treats it as an ordinary character.
    gm->p = p;
    gm->szLastMatch = nullptr;
    lua_pushcclosure(L, &GMatchNext, 3);
    return 1;
}

// Copies the replacement piece by piece, expanding '%' sequences. "<%1>" adds "<", then capture 1,
// then ">"; without captures "%1" is the whole match, as "%0" always is. A '%' at the very end
// meets the closing NUL and raises the error.
void AddReplacementText(MatchState* ms, luaL_Buffer* pBuffer, const char* s, const char* e)
{
    lua_State* L = ms->L;
    std::size_t nLength = 0;
    // A number is converted to a string in its stack slot, which keeps the text alive while it is
    // read.
    const char* szNew = lua_tolstring(L, 3, &nLength);
    const char* p = nullptr;
    while ((p = static_cast<const char*>(std::memchr(szNew, kEscape, nLength))) != nullptr) {
        luaL_addlstring(pBuffer, szNew, static_cast<std::size_t>(p - szNew));
        ++p;
        if (*p == kEscape) {
            luaL_addchar(pBuffer, *p);
        } else if (*p == '0') {
            luaL_addlstring(pBuffer, s, static_cast<std::size_t>(e - s));
        } else if (std::isdigit(Byte(*p))) {
            const char* szCapture = nullptr;
            const std::ptrdiff_t nCapture = GetOneCapture(ms, *p - '1', s, e, &szCapture);
            // GetOneCapture has left the position on the stack; luaL_addvalue appends and pops it.
            if (nCapture == kCapPosition)
                luaL_addvalue(pBuffer);
            else
                luaL_addlstring(pBuffer, szCapture, static_cast<std::size_t>(nCapture));
        } else {
            luaL_error(L, "invalid use of '%c' in replacement string", kEscape);
        }
        nLength -= static_cast<std::size_t>(p + 1 - szNew);
        szNew = p + 1;
    }
    luaL_addlstring(pBuffer, szNew, nLength);
}

// True when the match was replaced by something else than itself.
bool AddReplacement(MatchState* ms, luaL_Buffer* pBuffer, const char* s, const char* e, int nType)
{
    lua_State* L = ms->L;
    if (nType == LUA_TFUNCTION) {
        lua_pushvalue(L, 3);
        const int nArgs = PushCaptures(ms, s, e);
        lua_call(L, nArgs, 1);
    } else if (nType == LUA_TTABLE) {
        // The key is the first capture, or the whole match when the pattern has none.
        PushOneCapture(ms, 0, s, e);
        lua_gettable(L, 3);
    } else {
        AddReplacementText(ms, pBuffer, s, e);
        return true;
    }
    if (!lua_toboolean(L, -1)) {   // nil or false keeps the original text
        lua_pop(L, 1);
        luaL_addlstring(pBuffer, s, static_cast<std::size_t>(e - s));
        return false;
    }
    if (!lua_isstring(L, -1))
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    luaL_addvalue(pBuffer);
    return true;
}

int GSub(lua_State* L)
{
    std::size_t nSource = 0;
    std::size_t nPattern = 0;
    const char* szSource = luaL_checklstring(L, 1, &nSource);
    const char* p = luaL_checklstring(L, 2, &nPattern);
    const char* szLastMatch = nullptr;
    const int nType = lua_type(L, 3);
    // The default is never the limit in effect: a text of n characters has at most n + 1 places to
    // match, as "" does in "abc" with 4.
    const lua_Integer nMax = luaL_optinteger(L, 4, static_cast<lua_Integer>(nSource) + 1);
    const bool bAnchor = *p == '^';
    lua_Integer n = 0;
    bool bChanged = false;
    luaL_argexpected(L, nType == LUA_TNUMBER || nType == LUA_TSTRING || nType == LUA_TFUNCTION || nType == LUA_TTABLE,
                     3, "string/function/table");
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    if (bAnchor) {
        ++p;
        --nPattern;
    }
    MatchState ms;
    PrepareState(&ms, L, szSource, nSource, p, nPattern);
    while (n < nMax) {
        ResetState(&ms);
        const char* e = Match(&ms, szSource, p);
        if (e && e != szLastMatch) {
            ++n;
            // AddReplacement stands first because it also writes to the buffer; the other order
            // would skip it after the first change.
            bChanged = AddReplacement(&ms, &buffer, szSource, e, nType) || bChanged;
            szSource = szLastMatch = e;
        } else if (szSource < ms.szSourceEnd) {
            // No new match here, so one character is copied unchanged and the search moves on.
            // This also carries it past an empty match.
            luaL_addchar(&buffer, *szSource++);
        } else {
            break;
        }
        if (bAnchor)
            break;
    }
    // With nothing replaced, the original string is returned and the buffer is left unused.
    if (!bChanged) {
        lua_pushvalue(L, 1);
    } else {
        luaL_addlstring(&buffer, szSource, static_cast<std::size_t>(ms.szSourceEnd - szSource));
        luaL_pushresult(&buffer);
    }
    lua_pushinteger(L, n);
    return 2;
}

}  // namespace

// Expects the target table on top of the stack and leaves it there; index -2 is that table once
// the function has been pushed. Existing fields of these names are replaced.
void InstallBoundedPatterns(lua_State* L)
{
    lua_pushcfunction(L, &Find);
    lua_setfield(L, -2, "find");
    lua_pushcfunction(L, &MatchFunction);
    lua_setfield(L, -2, "match");
    lua_pushcfunction(L, &GMatch);
    lua_setfield(L, -2, "gmatch");
    lua_pushcfunction(L, &GSub);
    lua_setfield(L, -2, "gsub");
}
