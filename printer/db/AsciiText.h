#pragma once
// Plain ASCII texts between UTF-16 and bytes. An ASCII text converts by
// copying each unit, to exactly what any UTF-8 or Latin-1 conversion gives:
// the bulk paths of the data load take this shortcut and leave every other
// text to the full conversion.

#include <QByteArray>
#include <QString>

namespace AsciiText {

bool IsAscii(const char* pData, int nSize);
inline bool IsAscii(const QByteArray& bytes)
{
    return IsAscii(bytes.constData(), bytes.size());
}
// Copies strText into bytes (reusing its memory) when every unit is ASCII;
// false, and bytes undefined, otherwise.
bool ToBytes(const QString& strText, QByteArray& bytes);

}  // namespace AsciiText
