/*
 * Stores a line's end points and pen as plain values for the painting code. The setters check
 * nothing and are independent of one another, so they can be called in any order. None of them
 * touches the rectangle inherited from VXPrintObject, so moving an end point leaves that rectangle
 * as it was.
 */
#pragma once
// A straight line between two points on a printed page.

#include "PrintObject/VXPrintObject.h"

class LineObject : public VXPrintObject
{
public:
    LineObject() = default;
    ~LineObject() override = default;

    // Narrows the return type, which C++ allows in an override, so a caller holding a LineObject
    // needs no cast.
    LineObject* GetClassType() override { return this; }

    double getX1() const { return m_dX1; }
    void setX1(const double& dX1) { m_dX1 = dX1; }
    double getY1() const { return m_dY1; }
    void setY1(const double& dY1) { m_dY1 = dY1; }
    double getX2() const { return m_dX2; }
    void setX2(const double& dX2) { m_dX2 = dX2; }
    double getY2() const { return m_dY2; }
    void setY2(const double& dY2) { m_dY2 = dY2; }
    quint32 getColor() const { return m_nColor; }
    void setColor(const quint32& nColor) { m_nColor = nColor; }
    bool getIs3D() const { return m_bIs3D; }
    void setIs3D(bool bIs3D) { m_bIs3D = bIs3D; }
    quint32 getStyle() const { return m_nStyle; }
    void setStyle(const quint32& nStyle) { m_nStyle = nStyle; }
    quint32 getSlant() const { return m_nSlant; }
    void setSlant(const quint32& nSlant) { m_nSlant = nSlant; }
    bool getArrowBegin() const { return m_bArrowBegin; }
    void setArrowBegin(bool bArrowBegin) { m_bArrowBegin = bArrowBegin; }
    bool getArrowEnd() const { return m_bArrowEnd; }
    void setArrowEnd(bool bArrowEnd) { m_bArrowEnd = bArrowEnd; }
    qint32 getBorderStyle() const { return m_nBorderStyle; }
    void setBorderStyle(qint32 nBorderStyle) { m_nBorderStyle = nBorderStyle; }
    double getBorderWidth() const { return m_dBorderWidth; }
    void setBorderWidth(double dBorderWidth) { m_dBorderWidth = dBorderWidth; }
    qint16 getShadow() const { return m_nShadow; }
    void setShadow(qint16 nShadow) { m_nShadow = nShadow; }
    bool getTableLine() const { return m_bTableLine; }
    void setTableLine(bool bTableLine) { m_bTableLine = bTableLine; }

private:
    // Both end points start at the origin, so a new line has no length until they are set.
    double m_dX1 = 0;   // pixels
    double m_dY1 = 0;
    double m_dX2 = 0;
    double m_dY2 = 0;
    // Red is in the lowest byte: 0x000000FF is red and 0x00FF0000 is blue, the reverse of Qt's own
    // QRgb order.
    quint32 m_nColor = 0;   // 0x00BBGGRR
    bool m_bIs3D = false;
    quint32 m_nStyle = 0;
    quint32 m_nSlant = 0;
    bool m_bArrowBegin = false;
    bool m_bArrowEnd = false;
    // An outline keeps its style code in 16 bits, so a code shared with one has to fit there.
    qint32 m_nBorderStyle = 0;      // pen style code
    // Floating point because widths below one pixel occur, as in this default.
    double m_dBorderWidth = 0.8;    // pixels
    qint16 m_nShadow = 0;           // carried, not drawn
    bool m_bTableLine = false;      // a table cell border, drawn only with grid lines shown
};
