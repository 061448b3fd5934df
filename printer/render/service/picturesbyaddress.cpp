/*
 * Walks a page's objects and collects the images of shown pictures given by address, keyed by that
 * address. Fetch fills the map before the page is transformed; afterwards Find only reads it,
 * using the same SourceOf and IsAddress rules to reach the same key.
 */
#include "picturesbyaddress.h"

#include "Manager/CMetaStructResMgr.h"
#include "model/pages/VXPages.h"
#include "pagechildren.h"

PicturesByAddress PicturesByAddress::Fetch(VXPPage* pPage, CMetaStructResMgr& manager)
{
    PicturesByAddress pictures;
    for (VXPBase* pObject : PageChildren(pPage))
        pictures.FetchShown(pObject, nullptr, manager);
    return pictures;
}

QString PicturesByAddress::SourceOf(const VXPPicture& picture)
{
    return picture.getValue().isEmpty() ? picture.getData() : picture.getValue();
}

bool PicturesByAddress::IsAddress(const QString& strSource)
{
    return strSource.startsWith(QLatin1String("http"), Qt::CaseInsensitive);
}

void PicturesByAddress::FetchShown(VXPBase* pNode, const bool* pColumnVisible, CMetaStructResMgr& manager)
{
    if (auto* pObject = PageObjectAs<VXPObject>(pNode)) {
        // A cell under a column ignores its own visibility: the column's value, when passed, wins.
        const bool bShown = pColumnVisible ? *pColumnVisible : pObject->getVisible();
        if (bShown && pObject->getPicture()) {
            const QString strSource = SourceOf(*pObject->getPicture());
            // A failed download leaves the object without an image.
            if (IsAddress(strSource) && !m_images.contains(strSource))
                m_images.insert(strSource, manager.GetResByURL(strSource, EmMetaResourcePicture,
                                                               CMetaStructResMgr::kPictureContentType, QString()));
        }
        // Children are visited even under a hidden object, and judged by their own visibility,
        // because the object pass descends in the same way.
        for (VXPBase* pChild : PageChildren(pObject))
            FetchShown(pChild, nullptr, manager);
        return;
    }
    const bool bTable = PageObjectAs<VXPTable>(pNode) != nullptr;
    for (VXPBase* pChild : PageChildren(pNode)) {
        auto* pCol = bTable ? PageObjectAs<VXPCol>(pChild) : nullptr;
        if (!pCol) {
            FetchShown(pChild, nullptr, manager);
            continue;
        }
        // Kept in a local because the cells receive its address; it outlives the calls below.
        const bool bColumnVisible = pCol->getVisible();
        for (VXPBase* pCell : PageChildren(pCol))
            FetchShown(pCell, &bColumnVisible, manager);
    }
}
