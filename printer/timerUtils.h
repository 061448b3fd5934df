#pragma once
// Wall-clock seconds, used for log times, durations and run identifiers.

#include <QString>

class CTimeUtils
{
public:
    CTimeUtils() = delete;

    // Seconds since 1970-01-01 00:00 UTC as an unsigned 32-bit number; a
    // wall-clock time, not a tick counter, despite the name.
    static unsigned int GetTickCount();
    static QString GetTickCountString();
};
