#include "jet/VXR/script/functions/BuiltinLiterals.h"

#include <limits>

QString LuaIntegerNumeral(lua_Integer nValue)
{
    if (nValue == std::numeric_limits<lua_Integer>::min())
        return QStringLiteral("math.mininteger");
    return QLatin1Char('(') + QString::number(static_cast<qlonglong>(nValue)) + QLatin1Char(')');
}
