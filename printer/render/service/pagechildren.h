#pragma once
// The children of a page object, for the transformer's passes.

#include "model/pages/VXPages.h"

#include <QVector>

// A borrowed view of the child list of a page, table, header, column or
// object (empty for the other kinds); the passes walk it while they change
// the children themselves.
inline QVector<VXPBase*> PageChildren(VXPBase* pNode)
{
    if (auto* pPage = PageObjectAs<VXPPage>(pNode))
        return pPage->getObjects()->m_Items;
    if (auto* pTable = PageObjectAs<VXPTable>(pNode))
        return pTable->getObjects()->m_Items;
    if (auto* pHeader = PageObjectAs<VXPHeader>(pNode))
        return pHeader->getObjects()->m_Items;
    if (auto* pCol = PageObjectAs<VXPCol>(pNode))
        return pCol->getObjects()->m_Items;
    if (auto* pObject = PageObjectAs<VXPObject>(pNode))
        return pObject->getObjects()->m_Items;
    return {};
}
