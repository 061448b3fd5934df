// The Lua support library: helper functions that template expressions, event
// scripts and the built-ins' own chunks call. Each chunk runs on its own, so
// one that fails is logged (by RegisterDyFunction) and the others still load.

#include "jet/script/ScriptParser.h"

namespace {

const char* const StringChunks[] = {
    R"lua(
function string.ltrim(s)
    return (string.gsub(s, "^%s+", ""))
end
)lua",
    R"lua(
function string.rtrim(s)
    return (string.gsub(s, "%s+$", ""))
end
)lua",
    R"lua(
function string.trim(s)
    return (string.gsub(s, "^%s*(.-)%s*$", "%1"))
end
)lua",
    // The delimiter is a set of characters (a pattern set), so empty pieces
    // between two delimiters never appear.
    R"lua(
function Split(strContent, delimeter, count)
    local result = {}
    local n = 0
    for piece in string.gmatch(strContent, "[^" .. delimeter .. "]+") do
        if count ~= nil and n >= count then
            break
        end
        n = n + 1
        result[n] = piece
    end
    return result
end
)lua",
    // The part before start is dropped; num of -1 or less replaces every match.
    R"lua(
function string.replace(strContent, strFind, strRep, start, num)
    local rest = string.sub(strContent, start)
    if num <= -1 then
        return string.gsub(rest, strFind, strRep)
    end
    return string.gsub(rest, strFind, strRep, num)
end
)lua",
    R"lua(
function string.compare(s1, s2)
    if s1 == nil or s2 == nil or s1 == "" or s2 == "" then
        return nil
    end
    if s1 == s2 then
        return 0
    elseif s1 > s2 then
        return 1
    end
    return -1
end
)lua",
    R"lua(
function isnumeric(x)
    return tonumber(x) ~= nil
end
)lua",
    R"lua(
function isarray(x)
    return type(x) == "table"
end
)lua",
    R"lua(
function isempty(s)
    return s == nil or s == ""
end
)lua",
    // The ceiling, not the floor: -2.5 gives -2.
    R"lua(
function Int(var)
    return math.ceil(var)
end
)lua",
};

const char* const ArrayChunks[] = {
    R"lua(
function Array(...)
    local args = {...}
    local result = {}
    local i = 1
    while args[i] ~= nil do
        result[i] = args[i]
        i = i + 1
    end
    return result
end
)lua",
    // A first extra argument of false keeps the elements without a match.
    R"lua(
function Filter(input, value, ...)
    local extra = {...}
    local count = 0
    while extra[count + 1] ~= nil do
        count = count + 1
    end
    if count > 2 then
        return "Filter: Incorrect number of parameters"
    end
    local keepMatches = extra[1] ~= false
    local result = {}
    for _, element in pairs(input) do
        local found = string.find(element, value) ~= nil
        if found == keepMatches then
            result[#result + 1] = element
        end
    end
    return result
end
)lua",
    // A higher dimension is looked up in the first element pairs visits.
    R"lua(
function UBoundOne(array, dimension, current)
    if current >= dimension then
        local largest = nil
        for key in pairs(array) do
            if largest == nil or key > largest then
                largest = key
            end
        end
        return largest
    end
    for _, element in pairs(array) do
        return UBoundOne(element, dimension, current + 1)
    end
    return nil
end
function UBound(array, dimension)
    return UBoundOne(array, dimension or 1, 1)
end
)lua",
    R"lua(
function LBoundOne(array, dimension, current)
    if current >= dimension then
        local smallest = nil
        for key in pairs(array) do
            if smallest == nil or key < smallest then
                smallest = key
            end
        end
        return smallest
    end
    for _, element in pairs(array) do
        return LBoundOne(element, dimension, current + 1)
    end
    return nil
end
function LBound(array, dimension)
    return LBoundOne(array, dimension or 1, 1)
end
)lua",
};

}  // namespace

void CScriptParser::CreateSysGlobalFunction_String()
{
    for (const char* szChunk : StringChunks)
        RegisterDyFunction(QString::fromUtf8(szChunk));   // a failure is logged there; the rest still load
}

void CScriptParser::CreateSysGlobalFunction_Array()
{
    for (const char* szChunk : ArrayChunks)
        RegisterDyFunction(QString::fromUtf8(szChunk));   // as above
}
