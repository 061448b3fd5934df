#pragma once
// A table header band and its objects.

#include "model/pages/VXPBase.h"

#include <QString>

class VXPHeader : public VXPBase
{
public:
    VXPHeader() = default;
    ~VXPHeader() override = default;

    VXPHeader* GetClassType() override { return this; }
    // Every property, and clones of the band's objects.
    VXPHeader* clone() const override;

    VXPObjectList* getObjects() { return &m_Objects; }
    const VXPObjectList* getObjects() const { return &m_Objects; }
    // List assignment: the previous children are not deleted.
    void setObjects(const VXPObjectList& objects) { static_cast<VXPObjectList&>(m_Objects) = objects; }
    // Appends the pointer; the band takes ownership.
    void Add(VXPBase* pObject) { m_Objects.m_Items.append(pObject); }
    void appendObjects(const VXPObjectList& objects) { ::appendObjects(objects, m_Objects); }

    QString getHeight() const { return m_strHeight; }
    void setHeight(const QString& strHeight) { m_strHeight = strHeight; }
    QString getCustom() const { return m_strCustom; }
    void setCustom(const QString& strCustom) { m_strCustom = strCustom; }
    QString getFontName() const { return m_strFontName; }
    void setFontName(const QString& strFontName) { m_strFontName = strFontName; }
    long getFontSize() const { return m_lFontSize; }
    void setFontSize(long lFontSize) { m_lFontSize = lFontSize; }
    short getFontBold() const { return m_nFontBold; }
    void setFontBold(short nFontBold) { m_nFontBold = nFontBold; }
    short getFontItalic() const { return m_nFontItalic; }
    void setFontItalic(short nFontItalic) { m_nFontItalic = nFontItalic; }
    short getFontUnderline() const { return m_nFontUnderline; }
    void setFontUnderline(short nFontUnderline) { m_nFontUnderline = nFontUnderline; }
    short getFontStrikethrough() const { return m_nFontStrikethrough; }
    void setFontStrikethrough(short nFontStrikethrough) { m_nFontStrikethrough = nFontStrikethrough; }

private:
    VXPHeader(const VXPHeader&) = default;   // for clone(): properties only

    QString m_strHeight;   // band height in twips, as a decimal integer
    QString m_strCustom;
    QString m_strFontName;
    long m_lFontSize = 9;   // points
    short m_nFontBold = 0;  // non-zero: on
    short m_nFontItalic = 0;
    short m_nFontUnderline = 0;
    short m_nFontStrikethrough = 0;
    VXPChildList m_Objects;
};
