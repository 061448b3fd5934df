/*
 * Fills template objects and their pictures from XML attributes, and copies one object's
 * properties to another. Reading converts the stored position and size into four edges with y
 * pointing up, sets the remaining properties from attributes or defaults, and finally hands a
 * "Picture" child to the picture part. Copying works from a hand-written list of fields and leaves
 * source and target holding the same picture object, so a later change to that picture shows in
 * both.
 */
#include "model/VXReport/VXRReport/CVXObject.h"

#include "xmlUtils.h"

#include <QDomElement>

void VXPicture::readXml(QDomElement& element)
{
    if (element.isNull())
        return;
    // The flag has to be read before the text: the next call moves element on to its sibling, and
    // the attribute would then be looked up on the wrong element. The evaluated value in m_value
    // is not touched by reading.
    m_bCalculated = CXmlUtils::getAttributteBool(element, QStringLiteral("Calculated"), false);
    m_strData = CXmlUtils::ReadNodeFormQString(element, QStringLiteral("Picture"), QString());
}

// Properties without an attribute here, such as shadow, cell position, character spacing and
// selection, keep the values they had before the call.
void CVXObject::readXML(QDomElement& element)
{
    if (element.isNull())
        return;
    using X = CXmlUtils;
    // Geometry is 16-bit in the template; y turns upward here.
    m_nLeft = X::getAttributteShort(element, QStringLiteral("Left"), 0);
    // The right and bottom edges are derived from the left and top ones, so this order matters.
    // Left 100, Top 300, Width 2000, Height 400 give left 100, top -300, right 2100 and bottom
    // -700; getHeight then returns -300 + 700 = 400. The sums are done in int, so Left 30000 with
    // Width 10000 gives 40000 and does not wrap at 16 bits.
    m_nTop = -X::getAttributteShort(element, QStringLiteral("Top"), 0);
    m_nRight = m_nLeft + X::getAttributteShort(element, QStringLiteral("Width"), 0);
    m_nBottom = m_nTop - X::getAttributteShort(element, QStringLiteral("Height"), 0);
    m_bCalculated = X::getAttributteBool(element, QStringLiteral("Calculated"), false);
    m_strText = X::getAttributteString(element, QStringLiteral("Text"), QString());
    // Stored as text variants, also when empty.
    m_value = QVariant(X::getAttributteString(element, QStringLiteral("Value"), QString("")));
    m_tag = QVariant(X::getAttributteString(element, QStringLiteral("Tag"), QString("")));
    m_strName = X::getAttributteString(element, QStringLiteral("Name"), QString());
    m_strColName = X::getAttributteString(element, QStringLiteral("DetailColName"), QString());
    m_strNumberFormat = X::getAttributteString(element, QStringLiteral("NumberFormat"), QString());
    m_nNumberFormatType = X::getAttributteInt(element, QStringLiteral("FormatType"), 0);
    m_strFontName = X::getAttributteString(element, QStringLiteral("FontName"), QStringLiteral("宋体"));
    m_bHeightGrow = X::getAttributteBool(element, QStringLiteral("HeightGrow"), false);
    m_bKeepWhole = X::getAttributteBool(element, QStringLiteral("KeepWhole"), false);
    m_bHideDuplicate = X::getAttributteBool(element, QStringLiteral("HideDuplicate"), false);
    m_bMergeDuplicate = X::getAttributteBool(element, QStringLiteral("MergeDuplicate"), false);
    // Shape, Align and PageBreak are stored as plain numbers with no range check. Their getters
    // cast them to the enum, so code that switches on the enum has to expect values outside it.
    m_nShape = X::getAttributteInt(element, QStringLiteral("Shape"), 0);
    m_nObjectAlign = X::getAttributteInt(element, QStringLiteral("ObjectAlign"), 0);
    m_nAlign = X::getAttributteInt(element, QStringLiteral("Align"), 0);
    m_bMultiRow = X::getAttributteBool(element, QStringLiteral("MultiRow"), false);
    m_nRowSpacing = X::getAttributteInt(element, QStringLiteral("RowSpacing"), 0);
    m_nMarginLeft = X::getAttributteInt(element, QStringLiteral("MarginLeft"), 0);
    m_nMarginRight = X::getAttributteInt(element, QStringLiteral("MarginRight"), 0);
    m_nMarginTop = X::getAttributteInt(element, QStringLiteral("MarginTop"), 0);
    m_nMarginBottom = X::getAttributteInt(element, QStringLiteral("MarginBottom"), 0);
    m_nFontSize = X::getAttributteInt(element, QStringLiteral("FontSize"), 9);
    m_bFontBold = X::getAttributteBool(element, QStringLiteral("FontBold"), false);
    m_bFontItalic = X::getAttributteBool(element, QStringLiteral("FontItalic"), false);
    m_bFontUnderline = X::getAttributteBool(element, QStringLiteral("FontUnderline"), false);
    m_bFontStrikeThrough = X::getAttributteBool(element, QStringLiteral("FontStrikethrough"), false);
    m_nForeColor = X::getAttributteLong(element, QStringLiteral("ForeColor"), 0);
    // 16777215 is 0xFFFFFF, white, the same value a newly constructed object has.
    m_nBackColor = X::getAttributteLong(element, QStringLiteral("BackColor"), 16777215);
    m_nBackStyle = X::getAttributteInt(element, QStringLiteral("BackStyle"), 1);
    m_nBorderStyle = X::getAttributteInt(element, QStringLiteral("BorderStyle"), 0);
    m_nBorderDirection = X::getAttributteInt(element, QStringLiteral("BorderDirection"), 0);
    // 12 twips are 0.6 point, as there are 20 twips to a point.
    m_nBorderWidth = X::getAttributteInt(element, QStringLiteral("BorderWidth"), 12);
    m_nBorderColor = X::getAttributteLong(element, QStringLiteral("BorderColor"), 0);
    // One attribute feeds both the flag and the effect code.
    m_bBorder3D = X::getAttributteInt(element, QStringLiteral("Border3D"), 0) != 0;
    // Border3D="2" sets the flag to true and the effect to 2. The two agree only after reading:
    // setBorder3D and setEffect each change just their own field.
    m_nEffect = X::getAttributteInt(element, QStringLiteral("Border3D"), 0);
    m_nEffectBefore = X::getAttributteInt(element, QStringLiteral("EffectBefore"), 0);
    m_nEffectAfter = X::getAttributteInt(element, QStringLiteral("EffectAfter"), 0);
    m_bStretch = X::getAttributteBool(element, QStringLiteral("Stretch"), false);
    m_nPageBreak = X::getAttributteInt(element, QStringLiteral("PageBreak"), 0);
    m_nLineSlant = X::getAttributteInt(element, QStringLiteral("LineSlant"), 0);
    m_bLineArrowBegin = X::getAttributteBool(element, QStringLiteral("LineArrowBegin"), false);
    m_bLineArrowEnd = X::getAttributteBool(element, QStringLiteral("LineArrowEnd"), false);
    m_bAutoRowHeight = X::getAttributteBool(element, QStringLiteral("AutoRowHeight"), false);
    m_bPrintHide = X::getAttributteBool(element, QStringLiteral("PrintHide"), false);
    // The one flag in this method whose missing attribute means true.
    m_bVisible = X::getAttributteBool(element, QStringLiteral("Visible"), true);
    m_nPictureNo = X::getAttributteInt(element, QStringLiteral("PictureNo"), 0);

    // Only the first "Picture" child counts. Without one, a picture from an earlier read or from
    // setPicture stays in place.
    QDomElement picture = element.firstChildElement(QStringLiteral("Picture"));
    if (!picture.isNull()) {
        // A second read reuses the picture that copies may already share.
        if (!m_pPicture)
            m_pPicture = std::make_shared<VXPicture>();
        // readXml advances the handle it is given. That is the local variable here, so the
        // caller's element keeps its position.
        m_pPicture->readXml(picture);
    }
}

// The fields are listed by hand: a new member is not carried over until it gets a line here. The
// picture file name, the shadow flag and m_PageStyles also stay as the target has them.
void CVXObject::Copy(CVXObject* pTarget) const
{
    if (!pTarget)
        return;
    pTarget->m_nLeft = m_nLeft;
    pTarget->m_nTop = m_nTop;
    pTarget->m_nRight = m_nRight;
    pTarget->m_nBottom = m_nBottom;
    pTarget->m_bCalculated = m_bCalculated;
    pTarget->m_strText = m_strText;
    // Value and tag are copied as independent variants, so setValue on the target does not affect
    // this object, unlike a change made inside the shared picture.
    pTarget->m_value = m_value;
    pTarget->m_tag = m_tag;
    pTarget->m_strName = m_strName;
    pTarget->m_strColName = m_strColName;
    pTarget->m_strNumberFormat = m_strNumberFormat;
    pTarget->m_nNumberFormatType = m_nNumberFormatType;
    pTarget->m_strFontName = m_strFontName;
    pTarget->m_bHeightGrow = m_bHeightGrow;
    pTarget->m_bKeepWhole = m_bKeepWhole;
    pTarget->m_bHideDuplicate = m_bHideDuplicate;
    pTarget->m_nShape = m_nShape;
    pTarget->m_nObjectAlign = m_nObjectAlign;
    pTarget->m_nAlign = m_nAlign;
    pTarget->m_bMultiRow = m_bMultiRow;
    pTarget->m_nRowSpacing = m_nRowSpacing;
    pTarget->m_nMarginLeft = m_nMarginLeft;
    pTarget->m_nMarginRight = m_nMarginRight;
    pTarget->m_nMarginTop = m_nMarginTop;
    pTarget->m_nMarginBottom = m_nMarginBottom;
    pTarget->m_nFontSize = m_nFontSize;
    pTarget->m_bFontBold = m_bFontBold;
    pTarget->m_bFontItalic = m_bFontItalic;
    pTarget->m_bFontUnderline = m_bFontUnderline;
    pTarget->m_bFontStrikeThrough = m_bFontStrikeThrough;
    pTarget->m_nForeColor = m_nForeColor;
    pTarget->m_nBackColor = m_nBackColor;
    pTarget->m_nBackStyle = m_nBackStyle;
    pTarget->m_nBorderStyle = m_nBorderStyle;
    pTarget->m_nBorderWidth = m_nBorderWidth;
    pTarget->m_nBorderColor = m_nBorderColor;
    pTarget->m_bBorder3D = m_bBorder3D;
    pTarget->m_nEffect = m_nEffect;
    pTarget->m_nEffectBefore = m_nEffectBefore;
    pTarget->m_nEffectAfter = m_nEffectAfter;
    pTarget->m_bStretch = m_bStretch;
    pTarget->m_nPageBreak = m_nPageBreak;
    pTarget->m_nLineSlant = m_nLineSlant;
    pTarget->m_bLineArrowBegin = m_bLineArrowBegin;
    pTarget->m_bLineArrowEnd = m_bLineArrowEnd;
    pTarget->m_nPictureNo = m_nPictureNo;
    // A null picture is copied too and removes the one the target had. To change the target's
    // picture alone, give it a new VXPicture through setPicture instead of altering this one.
    pTarget->m_pPicture = m_pPicture;
}

// The edges are stored as given, without sorting. Callers must pass nTop >= nBottom, since
// getHeight subtracts in that order: (0, -100, 500, -400) gives width 500 and height 300, while
// swapped edges give -300.
void CVXObject::SetRectLogic(int nLeft, int nTop, int nRight, int nBottom)
{
    m_nLeft = nLeft;
    m_nTop = nTop;
    m_nRight = nRight;
    m_nBottom = nBottom;
}

// Same argument order as SetRectLogic: left, top, right, bottom. All four are int references, so
// the compiler does not notice a mix-up.
void CVXObject::GetRectLogic(int& nLeft, int& nTop, int& nRight, int& nBottom) const
{
    nLeft = m_nLeft;
    nTop = m_nTop;
    nRight = m_nRight;
    nBottom = m_nBottom;
}
