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
    m_lBorderWidth = StoreLong(lBorderWidth);
    m_lTopBorderWidth = m_lBorderWidth;
    m_lBottomBorderWidth = m_lBorderWidth;
    m_lLeftBorderWidth = m_lBorderWidth;
    m_lRightBorderWidth = m_lBorderWidth;
}

void VXPObject::setBorderColor(unsigned long ulBorderColor)
{
    m_ulBorderColor = StoreColor(ulBorderColor);
    m_ulTopBorderColor = m_ulBorderColor;
    m_ulBottomBorderColor = m_ulBorderColor;
    m_ulLeftBorderColor = m_ulBorderColor;
    m_ulRightBorderColor = m_ulBorderColor;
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
