#pragma once
// Numbers and money amounts in Chinese words, for cheques, invoices and
// receipts. Pure text functions; the GBMoney, GBNumber and GBMoneyEx
// built-ins read their Lua arguments and hand the texts to these.

#include <QString>

// Capital money words of an amount text (digits, an optional leading "-",
// an optional "." and decimals): the words of the absolute amount, "元",
// then 角 and 分 (decimals behind the second are ignored) or "整". With
// bZeroYuan an amount below one yuan starts with "零元". Integer parts of
// more than twelve digits have no unit and give "Undefine".
QString number2Currency(const QString& strAmount, bool bZeroYuan);

// Lower-case number words of a digit text ("一百零一"); empty for 0 or an
// empty text; "Undefine" past the seventeen positions the units name.
QString integer2cn(const QString& strDigits);

// Number words with sign and decimals: "负" for a minus, "点" and one capital
// digit per decimal ("三点伍零"); "零" for a zero integer part.
QString number2cn(const QString& strNumber);

// The value with exactly two decimals, rounded to the nearest and an exact
// half of the stored double away from zero (0.125 gives "0.13"), as "%.2f"
// writes it otherwise (a "-" for a negative value). Empty for inf and nan.
QString FixedTwoDecimals(double dValue);

// What the three built-ins answer once their Lua arguments are read.
// strAmount is the Lua text of the first argument, never empty here.
namespace ChineseWords {

// GBMoney: empty for a text that is no decimal number, "Undefine" for an
// amount of 10^12 or more (in absolute value).
QString Money(const QString& strAmount, bool bZeroYuan);
// GBNumber: empty for a text that is no decimal number.
QString Number(const QString& strNumber);
// GBMoneyEx with a position: the money word of one digit of the amount
// (position 1 the units digit, -1 the 角 digit, below -1 the 分 digit,
// 0 the amount text itself).
QString MoneyDigit(const QString& strAmount, qint64 nPosition);

}  // namespace ChineseWords
