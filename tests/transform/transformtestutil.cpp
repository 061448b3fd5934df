/*
 * Builds page-tree objects from short property strings and turns print objects back into one-line
 * texts, so a transformer test can state input and expected output as plain strings. On the way
 * in, a string is cut into key and value pairs, and each pair is applied to a fresh heap object in
 * the order written. On the way out, a print object is matched by its exact run-time type and
 * handed to the formatter for that kind. The formatters share small helpers for numbers, colours,
 * flags and rectangles, so a change in a helper changes the expected lines of many tests.
 */
#include "transformtestutil.h"

#include "PrintObject/Page.h"
#include "PrintObject/PrintObjects.h"
#include "model/pages/VXPages.h"

#include <QImage>
#include <QMap>
#include <functional>
#include <typeinfo>

namespace TransformTest {

namespace {

// The default format keeps six significant digits and drops trailing zeros: 10.0 gives "10" and
// 20/15 gives "1.33333". Differences beyond the sixth digit do not show in a comparison.
QString Num(double dValue)
{
    return QString::number(dValue);
}

// Lower-case digits without leading zeros, so 0x01FF0000 prints as 0x1ff0000. A negative signed
// argument is widened to 64 bits first, so -1 prints as sixteen f digits.
QString Hex(quint64 uValue)
{
    return QStringLiteral("0x") + QString::number(uValue, 16);
}

// Left, top, then width x height, in the print object's own units: no scaling happens here, so
// fractions and truncation seen in a test come from the transformer.
QString Rect(const VXPrintObject& o)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(Num(o.getLeft()), Num(o.getTop()), Num(o.getWidth()), Num(o.getHeight()));
}

QString Flag(bool bValue)
{
    return bValue ? QStringLiteral("1") : QStringLiteral("0");
}

// Style letters are appended only for the styles that are set, in the fixed order b, i, u, s. A
// bold and underlined 12 point font therefore ends in "/12/b/u", and a plain one stops after the
// size.
QString DescribeText(const TextObject& t)
{
    QString strFont = t.getFontName() + QLatin1Char('/') + QString::number(t.getFontSize());
    if (t.getFontBold())
        strFont += QStringLiteral("/b");
    if (t.getFontItalic())
        strFont += QStringLiteral("/i");
    if (t.getFontUnderline())
        strFont += QStringLiteral("/u");
    if (t.getFontStrikethrough())
        strFont += QStringLiteral("/s");
    // The seven strings are filled in by one call. Each later call fills the lowest place marker
    // still open, so the four margins must follow in the order %8 to %11.
    return QStringLiteral("Text %1 name=%2 col=%3 \"%4\" font=%5 fore=%6 align=%7 margins=%8,%9,%10,%11")
               .arg(Rect(t), t.getName(), t.getDetailColName(), t.getText(), strFont, Hex(t.getForeColor()),
                    Hex(t.getAlign()))
               .arg(t.getMarginLeft())
               .arg(t.getMarginTop())
               .arg(t.getMarginRight())
               .arg(t.getMarginbottom())
        + QStringLiteral(" multi=%1 angle=%2 spacing=%3,%4 edit=%5 header=%6 hide=%7")
              .arg(Flag(t.getMultiRow()), Num(t.getTextAngle()))
              .arg(t.getTextSpacing())
              .arg(t.getLineSpacing())
              .arg(Flag(t.getEnableEdit()), Flag(t.getHeaderObj()), Flag(t.getPrintHide()));
}

// The four grad numbers are first colour, second colour, direction and colour style. They are
// printed even when no gradient is set, so an area's expected line always spells them out.
QString DescribeArea(const PolygonObject& a)
{
    return QStringLiteral("Area %1 back=%2 style=%3 shape=%4 grad=%5,%6,%7,%8")
        .arg(Rect(a), Hex(a.getBackColor()))
        .arg(a.getStyle())
        .arg(static_cast<int>(a.getShape()))
        .arg(Hex(a.getBgColor1()), Hex(a.getBgColor2()))
        .arg(a.getBgDirection())
        .arg(a.getBgColorStyle());
}

// Prints two end points instead of a rectangle, because the direction matters: the begin arrow
// belongs to the first point and the end arrow to the second.
QString DescribeLine(const LineObject& l)
{
    return QStringLiteral("Line (%1,%2)-(%3,%4) color=%5 style=%6 width=%7 table=%8 shadow=%9")
               .arg(Num(l.getX1()), Num(l.getY1()), Num(l.getX2()), Num(l.getY2()), Hex(l.getColor()))
               .arg(l.getBorderStyle())
               .arg(Num(l.getBorderWidth()), Flag(l.getTableLine()))
               .arg(l.getShadow())
        + QStringLiteral(" arrows=%1,%2 hide=%3").arg(Flag(l.getArrowBegin()), Flag(l.getArrowEnd()), Flag(l.getPrintHide()));
}

// A template, so that both outline kinds share one format merely by offering the same getters;
// strKind supplies the word that tells them apart in the line.
template <typename Outline>
QString DescribeOutline(const QString& strKind, const Outline& o)
{
    return QStringLiteral("%1 %2 color=%3 style=%4 width=%5 hide=%6")
        .arg(strKind, Rect(o), Hex(o.getBorderColor()))
        .arg(o.getBorderStyle())
        .arg(o.getBorderWidth())
        .arg(Flag(o.getPrintHide()));
}

// Serves three image kinds, with strKind naming the one found. The data field shows the number of
// raw bytes, not their content.
QString DescribeImage(const QString& strKind, const ImageObject& i)
{
    const QImage* pImage = i.getImage();
    // The two failures stay distinguishable: "none" means no image object is attached, "empty"
    // means one is attached but holds no pixels, as after bytes that could not be decoded.
    const QString strImage = !pImage ? QStringLiteral("none")
                             : pImage->isNull() ? QStringLiteral("empty")
                                                : QStringLiteral("%1x%2").arg(pImage->width()).arg(pImage->height());
    return QStringLiteral("%1 %2 name=%3 image=%4 data=%5 layout=%6 align=%7,%8 hide=%9")
        .arg(strKind, Rect(i), i.getName(), strImage, QString::number(i.getData().size()))
        .arg(static_cast<int>(i.getPicLayout()))
        .arg(static_cast<int>(i.getHAlign()))
        .arg(static_cast<int>(i.getVAlign()))
        .arg(Flag(i.getPrintHide()));
}

// Creates the picture on first use. PictureData and PictureValue in one property string thus fill
// the same picture in either order, and an object that names neither keeps no picture.
VXPPicture& PictureOf(VXPObject& o)
{
    if (!o.getPicture())
        o.setPicture(std::make_shared<VXPPicture>());
    return *o.getPicture();
}

using Setter = std::function<void(VXPObject&, const QString&)>;

// The map is built on the first call and then shared, which lets a caller compare iterators from
// two separate calls. Flags are true for exactly "1", so "true" counts as false. Conversions that
// fail give 0 without a message. Conversions with base 0 accept a 0x prefix, but read a leading 0
// alone as octal.
const QMap<QString, Setter>& ObjectSetters()
{
    static const QMap<QString, Setter> setters = {
        {"Name", [](VXPObject& o, const QString& v) { o.setName(v); }},
        {"ColName", [](VXPObject& o, const QString& v) { o.setColName(v); }},
        {"Value", [](VXPObject& o, const QString& v) { o.setValue(v); }},
        {"Text", [](VXPObject& o, const QString& v) { o.setText(v); }},
        {"NumberFormat", [](VXPObject& o, const QString& v) { o.setNumberFormat(v); }},
        {"FormatType", [](VXPObject& o, const QString& v) { o.setFormatType(v.toUInt()); }},
        {"Left", [](VXPObject& o, const QString& v) { o.setLeft(v.toDouble()); }},
        {"Top", [](VXPObject& o, const QString& v) { o.setTop(v.toDouble()); }},
        {"Width", [](VXPObject& o, const QString& v) { o.setWidth(v.toDouble()); }},
        {"Height", [](VXPObject& o, const QString& v) { o.setHeight(v.toDouble()); }},
        {"FontName", [](VXPObject& o, const QString& v) { o.setFontName(v); }},
        {"FontSize", [](VXPObject& o, const QString& v) { o.setFontSize(v.toLong()); }},
        {"FontBold", [](VXPObject& o, const QString& v) { o.setFontBold(v == "1"); }},
        {"FontItalic", [](VXPObject& o, const QString& v) { o.setFontItalic(v == "1"); }},
        {"FontUnderline", [](VXPObject& o, const QString& v) { o.setFontUnderline(v == "1"); }},
        {"FontStrikethrough", [](VXPObject& o, const QString& v) { o.setFontStrikethrough(v == "1"); }},
        {"Align", [](VXPObject& o, const QString& v) { o.setAlign(v.toUInt(nullptr, 0)); }},
        {"MultiRow", [](VXPObject& o, const QString& v) { o.setMultiRow(v == "1"); }},
        {"Visible", [](VXPObject& o, const QString& v) { o.setVisible(v == "1"); }},
        {"PrintHide", [](VXPObject& o, const QString& v) { o.setPrintHide(v == "1"); }},
        {"Stretch", [](VXPObject& o, const QString& v) { o.setStretch(v == "1"); }},
        {"Margins",
         [](VXPObject& o, const QString& v) {
             // Missing entries read as an empty string and become 0, so "Margins=1,2" sets left 1
             // and top 2 and clears right and bottom.
             const QStringList m = v.split(QLatin1Char(','));   // left,top,right,bottom
             o.setMarginLeft(m.value(0).toLong());
             o.setMarginTop(m.value(1).toLong());
             o.setMarginRight(m.value(2).toLong());
             o.setMarginBottom(m.value(3).toLong());
         }},
        {"ForeColor", [](VXPObject& o, const QString& v) { o.setForeColor(v.toLong(nullptr, 0)); }},
        {"BackColor", [](VXPObject& o, const QString& v) { o.setBackColor(static_cast<qint32>(v.toUInt(nullptr, 0))); }},
        {"BackStyle", [](VXPObject& o, const QString& v) { o.setBackStyle(v.toLong()); }},
        {"BgColor1", [](VXPObject& o, const QString& v) { o.setBgColor1(v.toULong(nullptr, 0)); }},
        {"BgColor2", [](VXPObject& o, const QString& v) { o.setBgColor2(v.toULong(nullptr, 0)); }},
        {"BgDirection", [](VXPObject& o, const QString& v) { o.setBgDirection(v.toInt()); }},
        {"BgColorStyle", [](VXPObject& o, const QString& v) { o.setBgColorStyle(v.toInt()); }},
        {"Shape", [](VXPObject& o, const QString& v) { o.setShape(v.toInt()); }},
        {"LineSlant", [](VXPObject& o, const QString& v) { o.setLineSlant(v.toShort()); }},
        {"LineArrowBegin", [](VXPObject& o, const QString& v) { o.setLineArrowBegin(v == "1"); }},
        {"LineArrowEnd", [](VXPObject& o, const QString& v) { o.setLineArrowEnd(v == "1"); }},
        {"BorderStyle", [](VXPObject& o, const QString& v) { o.setBorderStyle(v.toShort()); }},
        {"BorderWidth", [](VXPObject& o, const QString& v) { o.setBorderWidth(v.toLong()); }},
        {"BorderColor", [](VXPObject& o, const QString& v) { o.setBorderColor(v.toULong(nullptr, 0)); }},
        {"BorderDirection", [](VXPObject& o, const QString& v) { o.setBorderDirection(v.toShort()); }},
        {"Shadow", [](VXPObject& o, const QString& v) { o.setShadow(v.toShort()); }},
        {"BottomBorderStyle", [](VXPObject& o, const QString& v) { o.setBottomBorderStyle(v.toShort()); }},
        {"BottomBorderWidth", [](VXPObject& o, const QString& v) { o.setBottomBorderWidth(v.toLong()); }},
        {"BottomBorderColor", [](VXPObject& o, const QString& v) { o.setBottomBorderColor(v.toULong(nullptr, 0)); }},
        {"LeftBorderStyle", [](VXPObject& o, const QString& v) { o.setLeftBorderStyle(v.toShort()); }},
        {"TextSpacing", [](VXPObject& o, const QString& v) { o.setTextSpacing(v.toInt()); }},
        {"LineSpacing", [](VXPObject& o, const QString& v) { o.setLineSpacing(v.toInt()); }},
        {"TextAngle", [](VXPObject& o, const QString& v) { o.setTextAngle(v.toFloat()); }},
        {"PictureData", [](VXPObject& o, const QString& v) { PictureOf(o).setData(v); }},
        {"PictureValue", [](VXPObject& o, const QString& v) { PictureOf(o).setValue(v); }},
    };
    return setters;
}

// Calls set(key, value) for every "Key=value" token.
void ForEachProperty(const QString& strProperties, const std::function<void(const QString&, const QString&)>& set)
{
    // Empty tokens are skipped, so a prefix that ends in "|" can be joined with more properties or
    // with none. There is no escape, so a value cannot itself contain "|".
    for (const QString& strToken : strProperties.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        // Only the first "=" separates, which keeps the "=" padding at the end of Base64 values. A
        // token without "=" is passed as both key and value, because left(-1) and mid(0) each
        // return the whole string.
        const int nEquals = strToken.indexOf(QLatin1Char('='));
        set(strToken.left(nEquals), strToken.mid(nEquals + 1));
    }
}

}  // namespace

// Accepts null and kinds it does not know, and answers with a word for each, so a test fails with
// a readable line.
QString DescribeObject(VXPrintObject* pObject)
{
    if (!pObject)
        return QStringLiteral("null");
    VXPrintObject* pSelf = pObject->GetClassType();
    // The exact type is compared, not the inheritance, so the two special image classes never
    // match the plain ImageObject test and the order of the tests does not matter. A class derived
    // from one of these kinds needs a branch of its own, or it is reported as "unknown".
    const std::type_info& kind = typeid(*pSelf);
    if (kind == typeid(TextObject))
        return DescribeText(*static_cast<TextObject*>(pSelf));
    if (kind == typeid(PolygonObject))
        return DescribeArea(*static_cast<PolygonObject*>(pSelf));
    if (kind == typeid(LineObject))
        return DescribeLine(*static_cast<LineObject*>(pSelf));
    if (kind == typeid(Ellipse))
        return DescribeOutline(QStringLiteral("Ellipse"), *static_cast<Ellipse*>(pSelf));
    if (kind == typeid(RoundedRect))
        return DescribeOutline(QStringLiteral("RoundedRect"), *static_cast<RoundedRect*>(pSelf));
    if (kind == typeid(ImageObject))
        return DescribeImage(QStringLiteral("Image"), *static_cast<ImageObject*>(pSelf));
    if (kind == typeid(FloatElementImageObject))
        return DescribeImage(QStringLiteral("FloatImage"), *static_cast<ImageObject*>(pSelf));
    if (kind == typeid(SheetBackImageObject))
        return DescribeImage(QStringLiteral("SheetBackImage"), *static_cast<ImageObject*>(pSelf));
    return QStringLiteral("unknown");
}

// Keeps the page's order and gives a null entry its own line, so index and count of the lines
// match those of the print objects.
QStringList DescribePage(const Page& page)
{
    QStringList lines;
    for (VXPrintObject* pObject : page.getPrintObjects())
        lines << DescribeObject(pObject);
    return lines;
}

// Returns a raw pointer that the caller must hand to a page, table, column, header or parent
// object. Properties apply from left to right, so a repeated key overrides the earlier one:
// "Left=150|Left=155" ends with 155.
VXPObject* NewObject(const QString& strProperties)
{
    auto* pObject = new VXPObject;
    ForEachProperty(strProperties, [&](const QString& strKey, const QString& strValue) {
        const auto it = ObjectSetters().constFind(strKey);
        // A misspelt key ends the program at once; if it were skipped, the test would run on
        // default values and its result would mislead.
        if (it == ObjectSetters().constEnd())
            qFatal("unknown page object property %s", qPrintable(strKey));
        it.value()(*pObject, strValue);
    });
    return pObject;
}

// Follows the same rules for ownership, repeated keys and unknown keys as NewObject. Positions and
// sizes are whole numbers here: "Left=10.5" fails to convert and gives 0, where a page object
// would keep the fraction.
VXPCol* NewColumn(const QString& strProperties)
{
    auto* pCol = new VXPCol;
    ForEachProperty(strProperties, [&](const QString& k, const QString& v) {
        if (k == "Name")
            pCol->setName(v);
        else if (k == "Left")
            pCol->setLeft(v.toLong());
        else if (k == "Top")
            pCol->setTop(v.toLong());
        else if (k == "Width")
            pCol->setWidth(v.toLong());
        else if (k == "FontName")
            pCol->setFontName(v);
        else if (k == "FontSize")
            pCol->setFontSize(v.toLong());
        else if (k == "FontBold")
            pCol->setFontBold(v == "1");
        else if (k == "BackColor")
            pCol->setBackColor(v.toULong(nullptr, 0));
        else if (k == "ForeColor")
            pCol->setForeColor(v.toULong(nullptr, 0));
        else if (k == "BorderStyle")
            pCol->setBorderStyle(v.toShort());
        else if (k == "BorderWidth")
            pCol->setBorderWidth(v.toInt());
        else if (k == "BorderColor")
            pCol->setBorderColor(v.toULong(nullptr, 0));
        else if (k == "BorderDirection")
            pCol->setBorderDirection(v.toInt());
        else if (k == "Align")
            pCol->setAlign(v.toUInt(nullptr, 0));
        else if (k == "HeightGrow")
            pCol->setHeightGrow(v == "1");
        else
            qFatal("unknown column property %s", qPrintable(k));
    });
    return pCol;
}

// The byte 0xF4 becomes "4F": low half first, then high half, always two upper-case digits per
// byte.
QString HexLowFirst(const QByteArray& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    QString strHex;
    for (const char c : bytes) {
        // Plain char may be signed, and a negative byte shifted right would stay negative and
        // index before the digit table.
        const auto b = static_cast<unsigned char>(c);
        strHex += QLatin1Char(kDigits[b & 0x0F]);
        strHex += QLatin1Char(kDigits[b >> 4]);
    }
    return strHex;
}

}  // namespace TransformTest
