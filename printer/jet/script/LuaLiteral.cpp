#include "jet/script/LuaLiteral.h"

#include <cmath>
#include <limits>

QString LuaStringLiteral(const QString& strText)
{
    QString strLiteral;
    strLiteral.reserve(strText.size() + 2);
    strLiteral += QLatin1Char('"');
    for (const QChar ch : strText) {
        const ushort code = ch.unicode();
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\\')) {
            strLiteral += QLatin1Char('\\');
            strLiteral += ch;
        } else if (code < 0x20 || code == 0x7F) {
            // Three digits always, so a digit that follows is not read into the escape.
            strLiteral += QStringLiteral("\\%1").arg(code, 3, 10, QLatin1Char('0'));
        } else {
            strLiteral += ch;
        }
    }
    strLiteral += QLatin1Char('"');
    return strLiteral;
}

QString LuaNumeralOrStringLiteral(lua_State* L, const QString& strText)
{
    const QByteArray utf8 = strText.toUtf8();
    // lua_stringtonumber stops at a NUL byte; such a text is no numeral anyway.
    if (!L || utf8.contains('\0') || lua_stringtonumber(L, utf8.constData()) == 0)
        return LuaStringLiteral(strText);

    QString strNumeral;
    if (lua_isinteger(L, -1)) {
        const lua_Integer n = lua_tointeger(L, -1);
        // The smallest integer has no positive counterpart to negate in source.
        if (n == std::numeric_limits<lua_Integer>::min())
            strNumeral = QStringLiteral("math.mininteger");
        else
            strNumeral = QStringLiteral("(%1)").arg(static_cast<qlonglong>(n));
    } else {
        const lua_Number d = lua_tonumber(L, -1);
        if (std::isinf(d)) {
            strNumeral = d > 0 ? QStringLiteral("(1/0)") : QStringLiteral("(-1/0)");
        } else {
            // QString::number ignores the C locale: the point is always a point.
            strNumeral = QString::number(static_cast<double>(d), 'g', 17);
            // Keep the float a float: "3" would be read back as an integer.
            if (!strNumeral.contains(QLatin1Char('.')) && !strNumeral.contains(QLatin1Char('e')))
                strNumeral += QStringLiteral(".0");
            strNumeral = QStringLiteral("(%1)").arg(strNumeral);
        }
    }
    lua_pop(L, 1);
    return strNumeral;
}
