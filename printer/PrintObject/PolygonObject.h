#pragma once
// A filled area on a printed page; its outline lies in the base rectangle.

#include "PrintObject/VXPrintObject.h"
#include "model/VXReport/VXRReport/VXREnums.h"

class PolygonObject : public VXPrintObject
{
public:
    PolygonObject() = default;
    ~PolygonObject() override = default;

    PolygonObject* GetClassType() override { return this; }

    quint64 getBackColor() const { return m_nBackColor; }
    void setBackColor(quint64 nBackColor) { m_nBackColor = nBackColor; }
    qint32 getStyle() const { return m_nStyle; }
    void setStyle(qint32 nStyle) { m_nStyle = nStyle; }
    VXShapeEnum getShape() const { return m_eShape; }
    void setShape(VXShapeEnum eShape) { m_eShape = eShape; }
    quint64 getBgColor1() const { return m_nBgColor1; }
    void setBgColor1(quint64 nBgColor1) { m_nBgColor1 = nBgColor1; }
    quint64 getBgColor2() const { return m_nBgColor2; }
    void setBgColor2(quint64 nBgColor2) { m_nBgColor2 = nBgColor2; }
    qint32 getBgDirection() const { return m_nBgDirection; }
    void setBgDirection(qint32 nBgDirection) { m_nBgDirection = nBgDirection; }
    qint32 getBgColorStyle() const { return m_nBgColorStyle; }
    void setBgColorStyle(qint32 nBgColorStyle) { m_nBgColorStyle = nBgColorStyle; }

private:
    quint64 m_nBackColor = 0;   // fill colour; its bits decide whether the area is filled
    qint32 m_nStyle = 1;        // brush style code
    VXShapeEnum m_eShape = VXShapeRectangle;
    quint64 m_nBgColor1 = 0;    // gradient colours, 0x00BBGGRR
    quint64 m_nBgColor2 = 0;
    qint32 m_nBgDirection = 0;
    qint32 m_nBgColorStyle = 0;   // 2 paints the gradient, otherwise the plain colour
};
