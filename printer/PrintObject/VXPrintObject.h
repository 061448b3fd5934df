#pragma once
// Root of the print objects: the device-ready content of one printed page, in
// pixels at PRINT_DPI, measured from the page's top-left corner.

#include <QtGlobal>

// A print object of one of nine kinds. There is no kind field: consumers
// compare the exact dynamic class of GetClassType() (typeid) with the class
// they handle, so a subclass never counts as its base kind.
// Plain data holder: every field has a getter and a setter, nothing else.
class VXPrintObject
{
public:
    VXPrintObject() = default;
    virtual ~VXPrintObject() = default;

    // The object itself; typeid of the result tells the kind.
    virtual VXPrintObject* GetClassType() { return this; }

    double getLeft() const { return m_dLeft; }
    void setLeft(double dLeft) { m_dLeft = dLeft; }
    double getTop() const { return m_dTop; }
    void setTop(double dTop) { m_dTop = dTop; }
    double getWidth() const { return m_dWidth; }
    void setWidth(double dWidth) { m_dWidth = dWidth; }
    double getHeight() const { return m_dHeight; }
    void setHeight(double dHeight) { m_dHeight = dHeight; }
    qint64 getMarginLeft() const { return m_nMarginLeft; }
    void setMarginLeft(qint64 nMargin) { m_nMarginLeft = nMargin; }
    qint64 getMarginRight() const { return m_nMarginRight; }
    void setMarginRight(qint64 nMargin) { m_nMarginRight = nMargin; }
    qint64 getMarginTop() const { return m_nMarginTop; }
    void setMarginTop(qint64 nMargin) { m_nMarginTop = nMargin; }
    qint64 getMarginbottom() const { return m_nMarginbottom; }
    void setMarginbottom(qint64 nMargin) { m_nMarginbottom = nMargin; }
    bool getPrintHide() const { return m_bPrintHide; }
    void setPrintHide(bool bPrintHide) { m_bPrintHide = bPrintHide; }

protected:
    // Pages own their objects through base pointers; a slicing copy would
    // lose the kind.
    VXPrintObject(const VXPrintObject&) = default;
    VXPrintObject& operator=(const VXPrintObject&) = default;

private:
    double m_dLeft = 0;     // pixels
    double m_dTop = 0;
    double m_dWidth = 0;
    double m_dHeight = 0;
    qint64 m_nMarginLeft = 0;   // inner text margins, as the page object gives them
    qint64 m_nMarginRight = 0;
    qint64 m_nMarginTop = 0;
    qint64 m_nMarginbottom = 0;
    bool m_bPrintHide = false;   // shown in the preview, left out when printing
};
