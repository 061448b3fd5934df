#pragma once
// Quoting of values and names that go into SQL text.
//
// Conditions the engines build from data values (group conditions, aggregate
// conditions, parameters) must never let a value change the statement: every
// value goes in as a literal that SQLite reads back as exactly that value.

#include <QString>
#include <QVariant>

// A value of a query result or of the data set as an SQL literal, by its type:
// null or invalid -> NULL; bool -> 1 or 0; integers -> decimal; a finite double
// -> its shortest exact decimal form; infinities -> 9e999 / -9e999 (how SQLite
// spells them); NaN -> NULL (SQLite stores NaN as NULL); every other type ->
// its text as a quoted string literal. A text is always quoted, also when it
// looks like a number: "007" in a TEXT column must not compare as 7.
QString SqlLiteral(const QVariant& value);

// A text whose type is unknown (a parameter value, a value that arrived as
// text): bare only when the whole text is strictly a decimal number (optional
// sign, digits, at most one point, at least one digit after it; no blanks, no
// exponent, so "inf", "nan" and "1e3" are quoted); otherwise quoted.
QString SqlLiteralFromText(const QString& strText);

// A text as a quoted string literal: in single quotes, each quote doubled.
QString SqlQuoteString(const QString& strText);

// A name as a quoted identifier: in double quotes, each double quote doubled.
QString SqlQuoteIdentifier(const QString& strName);

// True when the whole text is strictly a decimal number as described above.
bool IsStrictDecimalNumber(const QString& strText);
