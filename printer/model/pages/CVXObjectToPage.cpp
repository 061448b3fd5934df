// Template object to page object: CVXObject::clone2VXPO and clone2VXPCol.
//
// Only what differs is written, so every property left alone keeps the page
// object's own default: in plain mode a property is written when it differs
// from a fixed neutral value, in reference mode when it differs from the same
// property of a reference object. Template y points up, page y down.

#include "model/VXReport/VXRReport/CVXObject.h"
#include "model/pages/VXPCol.h"
#include "model/pages/VXPObject.h"
#include "GlobalData.h"
#include "QVariantUtils.h"

#include <algorithm>
#include <type_traits>

namespace {

const QString g_strNeutralFont = QStringLiteral("宋体");
const long g_lNeutralFontSize = 9;
const int g_nNeutralFormatType = 1;
const int g_nNeutralAlign = 17;   // left and top
const unsigned long g_ulNeutralBackColor = 0xFFFFFF;
const int g_nNeutralBackStyle = 1;
const int g_nNeutralBorderWidth = 12;

// Template margins are twips, page margins pixels; integer division truncates
// toward zero, so 1 to 14 twips give 0.
long MarginToPixels(int nTwips)
{
    return nTwips / TWIP;
}

// Page properties stored as 16 bits keep the low 16 bits of larger values.
short Narrow(int nValue)
{
    return static_cast<short>(nValue);
}

template <typename Target>
void TransferIdentity(const CVXObject& source, Target& target, bool bValue, const CVXObject* pReference)
{
    constexpr bool bColumn = std::is_same<Target, VXPCol>::value;
    const bool bReference = pReference != nullptr;
    if (bValue) {
        // A column takes only the value; name and column name come with the
        // column's definition.
        if constexpr (!bColumn) {
            const QString strName = QVariant2String(QVariant(source.getName()));
            const QString strColName = QVariant2String(QVariant(source.getColName()));
            if (bReference || !strName.isEmpty())
                target.setName(strName);
            if (bReference || !strColName.isEmpty())
                target.setColName(strColName);
        }
        const QString strValue = QVariant2String(source.getValue());
        if (bReference || !strValue.isEmpty())
            target.setValue(strValue);
        return;
    }

    const QString strName = source.getName();
    if (bReference ? strName != pReference->getName() : !strName.isEmpty())
        target.setName(strName);
    if constexpr (!bColumn) {
        const QString strColName = source.getColName();
        if (bReference ? strColName != pReference->getColName() : !strColName.isEmpty())
            target.setColName(strColName);
    }
    const QString strText = source.getText();
    if (bReference ? strText != pReference->getText() : !strText.isEmpty())
        target.setText(strText);
}

template <typename Target>
void TransferProperties(CVXObject& source, Target& target, bool bValue, const CVXObject* pReference)
{
    constexpr bool bColumn = std::is_same<Target, VXPCol>::value;
    const bool bRef = pReference != nullptr;
    // Plain mode reads no reference; comparing with itself keeps the
    // expressions below uniform.
    const CVXObject& ref = bRef ? *pReference : source;
    // Written when: the plain-mode condition, or in reference mode the
    // difference from the reference.
    auto when = [bRef](bool bPlain, bool bDiffers) { return bRef ? bDiffers : bPlain; };

    TransferIdentity(source, target, bValue, pReference);

    // 1-4: rectangle. The page Top is the negated template Top; in reference
    // mode it is compared with the reference's Top as stored.
    const int nLeft = source.getLeft();
    if (when(true, nLeft != ref.getLeft()))
        target.setLeft(nLeft);
    const int nTop = -source.getTop();
    if (when(true, nTop != ref.getTop()))
        target.setTop(nTop);
    const int nWidth = source.getWidth();
    if (when(nWidth != 0, nWidth != ref.getWidth()))
        target.setWidth(nWidth);
    const int nHeight = source.getHeight();
    if (when(nHeight != 0, nHeight != ref.getHeight())) {
        // A continued row must stay as high as its section's object.
        if (bRef && !bColumn)
            target.setHeight(std::max(nHeight, ref.getHeight()));
        else
            target.setHeight(nHeight);
    }

    // 5-9: cell position and tag.
    if (when(source.getCellRow() > 0, source.getCellRow() != ref.getCellRow()))
        target.setCellRow(source.getCellRow());
    if (when(source.getCellCol() > 0, source.getCellCol() != ref.getCellCol()))
        target.setCellCol(source.getCellCol());
    if (when(source.getCellRow() > 0 && source.getCellSpanRows() >= 0,
             source.getCellSpanRows() != ref.getCellSpanRows()))
        target.setCellSpanRows(source.getCellSpanRows());
    if (when(source.getCellCol() > 0 && source.getCellSpanCols() >= 0,
             source.getCellSpanCols() != ref.getCellSpanCols()))
        target.setCellSpanCols(source.getCellSpanCols());
    const QString strTag = QVariant2String(source.getTag());
    if (when(!strTag.isEmpty(), source.getTag() != ref.getTag()))
        target.setTag(strTag);

    // 10-18: behaviour flags.
    if (when(source.getCalculated(), source.getCalculated() != ref.getCalculated()))
        target.setCalculated(source.getCalculated());
    if (when(source.getHeightGrow(), source.getHeightGrow() != ref.getHeightGrow()))
        target.setHeightGrow(source.getHeightGrow());
    if (when(source.getHideDuplicate(), source.getHideDuplicate() != ref.getHideDuplicate()))
        target.setHideDuplicate(source.getHideDuplicate());
    if (when(source.getPrintHide(), source.getPrintHide() != ref.getPrintHide()))
        target.setPrintHide(source.getPrintHide());
    if (when(source.getPreviewSelect(), source.getPreviewSelect() != ref.getPreviewSelect()))
        target.setPreviewSelect(source.getPreviewSelect());
    if constexpr (bColumn) {
        if (when(source.getMergeDuplicate(), source.getMergeDuplicate() != ref.getMergeDuplicate()))
            target.setMergeDuplicate(source.getMergeDuplicate());
    } else if (bRef) {
        // The working duplicates of the engine do not receive MergeDuplicate
        // through Copy; continued rows take it from their section's object
        // here, and keep it for later transfers.
        source.setMergeDuplicate(ref.getMergeDuplicate());
        target.setMergeDuplicate(source.getMergeDuplicate());
    } else if (source.getMergeDuplicate()) {
        target.setMergeDuplicate(true);
    }
    if (when(source.getAutoRowHeight(), source.getAutoRowHeight() != ref.getAutoRowHeight()))
        target.setAutoRowHeight(source.getAutoRowHeight());
    if (when(source.getKeepWhole(), source.getKeepWhole() != ref.getKeepWhole()))
        target.setKeepWhole(source.getKeepWhole());
    if (when(!source.getVisible(), source.getVisible() != ref.getVisible()))
        target.setVisible(source.getVisible());

    // 19-32: shape, font, number format, alignment, spacing.
    if (when(source.getShape() != 0, source.getShape() != ref.getShape()))
        target.setShape(source.getShape());
    if (when(source.getObjectAlign() != 0, source.getObjectAlign() != ref.getObjectAlign()))
        target.setObjectAlign(static_cast<unsigned int>(source.getObjectAlign()));
    if (when(source.getFontName() != g_strNeutralFont, source.getFontName() != ref.getFontName()))
        target.setFontName(source.getFontName());
    if (when(source.getFontSize() != g_lNeutralFontSize, source.getFontSize() != ref.getFontSize()))
        target.setFontSize(source.getFontSize());
    if (when(source.getFontBold(), source.getFontBold() != ref.getFontBold()))
        target.setFontBold(source.getFontBold());
    if (when(source.getFontItalic(), source.getFontItalic() != ref.getFontItalic()))
        target.setFontItalic(source.getFontItalic());
    if (when(source.getFontUnderline(), source.getFontUnderline() != ref.getFontUnderline()))
        target.setFontUnderline(source.getFontUnderline());
    if (when(source.getFontStrikeThrough(), source.getFontStrikeThrough() != ref.getFontStrikeThrough()))
        target.setFontStrikethrough(source.getFontStrikeThrough());
    if (when(!source.getNumberFormat().isEmpty(), source.getNumberFormat() != ref.getNumberFormat()))
        target.setNumberFormat(source.getNumberFormat());
    if (when(source.getNumberFormatType() != g_nNeutralFormatType,
             source.getNumberFormatType() != ref.getNumberFormatType()))
        target.setFormatType(static_cast<unsigned int>(source.getNumberFormatType()));
    if (when(source.getVXAlign() != g_nNeutralAlign, source.getVXAlign() != ref.getVXAlign()))
        target.setAlign(static_cast<unsigned int>(source.getVXAlign()));
    if (when(source.getMultiRow(), source.getMultiRow() != ref.getMultiRow()))
        target.setMultiRow(source.getMultiRow());
    if (when(source.getSpacingRow() != 0, source.getSpacingRow() != ref.getSpacingRow()))
        target.setSpacingRow(Narrow(source.getSpacingRow()));
    if (when(source.getSpacingCol() != 0, source.getSpacingCol() != ref.getSpacingCol()))
        target.setSpacingCol(Narrow(source.getSpacingCol()));

    // 33-36: text margins, twips to pixels.
    if (when(source.getMarginLeft() > 0, source.getMarginLeft() != ref.getMarginLeft()))
        target.setMarginLeft(MarginToPixels(source.getMarginLeft()));
    if (when(source.getMarginRight() > 0, source.getMarginRight() != ref.getMarginRight()))
        target.setMarginRight(MarginToPixels(source.getMarginRight()));
    if (when(source.getMarginTop() > 0, source.getMarginTop() != ref.getMarginTop()))
        target.setMarginTop(MarginToPixels(source.getMarginTop()));
    if (when(source.getMarginBottom() > 0, source.getMarginBottom() != ref.getMarginBottom()))
        target.setMarginBottom(MarginToPixels(source.getMarginBottom()));

    // 37-45: colours and borders. The page object's single-border setters also
    // give all four sides the template's border.
    if (when(source.getForeColor() != 0, source.getForeColor() != ref.getForeColor()))
        target.setForeColor(source.getForeColor());
    // The colour is written again with the style, whose opacity it carries.
    const bool bBackColor = when(source.getBackColor() != g_ulNeutralBackColor,
                                 source.getBackColor() != ref.getBackColor());
    const bool bBackStyle = when(source.getBackStyle() != g_nNeutralBackStyle,
                                 source.getBackStyle() != ref.getBackStyle());
    if (bBackColor || bBackStyle)
        target.setBackColor(TemplateFillColor(static_cast<qint64>(source.getBackColor()), source.getBackStyle()));
    if (bBackStyle)
        target.setBackStyle(source.getBackStyle());
    if (when(source.getBorderStyle() != 0, source.getBorderStyle() != ref.getBorderStyle()))
        target.setBorderStyle(Narrow(source.getBorderStyle()));
    if constexpr (bColumn)
        target.setBorderDirection(source.getBorderDirection());
    else
        target.setBorderDirection(Narrow(source.getBorderDirection()));
    if (when(source.getBorderWidth() != g_nNeutralBorderWidth, source.getBorderWidth() != ref.getBorderWidth()))
        target.setBorderWidth(source.getBorderWidth());
    if (when(true, source.getBorderColor() != ref.getBorderColor()))
        target.setBorderColor(source.getBorderColor());
    if (when(source.getBorder3D(), source.getBorder3D() != ref.getBorder3D()))
        target.setBorder3D(source.getBorder3D() ? 1 : 0);
    if (when(source.getShadow(), source.getShadow() != ref.getShadow()))
        target.setShadow(source.getShadow() ? 1 : 0);

    // 46-53: effects, stretch, page break, lines.
    if (when(source.getEffect() != 0, source.getEffect() != ref.getEffect()))
        target.setEffect(Narrow(source.getEffect()));
    if (when(source.getEffectBefore() != 0, source.getEffectBefore() != ref.getEffectBefore()))
        target.setEffectBefore(Narrow(source.getEffectBefore()));
    if (when(source.getEffectAfter() != 0, source.getEffectAfter() != ref.getEffectAfter()))
        target.setEffectAfter(Narrow(source.getEffectAfter()));
    if (when(source.getStretch(), source.getStretch() != ref.getStretch()))
        target.setStretch(source.getStretch());
    if (when(source.getPageBreak() != 0, source.getPageBreak() != ref.getPageBreak()))
        target.setPageBreak(Narrow(source.getPageBreak()));
    if (when(source.getLineSlant() != 0, source.getLineSlant() != ref.getLineSlant()))
        target.setLineSlant(Narrow(source.getLineSlant()));
    if (when(source.getLineArrowBegin(), source.getLineArrowBegin() != ref.getLineArrowBegin()))
        target.setLineArrowBegin(source.getLineArrowBegin());
    // Written whenever set, in both modes, without comparison.
    if (source.getLineArrowEnd())
        target.setLineArrowEnd(true);
}

}  // namespace

void CVXObject::clone2VXPO(VXPObject* pTarget, bool bValue, CVXObject* pReference)
{
    if (!pTarget)
        return;
    VXPObject& cell = m_PageStyles.Begin(*pTarget);
    TransferProperties(*this, cell, bValue, pReference);
    // 54: always, in both modes. An empty template picture leaves the page
    // object's picture as it is.
    cell.setPicture(getPicture());
    m_PageStyles.Finish(*pTarget);
}

void CVXObject::clone2VXPCol(VXPCol& column, bool bValue, CVXObject* pReference)
{
    // A column has no picture.
    TransferProperties(*this, column, bValue, pReference);
}
