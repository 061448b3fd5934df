#pragma once
// Paging a finished result again on the GUI thread, for the page setup, the
// export and the print dialog's preview choice.

#include "model/CVXPaper.h"

class CExcelRptMeta;
class CVXRCache;
class Paper;
class PrintReport;

namespace ResultRepaging {

// What the first result says about the paging choices the dialogs may offer.
struct Layout
{
    bool bDetailHeaderFooter = false;
    int nMode = 0;
    QjPagingType ePagingType = QjPagingByHeight;
    bool bColRptEnabled = false;
};

// False when the root holds no result or has no report options: then there is
// nothing to page again and the dialogs keep their defaults.
bool LayoutOf(CExcelRptMeta* pMeta, Layout& layout);

// Empties the page map and the page cache and pages the result again for the
// paper with a pager made for this run. The pager's page events go queued to
// the controller; they are delivered before this returns, so that none of them
// arrives while a paint that starts afterwards walks the cache. False, with
// nothing changed, when the root holds no result or has no report options.
bool Run(CExcelRptMeta& meta, CVXRCache& cache, Paper& paper, PrintReport* pReport, bool bComplete);

}  // namespace ResultRepaging
