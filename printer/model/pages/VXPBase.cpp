/*
 * Deep-copies page objects and routes the storage of columns and pictures through slot pools.
 * Containers other than the page copy their properties with the copy constructor, then fill the
 * new child list through cloneObjects; each child's virtual clone() does the same, so the copy
 * recurses down the tree. The page and the leaf kinds start from a fresh object and copy what they
 * carry over one by one.
 */
#include "model/pages/VXPages.h"

#include "model/pages/PageObjectPool.h"

void appendObjects(const VXPObjectList& source, VXPObjectList& target)
{
    // The count is taken once: when source and target are the same list, the
    // clones appended here are not cloned again.
    const int nCount = source.m_Items.size();
    for (int i = 0; i < nCount && i < source.m_Items.size(); ++i) {
        VXPBase* pObject = source.m_Items.at(i);
        if (pObject)
            target.m_Items.append(pObject->clone());
    }
}

void cloneObjects(const VXPObjectList& source, VXPObjectList& target)
{
    // The target is emptied before the source is read, so the two must be different lists.
    target.removeAll();
    appendObjects(source, target);
}

VXPPage* VXPPage::clone() const
{
    auto* pPage = new VXPPage;
    for (VXPBase* pObject : m_Objects.m_Items) {
        if (pObject)
            pPage->Add(pObject->clone());
    }
    pPage->m_keptImages = m_keptImages;
    return pPage;
}

VXPTable* VXPTable::clone() const
{
    auto* pTable = new VXPTable(*this);
    cloneObjects(m_Objects, pTable->m_Objects);
    return pTable;
}

VXPHeader* VXPHeader::clone() const
{
    auto* pHeader = new VXPHeader(*this);
    cloneObjects(m_Objects, pHeader->m_Objects);
    return pHeader;
}

void* VXPCol::operator new(std::size_t size)
{
    return PooledAllocation<VXPCol>::allocate(size);
}

// The virtual destructor makes delete pass the size of the object's real class, so release() picks
// the pool or the global heap by the same test as allocate() did.
void VXPCol::operator delete(void* p, std::size_t size)
{
    PooledAllocation<VXPCol>::release(p, size);
}

VXPCol* VXPCol::clone() const
{
    auto* pCol = new VXPCol(*this);
    cloneObjects(m_Objects, pCol->m_Objects);
    return pCol;
}

void* VXPPicture::operator new(std::size_t size)
{
    return PooledAllocation<VXPPicture>::allocate(size);
}

void VXPPicture::operator delete(void* p, std::size_t size)
{
    PooledAllocation<VXPPicture>::release(p, size);
}

VXPPicture* VXPPicture::clone() const
{
    // The fields are listed by hand: a property added to the class must be added here too, or
    // clones keep its default.
    auto* pPicture = new VXPPicture;
    pPicture->m_lTop = m_lTop;
    pPicture->m_strData = m_strData;
    pPicture->m_lLeft = m_lLeft;
    pPicture->m_lWidth = m_lWidth;
    pPicture->m_lHeight = m_lHeight;
    pPicture->m_pImage = m_pImage;
    pPicture->m_ePicLayout = m_ePicLayout;
    pPicture->m_eHAlign = m_eHAlign;
    pPicture->m_eVAlign = m_eVAlign;
    pPicture->m_bSheetBackImage = m_bSheetBackImage;
    pPicture->m_bFloatElement = m_bFloatElement;
    pPicture->m_bCalculated = m_bCalculated;
    return pPicture;
}

VXPBk* VXPBk::clone() const
{
    auto* pBk = new VXPBk;
    pBk->m_lY = m_lY;
    pBk->m_ulColor = m_ulColor;
    pBk->m_nStyle = m_nStyle;
    return pBk;
}

VXPAdjust* VXPAdjust::clone() const
{
    auto* pAdjust = new VXPAdjust;
    pAdjust->m_nX = m_nX;
    pAdjust->m_nY = m_nY;
    return pAdjust;
}

VXPRemark* VXPRemark::clone() const
{
    auto* pRemark = new VXPRemark;
    pRemark->m_strData = m_strData;
    return pRemark;
}
