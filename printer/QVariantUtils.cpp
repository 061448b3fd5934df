/*
 * Picks a type for a text by its shape, and turns a typed value back into text by its stored type.
 * The two are not exact inverses: "1.5" becomes a double and comes back as "1.500000".
 */
#include "QVariantUtils.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>

bool QString2QVariant(const QString& strText, QVariant& value)
{
    if (strText.isEmpty())
        return false;

    // Anchored as a whole: a plain "$" would also accept a trailing line break.
    static const QRegularExpression reNumber(
        QRegularExpression::anchoredPattern(QStringLiteral("[-+]?[0-9]*\\.?[0-9]+")));
    // A digit must end the text, so "-.5" is a number while "5." and "1e3" stay strings. Leading
    // zeros are lost: "007" becomes the integer 7.
    if (reNumber.match(strText).hasMatch()) {
        if (strText.contains(QLatin1Char('.'))) {
            value = QVariant(strText.toDouble());
        } else {
            bool bOk = false;
            const qlonglong nValue = strText.toLongLong(&bOk, 10);
            value = QVariant(bOk ? nValue : qlonglong(0));
        }
    } else {
        value = QVariant(strText);
    }
    return true;
}

QString QVariant2String(const QVariant& value)
{
    switch (static_cast<int>(value.userType())) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
        return QString::number(value.toInt());
    case QMetaType::UInt:
        return QString::number(value.toUInt());
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QString::number(value.toULongLong());
    case QMetaType::Double:
        // Fixed notation with six decimals, never an exponent: 2 gives "2.000000", and 0.0000001
        // gives "0.000000".
        return QString::asprintf("%f", value.toDouble());
    case QMetaType::QChar:
        return QString(value.toChar());
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QDate:
        return value.toDate().toString(Qt::TextDate);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::TextDate);
    case QMetaType::QUrl:
        return value.toUrl().toString();
    default:
        return QString();
    }
}
