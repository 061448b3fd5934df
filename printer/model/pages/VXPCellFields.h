#pragma once
// The properties a page cell and a table column share, with the same types
// and defaults: identity and value, table position, alignment, font, margins,
// behaviour and effects. Margins are in pixels.

#include "model/pages/VXPBase.h"

#include <QString>

class VXPCellFields
{
public:
    long getCellRow() const { return m_lCellRow; }
    void setCellRow(long lCellRow) { m_lCellRow = StoreLong(lCellRow); }
    long getCellCol() const { return m_lCellCol; }
    void setCellCol(long lCellCol) { m_lCellCol = StoreLong(lCellCol); }
    long getCellSpanRows() const { return m_lCellSpanRows; }
    void setCellSpanRows(long lCellSpanRows) { m_lCellSpanRows = StoreLong(lCellSpanRows); }
    long getCellSpanCols() const { return m_lCellSpanCols; }
    void setCellSpanCols(long lCellSpanCols) { m_lCellSpanCols = StoreLong(lCellSpanCols); }
    bool getCalculated() const { return m_bCalculated; }
    void setCalculated(bool bCalculated) { m_bCalculated = bCalculated; }
    QString getText() const { return m_strText; }
    void setText(const QString& strText) { m_strText = strText; }
    QString getValue() const { return m_strValue; }
    void setValue(const QString& strValue) { m_strValue = strValue; }
    QString getTag() const { return m_strTag; }
    void setTag(const QString& strTag) { m_strTag = strTag; }
    QString getName() const { return m_strName; }
    void setName(const QString& strName) { m_strName = strName; }
    QString getNumberFormat() const { return m_strNumberFormat; }
    void setNumberFormat(const QString& strNumberFormat) { m_strNumberFormat = strNumberFormat; }
    unsigned int getFormatType() const { return m_uFormatType; }
    void setFormatType(unsigned int uFormatType) { m_uFormatType = uFormatType; }
    QString getFontName() const { return m_strFontName; }
    void setFontName(const QString& strFontName) { m_strFontName = strFontName; }
    bool getHeightGrow() const { return m_bHeightGrow; }
    void setHeightGrow(bool bHeightGrow) { m_bHeightGrow = bHeightGrow; }
    bool getHideDuplicate() const { return m_bHideDuplicate; }
    void setHideDuplicate(bool bHideDuplicate) { m_bHideDuplicate = bHideDuplicate; }
    bool getPrintHide() const { return m_bPrintHide; }
    void setPrintHide(bool bPrintHide) { m_bPrintHide = bPrintHide; }
    bool getPreviewSelect() const { return m_bPreviewSelect; }
    void setPreviewSelect(bool bPreviewSelect) { m_bPreviewSelect = bPreviewSelect; }
    bool getLock() const { return m_bLock; }
    void setLock(bool bLock) { m_bLock = bLock; }
    bool getMergeDuplicate() const { return m_bMergeDuplicate; }
    void setMergeDuplicate(bool bMergeDuplicate) { m_bMergeDuplicate = bMergeDuplicate; }
    bool getAutoRowHeight() const { return m_bAutoRowHeight; }
    void setAutoRowHeight(bool bAutoRowHeight) { m_bAutoRowHeight = bAutoRowHeight; }
    bool getKeepWhole() const { return m_bKeepWhole; }
    void setKeepWhole(bool bKeepWhole) { m_bKeepWhole = bKeepWhole; }
    bool getVisible() const { return m_bVisible; }
    void setVisible(bool bVisible) { m_bVisible = bVisible; }
    int getShape() const { return m_nShape; }
    void setShape(int nShape) { m_nShape = nShape; }
    unsigned int getObjectAlign() const { return m_uObjectAlign; }
    void setObjectAlign(unsigned int uObjectAlign) { m_uObjectAlign = uObjectAlign; }
    unsigned int getDesignAlign() const { return m_uDesignAlign; }
    void setDesignAlign(unsigned int uDesignAlign) { m_uDesignAlign = uDesignAlign; }
    unsigned int getAlign() const { return m_uAlign; }
    void setAlign(unsigned int uAlign) { m_uAlign = uAlign; }
    bool getMultiRow() const { return m_bMultiRow; }
    void setMultiRow(bool bMultiRow) { m_bMultiRow = bMultiRow; }
    short getSpacingRow() const { return m_nSpacingRow; }
    void setSpacingRow(short nSpacingRow) { m_nSpacingRow = nSpacingRow; }
    short getSpacingCol() const { return m_nSpacingCol; }
    void setSpacingCol(short nSpacingCol) { m_nSpacingCol = nSpacingCol; }
    long getMarginLeft() const { return m_lMarginLeft; }
    void setMarginLeft(long lMarginLeft) { m_lMarginLeft = StoreLong(lMarginLeft); }
    long getMarginRight() const { return m_lMarginRight; }
    void setMarginRight(long lMarginRight) { m_lMarginRight = StoreLong(lMarginRight); }
    long getMarginTop() const { return m_lMarginTop; }
    void setMarginTop(long lMarginTop) { m_lMarginTop = StoreLong(lMarginTop); }
    long getMarginBottom() const { return m_lMarginBottom; }
    void setMarginBottom(long lMarginBottom) { m_lMarginBottom = StoreLong(lMarginBottom); }
    long getFontSize() const { return m_lFontSize; }
    void setFontSize(long lFontSize) { m_lFontSize = StoreLong(lFontSize); }
    bool getFontBold() const { return m_bFontBold; }
    void setFontBold(bool bFontBold) { m_bFontBold = bFontBold; }
    bool getFontItalic() const { return m_bFontItalic; }
    void setFontItalic(bool bFontItalic) { m_bFontItalic = bFontItalic; }
    bool getFontUnderline() const { return m_bFontUnderline; }
    void setFontUnderline(bool bFontUnderline) { m_bFontUnderline = bFontUnderline; }
    bool getFontStrikethrough() const { return m_bFontStrikethrough; }
    void setFontStrikethrough(bool bFontStrikethrough) { m_bFontStrikethrough = bFontStrikethrough; }
    short getBorder3D() const { return m_nBorder3D; }
    void setBorder3D(short nBorder3D) { m_nBorder3D = nBorder3D; }
    short getShadow() const { return m_nShadow; }
    void setShadow(short nShadow) { m_nShadow = nShadow; }
    short getEffect() const { return m_nEffect; }
    void setEffect(short nEffect) { m_nEffect = nEffect; }
    short getEffectBefore() const { return m_nEffectBefore; }
    void setEffectBefore(short nEffectBefore) { m_nEffectBefore = nEffectBefore; }
    short getEffectAfter() const { return m_nEffectAfter; }
    void setEffectAfter(short nEffectAfter) { m_nEffectAfter = nEffectAfter; }
    bool getStretch() const { return m_bStretch; }
    void setStretch(bool bStretch) { m_bStretch = bStretch; }
    short getPageBreak() const { return m_nPageBreak; }
    void setPageBreak(short nPageBreak) { m_nPageBreak = nPageBreak; }
    short getLineSlant() const { return m_nLineSlant; }
    void setLineSlant(short nLineSlant) { m_nLineSlant = nLineSlant; }
    short getPictureNo() const { return m_nPictureNo; }
    void setPictureNo(short nPictureNo) { m_nPictureNo = nPictureNo; }


private:
    // Widest first, so the fields carry no padding.
    QString m_strText;
    QString m_strValue;
    QString m_strTag;
    QString m_strName;
    QString m_strNumberFormat;
    QString m_strFontName{QStringLiteral("宋体")};
    qint32 m_lCellRow = 0;
    qint32 m_lCellCol = 0;
    qint32 m_lCellSpanRows = 0;
    qint32 m_lCellSpanCols = 0;
    unsigned int m_uFormatType = 0;
    int m_nShape = 0;
    unsigned int m_uObjectAlign = 0;
    unsigned int m_uDesignAlign = 0;
    unsigned int m_uAlign = 0;
    qint32 m_lMarginLeft = 0;
    qint32 m_lMarginRight = 0;
    qint32 m_lMarginTop = 0;
    qint32 m_lMarginBottom = 0;
    qint32 m_lFontSize = 9;
    short m_nSpacingRow = 0;
    short m_nSpacingCol = 0;
    short m_nBorder3D = 0;
    short m_nShadow = 0;
    short m_nEffect = 0;
    short m_nEffectBefore = 0;
    short m_nEffectAfter = 0;
    short m_nPageBreak = 0;
    short m_nLineSlant = 0;
    short m_nPictureNo = 0;
    bool m_bCalculated = false;
    bool m_bHeightGrow = false;
    bool m_bHideDuplicate = false;
    bool m_bPrintHide = false;
    bool m_bPreviewSelect = false;
    bool m_bLock = false;
    bool m_bMergeDuplicate = false;
    bool m_bAutoRowHeight = false;
    bool m_bKeepWhole = false;
    bool m_bVisible = true;
    bool m_bMultiRow = false;
    bool m_bFontBold = false;
    bool m_bFontItalic = false;
    bool m_bFontUnderline = false;
    bool m_bFontStrikethrough = false;
    bool m_bStretch = false;
};
