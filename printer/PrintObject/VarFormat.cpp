#include "PrintObject/VarFormat.h"

#include <QString>

bool VarFormat::format(std::wstring value, std::wstring code, std::wstring* out)
{
    const QString strValue = QString::fromStdWString(value).trimmed();
    if (strValue.isEmpty() || code.empty())
        return true;
    *out = strValue.toStdWString();
    return false;
}
