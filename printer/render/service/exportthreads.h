#pragma once
// How many threads paint the pages of a run: more than one only for a PDF
// export whose output a PDF writer on a worker thread writes the same way.

class QPrinter;

struct ExportThreads
{
    // At most this many paint a large export.
    static constexpr int kMax = 8;
    // Each worker's part adds its own objects: a worker is worth them only
    // for a good number of pages.
    static constexpr int kPagesPerWorker = 32;

    // nPages: the pages of the run; bPageOnScreen: the renderer has a current
    // page (a run without one paints that page's error on one thread);
    // nAsked: the renderer's setting, 0 to choose by pages and cores, 1 for
    // none; nCores: the machine's.
    static int For(const QPrinter& printer, int nPages, bool bPageOnScreen, int nAsked, int nCores);
};
