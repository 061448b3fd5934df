/*
 * Turns values and names into SQL text. SqlLiteral chooses the form by the QVariant's type, while
 * SqlLiteralFromText has only the characters to go by and leaves decimal numbers bare. Both hand
 * other texts to SqlQuoteString, where doubling keeps an inner quote from ending the literal.
 */
#include "db/SqlQuote.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

bool IsStrictDecimalNumber(const QString& strText)
{
    // Never QString::toDouble alone: it accepts "inf", "nan" and exponents.
    static const QRegularExpression re(QStringLiteral("^[-+]?[0-9]*\\.?[0-9]+$"));
    // "-07" and ".5" match; "5." does not, as a digit must follow the point.
    return re.match(strText).hasMatch();
}

QString SqlQuoteString(const QString& strText)
{
    QString strEscaped = strText;
    strEscaped.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + strEscaped + QLatin1Char('\'');
}

QString SqlQuoteIdentifier(const QString& strName)
{
    QString strEscaped = strName;
    strEscaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + strEscaped + QLatin1Char('"');
}

QString SqlLiteralFromText(const QString& strText)
{
    return IsStrictDecimalNumber(strText) ? strText : SqlQuoteString(strText);
}

QString SqlLiteral(const QVariant& value)
{
    // Comes first because a null QString would otherwise reach the default branch and become ''
    // instead of NULL.
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    // The cast to int allows QMetaType ids such as Short and Float, which QVariant::Type does not
    // list.
    switch (static_cast<int>(value.type())) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QString::number(value.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (std::isnan(d))
            return QStringLiteral("NULL");
        if (std::isinf(d))
            return d > 0 ? QStringLiteral("9e999") : QStringLiteral("-9e999");
        // Shortest text that reads back as the same double; a whole number
        // keeps a point so that SQLite takes it as REAL, as the value was.
        QString strNumber = QString::number(d, 'g', QLocale::FloatingPointShortest);
        // 3.0 prints as "3" and becomes "3.0"; "1e+22" stays, since ".0" after an exponent would
        // be malformed.
        if (!strNumber.contains(QLatin1Char('.')) && !strNumber.contains(QLatin1Char('e')))
            strNumber += QStringLiteral(".0");
        return strNumber;
    }
    default:
        return SqlQuoteString(value.toString());
    }
}
