#pragma once
// The pages of the current report transformed so far, by page number, so that
// a page is transformed once and painted many times. Pages the renderer
// transforms only to print them are not stored.

#include <QMap>

#include <memory>

class Page;

// One per print task, shared by the controller, the renderer and the preview.
// GUI thread only.
class PrintReport
{
public:
    // The page stored under the number (from 1); empty when none is stored.
    // Never inserts.
    std::shared_ptr<Page> getPage(int nPageNo) const;
    // Stores the page under the number, releasing a page stored there before,
    // and sets the page count to the number of stored pages.
    void setPage(int nPageNo, std::shared_ptr<Page> pPage);
    // Releases every page. The page count keeps its value until the next setPage.
    void clear();
    int getPageCount() const { return m_nPageCount; }

private:
    QMap<int, std::shared_ptr<Page>> m_pages;
    int m_nPageCount = 0;
};
