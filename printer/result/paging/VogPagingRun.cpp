// The paging run: which sheets print, their measurement and paging, page
// assembly into the cache, and the events that tell the controller.

#include "VogMetaStructPaging.h"

#include "Manager/CMetaStructResMgr.h"
#include "PrintObject/Paper.h"
#include "VxEvents.h"
#include "model/pages/CVXRCache.h"
#include "model/pages/VXPPage.h"
#include "model/pages/VXPPicture.h"

// Defined here, where VXPPage and VXPPicture are complete types; the header only declares them,
// and the unique_ptr members need the full types to delete their objects.
VogMetaStructPaging::~VogMetaStructPaging() = default;

bool VogMetaStructPaging::IsPrintRequired(const QString& sheetName, const QVector<QString>& names)
{
    return names.isEmpty() || names.contains(sheetName);
}

// Turns the content range into the list that IsPrintRequired expects, so an empty result means
// every sheet. It reads meta and result, which must be set before the call.
QVector<QString> VogMetaStructPaging::printedSheetNames() const
{
    const QString current = meta->getTimeOfExecution()->getCurSheetName();
    if (current.isEmpty())
        return {};
    CExcelRptSheets* sheets = result->GetSheets();
    const QString master = sheets->isEmpty() ? QString() : QString::fromStdString(sheets->first()->GetName());
    const CExcelReportOption* option = meta->GetExcelReportOption();
    switch (meta->GetContentRangeType()) {
    case QjContentActiveSheet:
        if (option && static_cast<int>(option->GetWebLayout()) == 2)
            return {};
        return {current};
    case QjContentActiveAndMaster:
        // Both names may be the same sheet; the list is only searched, so a duplicate does not
        // print it twice.
        return {master, current};
    case QjContentMasterOnly:
        return {master};
    default:
        return {};
    }
}

// Measures all printed sheets before the first one is paged, since combined paging handles them
// together and is not called per sheet.
void VogMetaStructPaging::measureAndPage(const QVector<QString>& printed)
{
    CExcelRptSheets* sheets = result->GetSheets();
    auto prints = [&printed](const CExcelRptSheet* sheet) {
        return sheet && IsPrintRequired(QString::fromStdString(sheet->GetName()), printed);
    };
    for (CExcelRptSheet* sheet : *sheets) {
        if (!prints(sheet))
            continue;
        // Each step uses the one before: widths give the zoom, the zoom enters the row heights,
        // and the row heights limit the auto-zoom fonts.
        calcColsWidth(sheet);
        calcSheetWidthZoom(sheet);
        calcRowsHeight(sheet);
        calcCellAutoZoom(sheet);
    }

    if (mode == QjReportModeCombined) {
        calcCombinedVPageing();
        return;
    }
    CExcelRptSheetPages* pages = pagesOfType();
    int height = 0;
    // Only paging by height rebuilds the page list; with other paging types the pages already in
    // it are kept.
    if (pagingType == QjPagingByHeight) {
        pages->RemoveAll();
        currentSheetPage = batchPrint ? newSheetPage(pages) : nullptr;
    }
    for (CExcelRptSheet* sheet : *sheets) {
        if (!prints(sheet))
            continue;
        // Without batch printing each sheet starts on a new page at height 0. In batch printing
        // the height carries over, so a sheet continues where the previous one ended.
        if (pagingType == QjPagingByHeight && !batchPrint) {
            newSheetPage(pages);
            height = 0;
        }
        calcVPageing(sheet, height);
        // Column bands are copies of the finished vertical pages, and the cut merged cells depend
        // on both the row and the column limits, so this order is fixed.
        calcHPageing(sheet);
        clacCrossPageCell(sheet);
    }
}

// The paper must not be null, as it is read before the other arguments are checked. Each early
// return emits FirstPageComplete with a reason, so the run does not end in silence.
void VogMetaStructPaging::reportPaging(CExcelRptMeta* model, CVXRCache* pageCache, Paper* paper, bool bComplete)
{
    VxEvents* events = VxEvents::get();
    emit events->CompletePace(QStringLiteral("数据分页中，请稍候..."), 80, 0);
    availableWidth = static_cast<long long>(paper->availableWidth());
    availableHeight = static_cast<long long>(paper->availableHeight());
    paperWidth = static_cast<long long>(paper->getPaperWidthPixel());
    paperHeight = static_cast<long long>(paper->getPaperHeightPixel());
    pagingType = paper->getPagingType();
    // Without a model or a cache there is nothing to page into; the controller
    // still has to learn that the run ended.
    if (!model || !pageCache) {
        emit events->FirstPageComplete(pageCache, 8,
                                       model ? QStringLiteral("no page cache to page the result into")
                                             : QStringLiteral("no result to page"));
        return;
    }
    if (model->GetReports()->isEmpty()) {
        emit events->FirstPageComplete(pageCache, 8, QStringLiteral("the result holds no report"));
        return;
    }

    meta = model;
    cache = pageCache;
    // A picture that failed in an earlier run is asked for again in this one.
    if (CMetaStructResMgr* resMgr = model->GetMetaStructSrcMgr())
        resMgr->ForgetFailures();
    // Without an option object these members keep the values they had.
    if (const CExcelReportOption* option = model->GetExcelReportOption()) {
        hideZero = option->GetHideZero();
        printBackground = option->GetPrintBg();
        pageFooterAfterReportFooter = option->GetPageFooterAfterReportFooter();
        batchPrint = option->GetBatchPrint();
        mode = static_cast<int>(option->GetMode());
    }
    // Only the first report of the model is paged; the check above ensures that there is one.
    result = model->GetReports()->first();
    // A result with detail headers or footers overrides the paper's paging type, and the paper is
    // updated so that both agree.
    if (result->GetHaveDetailHeaderFooter()) {
        pagingType = QjPagingByServer;
        paper->setPagingType(QjPagingByServer);
    }
    const QVector<QString> printed = printedSheetNames();
    // The paper's horizontal paging and print order are taken over only if at least one sheet
    // prints.
    for (const CExcelRptSheet* sheet : *result->GetSheets()) {
        if (sheet && IsPrintRequired(QString::fromStdString(sheet->GetName()), printed)) {
            horizontalPaging = paper->getHPaging();
            printOrderType = paper->getPrintOrderType();
        }
    }
    measureAndPage(printed);
    // Assembly turns the sheet pages into cache pages, so it has to follow measureAndPage.
    sheetsPaging(result->GetSheets());

    emit events->NewPageComplete(cache, pageCount);
    if (bComplete)
        emit events->CompletePace(QString(), 100, 0);
    else
        emit events->FirstPageComplete(cache, 0, QString());
}

// Passes no background pictures in, and does nothing without a sheet list.
void VogMetaStructPaging::sheetsPaging(CExcelRptSheets* sheets)
{
    if (sheets)
        addPages(sheets, nullptr, nullptr);
}
