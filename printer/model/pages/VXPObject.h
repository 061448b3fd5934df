/*
 * Stores a page cell as two parts: position, size, value and children belong to the cell itself,
 * while the drawing properties sit in a reference-counted Style block that many cells can point
 * at. Getters read through m_pStyle; setters go through setStyle or setAllSides, which compare
 * first, then detach, then write, so an unchanged value costs no copy and a changed one stays
 * invisible to other cells. VXPStyleShare reaches into the private parts to give equal cells one
 * block, relying on StyleFields' comparison. Children are held by raw pointer in an owning list,
 * so a pointer handed to Add must have no other owner.
 */
#pragma once
// A text, field, shape or picture cell of a laid-out page.

#include "model/pages/VXPBase.h"
#include "model/pages/VXPCellFields.h"
#include "model/pages/VXPLinkFields.h"

#include <QSharedData>
#include <QString>
#include <cstddef>
#include <memory>
#include <tuple>

// Two separate classes: VXPPicture is the page's own picture, VXPicture the template's, from which
// setPicture reads. Forward declarations are enough, as a shared_ptr member may name an incomplete
// type.
class VXPPicture;
class VXPicture;

// Rectangle in twips (y downward); text margins in pixels; colours 0x00BBGGRR.
// The display properties mean what the template object's properties of the
// same names mean.
class VXPObject : public VXPBase, public VXPCellFields, public VXPLinkFields
{
public:
    // Allocates no style block of its own: the initializer of m_pStyle takes a reference to the
    // default one.
    VXPObject() = default;
    ~VXPObject() override = default;

    // From a huge-page pool: long reports hold so many of these that page
    // faults dominated the layout time.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);

    VXPObject* GetClassType() override { return this; }
    // Every property, the picture shared; the clone's child list starts empty.
    VXPObject* clone() const override;

    // The own list, read-only. Handed out by pointer, never as a copy that
    // might own (and later delete) the children.
    const VXPObjectList* getObjects() const { return &m_Objects; }
    // List assignment: the previous children are not deleted.
    void setObjects(const VXPObjectList& objects) { static_cast<VXPObjectList&>(m_Objects) = objects; }
    // Appends the pointer; the object takes ownership.
    void Add(VXPBase* pObject) { m_Objects.m_Items.append(pObject); }
    // The :: is needed: unqualified, the name would find this one-argument member instead of the
    // free function, and the call would not compile.
    void appendObjects(const VXPObjectList& objects) { ::appendObjects(objects, m_Objects); }

    double getLeft() const { return m_dLeft; }
    // Position and size are written straight into the cell; they are not in the shared block, so
    // no detach is needed.
    void setLeft(double dLeft) { m_dLeft = dLeft; }
    double getTop() const { return m_dTop; }
    void setTop(double dTop) { m_dTop = dTop; }
    double getWidth() const { return m_dWidth; }
    void setWidth(double dWidth) { m_dWidth = dWidth; }
    double getHeight() const { return m_dHeight; }
    void setHeight(double dHeight) { m_dHeight = dHeight; }
    QString getColName() const { return m_pStyle->m_strColName; }
    void setColName(const QString& strColName) { setStyle(&StyleFields::m_strColName, strColName); }
    long getForeColor() const { return m_pStyle->m_lForeColor; }
    // In 0x00BBGGRR pure red is 0x0000FF, that is 255, and pure blue is 0xFF0000. This field is
    // signed, unlike the background gradient and border colours, and setStyle casts to its type.
    void setForeColor(long lForeColor) { setStyle(&StyleFields::m_lForeColor, StoreColor(lForeColor)); }
    long getBackColor() const { return m_pStyle->m_lBackColor; }
    void setBackColor(long lBackColor) { setStyle(&StyleFields::m_lBackColor, StoreColor(lBackColor)); }
    long getBackStyle() const { return m_pStyle->m_lBackStyle; }
    // The interface uses long, which is 64 bits wide on some platforms, while the block stores 32
    // bits; StoreLong stands between the two.
    void setBackStyle(long lBackStyle) { setStyle(&StyleFields::m_lBackStyle, StoreLong(lBackStyle)); }
    unsigned long getBgColor1() const { return m_pStyle->m_ulBgColor1; }
    void setBgColor1(unsigned long ulBgColor1) { setStyle(&StyleFields::m_ulBgColor1, StoreColor(ulBgColor1)); }
    unsigned long getBgColor2() const { return m_pStyle->m_ulBgColor2; }
    void setBgColor2(unsigned long ulBgColor2) { setStyle(&StyleFields::m_ulBgColor2, StoreColor(ulBgColor2)); }
    int getBgDirection() const { return m_pStyle->m_nBgDirection; }
    void setBgDirection(int nBgDirection) { setStyle(&StyleFields::m_nBgDirection, nBgDirection); }
    int getBgColorStyle() const { return m_pStyle->m_nBgColorStyle; }
    void setBgColorStyle(int nBgColorStyle) { setStyle(&StyleFields::m_nBgColorStyle, nBgColorStyle); }
    short getBorderStyle() const { return m_pStyle->m_nBorderStyle; }
    // Call this before the setters of single sides: setTopBorderStyle(2) followed by
    // setBorderStyle(1) leaves the top at 1.
    void setBorderStyle(short nBorderStyle);   // also all four sides
    long getBorderWidth() const { return m_pStyle->m_lBorderWidth; }
    void setBorderWidth(long lBorderWidth);   // also all four sides
    short getBorderDirection() const { return m_pStyle->m_nBorderDirection; }
    void setBorderDirection(short nBorderDirection) { setStyle(&StyleFields::m_nBorderDirection, nBorderDirection); }
    unsigned long getBorderColor() const { return m_pStyle->m_ulBorderColor; }
    void setBorderColor(unsigned long ulBorderColor);   // also all four sides
    short getTopBorderStyle() const { return m_pStyle->m_nTopBorderStyle; }
    // Changes this side alone. The whole property keeps its value, so getBorderStyle() does not
    // tell whether the four sides agree.
    void setTopBorderStyle(short nTopBorderStyle) { setStyle(&StyleFields::m_nTopBorderStyle, nTopBorderStyle); }
    short getBottomBorderStyle() const { return m_pStyle->m_nBottomBorderStyle; }
    void setBottomBorderStyle(short nBottomBorderStyle) { setStyle(&StyleFields::m_nBottomBorderStyle, nBottomBorderStyle); }
    short getLeftBorderStyle() const { return m_pStyle->m_nLeftBorderStyle; }
    void setLeftBorderStyle(short nLeftBorderStyle) { setStyle(&StyleFields::m_nLeftBorderStyle, nLeftBorderStyle); }
    short getRightBorderStyle() const { return m_pStyle->m_nRightBorderStyle; }
    void setRightBorderStyle(short nRightBorderStyle) { setStyle(&StyleFields::m_nRightBorderStyle, nRightBorderStyle); }
    long getTopBorderWidth() const { return m_pStyle->m_lTopBorderWidth; }
    // On a new cell, setTopBorderWidth(20) gives a top of 20 while getBorderWidth() and the other
    // three sides still return 12.
    void setTopBorderWidth(long lTopBorderWidth) { setStyle(&StyleFields::m_lTopBorderWidth, StoreLong(lTopBorderWidth)); }
    long getBottomBorderWidth() const { return m_pStyle->m_lBottomBorderWidth; }
    void setBottomBorderWidth(long lBottomBorderWidth) { setStyle(&StyleFields::m_lBottomBorderWidth, StoreLong(lBottomBorderWidth)); }
    long getLeftBorderWidth() const { return m_pStyle->m_lLeftBorderWidth; }
    void setLeftBorderWidth(long lLeftBorderWidth) { setStyle(&StyleFields::m_lLeftBorderWidth, StoreLong(lLeftBorderWidth)); }
    long getRightBorderWidth() const { return m_pStyle->m_lRightBorderWidth; }
    void setRightBorderWidth(long lRightBorderWidth) { setStyle(&StyleFields::m_lRightBorderWidth, StoreLong(lRightBorderWidth)); }
    unsigned long getTopBorderColor() const { return m_pStyle->m_ulTopBorderColor; }
    void setTopBorderColor(unsigned long ulTopBorderColor) { setStyle(&StyleFields::m_ulTopBorderColor, StoreColor(ulTopBorderColor)); }
    unsigned long getBottomBorderColor() const { return m_pStyle->m_ulBottomBorderColor; }
    void setBottomBorderColor(unsigned long ulBottomBorderColor) { setStyle(&StyleFields::m_ulBottomBorderColor, StoreColor(ulBottomBorderColor)); }
    unsigned long getLeftBorderColor() const { return m_pStyle->m_ulLeftBorderColor; }
    void setLeftBorderColor(unsigned long ulLeftBorderColor) { setStyle(&StyleFields::m_ulLeftBorderColor, StoreColor(ulLeftBorderColor)); }
    unsigned long getRightBorderColor() const { return m_pStyle->m_ulRightBorderColor; }
    void setRightBorderColor(unsigned long ulRightBorderColor) { setStyle(&StyleFields::m_ulRightBorderColor, StoreColor(ulRightBorderColor)); }
    bool getLineArrowBegin() const { return m_pStyle->m_bLineArrowBegin; }
    void setLineArrowBegin(bool bLineArrowBegin) { setStyle(&StyleFields::m_bLineArrowBegin, bLineArrowBegin); }
    bool getLineArrowEnd() const { return m_pStyle->m_bLineArrowEnd; }
    void setLineArrowEnd(bool bLineArrowEnd) { setStyle(&StyleFields::m_bLineArrowEnd, bLineArrowEnd); }
    // Null until a picture is set. The reference points into the style block, so copy the
    // shared_ptr if it must outlive a later setter call or the cell.
    const std::shared_ptr<VXPPicture>& getPicture() const { return m_pStyle->m_pPicture; }
    // Replaces the picture pointer; the previous picture is released.
    void setPicture(const std::shared_ptr<VXPPicture>& pPicture) { setStyle(&StyleFields::m_pPicture, pPicture); }
    // Writes a template picture's Calculated, Data and Value into this
    // object's picture, creating the picture first when there is none.
    void setPicture(const std::shared_ptr<VXPicture>& pTemplatePicture);
    QString getCellName() const { return m_pStyle->m_strCellName; }
    void setCellName(const QString& strCellName) { setStyle(&StyleFields::m_strCellName, strCellName); }
    int getTextSpacing() const { return m_pStyle->m_nTextSpacing; }
    void setTextSpacing(int nTextSpacing) { setStyle(&StyleFields::m_nTextSpacing, nTextSpacing); }
    int getLineSpacing() const { return m_pStyle->m_nLineSpacing; }
    void setLineSpacing(int nLineSpacing) { setStyle(&StyleFields::m_nLineSpacing, nLineSpacing); }
    float getTextAngle() const { return m_pStyle->m_fTextAngle; }
    void setTextAngle(float fTextAngle) { setStyle(&StyleFields::m_fTextAngle, fTextAngle); }

private:
    // Reads and replaces m_pStyle directly and compares blocks through StyleFields, bypassing the
    // setters.
    friend class VXPStyleShare;

    // Copying m_pStyle only raises the block's reference count, so a clone costs no second set of
    // properties until one of the two cells changes one. Being private, it also keeps other code
    // from copying cells by value.
    VXPObject(const VXPObject&) = default;   // for clone(): properties only

    // What a cell draws with besides the shared cell properties; shared like
    // them, the picture with it (clones share their picture).
    struct StyleFields
    {
        QString m_strColName;
        std::shared_ptr<VXPPicture> m_pPicture;   // shared with clones
        QString m_strCellName;
        qint32 m_lForeColor = 0;
        qint32 m_lBackColor = 0;
        qint32 m_lBackStyle = 1;
        // White, with all three channels at 255; the other colours start at 0, which is black.
        quint32 m_ulBgColor1 = 0xFFFFFF;
        quint32 m_ulBgColor2 = 0xFFFFFF;
        int m_nBgDirection = 0;
        int m_nBgColorStyle = 0;
        // Must equal the four side widths below, so that a new cell is consistent and
        // setBorderWidth(12) on it returns without detaching.
        qint32 m_lBorderWidth = 12;
        quint32 m_ulBorderColor = 0;
        qint32 m_lTopBorderWidth = 12;
        qint32 m_lBottomBorderWidth = 12;
        qint32 m_lLeftBorderWidth = 12;
        qint32 m_lRightBorderWidth = 12;
        quint32 m_ulTopBorderColor = 0;
        quint32 m_ulBottomBorderColor = 0;
        quint32 m_ulLeftBorderColor = 0;
        quint32 m_ulRightBorderColor = 0;
        int m_nTextSpacing = 0;
        int m_nLineSpacing = 0;
        float m_fTextAngle = 0;
        // The shorts and bools follow the wider fields, so these 14 bytes need no padding between
        // them.
        short m_nBorderStyle = 0;
        short m_nBorderDirection = 0;
        short m_nTopBorderStyle = 0;
        short m_nBottomBorderStyle = 0;
        short m_nLeftBorderStyle = 0;
        short m_nRightBorderStyle = 0;
        bool m_bLineArrowBegin = false;
        bool m_bLineArrowEnd = false;

        // A field added to the struct must be added here as well. If it were left out, two cells
        // differing only in that field would compare equal, and VXPStyleShare would give the
        // second one the first one's block, losing its value.
        auto tie() const
        {
            // The tuple holds references, so comparing copies no strings, but it must not outlive
            // the struct.
            return std::tie(m_strColName, m_pPicture, m_strCellName, m_lForeColor, m_lBackColor, m_lBackStyle,
                            m_ulBgColor1, m_ulBgColor2, m_nBgDirection, m_nBgColorStyle, m_lBorderWidth, m_ulBorderColor,
                            m_lTopBorderWidth, m_lBottomBorderWidth, m_lLeftBorderWidth, m_lRightBorderWidth,
                            m_ulTopBorderColor, m_ulBottomBorderColor, m_ulLeftBorderColor, m_ulRightBorderColor,
                            m_nTextSpacing, m_nLineSpacing, m_fTextAngle, m_nBorderStyle, m_nBorderDirection,
                            m_nTopBorderStyle, m_nBottomBorderStyle, m_nLeftBorderStyle, m_nRightBorderStyle,
                            m_bLineArrowBegin, m_bLineArrowEnd);
        }
        // Pictures compare by address, not by content: two cells with separate but identical
        // pictures count as different. The comparison stops at the first field that differs.
        bool operator==(const StyleFields& other) const { return tie() == other.tie(); }
    };
    // The fields are a base of their own so that they can be compared and assigned without the
    // reference count, which QSharedData does not let be assigned.
    struct Style : QSharedData, StyleFields
    {
    };

    // As VXPCellFields::setField, for the drawing properties.
    template <typename T, typename V>
    void setStyle(T StyleFields::*pMember, const V& value)
    {
        // Converted before the comparison, so that like is compared with like: what is tested is
        // exactly what would be stored. Being a copy, it also stays valid if value refers into a
        // block that the detach lets go.
        const T newValue = static_cast<T>(value);
        // Returning here keeps the block shared; setting a default value on a new cell allocates
        // nothing.
        if (m_pStyle.constData()->*pMember == newValue)
            return;
        // Must come before the write: data() of an explicitly shared pointer does not detach by
        // itself, so without this line the new value would appear in every cell holding the block.
        // It copies only when there is another holder.
        m_pStyle.detach();
        m_pStyle.data()->*pMember = newValue;
    }
    // Writes one value into the whole property and its four sides.
    template <typename T>
    void setAllSides(T StyleFields::*pWhole, T StyleFields::*const (&sides)[4], T value);
    // The returned pointer keeps a reference of its own, so a cell using this block is never its
    // sole holder and detach() copies it.
    static const QExplicitlySharedDataPointer<Style>& Defaults();

    // Each cell's own: 96 bytes in all with the bases.
    double m_dLeft = 0;
    double m_dTop = 0;
    double m_dWidth = 0;
    double m_dHeight = 0;
    // Not part of the shared block: two cells with one list would both delete the same children.
    VXPChildList m_Objects;
    // The initializer serves the default constructor; the copy constructor takes the source's
    // block instead.
    QExplicitlySharedDataPointer<Style> m_pStyle = Defaults();
};
