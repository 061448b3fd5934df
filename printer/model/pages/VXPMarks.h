#pragma once
// The three leaf kinds that mark a page rather than show content of their
// own: background bands, position adjustments and remarks.

#include "model/pages/VXPBase.h"

#include <QString>

// A background band running across the page from its Y down to the next band.
class VXPBk : public VXPBase
{
public:
    VXPBk* GetClassType() override { return this; }
    VXPBk* clone() const override;

    long getY() const { return m_lY; }
    void setY(long lY) { m_lY = lY; }
    short getStyle() const { return m_nStyle; }
    void setStyle(short nStyle) { m_nStyle = nStyle; }
    unsigned long getColor() const { return m_ulColor; }
    void setColor(unsigned long ulColor) { m_ulColor = ulColor; }

private:
    long m_lY = 0;   // twips: top edge of the band
    short m_nStyle = 0;
    unsigned long m_ulColor = 0;
};

// An offset the transformer adds to the positions of the objects that follow
// it on the page, until the next adjustment replaces it.
class VXPAdjust : public VXPBase
{
public:
    VXPAdjust* GetClassType() override { return this; }
    VXPAdjust* clone() const override;

    int getX() const { return m_nX; }
    void setX(int nX) { m_nX = nX; }
    int getY() const { return m_nY; }
    void setY(int nY) { m_nY = nY; }

private:
    int m_nX = 0;   // twips
    int m_nY = 0;
};

// A text note on the page; nothing is drawn for it.
class VXPRemark : public VXPBase
{
public:
    VXPRemark* GetClassType() override { return this; }
    VXPRemark* clone() const override;

    QString getData() const { return m_strData; }
    void setData(const QString& strData) { m_strData = strData; }

private:
    QString m_strData;
};
