#pragma once
// A table column; its cells take the column's geometry and formatting when
// the page is transformed.

#include "model/pages/VXPBase.h"
#include "model/pages/VXPCellFields.h"
#include "model/pages/VXPLinkFields.h"

#include <QString>
#include <cstddef>

// Rectangle in twips (y downward, integral); text margins in pixels; colours
// 0x00BBGGRR. The child list holds the column's cells (VXPObject).
class VXPCol : public VXPBase, public VXPCellFields, public VXPLinkFields
{
public:
    VXPCol() = default;
    ~VXPCol() override = default;

    // From a huge-page pool: long reports hold so many of these that page
    // faults dominated the layout time.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);

    VXPCol* GetClassType() override { return this; }
    // Every property, and clones of the cells.
    VXPCol* clone() const override;

    VXPObjectList* getObjects() { return &m_Objects; }
    const VXPObjectList* getObjects() const { return &m_Objects; }
    // List assignment: the previous children are not deleted.
    void setObjects(const VXPObjectList& objects) { static_cast<VXPObjectList&>(m_Objects) = objects; }
    // Appends the pointer; the column takes ownership.
    void Add(VXPBase* pObject) { m_Objects.m_Items.append(pObject); }
    void appendObjects(const VXPObjectList& objects) { ::appendObjects(objects, m_Objects); }

    long getLeft() const { return m_lLeft; }
    void setLeft(long lLeft) { m_lLeft = StoreLong(lLeft); }
    long getTop() const { return m_lTop; }
    void setTop(long lTop) { m_lTop = StoreLong(lTop); }
    long getWidth() const { return m_lWidth; }
    void setWidth(long lWidth) { m_lWidth = StoreLong(lWidth); }
    long getHeight() const { return m_lHeight; }
    void setHeight(long lHeight) { m_lHeight = StoreLong(lHeight); }
    unsigned long getForeColor() const { return m_ulForeColor; }
    void setForeColor(unsigned long ulForeColor) { m_ulForeColor = StoreColor(ulForeColor); }
    unsigned long getBackColor() const { return m_ulBackColor; }
    void setBackColor(unsigned long ulBackColor) { m_ulBackColor = StoreColor(ulBackColor); }
    long getBackStyle() const { return m_lBackStyle; }
    void setBackStyle(long lBackStyle) { m_lBackStyle = StoreLong(lBackStyle); }
    short getBorderStyle() const { return m_nBorderStyle; }
    void setBorderStyle(short nBorderStyle) { m_nBorderStyle = nBorderStyle; }
    int getBorderWidth() const { return m_nBorderWidth; }
    void setBorderWidth(int nBorderWidth) { m_nBorderWidth = nBorderWidth; }
    int getBorderDirection() const { return m_nBorderDirection; }
    void setBorderDirection(int nBorderDirection) { m_nBorderDirection = nBorderDirection; }
    unsigned long getBorderColor() const { return m_ulBorderColor; }
    void setBorderColor(unsigned long ulBorderColor) { m_ulBorderColor = StoreColor(ulBorderColor); }
    short getLineArrowBegin() const { return m_nLineArrowBegin; }
    void setLineArrowBegin(short nLineArrowBegin) { m_nLineArrowBegin = nLineArrowBegin; }
    short getLineArrowEnd() const { return m_nLineArrowEnd; }
    void setLineArrowEnd(short nLineArrowEnd) { m_nLineArrowEnd = nLineArrowEnd; }

private:
    VXPCol(const VXPCol&) = default;   // for clone(): properties only

    // Widest first, so the object carries no padding.
    VXPChildList m_Objects;
    qint32 m_lLeft = 0;
    qint32 m_lTop = 0;
    qint32 m_lWidth = 0;
    qint32 m_lHeight = 0;
    quint32 m_ulForeColor = 0;
    quint32 m_ulBackColor = 0xFFFFFF;
    qint32 m_lBackStyle = 0;
    int m_nBorderWidth = 12;
    int m_nBorderDirection = 0;
    quint32 m_ulBorderColor = 0;
    short m_nBorderStyle = 0;
    short m_nLineArrowBegin = 0;
    short m_nLineArrowEnd = 0;
};
