#pragma once
// Outlines drawn in the base rectangle: ellipses and rounded rectangles.

#include "PrintObject/VXPrintObject.h"

// The pen both outline kinds share. Never made on its own, and it keeps the
// root's GetClassType, so each outline is told apart by its exact class.
class OutlineObject : public VXPrintObject
{
public:
    ~OutlineObject() override = default;

    qint16 getBorderStyle() const { return m_nBorderStyle; }
    void setBorderStyle(qint16 nBorderStyle) { m_nBorderStyle = nBorderStyle; }
    qint64 getBorderWidth() const { return m_nBorderWidth; }
    void setBorderWidth(qint64 nBorderWidth) { m_nBorderWidth = nBorderWidth; }
    quint64 getBorderColor() const { return m_nBorderColor; }
    void setBorderColor(quint64 nBorderColor) { m_nBorderColor = nBorderColor; }

protected:
    OutlineObject() = default;

private:
    qint16 m_nBorderStyle = 0;    // pen style code
    qint64 m_nBorderWidth = 12;   // pixels
    quint64 m_nBorderColor = 0;   // 0x00BBGGRR
};

class Ellipse : public OutlineObject
{
public:
    Ellipse() = default;
    ~Ellipse() override = default;
};

class RoundedRect : public OutlineObject
{
public:
    RoundedRect() = default;
    ~RoundedRect() override = default;
};
