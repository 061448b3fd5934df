#include "jsonUtils.h"

#include <QJsonValue>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// The member's value, or an undefined value when the name is empty or missing.
// An empty name is never looked up, even when the object has such a member.
QJsonValue Member(const QJsonObject& obj, const std::string& strName)
{
    if (strName.empty())
        return QJsonValue(QJsonValue::Undefined);
    return obj.value(QString::fromStdString(strName));
}

// A base-10 integer as the readers accept it: an optional sign and digits,
// nothing else (no blanks, fraction, exponent or grouping), whatever the
// user's locale.
bool IsPlainInteger(const QString& strText)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
    return re.match(strText).hasMatch();
}

bool ParseSigned(const QString& strText, long long& nValue)
{
    if (!IsPlainInteger(strText))
        return false;
    bool bOk = false;
    nValue = strText.toLongLong(&bOk, 10);
    return bOk;
}

bool ParseUnsigned(const QString& strText, unsigned long long& nValue)
{
    if (!IsPlainInteger(strText))
        return false;
    QString strDigits = strText;
    const bool bNegative = strDigits.startsWith(QLatin1Char('-'));
    if (bNegative || strDigits.startsWith(QLatin1Char('+')))
        strDigits.remove(0, 1);
    bool bOk = false;
    nValue = strDigits.toULongLong(&bOk, 10);
    // "-0" is zero, not a negative number.
    return bOk && (!bNegative || nValue == 0);
}

// A JSON number converted to an integer type: whole numbers within
// [dMin, dLimit) come back unchanged, anything else is 0 (not the default).
template <typename T>
T WholeNumber(double dValue, double dMin, double dLimit)
{
    if (std::trunc(dValue) != dValue || dValue < dMin || dValue >= dLimit)
        return 0;
    return static_cast<T>(dValue);
}

template <typename T>
T ReadSigned(const QJsonObject& obj, const std::string& strName, const T& nDefault)
{
    const QJsonValue value = Member(obj, strName);
    // Range limits as doubles: the minimum is a power of two and exact, the
    // limit is the first value past the maximum.
    const double dMin = static_cast<double>(std::numeric_limits<T>::min());
    const double dLimit = -dMin;
    if (value.isDouble())
        return WholeNumber<T>(value.toDouble(), dMin, dLimit);
    long long nParsed = 0;
    if (value.isString() && ParseSigned(value.toString(), nParsed)
        && nParsed >= std::numeric_limits<T>::min() && nParsed <= std::numeric_limits<T>::max())
        return static_cast<T>(nParsed);
    return nDefault;
}

template <typename T>
T ReadUnsigned(const QJsonObject& obj, const std::string& strName, const T& nDefault)
{
    const QJsonValue value = Member(obj, strName);
    // 2^bits, the first value past the maximum, exact as a double.
    const double dLimit = std::ldexp(1.0, std::numeric_limits<T>::digits);
    if (value.isDouble())
        return WholeNumber<T>(value.toDouble(), 0.0, dLimit);
    unsigned long long nParsed = 0;
    if (value.isString() && ParseUnsigned(value.toString(), nParsed)
        && nParsed <= std::numeric_limits<T>::max())
        return static_cast<T>(nParsed);
    return nDefault;
}

}  // namespace

QString ReadJsonQString(const QJsonObject& obj, std::string strName, const QString& strDefault)
{
    const QJsonValue value = Member(obj, strName);
    return value.isString() ? value.toString() : strDefault;
}

int ReadJsonqint32(const QJsonObject& obj, std::string strName, const int& nDefault)
{
    return ReadSigned<int>(obj, strName, nDefault);
}

unsigned int ReadJsonquint32(const QJsonObject& obj, std::string strName, const unsigned int& nDefault)
{
    return ReadUnsigned<unsigned int>(obj, strName, nDefault);
}

long long ReadJsonqint64(const QJsonObject& obj, std::string strName, const long long& nDefault)
{
    return ReadSigned<long long>(obj, strName, nDefault);
}

unsigned long long ReadJsonquint64(const QJsonObject& obj, std::string strName,
                                   const unsigned long long& nDefault)
{
    return ReadUnsigned<unsigned long long>(obj, strName, nDefault);
}

bool ReadJsonbool(const QJsonObject& obj, std::string strName, const bool& bDefault)
{
    const QJsonValue value = Member(obj, strName);
    if (value.isBool())
        return value.toBool();
    if (!value.isString())
        return bDefault;   // a JSON number is no flag
    const QString strText = value.toString();
    const QString strLower = strText.toLower();
    if (strLower == QLatin1String("true"))
        return true;
    if (strLower == QLatin1String("false"))
        return false;
    long long nParsed = 0;
    if (ParseSigned(strText, nParsed))
        return nParsed != 0;
    return bDefault;
}

double ReadJsondouble(const QJsonObject& obj, std::string strName, const double& dDefault)
{
    const QJsonValue value = Member(obj, strName);
    return value.isDouble() ? value.toDouble() : dDefault;
}
