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
    PooledAllocation<VXPObject>::release(p, size);
}

VXPObject* VXPObject::clone() const
{
    // The copy constructor copies every property and shares the picture; the
    // child list of the copy starts empty.
    return new VXPObject(*this);
}

void VXPObject::setBorderStyle(short nBorderStyle)
{
    m_nBorderStyle = nBorderStyle;
    m_nTopBorderStyle = nBorderStyle;
    m_nBottomBorderStyle = nBorderStyle;
    m_nLeftBorderStyle = nBorderStyle;
    m_nRightBorderStyle = nBorderStyle;
}

void VXPObject::setBorderWidth(long lBorderWidth)
{
    m_lBorderWidth = lBorderWidth;
    m_lTopBorderWidth = lBorderWidth;
    m_lBottomBorderWidth = lBorderWidth;
    m_lLeftBorderWidth = lBorderWidth;
    m_lRightBorderWidth = lBorderWidth;
}

void VXPObject::setBorderColor(unsigned long ulBorderColor)
{
    m_ulBorderColor = ulBorderColor;
    m_ulTopBorderColor = ulBorderColor;
    m_ulBottomBorderColor = ulBorderColor;
    m_ulLeftBorderColor = ulBorderColor;
    m_ulRightBorderColor = ulBorderColor;
}

void VXPObject::setPicture(const std::shared_ptr<VXPicture>& pTemplatePicture)
{
    if (!pTemplatePicture)
        return;
    if (!m_pPicture)
        m_pPicture = std::make_shared<VXPPicture>();
    m_pPicture->setCalculated(pTemplatePicture->getCalculated());
    m_pPicture->setData(pTemplatePicture->getData());
    m_pPicture->setValue(pTemplatePicture->getValue().toString());
}
