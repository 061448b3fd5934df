#pragma once
// A placed template object (text or field box, shape, line, picture), its
// picture and the owning list of such objects.
//
// Units: twips, y upward. An object whose top edge lies d twips below the top
// of its section has Top = -d, and Bottom = Top - height, so Top >= Bottom.

#include "model/CObjectArray.h"
#include "model/VXReport/VXRReport/VXREnums.h"
#include "model/pages/VXPStyleShare.h"

#include <QString>
#include <QVariant>

#include <memory>

class QDomElement;
class VXPCol;
class VXPObject;

// Picture part of a template object, shared by the object, its copies and the
// page objects made from it: a value set on it is seen by every holder.
class VXPicture
{
public:
    VXPicture() = default;

    // Calculated from the "Calculated" attribute, Data from the element's text
    // (CDATA unchanged). Steps element on to its next sibling, as the cursor
    // readers do. A null element changes nothing.
    void readXml(QDomElement& element);

    const QString& getData() const { return m_strData; }
    void setData(const QString& strData) { m_strData = strData; }
    bool getCalculated() const { return m_bCalculated; }
    void setCalculated(bool bCalculated) { m_bCalculated = bCalculated; }
    const QVariant& getValue() const { return m_value; }
    void setValue(const QVariant& value) { m_value = value; }

private:
    QString m_strData;          // image reference, or an expression when calculated
    QVariant m_value;           // evaluated picture value
    bool m_bCalculated = false;
};

class CVXObject
{
public:
    CVXObject() = default;
    virtual ~CVXObject() = default;

    // Reads the attributes of element, then its first "Picture" child. Every
    // property with an attribute is overwritten, so after reading the reader
    // defaults apply (Align 0, ObjectAlign 0, BorderDirection 0, FontName "宋体").
    // A null element changes nothing.
    void readXML(QDomElement& element);

    // Copies this object's properties into pTarget (nothing for null). Visible,
    // PrintHide, MergeDuplicate, BorderDirection, AutoRowHeight and the cell,
    // selection and spacing properties keep the target's values; the picture
    // is shared, not duplicated.
    void Copy(CVXObject* pTarget) const;

    void SetRectLogic(int nLeft, int nTop, int nRight, int nBottom);
    void GetRectLogic(int& nLeft, int& nTop, int& nRight, int& nBottom) const;
    int getWidth() const { return m_nRight - m_nLeft; }
    int getHeight() const { return m_nTop - m_nBottom; }
    void EditText(long) {}

    // Conversion into page objects and text fitting live with the page objects.
    void clone2VXPO(VXPObject* pTarget, bool bValue, CVXObject* pReference);
    void clone2VXPCol(VXPCol& column, bool bValue, CVXObject* pReference);
    long TestDrawHeight(short nMode, long nRoom, long& nHeight, QString* pRest, short& nOverflow);

    VXAlignEnum getVXAlign() const { return static_cast<VXAlignEnum>(m_nAlign); }
    void setVXAlign(VXAlignEnum eAlign) { m_nAlign = eAlign; }
    bool getAutoRowHeight() const { return m_bAutoRowHeight; }
    void setAutoRowHeight(bool b) { m_bAutoRowHeight = b; }
    unsigned long getBackColor() const { return m_nBackColor; }
    void setBackColor(unsigned long nColor) { m_nBackColor = nColor; }
    int getBackStyle() const { return m_nBackStyle; }
    void setBackStyle(int n) { m_nBackStyle = n; }
    bool getBorder3D() const { return m_bBorder3D; }
    void setBorder3D(bool b) { m_bBorder3D = b; }
    unsigned long getBorderColor() const { return m_nBorderColor; }
    void setBorderColor(unsigned long nColor) { m_nBorderColor = nColor; }
    int getBorderStyle() const { return m_nBorderStyle; }
    void setBorderStyle(int n) { m_nBorderStyle = n; }
    int getBorderDirection() const { return m_nBorderDirection; }
    void setBorderDirection(int n) { m_nBorderDirection = n; }
    int getBorderWidth() const { return m_nBorderWidth; }
    void setBorderWidth(int n) { m_nBorderWidth = n; }
    bool getCalculated() const { return m_bCalculated; }
    void setCalculated(bool b) { m_bCalculated = b; }
    long getCellCol() const { return m_nCellCol; }
    void setCellCol(long n) { m_nCellCol = n; }
    long getCellRow() const { return m_nCellRow; }
    void setCellRow(long n) { m_nCellRow = n; }
    long getCellShrinkCols() const { return m_nCellShrinkCols; }
    void setCellShrinkCols(long n) { m_nCellShrinkCols = n; }
    long getCellSpanCols() const { return m_nCellSpanCols; }
    void setCellSpanCols(long n) { m_nCellSpanCols = n; }
    long getCellSpanRows() const { return m_nCellSpanRows; }
    void setCellSpanRows(long n) { m_nCellSpanRows = n; }
    int getEffect() const { return m_nEffect; }
    void setEffect(int n) { m_nEffect = n; }
    int getEffectAfter() const { return m_nEffectAfter; }
    void setEffectAfter(int n) { m_nEffectAfter = n; }
    int getEffectBefore() const { return m_nEffectBefore; }
    void setEffectBefore(int n) { m_nEffectBefore = n; }
    bool getFontBold() const { return m_bFontBold; }
    void setFontBold(bool b) { m_bFontBold = b; }
    bool getFontItalic() const { return m_bFontItalic; }
    void setFontItalic(bool b) { m_bFontItalic = b; }
    QString getFontName() const { return m_strFontName; }
    void setFontName(const QString& str) { m_strFontName = str; }
    long getFontSize() const { return m_nFontSize; }
    void setFontSize(long n) { m_nFontSize = n; }
    bool getFontStrikeThrough() const { return m_bFontStrikeThrough; }
    void setFontStrikeThrough(bool b) { m_bFontStrikeThrough = b; }
    bool getFontUnderline() const { return m_bFontUnderline; }
    void setFontUnderline(bool b) { m_bFontUnderline = b; }
    unsigned long getForeColor() const { return m_nForeColor; }
    void setForeColor(unsigned long nColor) { m_nForeColor = nColor; }
    bool getHeightGrow() const { return m_bHeightGrow; }
    void setHeightGrow(bool b) { m_bHeightGrow = b; }
    bool getHideDuplicate() const { return m_bHideDuplicate; }
    void setHideDuplicate(bool b) { m_bHideDuplicate = b; }
    bool getPrintHide() const { return m_bPrintHide; }
    void setPrintHide(bool b) { m_bPrintHide = b; }
    bool getIsCell() const { return m_bIsCell; }
    void setIsCell(bool b) { m_bIsCell = b; }
    bool getKeepWhole() const { return m_bKeepWhole; }
    void setKeepWhole(bool b) { m_bKeepWhole = b; }
    bool getLineArrowBegin() const { return m_bLineArrowBegin; }
    void setLineArrowBegin(bool b) { m_bLineArrowBegin = b; }
    bool getLineArrowEnd() const { return m_bLineArrowEnd; }
    void setLineArrowEnd(bool b) { m_bLineArrowEnd = b; }
    int getLineSlant() const { return m_nLineSlant; }
    void setLineSlant(int n) { m_nLineSlant = n; }
    int getRowSpacing() const { return m_nRowSpacing; }
    void setRowSpacing(const int& n) { m_nRowSpacing = n; }
    int getMarginBottom() const { return m_nMarginBottom; }
    void setMarginBottom(int n) { m_nMarginBottom = n; }
    int getMarginLeft() const { return m_nMarginLeft; }
    void setMarginLeft(int n) { m_nMarginLeft = n; }
    int getMarginRight() const { return m_nMarginRight; }
    void setMarginRight(int n) { m_nMarginRight = n; }
    int getMarginTop() const { return m_nMarginTop; }
    void setMarginTop(int n) { m_nMarginTop = n; }
    bool getMergeDuplicate() const { return m_bMergeDuplicate; }
    void setMergeDuplicate(bool b) { m_bMergeDuplicate = b; }
    bool getMultiRow() const { return m_bMultiRow; }
    void setMultiRow(bool b) { m_bMultiRow = b; }
    QString getName() const { return m_strName; }
    void setName(const QString& str) { m_strName = str; }
    QString getColName() const { return m_strColName; }
    void setColName(const QString& str) { m_strColName = str; }
    QString getNumberFormat() const { return m_strNumberFormat; }
    void setNumberFormat(const QString& str) { m_strNumberFormat = str; }
    int getNumberFormatType() const { return m_nNumberFormatType; }
    void setNumberFormatType(int n) { m_nNumberFormatType = n; }
    int getObjectAlign() const { return m_nObjectAlign; }
    void setObjectAlign(int n) { m_nObjectAlign = n; }
    VXRPageBreakEnum getPageBreak() const { return static_cast<VXRPageBreakEnum>(m_nPageBreak); }
    void setPageBreak(VXRPageBreakEnum e) { m_nPageBreak = e; }
    const std::shared_ptr<VXPicture>& getPicture() const { return m_pPicture; }
    void setPicture(const std::shared_ptr<VXPicture>& pPicture) { m_pPicture = pPicture; }
    QString getPictureFile() const { return m_strPictureFile; }
    void setPictureFile(const QString& str) { m_strPictureFile = str; }
    int getPictureNo() const { return m_nPictureNo; }
    void setPictureNo(int n) { m_nPictureNo = n; }
    bool getPreviewSelect() const { return m_bPreviewSelect; }
    void setPreviewSelect(bool b) { m_bPreviewSelect = b; }
    bool getSelected() const { return m_bSelected; }
    void setSelected(bool b) { m_bSelected = b; }
    bool getShadow() const { return m_bShadow; }
    void setShadow(bool b) { m_bShadow = b; }
    VXShapeEnum getShape() const { return static_cast<VXShapeEnum>(m_nShape); }
    void setShape(VXShapeEnum e) { m_nShape = e; }
    int getSpacingCol() const { return m_nSpacingCol; }
    void setSpacingCol(int n) { m_nSpacingCol = n; }
    int getSpacingRow() const { return m_nSpacingRow; }
    void setSpacingRow(int n) { m_nSpacingRow = n; }
    bool getStretch() const { return m_bStretch; }
    void setStretch(bool b) { m_bStretch = b; }
    QVariant getTag() const { return m_tag; }
    void setTag(const QVariant& tag) { m_tag = tag; }
    QString getText() const { return m_strText; }
    void setText(const QString& str) { m_strText = str; }
    const QVariant& getValue() const { return m_value; }
    void setValue(const QVariant& value) { m_value = value; }
    bool getVisible() const { return m_bVisible; }
    void setVisible(bool b) { m_bVisible = b; }
    int getLeft() const { return m_nLeft; }
    void setLeft(int n) { m_nLeft = n; }
    int getTop() const { return m_nTop; }
    void setTop(int n) { m_nTop = n; }
    int getBottom() const { return m_nBottom; }
    void setBottom(int n) { m_nBottom = n; }
    int getRight() const { return m_nRight; }
    void setRight(int n) { m_nRight = n; }

private:
    int m_nAlign = VXAlignLeft;                 // VXAlignEnum bits
    bool m_bAutoRowHeight = false;
    unsigned long m_nBackColor = 0xFFFFFF;      // 0x00BBGGRR
    int m_nBackStyle = 1;
    bool m_bBorder3D = false;
    unsigned long m_nBorderColor = 0;
    int m_nBorderStyle = 0;
    int m_nBorderDirection = 15;
    int m_nBorderWidth = 12;                    // twips
    bool m_bCalculated = false;                 // Text is an expression
    long m_nCellCol = 1;
    long m_nCellRow = 1;
    long m_nCellShrinkCols = -99;
    long m_nCellSpanCols = 1;
    long m_nCellSpanRows = 1;
    int m_nEffect = 0;
    int m_nEffectAfter = 0;
    int m_nEffectBefore = 0;
    bool m_bFontBold = false;
    bool m_bFontItalic = false;
    QString m_strFontName;
    long m_nFontSize = 9;                       // points
    bool m_bFontStrikeThrough = false;
    bool m_bFontUnderline = false;
    unsigned long m_nForeColor = 0;
    bool m_bHeightGrow = false;
    bool m_bHideDuplicate = false;
    bool m_bPrintHide = false;
    bool m_bIsCell = false;
    bool m_bKeepWhole = false;
    bool m_bLineArrowBegin = false;
    bool m_bLineArrowEnd = false;
    int m_nLineSlant = 0;
    int m_nRowSpacing = 0;
    int m_nMarginBottom = 0;                    // twips
    int m_nMarginLeft = 0;
    int m_nMarginRight = 0;
    int m_nMarginTop = 0;
    bool m_bMergeDuplicate = false;
    bool m_bMultiRow = false;
    QString m_strName;
    QString m_strColName;                       // detail column the object belongs to
    QString m_strNumberFormat;
    int m_nNumberFormatType = 0;
    int m_nObjectAlign = 17;
    int m_nPageBreak = VXRPageBreakNone;
    std::shared_ptr<VXPicture> m_pPicture;
    QString m_strPictureFile;
    int m_nPictureNo = 0;
    bool m_bPreviewSelect = false;
    bool m_bSelected = false;
    bool m_bShadow = false;
    int m_nShape = VXShapeRectangle;
    int m_nSpacingCol = 0;                      // twips between two characters when measuring
    int m_nSpacingRow = 0;
    bool m_bStretch = false;
    QVariant m_tag;
    QString m_strText;                          // text, or expression when calculated
    QVariant m_value;                           // evaluated result that is printed
    bool m_bVisible = true;
    int m_nLeft = 0;                            // twips
    int m_nTop = 0;                             // twips, y up
    int m_nBottom = 0;
    int m_nRight = 0;
    VXPStyleShare m_PageStyles;                 // the cells made from this object share properties
};

// Owning list of template objects; each is deleted through its virtual destructor.
class CVXObjects : public CObjectArray<CVXObject*>
{
public:
    CVXObjects() = default;
    ~CVXObjects() override { CVXObjects::removeAll(); }
    void removeAll() override { CObjectArray<CVXObject*>::removeAll(); }
};
