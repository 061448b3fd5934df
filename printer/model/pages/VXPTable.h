/*
 * Holds a table area's settings and an owning list of its bands, columns and other objects. Unlike
 * VXPObject, it keeps its properties directly in the object, so setters store the value at once,
 * with no comparison, conversion or shared block. Code fills the list through Add, appendObjects
 * or the mutable getObjects(), and clone() copies the properties first and then gives the new
 * table clones of the children.
 */
#pragma once
// A table area: its header bands, columns and other objects.

#include "model/pages/VXPBase.h"

class VXPTable : public VXPBase
{
public:
    VXPTable() = default;
    ~VXPTable() override = default;

    VXPTable* GetClassType() override { return this; }
    // Every property, and clones of the table's bands, columns and objects.
    VXPTable* clone() const override;

    // Gives direct access to the children, where VXPObject hands out a read-only list; what is
    // removed through it is no longer deleted with the table.
    VXPObjectList* getObjects() { return &m_Objects; }
    const VXPObjectList* getObjects() const { return &m_Objects; }
    // List assignment: the previous children are not deleted.
    void setObjects(const VXPObjectList& objects) { static_cast<VXPObjectList&>(m_Objects) = objects; }
    // Appends the pointer; the table takes ownership.
    void Add(VXPBase* pObject) { m_Objects.m_Items.append(pObject); }
    void appendObjects(const VXPObjectList& objects) { ::appendObjects(objects, m_Objects); }

    bool getIsCell() const { return m_bIsCell; }
    void setIsCell(bool bIsCell) { m_bIsCell = bIsCell; }
    long getRowHeight() const { return m_lRowHeight; }
    // A twip is 1/1440 inch, so 567 is about one centimetre.
    void setRowHeight(long lRowHeight) { m_lRowHeight = lRowHeight; }
    long getReportGridExtent() const { return m_lReportGridExtent; }
    void setReportGridExtent(long lExtent) { m_lReportGridExtent = lExtent; }
    bool getTableGridLine() const { return m_bTableGridLine; }
    void setTableGridLine(bool bTableGridLine) { m_bTableGridLine = bTableGridLine; }
    bool getTable3D() const { return m_bTable3D; }
    void setTable3D(bool bTable3D) { m_bTable3D = bTable3D; }
    int getTableGridWidth() const { return m_nTableGridWidth; }
    void setTableGridWidth(int nWidth) { m_nTableGridWidth = nWidth; }
    unsigned long getTableGridColor() const { return m_ulTableGridColor; }
    void setTableGridColor(unsigned long ulColor) { m_ulTableGridColor = ulColor; }
    int getTablePagination() const { return m_nTablePagination; }
    void setTablePagination(int nPagination) { m_nTablePagination = nPagination; }
    int getTableFixedCols() const { return m_nTableFixedCols; }
    void setTableFixedCols(int nFixedCols) { m_nTableFixedCols = nFixedCols; }
    long getTableFieldSep() const { return m_lTableFieldSep; }
    void setTableFieldSep(long lFieldSep) { m_lTableFieldSep = lFieldSep; }
    short getFormulaPagesSubtract() const { return m_nFormulaPagesSubtract; }
    void setFormulaPagesSubtract(short nSubtract) { m_nFormulaPagesSubtract = nSubtract; }
    short getFixedPageFooter() const { return m_nFixedPageFooter; }
    void setFixedPageFooter(short nFixed) { m_nFixedPageFooter = nFixed; }
    short getHideZero() const { return m_nHideZero; }
    // Stored as given, so test the result against zero and not against 1: setHideZero(2) also
    // hides zeros and reads back as 2.
    void setHideZero(short nHideZero) { m_nHideZero = nHideZero; }

private:
    // The child list of the copy starts empty. If the pointers were copied too, both tables would
    // own the same children and delete them twice.
    VXPTable(const VXPTable&) = default;   // for clone(): properties only

    // The one flag that starts true; the other settings start at false or zero.
    bool m_bIsCell = true;
    long m_lRowHeight = 0;   // twips
    long m_lReportGridExtent = 0;
    bool m_bTableGridLine = false;   // draw the grid lines
    bool m_bTable3D = false;
    int m_nTableGridWidth = 0;
    unsigned long m_ulTableGridColor = 0;
    int m_nTablePagination = 0;
    int m_nTableFixedCols = 0;
    long m_lTableFieldSep = 0;
    short m_nFormulaPagesSubtract = 0;
    short m_nFixedPageFooter = 0;
    short m_nHideZero = 0;   // non-zero hides zero values
    VXPChildList m_Objects;
};
