/*
 * Keeps the value string in the object and the remaining properties in a reference-counted block
 * behind d. Getters read straight through that pointer; each setter except setValue goes through
 * setField, which compares first, then detaches a shared block and writes. Copying the object
 * copies the value and the pointer, so copies stay on one block until a setter changes one of
 * them. Fields holds the properties with their defaults and an equality test over them; Data adds
 * the reference count.
 */
#pragma once
// The properties a page cell and a table column share, with the same types
// and defaults: identity and value, table position, alignment, font, margins,
// behaviour and effects. Margins are in pixels.

#include "model/pages/VXPBase.h"

#include <QSharedData>
#include <QString>
#include <tuple>

class VXPStyleShare;

// The properties are shared: a long report holds about a million cells, most
// of them alike but for their value, so cells made alike share one immutable
// block and a setter that changes a property gives its cell a copy of its own.
// The value is each cell's own.
class VXPCellFields
{
public:
    // The getters dereference d without a null check, relying on Defaults() having filled it;
    // reading through this pointer never copies the block.
    long getCellRow() const { return d->m_lCellRow; }
    // StoreLong clamps before setField compares. Where long has 64 bits, 3000000000 is stored as
    // 2147483647, and setting 3000000000 again finds that same number and changes nothing.
    void setCellRow(long lCellRow) { setField(&Fields::m_lCellRow, StoreLong(lCellRow)); }
    long getCellCol() const { return d->m_lCellCol; }
    void setCellCol(long lCellCol) { setField(&Fields::m_lCellCol, StoreLong(lCellCol)); }
    long getCellSpanRows() const { return d->m_lCellSpanRows; }
    void setCellSpanRows(long lCellSpanRows) { setField(&Fields::m_lCellSpanRows, StoreLong(lCellSpanRows)); }
    long getCellSpanCols() const { return d->m_lCellSpanCols; }
    void setCellSpanCols(long lCellSpanCols) { setField(&Fields::m_lCellSpanCols, StoreLong(lCellSpanCols)); }
    bool getCalculated() const { return d->m_bCalculated; }
    void setCalculated(bool bCalculated) { setField(&Fields::m_bCalculated, bCalculated); }
    QString getText() const { return d->m_strText; }
    // The text sits in the shared block, unlike the value, so giving a cell a different text costs
    // it a block of its own.
    void setText(const QString& strText) { setField(&Fields::m_strText, strText); }
    // The value: each cell's own.
    QString getValue() const { return m_strValue; }
    // Bypasses setField because the value is outside the block: a thousand copies of one cell can
    // each get another value and still share a single block.
    void setValue(const QString& strValue) { m_strValue = strValue; }
    QString getTag() const { return d->m_strTag; }
    void setTag(const QString& strTag) { setField(&Fields::m_strTag, strTag); }
    QString getName() const { return d->m_strName; }
    void setName(const QString& strName) { setField(&Fields::m_strName, strName); }
    QString getNumberFormat() const { return d->m_strNumberFormat; }
    void setNumberFormat(const QString& strNumberFormat) { setField(&Fields::m_strNumberFormat, strNumberFormat); }
    unsigned int getFormatType() const { return d->m_uFormatType; }
    void setFormatType(unsigned int uFormatType) { setField(&Fields::m_uFormatType, uFormatType); }
    QString getFontName() const { return d->m_strFontName; }
    void setFontName(const QString& strFontName) { setField(&Fields::m_strFontName, strFontName); }
    bool getHeightGrow() const { return d->m_bHeightGrow; }
    void setHeightGrow(bool bHeightGrow) { setField(&Fields::m_bHeightGrow, bHeightGrow); }
    bool getHideDuplicate() const { return d->m_bHideDuplicate; }
    void setHideDuplicate(bool bHideDuplicate) { setField(&Fields::m_bHideDuplicate, bHideDuplicate); }
    bool getPrintHide() const { return d->m_bPrintHide; }
    void setPrintHide(bool bPrintHide) { setField(&Fields::m_bPrintHide, bPrintHide); }
    bool getPreviewSelect() const { return d->m_bPreviewSelect; }
    void setPreviewSelect(bool bPreviewSelect) { setField(&Fields::m_bPreviewSelect, bPreviewSelect); }
    bool getLock() const { return d->m_bLock; }
    void setLock(bool bLock) { setField(&Fields::m_bLock, bLock); }
    bool getMergeDuplicate() const { return d->m_bMergeDuplicate; }
    void setMergeDuplicate(bool bMergeDuplicate) { setField(&Fields::m_bMergeDuplicate, bMergeDuplicate); }
    bool getAutoRowHeight() const { return d->m_bAutoRowHeight; }
    void setAutoRowHeight(bool bAutoRowHeight) { setField(&Fields::m_bAutoRowHeight, bAutoRowHeight); }
    bool getKeepWhole() const { return d->m_bKeepWhole; }
    void setKeepWhole(bool bKeepWhole) { setField(&Fields::m_bKeepWhole, bKeepWhole); }
    bool getVisible() const { return d->m_bVisible; }
    void setVisible(bool bVisible) { setField(&Fields::m_bVisible, bVisible); }
    int getShape() const { return d->m_nShape; }
    void setShape(int nShape) { setField(&Fields::m_nShape, nShape); }
    unsigned int getObjectAlign() const { return d->m_uObjectAlign; }
    void setObjectAlign(unsigned int uObjectAlign) { setField(&Fields::m_uObjectAlign, uObjectAlign); }
    unsigned int getDesignAlign() const { return d->m_uDesignAlign; }
    void setDesignAlign(unsigned int uDesignAlign) { setField(&Fields::m_uDesignAlign, uDesignAlign); }
    unsigned int getAlign() const { return d->m_uAlign; }
    void setAlign(unsigned int uAlign) { setField(&Fields::m_uAlign, uAlign); }
    bool getMultiRow() const { return d->m_bMultiRow; }
    void setMultiRow(bool bMultiRow) { setField(&Fields::m_bMultiRow, bMultiRow); }
    // The parameter is already a short, so a wider argument is narrowed by the conversion at the
    // call and does not saturate as the long properties do.
    short getSpacingRow() const { return d->m_nSpacingRow; }
    void setSpacingRow(short nSpacingRow) { setField(&Fields::m_nSpacingRow, nSpacingRow); }
    short getSpacingCol() const { return d->m_nSpacingCol; }
    void setSpacingCol(short nSpacingCol) { setField(&Fields::m_nSpacingCol, nSpacingCol); }
    long getMarginLeft() const { return d->m_lMarginLeft; }
    // Only the 32-bit limits are enforced, so a negative margin is stored as given.
    void setMarginLeft(long lMarginLeft) { setField(&Fields::m_lMarginLeft, StoreLong(lMarginLeft)); }
    long getMarginRight() const { return d->m_lMarginRight; }
    void setMarginRight(long lMarginRight) { setField(&Fields::m_lMarginRight, StoreLong(lMarginRight)); }
    long getMarginTop() const { return d->m_lMarginTop; }
    void setMarginTop(long lMarginTop) { setField(&Fields::m_lMarginTop, StoreLong(lMarginTop)); }
    long getMarginBottom() const { return d->m_lMarginBottom; }
    void setMarginBottom(long lMarginBottom) { setField(&Fields::m_lMarginBottom, StoreLong(lMarginBottom)); }
    long getFontSize() const { return d->m_lFontSize; }
    void setFontSize(long lFontSize) { setField(&Fields::m_lFontSize, StoreLong(lFontSize)); }
    bool getFontBold() const { return d->m_bFontBold; }
    void setFontBold(bool bFontBold) { setField(&Fields::m_bFontBold, bFontBold); }
    bool getFontItalic() const { return d->m_bFontItalic; }
    void setFontItalic(bool bFontItalic) { setField(&Fields::m_bFontItalic, bFontItalic); }
    bool getFontUnderline() const { return d->m_bFontUnderline; }
    void setFontUnderline(bool bFontUnderline) { setField(&Fields::m_bFontUnderline, bFontUnderline); }
    bool getFontStrikethrough() const { return d->m_bFontStrikethrough; }
    void setFontStrikethrough(bool bFontStrikethrough) { setField(&Fields::m_bFontStrikethrough, bFontStrikethrough); }
    short getBorder3D() const { return d->m_nBorder3D; }
    void setBorder3D(short nBorder3D) { setField(&Fields::m_nBorder3D, nBorder3D); }
    short getShadow() const { return d->m_nShadow; }
    void setShadow(short nShadow) { setField(&Fields::m_nShadow, nShadow); }
    short getEffect() const { return d->m_nEffect; }
    void setEffect(short nEffect) { setField(&Fields::m_nEffect, nEffect); }
    short getEffectBefore() const { return d->m_nEffectBefore; }
    void setEffectBefore(short nEffectBefore) { setField(&Fields::m_nEffectBefore, nEffectBefore); }
    short getEffectAfter() const { return d->m_nEffectAfter; }
    void setEffectAfter(short nEffectAfter) { setField(&Fields::m_nEffectAfter, nEffectAfter); }
    bool getStretch() const { return d->m_bStretch; }
    void setStretch(bool bStretch) { setField(&Fields::m_bStretch, bStretch); }
    short getPageBreak() const { return d->m_nPageBreak; }
    void setPageBreak(short nPageBreak) { setField(&Fields::m_nPageBreak, nPageBreak); }
    short getLineSlant() const { return d->m_nLineSlant; }
    void setLineSlant(short nLineSlant) { setField(&Fields::m_nLineSlant, nLineSlant); }
    short getPictureNo() const { return d->m_nPictureNo; }
    void setPictureNo(short nPictureNo) { setField(&Fields::m_nPictureNo, nPictureNo); }

private:
    // This friend can reach d without going through setField, so the rule that a block in use by
    // several cells is not written in place has to be kept there as well.
    friend class VXPStyleShare;

    // The properties apart from the reference count, so that a block its
    // cell owns alone can be overwritten in place.
    struct Fields
    {
        // Members run from wide to narrow (strings, 32-bit numbers, shorts, flags), which avoids
        // padding between the groups.
        QString m_strText;
        QString m_strTag;
        QString m_strName;
        QString m_strNumberFormat;
        QString m_strFontName{QStringLiteral("宋体")};
        // The long properties need a field as wide as StoreLong's result. In a short, setField's
        // cast would turn 70000 into 4464 without any saturation.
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
        // The flags must stay whole bools: setField takes a pointer to member, which cannot point
        // to a bit-field.
        bool m_bCalculated = false;
        bool m_bHeightGrow = false;
        bool m_bHideDuplicate = false;
        bool m_bPrintHide = false;
        bool m_bPreviewSelect = false;
        bool m_bLock = false;
        bool m_bMergeDuplicate = false;
        bool m_bAutoRowHeight = false;
        bool m_bKeepWhole = false;
        // The one flag that starts true, so setVisible(true) on a new cell does nothing, while
        // setVisible(false) gives the cell its own block.
        bool m_bVisible = true;
        bool m_bMultiRow = false;
        bool m_bFontBold = false;
        bool m_bFontItalic = false;
        bool m_bFontUnderline = false;
        bool m_bFontStrikethrough = false;
        bool m_bStretch = false;

        // Gives a tuple of references into this object, valid only as long as the object lives. It
        // stands before operator== because its deduced return type must be known there.
        auto tie() const
        {
            // A new field must be added to this list; if it were left out, two blocks that differ
            // only in that field would compare equal.
            return std::tie(m_strText, m_strTag, m_strName, m_strNumberFormat, m_strFontName, m_lCellRow, m_lCellCol,
                            m_lCellSpanRows, m_lCellSpanCols, m_uFormatType, m_nShape, m_uObjectAlign, m_uDesignAlign,
                            m_uAlign, m_lMarginLeft, m_lMarginRight, m_lMarginTop, m_lMarginBottom, m_lFontSize,
                            m_nSpacingRow, m_nSpacingCol, m_nBorder3D, m_nShadow, m_nEffect, m_nEffectBefore,
                            m_nEffectAfter, m_nPageBreak, m_nLineSlant, m_nPictureNo, m_bCalculated, m_bHeightGrow,
                            m_bHideDuplicate, m_bPrintHide, m_bPreviewSelect, m_bLock, m_bMergeDuplicate, m_bAutoRowHeight,
                            m_bKeepWhole, m_bVisible, m_bMultiRow, m_bFontBold, m_bFontItalic, m_bFontUnderline,
                            m_bFontStrikethrough, m_bStretch);
        }
        // Compares in the order of the list and stops at the first difference. Neither the
        // reference count nor the cell's value takes part.
        bool operator==(const Fields& other) const { return tie() == other.tie(); }
    };
    // Copying a Data copies the properties but starts a fresh count, which is what detach() relies
    // on. QSharedData cannot be assigned, so overwriting a block in place means assigning its
    // Fields part alone.
    struct Data : QSharedData, Fields
    {
    };

    // Writes a property, copying the block first when other cells share it;
    // an unchanged value leaves the block shared.
    template <typename T, typename V>
    void setField(T Fields::*pMember, const V& value)
    {
        // Converted to the field's type first, so that the comparison is between the stored value
        // and exactly what would be stored.
        const T newValue = static_cast<T>(value);
        // Qt treats a null and an empty QString as equal, so setting an empty text over a null one
        // also returns here and the field stays null.
        if (d.constData()->*pMember == newValue)
            return;
        // An explicitly shared pointer does not detach by itself: without this call the write
        // would show in every cell on the block, even in the defaults. Defaults() holds a
        // reference of its own, so the first real change to a new cell copies. For example,
        // setFontSize(9) on a new cell returns above and setFontSize(12) copies; a later
        // setFontSize(9) writes into the cell's own block and does not rejoin the defaults.
        d.detach();
        d.data()->*pMember = newValue;
    }

    // Every new cell starts with the one block of defaults.
    static const QExplicitlySharedDataPointer<Data>& Defaults();

    QString m_strValue;
    // Starting a cell only raises the count of the defaults block. That count is atomic, so cells
    // in different threads may share a block, but one cell still needs outside locking if several
    // threads use it while it changes.
    QExplicitlySharedDataPointer<Data> d = Defaults();
};
