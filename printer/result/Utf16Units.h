#pragma once
// How many UTF-16 units a UTF-8 text holds, counted byte by byte: a reader's
// character offsets are in those units.

// One for a byte that starts a character, one more for a character of four
// bytes (a surrogate pair), none for a continuation byte.
inline int Utf16UnitsOf(unsigned char byte)
{
    return ((byte & 0xC0) != 0x80) + (byte >= 0xF0);
}
