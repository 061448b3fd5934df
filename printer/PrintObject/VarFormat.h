#pragma once
// Spreadsheet-style number, date and time format codes applied to cell texts.

#include <string>

// Stateless; uses the process's default locale for grouped numbers and the
// system locale for month and weekday names.
class VarFormat
{
public:
    VarFormat() = default;

    // Writes value formatted by code into out and returns true. A value the
    // code cannot take is written back trimmed and the result is false. An
    // empty (trimmed) value or an empty code leaves out untouched and returns
    // true. Never throws.
    static bool format(std::wstring value, std::wstring code, std::wstring* out);
};
