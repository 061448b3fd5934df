/*
 * Keeps a cell's drawing properties in a block that cells share until one of them changes a value.
 * A new cell points at the block from Defaults(), clone() adds a reference to its source's block,
 * and the border setters detach before they write, so the other holders keep their values. The
 * template overload of setPicture differs: it writes into the picture object that clones also see.
 */
#include "model/pages/VXPObject.h"

#include "model/VXReport/VXRReport/CVXObject.h"
#include "model/pages/PageObjectPool.h"
#include "model/pages/VXPPicture.h"

void* VXPObject::operator new(std::size_t size)
{
    return PooledAllocation<VXPObject>::allocate(size);
}

void VXPObject::operator delete(void* p, std::size_t size)
{
    // The destructor is virtual, so size is that of the object's real type even when it is deleted
    // through a VXPBase pointer.
    PooledAllocation<VXPObject>::release(p, size);
}

VXPObject* VXPObject::clone() const
{
    // The copy constructor copies every property and shares the picture; the
    // child list of the copy starts empty.
    return new VXPObject(*this);
}

const QExplicitlySharedDataPointer<VXPObject::Style>& VXPObject::Defaults()
{
    // Never freed, so no cell can write into it: objects may still be
    // destroyed during static destruction.
    static const auto* pDefaults = new QExplicitlySharedDataPointer<Style>(new Style);
    return *pDefaults;
}

template <typename T>
void VXPObject::setAllSides(T StyleFields::*pWhole, T StyleFields::*const (&sides)[4], T value)
{
    const StyleFields& current = *m_pStyle;
    // The sides are compared too, since one may have been set alone: with the whole at 12 and the
    // top at 20, a value of 12 must still bring the top back to 12.
    bool bSame = current.*pWhole == value;
    for (T StyleFields::*pSide : sides)
        bSame = bSame && current.*pSide == value;
    if (bSame)
        return;
    // From here current may name the block left behind, so it is not read again.
    m_pStyle.detach();
    m_pStyle.data()->*pWhole = value;
    for (T StyleFields::*pSide : sides)
        m_pStyle.data()->*pSide = value;
}

void VXPObject::setBorderStyle(short nBorderStyle)
{
    static short StyleFields::*const sides[4] = {&StyleFields::m_nTopBorderStyle, &StyleFields::m_nBottomBorderStyle,
                                                 &StyleFields::m_nLeftBorderStyle, &StyleFields::m_nRightBorderStyle};
    setAllSides(&StyleFields::m_nBorderStyle, sides, nBorderStyle);
}

void VXPObject::setBorderWidth(long lBorderWidth)
{
    static qint32 StyleFields::*const sides[4] = {&StyleFields::m_lTopBorderWidth, &StyleFields::m_lBottomBorderWidth,
                                                  &StyleFields::m_lLeftBorderWidth, &StyleFields::m_lRightBorderWidth};
    // T is deduced from all three arguments, so the long must become the field's 32-bit type
    // before the call.
    setAllSides(&StyleFields::m_lBorderWidth, sides, StoreLong(lBorderWidth));
}

void VXPObject::setBorderColor(unsigned long ulBorderColor)
{
    static quint32 StyleFields::*const sides[4] = {&StyleFields::m_ulTopBorderColor, &StyleFields::m_ulBottomBorderColor,
                                                   &StyleFields::m_ulLeftBorderColor, &StyleFields::m_ulRightBorderColor};
    setAllSides(&StyleFields::m_ulBorderColor, sides, StoreColor(ulBorderColor));
}

void VXPObject::setPicture(const std::shared_ptr<VXPicture>& pTemplatePicture)
{
    if (!pTemplatePicture)
        return;
    // The other overload detaches and stores the new picture in this cell's own block; the
    // reference below is taken after it, because m_pStyle may point elsewhere by then.
    if (!m_pStyle->m_pPicture)
        setPicture(std::make_shared<VXPPicture>());
    // The picture itself is written in place: clones share it.
    VXPPicture& picture = *m_pStyle->m_pPicture;
    picture.setCalculated(pTemplatePicture->getCalculated());
    picture.setData(pTemplatePicture->getData());
    picture.setValue(pTemplatePicture->getValue().toString());
}
