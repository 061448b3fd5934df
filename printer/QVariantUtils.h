#pragma once
// Text to typed value and back.

#include <QString>
#include <QVariant>

// A whole decimal number becomes a double (with a point) or a 64-bit integer
// (0 when out of range); any other text stays a string. False only for the
// empty text, which leaves value unchanged.
bool QString2QVariant(const QString& strText, QVariant& value);

// Text of a bool ("1"/"0"), integer, double ("%f"), character, string, date,
// date-time or URL; every other type, invalid included, gives the empty text.
QString QVariant2String(const QVariant& value);
