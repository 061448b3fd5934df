/*
 * Caches pages by number through shared pointers: clear drops only the map's references, so pages
 * held elsewhere survive.
 */
#include "PrintObject/PrintReport.h"

#include "PrintObject/Page.h"

std::shared_ptr<Page> PrintReport::getPage(int nPageNo) const
{
    return m_pages.value(nPageNo);
}

void PrintReport::setPage(int nPageNo, std::shared_ptr<Page> pPage)
{
    m_pages.insert(nPageNo, std::move(pPage));
    m_nPageCount = m_pages.size();
}

void PrintReport::clear()
{
    m_pages.clear();
}
