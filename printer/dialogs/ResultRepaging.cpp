/*
 * Takes the paging choices from a result's first report and replaces the result's pages with newly
 * made ones. Run uses LayoutOf only as its precondition check, then clears the old pages, pages
 * again and delivers the queued calls.
 */
#include "dialogs/ResultRepaging.h"

#include "PrintObject/PrintReport.h"
#include "model/pages/CVXRCache.h"
#include "result/CExcelReportOption.h"
#include "result/CExcelRptMeta.h"
#include "result/paging/VogMetaStructPaging.h"

#include <QCoreApplication>
#include <QEvent>

namespace ResultRepaging {

bool LayoutOf(CExcelRptMeta* pMeta, Layout& layout)
{
    // The layout is written only after these checks, so a false return leaves the caller's values
    // as they were.
    if (!pMeta || pMeta->GetReports()->isEmpty() || !pMeta->GetReports()->first() || !pMeta->GetExcelReportOption())
        return false;
    const CExcelRptResult* pFirst = pMeta->GetReports()->first();
    const CExcelReportOption* pOption = pMeta->GetExcelReportOption();
    layout.bDetailHeaderFooter = pFirst->GetHaveDetailHeaderFooter();
    layout.nMode = pOption->GetMode();
    layout.ePagingType = pFirst->GetPagingType();
    layout.bColRptEnabled = pOption->GetColRptEnabled();
    return true;
}

bool Run(CExcelRptMeta& meta, CVXRCache& cache, Paper& paper, PrintReport* pReport, bool bComplete)
{
    Layout layout;
    if (!LayoutOf(&meta, layout))
        return false;
    if (pReport)
        pReport->clear();
    cache.UnRegister();
    {
        VogMetaStructPaging pager;
        pager.reportPaging(&meta, &cache, &paper, bComplete);
    }
    // The null receiver covers every object of this thread, while the MetaCall type leaves other
    // posted events, such as update requests, in the queue.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    return true;
}

}  // namespace ResultRepaging
