#pragma once
// A page as the GUI thread hands it to the thread that paints it.

#include "render/service/picturesbyaddress.h"

#include <memory>

class Page;
class VXPPage;

// Made already (kept in the page map, or the page on screen), or else the
// page cache's page with its pictures by address fetched, which the painting
// thread transforms itself (PrintRenderService::MadePage). Only the GUI
// thread may select a page of the cache; once handed over, the cached page
// is the painting thread's until the run ends.
struct PageHandOver
{
    std::shared_ptr<Page> pPage;
    VXPPage* pSource = nullptr;   // the cache's, when pPage is null
    PicturesByAddress pictures;
};
