#include "jet/VXR/script/functions/ChineseWords.h"

#include "QVariantUtils.h"

#include <QRegularExpression>
#include <QVariant>
#include <QtDebug>

#include <cmath>
#include <cstdio>
#include <new>

namespace {

// Each table is read by index: the character at index i stands for i.
const QString CapitalDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
const QString LowerDigits = QStringLiteral("零一二三四五六七八九");
const QString MoneyUnits = QStringLiteral("元拾佰仟万拾佰仟亿拾佰仟");
// Positions 9 to 11 and 13 to 15 carry the capital units on purpose: the
// number words have always been written that way (一拾二亿).
const QString NumberUnits = QStringLiteral("元十百千万十百千亿拾佰仟万拾佰仟亿");
const QString FractionUnits = QStringLiteral("整角分");

const QString Undefine = QStringLiteral("Undefine");

bool IsDigitText(const QString& strText)
{
    for (const QChar ch : strText) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    }
    return true;
}

int DigitAt(const QString& strDigits, int nIndex)
{
    return strDigits.at(nIndex).unicode() - '0';
}

// Number of positions the digit text needs: leading zeros need none.
int SignificantPositions(const QString& strDigits)
{
    int nFirst = 0;
    while (nFirst < strDigits.size() && strDigits.at(nFirst) == QLatin1Char('0'))
        ++nFirst;
    return strDigits.size() - nFirst;
}

// Words of an integer digit text, built from the units digit leftwards.
// A zero at the start of a group (units, 万, 亿) writes nothing; zeros
// elsewhere leave one pending "零" that the next digit written to the left
// carries. The group unit (万 or 亿) goes after the first digit written in
// the group when the group's own start digit was zero.
QString IntegerWords(const QString& strDigits, const QString& strDigitTable, const QString& strUnitTable,
                     bool bMoneyThousandsRule)
{
    QString strResult;
    bool bZeroPending = false;
    bool bGroupPending = false;
    const int nCount = strDigits.size();
    for (int i = 0; i < nCount; ++i) {
        const int nDigit = DigitAt(strDigits, nCount - 1 - i);
        const bool bGroupStart = i % 4 == 0;
        if (bGroupStart) {
            if (i > 0)
                bGroupPending = true;
            if (nDigit == 0)
                continue;
        } else if (nDigit == 0) {
            bZeroPending = true;
            continue;
        }

        QString strWord = strDigitTable.at(nDigit);
        if (i > 0)
            strWord += strUnitTable.at(i);
        if (bGroupPending && !bGroupStart)
            strWord += strUnitTable.at(4 * (i / 4));
        if (i > 0)
            bGroupPending = false;
        if (bZeroPending && !strResult.isEmpty()) {
            // Money words skip the zero between 万 and a thousands digit (壹佰万壹仟).
            const bool bSkipZero = bMoneyThousandsRule && strWord.endsWith(QStringLiteral("万"))
                                   && strResult.size() > 1 && strResult.at(1) == QStringLiteral("仟").at(0);
            if (!bSkipZero)
                strWord += QStringLiteral("零");
        }
        strResult = strWord + strResult;
        bZeroPending = false;
    }
    return strResult;
}

QString Currency(const QString& strAmount, bool bZeroYuan)
{
    static const QRegularExpression reAmount(QRegularExpression::anchoredPattern(QStringLiteral("-?[0-9]*(\\.[0-9]*)?")));
    if (!reAmount.match(strAmount).hasMatch())
        return QString();

    const QString strAbsolute = strAmount.startsWith(QLatin1Char('-')) ? strAmount.mid(1) : strAmount;
    const int nPoint = strAbsolute.indexOf(QLatin1Char('.'));
    const QString strInteger = nPoint < 0 ? strAbsolute : strAbsolute.left(nPoint);
    if (SignificantPositions(strInteger) > MoneyUnits.size())
        return Undefine;

    QString strResult = IntegerWords(strInteger, CapitalDigits, MoneyUnits, true);
    if (!strResult.isEmpty())
        strResult += MoneyUnits.at(0);
    else if (bZeroYuan)
        strResult += QStringLiteral("零元");

    const QString strFraction = nPoint < 0 ? QString() : strAbsolute.mid(nPoint + 1);
    if (strFraction.isEmpty() || SignificantPositions(strFraction) == 0)
        return strResult + FractionUnits.at(0);

    const int nTenths = DigitAt(strFraction, 0);
    if (!strResult.isEmpty() || nTenths != 0)
        strResult += CapitalDigits.at(nTenths);
    if (nTenths != 0)
        strResult += FractionUnits.at(1);
    if (strFraction.size() >= 2) {
        const int nHundredths = DigitAt(strFraction, 1);
        if (nHundredths != 0) {
            strResult += CapitalDigits.at(nHundredths);
            strResult += FractionUnits.at(2);
        }
    }
    if (strFraction.size() == 1)
        strResult += FractionUnits.at(0);
    return strResult;
}

// The text's kind as the built-ins read it: a 64-bit
// integer, a double or (no decimal number) a string. Logs the kind when asked.
QVariant Classify(const QString& strText, bool bLogKind)
{
    QVariant value;
    if (!QString2QVariant(strText, value))
        return QVariant(QString());
    if (bLogKind)
        qInfo() << "\r\n" << value.type() << "\r\n";
    return value;
}

bool IsInteger(const QVariant& value)
{
    return value.userType() == QMetaType::LongLong;
}

bool IsDouble(const QVariant& value)
{
    return value.userType() == QMetaType::Double;
}

// The digits of an integer text without sign and leading zeros ("0" for zero).
// QString2QVariant gives 0 for a text beyond 64 bits, so the digits are taken
// from the text itself.
QString IntegerDigits(const QString& strText)
{
    QString strDigits = strText;
    if (strDigits.startsWith(QLatin1Char('-')) || strDigits.startsWith(QLatin1Char('+')))
        strDigits.remove(0, 1);
    const int nSignificant = SignificantPositions(strDigits);
    return nSignificant == 0 ? QStringLiteral("0") : strDigits.right(nSignificant);
}

QString IntegerPartOf(const QString& strFixed)
{
    const int nPoint = strFixed.indexOf(QLatin1Char('.'));
    QString strInteger = nPoint < 0 ? strFixed : strFixed.left(nPoint);
    if (strInteger.startsWith(QLatin1Char('-')))
        strInteger.remove(0, 1);
    return strInteger;
}

const QString Invalid = QStringLiteral("Invalid：");

}  // namespace

QString number2Currency(const QString& strAmount, bool bZeroYuan)
{
    return Currency(strAmount, bZeroYuan);
}

QString integer2cn(const QString& strDigits)
{
    if (!IsDigitText(strDigits))
        return QString();
    if (SignificantPositions(strDigits) > NumberUnits.size())
        return Undefine;
    return IntegerWords(strDigits, LowerDigits, NumberUnits, false);
}

QString number2cn(const QString& strNumber)
{
    QString strText = strNumber.trimmed();
    if (strText.isEmpty())
        return QString();
    const bool bNegative = strText.startsWith(QLatin1Char('-'));
    if (bNegative)
        strText.remove(0, 1);

    const int nPoint = strText.indexOf(QLatin1Char('.'));
    const QString strInteger = nPoint < 0 ? strText : strText.left(nPoint);
    const QString strDecimals = nPoint < 0 ? QString() : strText.mid(nPoint + 1);
    if (!IsDigitText(strInteger) || !IsDigitText(strDecimals))
        return QString();

    QString strWords = integer2cn(strInteger);
    if (strWords == Undefine)
        return Undefine;
    if (strWords.isEmpty())
        strWords = QStringLiteral("零");
    if (nPoint >= 0) {
        strWords += QStringLiteral("点");
        for (int i = 0; i < strDecimals.size(); ++i)
            strWords += CapitalDigits.at(DigitAt(strDecimals, i));
    }
    return bNegative ? QStringLiteral("负") + strWords : strWords;
}

QString FixedTwoDecimals(double dValue)
{
    if (!std::isfinite(dValue))
        return QString();

    // The exact decimal expansion decides the rounding: printf's own rounding
    // sends an exact half to the even neighbour (0.125 to 0.12). Eighty decimals
    // hold every double from which two-decimal rounding can differ. The point
    // may be any locale's separator, so only the digit runs are read.
    char buffer[512];
    const int nLength = std::snprintf(buffer, sizeof(buffer), "%.80f", std::fabs(dValue));
    if (nLength <= 80 || nLength >= static_cast<int>(sizeof(buffer)))
        return QString();
    const QByteArray text(buffer, nLength);
    int nIntegerLength = 0;
    while (nIntegerLength < text.size() && text.at(nIntegerLength) >= '0' && text.at(nIntegerLength) <= '9')
        ++nIntegerLength;
    const QByteArray decimals = text.right(80);
    QByteArray digits = text.left(nIntegerLength) + decimals.left(2);

    if (decimals.at(2) >= '5') {
        int i = digits.size() - 1;
        while (i >= 0 && digits.at(i) == '9') {
            digits[i] = '0';
            --i;
        }
        if (i >= 0)
            digits[i] = static_cast<char>(digits.at(i) + 1);
        else
            digits.prepend('1');
    }

    QString strFixed = QString::fromLatin1(digits);
    strFixed.insert(strFixed.size() - 2, QLatin1Char('.'));
    return std::signbit(dValue) ? QStringLiteral("-") + strFixed : strFixed;
}

namespace ChineseWords {

QString Money(const QString& strAmount, bool bZeroYuan)
{
    const QVariant value = Classify(strAmount, false);
    QString strHanded;
    if (IsInteger(value)) {
        // Digits taken from the text: a leading "+" has no money word.
        const QString strDigits = IntegerDigits(strAmount);
        if (strDigits.size() > MoneyUnits.size())
            return Undefine;
        strHanded = strAmount.startsWith(QLatin1Char('+')) ? strAmount.mid(1) : strAmount;
    } else if (IsDouble(value)) {
        strHanded = FixedTwoDecimals(value.toDouble());
        if (strHanded.isEmpty() || SignificantPositions(IntegerPartOf(strHanded)) > MoneyUnits.size())
            return Undefine;
    } else {
        return QString();
    }

    try {
        return number2Currency(strHanded, bZeroYuan);
    } catch (const std::bad_alloc&) {
        return Invalid + strHanded;
    }
}

QString Number(const QString& strNumber)
{
    const QVariant value = Classify(strNumber, true);
    QString strHanded;
    if (IsInteger(value)) {
        const QString strDigits = IntegerDigits(strNumber);
        if (strDigits.size() > NumberUnits.size())
            return Undefine;
        strHanded = strNumber.startsWith(QLatin1Char('-')) && strDigits != QLatin1String("0")
                        ? QStringLiteral("-") + strDigits
                        : strDigits;
    } else if (IsDouble(value)) {
        strHanded = FixedTwoDecimals(value.toDouble());
        if (strHanded.isEmpty())
            return Undefine;
    } else {
        return QString();
    }

    try {
        return number2cn(strHanded);
    } catch (const std::bad_alloc&) {
        return Invalid + strHanded;
    }
}

QString MoneyDigit(const QString& strAmount, qint64 nPosition)
{
    const QVariant value = Classify(strAmount, true);
    if (!IsInteger(value) && !IsDouble(value))
        return QString();

    const double dAmount = std::fabs(strAmount.toDouble());
    if (dAmount > 1e12)
        return Undefine;
    if (nPosition == 0)
        return strAmount;

    // A negative amount is read by its absolute value, as GBMoney writes it.
    // The digits come from the rounded value: 12.999 counts as 13.00.
    const QString strFixed = FixedTwoDecimals(dAmount);
    const QString strDigits = IntegerDigits(IntegerPartOf(strFixed));
    const QString strDecimals = strFixed.right(2);

    QString strDigit;
    if (nPosition > 0) {
        if (nPosition > strDigits.size())
            strDigit = QStringLiteral("0");
        else
            strDigit = strDigits.at(strDigits.size() - static_cast<int>(nPosition));
    } else {
        strDigit = strDecimals.at(nPosition == -1 ? 0 : 1);
    }

    try {
        return number2Currency(strDigit, true);
    } catch (const std::bad_alloc&) {
        return Invalid + strDigit;
    }
}

}  // namespace ChineseWords
