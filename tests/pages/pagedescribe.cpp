/*
 * Turns page objects into maps from property name to text, and into indented lines for whole
 * trees, so that tests can compare them. A Describe overload reads an object's getters into a map,
 * Differences compares two such maps, and DescribeTree walks an object and its children, choosing
 * the overload by run-time type. The FillAll overloads go the other way and give an object
 * recognisable values, so that a property lost or mixed up later shows in its map. A property has
 * to be added in both places to be covered.
 */
#include "pagedescribe.h"

#include <QDomDocument>
#include <QImage>
#include <typeinfo>

namespace PageTest {

// The caller owns the result. Null means the XML was not well-formed; the object made beforehand
// is then freed by its unique_ptr. An element without attributes still gives an object, holding
// the reader's fallbacks.
std::unique_ptr<CVXObject> ReadObject(const QString& strXml)
{
    auto pObject = std::make_unique<CVXObject>();
    QDomDocument document;
    if (!document.setContent(strXml))
        return nullptr;
    QDomElement element = document.documentElement();
    pObject->readXML(element);
    return pObject;
}

namespace {

// One overload per property type, so the callers below can write Text(getter) without knowing the
// type. A number type that fits none of them exactly or by promotion is ambiguous and stops the
// build, rather than being printed through a lossy conversion.
QString Text(const QString& str) { return str; }
QString Text(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
// 17 significant digits are enough to tell any two different doubles apart. Short values stay
// short, so 101.25 prints as 101.25, but 0.1 prints as 0.10000000000000001.
QString Text(double d) { return QString::number(d, 'g', 17); }
// 9 digits do the same for float. Printing a widened float with 17 digits would only add digits
// that the float never held.
QString Text(float f) { return QString::number(static_cast<double>(f), 'g', 9); }
QString Text(long n) { return QString::number(n); }
QString Text(unsigned long n) { return QString::number(n); }
QString Text(int n) { return QString::number(n); }
QString Text(unsigned int n) { return QString::number(n); }
QString Text(short n) { return QString::number(n); }
// Prints the address in hexadecimal, so two texts match only for the same object, and null gives
// 0. Addresses change between runs, so this text can be compared within one run but not stored as
// an expected value.
QString Text(const void* p) { return QString::number(reinterpret_cast<quintptr>(p), 16); }

// A child list's own state: its ownership flag and size (the children are
// described one by one by DescribeTree).
void DescribeList(PropertyMap& m, const VXPObjectList& list)
{
    // The prefix keeps these keys apart from ordinary property names. Lists of equal size with
    // different children give equal entries, so comparing maps alone does not compare children.
    m[QStringLiteral("Objects.owning")] = Text(list.getAutoDelete());
    m[QStringLiteral("Objects.size")] = Text(list.m_Items.size());
}

// The properties VXPObject and VXPCol both have. No common base class
// declares them (and their types differ), hence a template.
template <class Cell>
void DescribeCell(PropertyMap& m, const Cell& o)
{
    // Both classes must offer every getter used here, or the template does not compile. A property
    // that only one of them has belongs in that class's Describe overload. The text follows the
    // getter's type: after FillAll, Left reads 101.25 for a cell and 101 for a column.
    m[QStringLiteral("Left")] = Text(o.getLeft());
    m[QStringLiteral("Top")] = Text(o.getTop());
    m[QStringLiteral("Width")] = Text(o.getWidth());
    m[QStringLiteral("Height")] = Text(o.getHeight());
    m[QStringLiteral("CellRow")] = Text(o.getCellRow());
    m[QStringLiteral("CellCol")] = Text(o.getCellCol());
    m[QStringLiteral("CellSpanRows")] = Text(o.getCellSpanRows());
    m[QStringLiteral("CellSpanCols")] = Text(o.getCellSpanCols());
    m[QStringLiteral("Calculated")] = Text(o.getCalculated());
    m[QStringLiteral("Text")] = Text(o.getText());
    m[QStringLiteral("Value")] = Text(o.getValue());
    m[QStringLiteral("Tag")] = Text(o.getTag());
    m[QStringLiteral("Name")] = Text(o.getName());
    m[QStringLiteral("NumberFormat")] = Text(o.getNumberFormat());
    m[QStringLiteral("FormatType")] = Text(o.getFormatType());
    m[QStringLiteral("FontName")] = Text(o.getFontName());
    m[QStringLiteral("HeightGrow")] = Text(o.getHeightGrow());
    m[QStringLiteral("HideDuplicate")] = Text(o.getHideDuplicate());
    m[QStringLiteral("PrintHide")] = Text(o.getPrintHide());
    m[QStringLiteral("PreviewSelect")] = Text(o.getPreviewSelect());
    m[QStringLiteral("Lock")] = Text(o.getLock());
    m[QStringLiteral("MergeDuplicate")] = Text(o.getMergeDuplicate());
    m[QStringLiteral("AutoRowHeight")] = Text(o.getAutoRowHeight());
    m[QStringLiteral("KeepWhole")] = Text(o.getKeepWhole());
    m[QStringLiteral("Visible")] = Text(o.getVisible());
    m[QStringLiteral("Shape")] = Text(o.getShape());
    m[QStringLiteral("ObjectAlign")] = Text(o.getObjectAlign());
    m[QStringLiteral("DesignAlign")] = Text(o.getDesignAlign());
    m[QStringLiteral("Align")] = Text(o.getAlign());
    m[QStringLiteral("MultiRow")] = Text(o.getMultiRow());
    m[QStringLiteral("SpacingRow")] = Text(o.getSpacingRow());
    m[QStringLiteral("SpacingCol")] = Text(o.getSpacingCol());
    m[QStringLiteral("MarginLeft")] = Text(o.getMarginLeft());
    m[QStringLiteral("MarginRight")] = Text(o.getMarginRight());
    m[QStringLiteral("MarginTop")] = Text(o.getMarginTop());
    m[QStringLiteral("MarginBottom")] = Text(o.getMarginBottom());
    m[QStringLiteral("FontSize")] = Text(o.getFontSize());
    m[QStringLiteral("FontBold")] = Text(o.getFontBold());
    m[QStringLiteral("FontItalic")] = Text(o.getFontItalic());
    m[QStringLiteral("FontUnderline")] = Text(o.getFontUnderline());
    m[QStringLiteral("FontStrikethrough")] = Text(o.getFontStrikethrough());
    m[QStringLiteral("ForeColor")] = Text(o.getForeColor());
    m[QStringLiteral("BackColor")] = Text(o.getBackColor());
    m[QStringLiteral("BackStyle")] = Text(o.getBackStyle());
    m[QStringLiteral("BorderStyle")] = Text(o.getBorderStyle());
    m[QStringLiteral("BorderWidth")] = Text(o.getBorderWidth());
    m[QStringLiteral("BorderDirection")] = Text(o.getBorderDirection());
    m[QStringLiteral("BorderColor")] = Text(o.getBorderColor());
    m[QStringLiteral("Border3D")] = Text(o.getBorder3D());
    m[QStringLiteral("Shadow")] = Text(o.getShadow());
    m[QStringLiteral("Effect")] = Text(o.getEffect());
    m[QStringLiteral("EffectBefore")] = Text(o.getEffectBefore());
    m[QStringLiteral("EffectAfter")] = Text(o.getEffectAfter());
    m[QStringLiteral("Stretch")] = Text(o.getStretch());
    m[QStringLiteral("PageBreak")] = Text(o.getPageBreak());
    m[QStringLiteral("LineSlant")] = Text(o.getLineSlant());
    // FillAll gives the arrows true for a cell but numbers for a column, so the same key may read
    // "true" in one map and "157" in the other. Compare cells with cells and columns with columns.
    m[QStringLiteral("LineArrowBegin")] = Text(o.getLineArrowBegin());
    m[QStringLiteral("LineArrowEnd")] = Text(o.getLineArrowEnd());
    m[QStringLiteral("Link")] = Text(o.getLink());
    m[QStringLiteral("LinkAlias")] = Text(o.getLinkAlias());
    m[QStringLiteral("LinkSchemeId")] = Text(o.getLinkSchemeId());
    m[QStringLiteral("LinkSchemeName")] = Text(o.getLinkSchemeName());
    m[QStringLiteral("LinkType")] = Text(o.getLinkType());
    m[QStringLiteral("LinkVariants")] = Text(o.getLinkVariants());
    m[QStringLiteral("LinkCommand")] = Text(o.getLinkCommand());
    m[QStringLiteral("LinkDisabledParams")] = Text(o.getLinkDisabledParams());
    m[QStringLiteral("SwfResURL")] = Text(o.getSwfResURL());
    m[QStringLiteral("SwfXML")] = Text(o.getSwfXML());
    m[QStringLiteral("PictureNo")] = Text(o.getPictureNo());
    // The list is dereferenced without a test, so getObjects() must return a list, even if it is
    // an empty one.
    DescribeList(m, *o.getObjects());
}

}  // namespace

// Adds the properties that only cells have to the shared ones. Both steps write to the same map,
// so a key used twice would silently replace the earlier entry.
PropertyMap Describe(const VXPObject& o)
{
    PropertyMap m;
    DescribeCell(m, o);
    m[QStringLiteral("ColName")] = Text(o.getColName());
    m[QStringLiteral("BgColor1")] = Text(o.getBgColor1());
    m[QStringLiteral("BgColor2")] = Text(o.getBgColor2());
    m[QStringLiteral("BgDirection")] = Text(o.getBgDirection());
    m[QStringLiteral("BgColorStyle")] = Text(o.getBgColorStyle());
    m[QStringLiteral("TopBorderStyle")] = Text(o.getTopBorderStyle());
    m[QStringLiteral("BottomBorderStyle")] = Text(o.getBottomBorderStyle());
    m[QStringLiteral("LeftBorderStyle")] = Text(o.getLeftBorderStyle());
    m[QStringLiteral("RightBorderStyle")] = Text(o.getRightBorderStyle());
    m[QStringLiteral("TopBorderWidth")] = Text(o.getTopBorderWidth());
    m[QStringLiteral("BottomBorderWidth")] = Text(o.getBottomBorderWidth());
    m[QStringLiteral("LeftBorderWidth")] = Text(o.getLeftBorderWidth());
    m[QStringLiteral("RightBorderWidth")] = Text(o.getRightBorderWidth());
    m[QStringLiteral("TopBorderColor")] = Text(o.getTopBorderColor());
    m[QStringLiteral("BottomBorderColor")] = Text(o.getBottomBorderColor());
    m[QStringLiteral("LeftBorderColor")] = Text(o.getLeftBorderColor());
    m[QStringLiteral("RightBorderColor")] = Text(o.getRightBorderColor());
    m[QStringLiteral("CellName")] = Text(o.getCellName());
    m[QStringLiteral("TextSpacing")] = Text(o.getTextSpacing());
    m[QStringLiteral("LineSpacing")] = Text(o.getLineSpacing());
    m[QStringLiteral("TextAngle")] = Text(o.getTextAngle());
    // The picture is compared by identity: two cells match only when they share one picture or
    // both have none. Equal contents in separate pictures count as a difference. DescribeTree does
    // not follow this pointer either, so a picture's contents need their own Describe call.
    m[QStringLiteral("Picture")] = Text(static_cast<const void*>(o.getPicture().get()));
    return m;
}

// A column has nothing beyond the shared properties, so a key that only cells write is absent
// here, not empty.
PropertyMap Describe(const VXPCol& o)
{
    PropertyMap m;
    DescribeCell(m, o);
    return m;
}

PropertyMap Describe(const VXPPicture& o)
{
    PropertyMap m;
    // These getters already return text, so they go into the map without conversion.
    m[QStringLiteral("Data")] = o.getData();
    m[QStringLiteral("Value")] = o.getValue();
    m[QStringLiteral("Path")] = o.getPath();
    m[QStringLiteral("Top")] = Text(o.getTop());
    m[QStringLiteral("Left")] = Text(o.getLeft());
    m[QStringLiteral("Width")] = Text(o.getWidth());
    m[QStringLiteral("Height")] = Text(o.getHeight());
    // Only the image's address is recorded. Pixels are not looked at, so a copy of the image made
    // elsewhere would count as different.
    m[QStringLiteral("Image")] = Text(static_cast<const void*>(o.getImage()));
    // The casts fix the overload and print the enumerator's number, whatever underlying type the
    // enum has.
    m[QStringLiteral("PicLayout")] = Text(static_cast<int>(o.getPicLayout()));
    m[QStringLiteral("HAlign")] = Text(static_cast<int>(o.getHAlign()));
    m[QStringLiteral("VAlign")] = Text(static_cast<int>(o.getVAlign()));
    m[QStringLiteral("SheetBackImage")] = Text(o.getSheetBackImage());
    m[QStringLiteral("FloatElement")] = Text(o.getFloatElement());
    m[QStringLiteral("Calculated")] = Text(o.getCalculated());
    return m;
}

PropertyMap Describe(const VXPTable& o)
{
    PropertyMap m;
    m[QStringLiteral("IsCell")] = Text(o.getIsCell());
    m[QStringLiteral("RowHeight")] = Text(o.getRowHeight());
    m[QStringLiteral("ReportGridExtent")] = Text(o.getReportGridExtent());
    m[QStringLiteral("TableGridLine")] = Text(o.getTableGridLine());
    m[QStringLiteral("Table3D")] = Text(o.getTable3D());
    m[QStringLiteral("TableGridWidth")] = Text(o.getTableGridWidth());
    // Colours are printed in decimal, so the 0x123456 set by FillAll appears as 1193046.
    m[QStringLiteral("TableGridColor")] = Text(o.getTableGridColor());
    m[QStringLiteral("TablePagination")] = Text(o.getTablePagination());
    m[QStringLiteral("TableFixedCols")] = Text(o.getTableFixedCols());
    m[QStringLiteral("TableFieldSep")] = Text(o.getTableFieldSep());
    m[QStringLiteral("FormulaPagesSubtract")] = Text(o.getFormulaPagesSubtract());
    m[QStringLiteral("FixedPageFooter")] = Text(o.getFixedPageFooter());
    m[QStringLiteral("HideZero")] = Text(o.getHideZero());
    DescribeList(m, *o.getObjects());
    return m;
}

PropertyMap Describe(const VXPHeader& o)
{
    PropertyMap m;
    // A header's height is held as text, unlike the numeric heights of cells and tables. It is
    // compared character by character, so "480" and "480.0" would differ.
    m[QStringLiteral("Height")] = o.getHeight();
    m[QStringLiteral("Custom")] = o.getCustom();
    m[QStringLiteral("FontName")] = o.getFontName();
    m[QStringLiteral("FontSize")] = Text(o.getFontSize());
    m[QStringLiteral("FontBold")] = Text(o.getFontBold());
    m[QStringLiteral("FontItalic")] = Text(o.getFontItalic());
    m[QStringLiteral("FontUnderline")] = Text(o.getFontUnderline());
    m[QStringLiteral("FontStrikethrough")] = Text(o.getFontStrikethrough());
    DescribeList(m, *o.getObjects());
    return m;
}

PropertyMap Describe(const VXPBk& o)
{
    PropertyMap m;
    m[QStringLiteral("Y")] = Text(o.getY());
    m[QStringLiteral("Style")] = Text(o.getStyle());
    // Decimal again: 0xC0C0C0 appears as 12632256.
    m[QStringLiteral("Color")] = Text(o.getColor());
    return m;
}

PropertyMap Describe(const VXPAdjust& o)
{
    PropertyMap m;
    m[QStringLiteral("X")] = Text(o.getX());
    m[QStringLiteral("Y")] = Text(o.getY());
    return m;
}

PropertyMap Describe(const VXPRemark& o)
{
    PropertyMap m;
    m[QStringLiteral("Data")] = o.getData();
    return m;
}

// Covers the page's own state and the size of its list. To compare what is on the page, use
// DescribeTree.
PropertyMap Describe(const VXPPage& o)
{
    PropertyMap m;
    m[QStringLiteral("CalcPostion")] = Text(o.getCalcPostion());
    DescribeList(m, *o.getObjects());
    return m;
}

// An empty result means the maps are equal. With actual {Left=1} and expected {Left=2, Top=3} it
// returns "Left: 1 != 2" and "Top: (none) != 3".
QStringList Differences(const PropertyMap& actual, const PropertyMap& expected)
{
    QStringList differences;
    // Keys from both sides are needed: looping over one map alone would miss properties that only
    // the other has. Shared keys occur twice in the joined list, and without removing duplicates
    // each difference in them would be reported twice.
    QStringList keys = actual.keys() + expected.keys();
    keys.removeDuplicates();
    for (const QString& strKey : keys) {
        // The "(none)" marker tells a missing property from one that is present but empty. All
        // three texts go to a single arg() call, so a value that itself contains something like %2
        // is not expanded again.
        if (actual.value(strKey, QStringLiteral("(none)")) != expected.value(strKey, QStringLiteral("(none)")))
            differences << QStringLiteral("%1: %2 != %3")
                               .arg(strKey, actual.value(strKey, QStringLiteral("(none)")),
                                    expected.value(strKey, QStringLiteral("(none)")));
    }
    return differences;
}

// Asks the object for its class through GetClassType and compares the exact dynamic type of what
// that returns. A class derived from a listed one therefore gives "unknown" instead of its base's
// name. pObject must not be null; DescribeInto handles null before it calls this.
QString KindName(VXPBase* pObject)
{
    const std::type_info& kind = typeid(*pObject->GetClassType());
    if (kind == typeid(VXPPage)) return QStringLiteral("VXPPage");
    if (kind == typeid(VXPObject)) return QStringLiteral("VXPObject");
    if (kind == typeid(VXPTable)) return QStringLiteral("VXPTable");
    if (kind == typeid(VXPHeader)) return QStringLiteral("VXPHeader");
    if (kind == typeid(VXPCol)) return QStringLiteral("VXPCol");
    if (kind == typeid(VXPPicture)) return QStringLiteral("VXPPicture");
    if (kind == typeid(VXPBk)) return QStringLiteral("VXPBk");
    if (kind == typeid(VXPAdjust)) return QStringLiteral("VXPAdjust");
    if (kind == typeid(VXPRemark)) return QStringLiteral("VXPRemark");
    return QStringLiteral("unknown");
}

namespace {

// Builds one line per object, two spaces per level. At depth 1, an object with X -30 and Y 45
// gives "  VXPAdjust X=-30;Y=45" when the map yields X first. Values are not escaped, so a
// semicolon inside a text looks like a separator: the lines suit comparing, not parsing back.
QString Line(const QString& strKind, const PropertyMap& m, int nDepth)
{
    QStringList parts;
    for (auto it = m.constBegin(); it != m.constEnd(); ++it)
        parts << it.key() + QLatin1Char('=') + it.value();
    return QString(nDepth * 2, QLatin1Char(' ')) + strKind + QLatin1Char(' ') + parts.join(QLatin1Char(';'));
}

// Walks depth first and writes an object's line before those of its children, so the order of
// lines plus the indent gives the tree's shape.
void DescribeInto(VXPBase* pObject, int nDepth, QStringList& lines)
{
    if (!pObject) {
        // A null entry gets a line of its own, so the entries after it keep their place and two
        // trees that differ only by a null child do not look alike.
        lines << QString(nDepth * 2, QLatin1Char(' ')) + QStringLiteral("null");
        return;
    }
    // The name comes from GetClassType while the branches below test the real type with
    // dynamic_cast. A class that reports the wrong type thus shows up as a name that does not fit
    // the properties beside it.
    const QString strKind = KindName(pObject);
    const VXPObjectList* pChildren = nullptr;
    // The first cast that succeeds decides, so a class derived from another listed one would have
    // to be tested before its base. The cast is also what selects the Describe overload, since
    // overloads are chosen by static type. An object that matches no branch adds no line and its
    // children are not visited, so a new class needs a branch here as well as in KindName.
    if (auto* p = dynamic_cast<VXPPage*>(pObject)) { lines << Line(strKind, Describe(*p), nDepth); pChildren = p->getObjects(); }
    else if (auto* p = dynamic_cast<VXPObject*>(pObject)) { lines << Line(strKind, Describe(*p), nDepth); pChildren = p->getObjects(); }
    else if (auto* p = dynamic_cast<VXPTable*>(pObject)) { lines << Line(strKind, Describe(*p), nDepth); pChildren = p->getObjects(); }
    else if (auto* p = dynamic_cast<VXPHeader*>(pObject)) { lines << Line(strKind, Describe(*p), nDepth); pChildren = p->getObjects(); }
    else if (auto* p = dynamic_cast<VXPCol*>(pObject)) { lines << Line(strKind, Describe(*p), nDepth); pChildren = p->getObjects(); }
    else if (auto* p = dynamic_cast<VXPPicture*>(pObject)) lines << Line(strKind, Describe(*p), nDepth);
    else if (auto* p = dynamic_cast<VXPBk*>(pObject)) lines << Line(strKind, Describe(*p), nDepth);
    else if (auto* p = dynamic_cast<VXPAdjust*>(pObject)) lines << Line(strKind, Describe(*p), nDepth);
    else if (auto* p = dynamic_cast<VXPRemark*>(pObject)) lines << Line(strKind, Describe(*p), nDepth);
    // Still null for the kinds without a child list. The recursion has no other limit than the
    // depth of the tree, so an object must not be among its own descendants.
    if (pChildren) {
        for (VXPBase* pChild : pChildren->m_Items)
            DescribeInto(pChild, nDepth + 1, lines);
    }
}

}  // namespace

// Starts at depth 0 with an empty list. A null object gives the single line "null", not an empty
// result.
QStringList DescribeTree(VXPBase* pObject)
{
    QStringList lines;
    DescribeInto(pObject, 0, lines);
    return lines;
}

namespace {

// The properties cells and columns share.
void FillShared(VXPCellFields& o)
{
    // Numbers here and in the cell and column fillers are all different within one object, so two
    // numeric properties that get swapped show up with each other's value. Most texts carry their
    // property's name for the same reason.
    o.setCellRow(105);
    o.setCellCol(106);
    o.setCellSpanRows(107);
    o.setCellSpanCols(108);
    // Flags can only be true or false, so two flags that are both true can be swapped unnoticed;
    // what shows is a flag that was lost.
    o.setCalculated(true);
    o.setText(QStringLiteral("text-10"));
    o.setValue(QStringLiteral("value-11"));
    o.setTag(QStringLiteral("tag-12"));
    o.setName(QStringLiteral("name-13"));
    o.setNumberFormat(QStringLiteral("numberformat-15"));
    o.setFormatType(116);
    o.setFontName(QStringLiteral("fontname-17"));
    o.setHeightGrow(true);
    o.setHideDuplicate(true);
    o.setPrintHide(true);
    o.setPreviewSelect(true);
    o.setLock(true);
    o.setMergeDuplicate(true);
    o.setAutoRowHeight(true);
    o.setKeepWhole(true);
    // The one flag in this group that is set to false.
    o.setVisible(false);
    o.setShape(127);
    o.setObjectAlign(128);
    o.setDesignAlign(129);
    o.setAlign(130);
    o.setMultiRow(true);
    o.setSpacingRow(132);
    o.setSpacingCol(133);
    o.setMarginLeft(134);
    o.setMarginRight(135);
    o.setMarginTop(136);
    o.setMarginBottom(137);
    o.setFontSize(138);
    o.setFontBold(true);
    o.setFontItalic(true);
    o.setFontUnderline(true);
    o.setFontStrikethrough(true);
    o.setBorder3D(166);
    o.setShadow(167);
    o.setEffect(168);
    o.setEffectBefore(169);
    o.setEffectAfter(170);
    o.setStretch(true);
    o.setPageBreak(172);
    o.setLineSlant(173);
    o.setPictureNo(186);
}

void FillLinks(VXPLinkFields& o)
{
    o.setLink(QStringLiteral("link-76"));
    o.setLinkAlias(QStringLiteral("linkalias-77"));
    o.setLinkSchemeId(QStringLiteral("linkschemeid-78"));
    o.setLinkSchemeName(QStringLiteral("linkschemename-79"));
    // The only number among the link properties; the others are texts that name themselves.
    o.setLinkType(180);
    o.setLinkVariants(QStringLiteral("linkvariants-81"));
    o.setLinkCommand(QStringLiteral("linkcommand-82"));
    o.setLinkDisabledParams(QStringLiteral("linkdisabledparams-83"));
    o.setSwfResURL(QStringLiteral("swfresurl-84"));
    o.setSwfXML(QStringLiteral("swfxml-85"));
}

}  // namespace

// Leaves the picture and the child list alone, so a test that needs them has to add them itself.
// The values match nothing in a real report; they only have to be recognisable.
void FillAll(VXPObject& o)
{
    // The quarter makes a loss of precision visible: a copy that goes through an integer would
    // turn 101.25 into 101. Quarters are exact in binary, so the text shows no rounding digits.
    o.setLeft(101.25);
    o.setTop(102.25);
    o.setWidth(103.25);
    o.setHeight(104.25);
    o.setColName(QStringLiteral("colname-14"));
    o.setForeColor(143);
    o.setBackColor(144);
    o.setBackStyle(145);
    o.setBgColor1(146);
    o.setBgColor2(147);
    o.setBgDirection(148);
    o.setBgColorStyle(149);
    o.setBorderStyle(150);
    o.setBorderWidth(151);
    o.setBorderDirection(152);
    o.setBorderColor(153);
    // Each side has its own style, width and colour, and none repeats the values of the whole
    // border set just above. Mixing up two sides, or a side with the whole, changes the map.
    o.setTopBorderStyle(154);
    o.setBottomBorderStyle(155);
    o.setLeftBorderStyle(156);
    o.setRightBorderStyle(157);
    o.setTopBorderWidth(158);
    o.setBottomBorderWidth(159);
    o.setLeftBorderWidth(160);
    o.setRightBorderWidth(161);
    o.setTopBorderColor(162);
    o.setBottomBorderColor(163);
    o.setLeftBorderColor(164);
    o.setRightBorderColor(165);
    o.setLineArrowBegin(true);
    o.setLineArrowEnd(true);
    o.setCellName(QStringLiteral("cellname-87"));
    o.setTextSpacing(188);
    o.setLineSpacing(189);
    // Exact as a float, so it prints as 90.5.
    o.setTextAngle(90.5f);
    FillShared(o);
    FillLinks(o);
}

void FillAll(VXPCol& o)
{
    // Whole numbers here, where a cell gets fractions.
    o.setLeft(101);
    o.setTop(102);
    o.setWidth(103);
    o.setHeight(104);
    // From here on the numbers differ from those of a cell: ForeColor is 142 here and 143 there.
    // Expected values written for one class cannot be reused for the other. None of them repeats a
    // number from FillShared.
    o.setForeColor(142);
    o.setBackColor(143);
    o.setBackStyle(144);
    o.setBorderStyle(145);
    o.setBorderWidth(146);
    o.setBorderDirection(147);
    o.setBorderColor(148);
    // Numbers rather than true, which is why the arrows are set in each overload and not in
    // FillShared.
    o.setLineArrowBegin(157);
    o.setLineArrowEnd(158);
    FillShared(o);
    FillLinks(o);
}

void FillAll(VXPPicture& o)
{
    // Static, so the pointer stays valid however long a filled picture lives. All filled pictures
    // get the same address, so two of them describe as equal. The pixels are never initialised, so
    // use the image for its address and not for its contents.
    static QImage image(4, 4, QImage::Format_RGB32);   // the picture never owns its image
    o.setData(QStringLiteral("data"));
    o.setValue(QStringLiteral("value"));
    o.setPath(QStringLiteral("path"));
    // Four different numbers, so a mix-up of position and size is visible.
    o.setTop(11);
    o.setLeft(12);
    o.setWidth(13);
    o.setHeight(14);
    o.setImage(&image);
    o.setPicLayout(QjPicLayoutZoom);
    o.setHAlign(QjAlignRight);
    o.setVAlign(QjAlignBottom);
    o.setSheetBackImage(true);
    o.setFloatElement(true);
    o.setCalculated(true);
}

void FillAll(VXPTable& o)
{
    // Both values of a flag occur in this function: this one is false while the grid line and 3D
    // flags are true.
    o.setIsCell(false);
    o.setRowHeight(300);
    // The small settings from here down use each number from 1 to 8 once, so a swap between them
    // is visible. The child list is not filled.
    o.setReportGridExtent(2);
    o.setTableGridLine(true);
    o.setTable3D(true);
    o.setTableGridWidth(3);
    o.setTableGridColor(0x123456);
    o.setTablePagination(4);
    o.setTableFixedCols(5);
    o.setTableFieldSep(6);
    o.setFormulaPagesSubtract(7);
    o.setFixedPageFooter(8);
    o.setHideZero(1);
}

void FillAll(VXPHeader& o)
{
    // Text, as the getter returns text. The other sizes in this file are set as numbers.
    o.setHeight(QStringLiteral("480"));
    o.setCustom(QStringLiteral("custom"));
    o.setFontName(QStringLiteral("黑体"));
    o.setFontSize(14);
    // The four font flags are set as the number 1, not as true. They share one value, so a swap
    // among them would not show.
    o.setFontBold(1);
    o.setFontItalic(1);
    o.setFontUnderline(1);
    o.setFontStrikethrough(1);
}

void FillAll(VXPBk& o)
{
    o.setY(720);
    o.setStyle(2);
    o.setColor(0xC0C0C0);
}

void FillAll(VXPAdjust& o)
{
    // One negative and one positive value, so both a lost sign and a swap would show.
    o.setX(-30);
    o.setY(45);
}

void FillAll(VXPRemark& o)
{
    // Text outside ASCII, so a conversion through a narrow encoding that cannot hold it would
    // change the result.
    o.setData(QStringLiteral("备注"));
}

}  // namespace PageTest
