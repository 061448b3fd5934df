#pragma once
// Page fixtures and print-object descriptions for the transformer tests.

#include <QByteArray>
#include <QString>
#include <QStringList>

class Page;
class VXPCol;
class VXPObject;
class VXPrintObject;

namespace TransformTest {

// One line per print object of the page, in page order: the kind and the
// fields that kind draws with, numbers in their shortest form.
QStringList DescribePage(const Page& page);
QString DescribeObject(VXPrintObject* pObject);

// A page object with the properties of "Key=value" tokens separated by "|":
// "Name=a|Left=150|Value=1,5". Properties not named keep their defaults.
VXPObject* NewObject(const QString& strProperties);
// A column with "Key=value" properties: Name, Left, Top, Width, FontName,
// FontSize, FontBold, BackColor, ForeColor, BorderStyle, BorderWidth,
// BorderColor, BorderDirection, Align, HeightGrow.
VXPCol* NewColumn(const QString& strProperties);

// The hexadecimal picture text of the bytes, low half of each byte first.
QString HexLowFirst(const QByteArray& bytes);

}  // namespace TransformTest
