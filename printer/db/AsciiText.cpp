/*
 * Both functions OR all units into one value and compare it once after the loop, so an empty text
 * counts as ASCII.
 */
#include "db/AsciiText.h"

namespace AsciiText {

bool IsAscii(const char* pData, int nSize)
{
    const auto* pBytes = reinterpret_cast<const unsigned char*>(pData);
    unsigned char cAll = 0;
    for (int i = 0; i < nSize; ++i)
        cAll |= pBytes[i];
    return cAll < 0x80;
}

bool ToBytes(const QString& strText, QByteArray& bytes)
{
    const int nSize = strText.size();
    const ushort* pUnits = strText.utf16();
    ushort nAll = 0;
    for (int i = 0; i < nSize; ++i)
        nAll |= pUnits[i];
    // Units 0x41 and 0xE9 give 0xE9 together, which is refused before bytes is touched.
    if (nAll >= 0x80)
        return false;
    bytes.resize(nSize);
    char* pOut = bytes.data();
    for (int i = 0; i < nSize; ++i)
        pOut[i] = static_cast<char>(pUnits[i]);
    return true;
}

}  // namespace AsciiText
