#include "render/service/PrintRenderService.h"

#include "GlobalData.h"
#include "TaskRecord.h"
#include "PrintObject/Page.h"
#include "PrintObject/Paper.h"
#include "PrintObject/PrintObjects.h"
#include "PrintObject/PrintReport.h"
#include "Manager/CMetaStructResMgr.h"
#include "model/pages/CVXRCache.h"
#include "render/service/exporttarget.h"
#include "render/service/exportthreads.h"
#include "render/service/pageheap.h"
#include "render/service/pdfpartjoiner.h"
#include "render/service/onethreadpdfpart.h"
#include "render/service/pdfpartpainters.h"
#include "render/service/printdatatransservice.h"
#include "render/service/printerqueue.h"
#include "render/service/storedlayout.h"

#include <QDateTime>
#include <QPainter>
#include <QPrinter>
#include <QThread>
#include <QtDebug>

namespace {

const QString kProgressText = QStringLiteral("正在打印第%1页，总共%2页。");

// Centimetres to pixels at PRINT_DPI: the product with 10 in single precision,
// the rest in double.
int CentimetresToPixels(float fCentimetres)
{
    return static_cast<int>(static_cast<float>(fCentimetres * 10) / 25.4 * PRINT_DPI);
}

// The space left beside a centred page, shared equally by both sides.
int CentredMargin(float fPaperPixels, float fPagePixels, int nPrinterMargins)
{
    const double dMargin = (static_cast<double>(fPaperPixels - fPagePixels) - nPrinterMargins) * 0.5;
    return dMargin > 0 ? static_cast<int>(dMargin) : 0;
}

QString DeviceName(const QPrinter& printer)
{
    return printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
}

// Why a paint could not begin; a printer with neither name nor file is the
// one Qt gives when the system offers no printer.
QString NotStartedText(const QString& strDevice)
{
    if (strDevice.isEmpty())
        return PrintRenderService::NoPrinterText();
    return QStringLiteral("无法在打印设备上开始绘制：%1").arg(strDevice);
}

// Why a print range gives no page to paint.
QString NoPagesText(const QPrinter& printer, int nPageCount)
{
    if (printer.printRange() == QPrinter::PageRange)
        return QStringLiteral("打印范围第%1页到第%2页中没有报表的页，报表共%3页")
            .arg(printer.fromPage())
            .arg(printer.toPage())
            .arg(nPageCount);
    return QStringLiteral("打印范围中没有报表的页，报表共%1页").arg(nPageCount);
}

// Clears the running flag however a paint ends.
class PaintingFlag
{
public:
    explicit PaintingFlag(bool& bFlag) : m_bFlag(bFlag) { m_bFlag = true; }
    ~PaintingFlag() { m_bFlag = false; }
    PaintingFlag(const PaintingFlag&) = delete;
    PaintingFlag& operator=(const PaintingFlag&) = delete;

private:
    bool& m_bFlag;
};

}  // namespace

QString PrintRenderService::NoPrinterText()
{
    return QStringLiteral("没有可用的打印机，无法开始打印");
}

void PrintRenderService::PreparePrinter(QPrinter& printer)
{
    printer.setResolution(PRINT_DPI);
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void PrintRenderService::clearPages()
{
    if (printReport)
        printReport->clear();
    m_guiPainting.ForgetPictures();
}

bool PrintRenderService::paint(QPrinter* printer, bool previewOpen)
{
    return PaintRun(printer, previewOpen ? RunFor::Preview : RunFor::NoPreview);
}

bool PrintRenderService::paintExport(QPrinter* printer)
{
    return PaintRun(printer, RunFor::PreviewExport);
}

bool PrintRenderService::PaintRun(QPrinter* printer, RunFor emFor)
{
    if (m_bPainting) {
        m_strLastError = QStringLiteral("正在打印，不能同时开始另一次打印");
        return false;
    }
    if (!paper || !printer) {
        m_strLastError = QStringLiteral("没有纸张设置或打印机");
        return false;
    }
    const PaintingFlag running(m_bPainting);
    m_strLastError.clear();
    m_nPaintingThreads = 0;
    if (printInfoDlg)
        printInfoDlg->BeginRun();
    // A print or an export asks again for pictures that failed before: the
    // pages that showed them without are transformed anew.
    if (printMode && vxrCache && vxrCache->getResMgr()->ForgetFailures())
        clearPages();
    m_guiPainting.ReadInstalledFonts();

    PageHeap::KeepPageBuffers();
    if (!m_strDocumentTitle.isEmpty())
        printer->setDocName(m_strDocumentTitle);
    m_bPaintsGrey = printMode && printer->colorMode() == QPrinter::GrayScale;
    GiveSizeTo(printer);
    printer->setPageOrientation(paper->getOrientation() == 1 ? QPageLayout::Portrait : QPageLayout::Landscape);

    QString strError;
    RunEnd emEnd = RunEnd::Painted;
    m_textLayouts.Clear();
    m_textFonts.Clear();
    m_strDeviceName = DeviceName(*printer);
    const std::vector<int> pages = PagesInRange(*printer);
    // A range without pages would give a blank sheet, or a PDF of one blank
    // page in place of the user's file: nothing is opened for it.
    if (printMode && printer->printRange() != QPrinter::CurrentPage && pages.empty()) {
        strError = NoPagesText(*printer, pageCount);
        emEnd = RunEnd::Failed;
    }
    // A PDF file is written through ExportTarget, on one thread as threaded.
    std::unique_ptr<ExportTarget> pTarget;
    if (emEnd != RunEnd::Failed && printer->outputFormat() == QPrinter::PdfFormat
        && !printer->outputFileName().isEmpty()) {
        pTarget = std::make_unique<ExportTarget>(printer->outputFileName());
        if (!pTarget->Open(strError))
            emEnd = RunEnd::Failed;
    }
    const int nWorkers = pTarget ? ExportThreads::For(*printer, static_cast<int>(pages.size()), pageCurrent >= 1,
                                                      m_nExportThreads, QThread::idealThreadCount())
                                 : 1;
    if (emEnd != RunEnd::Failed && nWorkers > 1)
        emEnd = PaintPdfParts(printer, pages, nWorkers, *pTarget, strError);
    if (emEnd == RunEnd::NotJoined) {
        // The parts are PDFs as this Qt writes them no longer: the user still
        // gets the file, painted as any other.
        qWarning().noquote() << QStringLiteral("%1; the export is painted again on one thread").arg(strError);
        strError.clear();
        pTarget = std::make_unique<ExportTarget>(printer->outputFileName());
        if (!pTarget->Open(strError))
            emEnd = RunEnd::Failed;
    }
    if (emEnd != RunEnd::Failed && (nWorkers <= 1 || emEnd == RunEnd::NotJoined))
        emEnd = PaintOnThisThread(printer, pTarget.get(), strError);
    if (emEnd == RunEnd::NoCurrentPage) {
        m_strLastError = QStringLiteral("没有可打印的当前页");
        return false;
    }
    m_textLayouts.Clear();
    m_textFonts.Clear();
    CloseProgress();
    m_bLastRunUnconfirmed = emEnd == RunEnd::Unconfirmed;
    // A print done may say what its user must hear of (a cancel refused).
    if (emEnd == RunEnd::Failed || emEnd == RunEnd::Unconfirmed || emEnd == RunEnd::Painted)
        m_strLastError = strError;
    else if (emEnd == RunEnd::Cancelled)
        m_strLastError = QStringLiteral("打印已取消");
    WriteStateOfRun(emFor, emEnd);
    return emEnd == RunEnd::Painted;
}

void PrintRenderService::WriteStateOfRun(RunFor emFor, RunEnd emEnd) const
{
    switch (emEnd) {
    case RunEnd::Failed:
    case RunEnd::Unconfirmed:
        // With the preview open the task stays a shown preview: a print from
        // it tells the user, who may choose another printer and print again.
        // A print not confirmed is no print done: it fails, and its error
        // says that it may have printed.
        if (emFor == RunFor::NoPreview)
            WriteTaskState(CRequestInfo::Failed, m_strLastError,
                           emEnd == RunEnd::Unconfirmed ? CRequestInfo::UnconfirmedPrintId()
                                                        : QStringLiteral("print_exception"));
        break;
    case RunEnd::Cancelled:
        // A print cancelled from the open preview leaves the task a shown
        // preview; only a print without one ends the task cancelled.
        if (emFor != RunFor::PreviewExport)
            WriteTaskState(emFor == RunFor::Preview ? CRequestInfo::Printed : CRequestInfo::Cancelled, QString(),
                           QString());
        break;
    default:   // painted
        WriteTaskState(emFor == RunFor::Preview ? CRequestInfo::Printed : CRequestInfo::Completed, m_strLastError,
                       QString());
        break;
    }
}

void PrintRenderService::GiveSizeTo(QPrinter* printer) const
{
    const QPageSize::PageSizeId emSize = paper->getPaperSize();
    if (emSize != QPageSize::Custom) {
        printer->setPageSize(QPageSize(emSize));
        return;
    }
    const bool bPortrait = paper->getOrientation() == 1;
    const qreal dWidth = (bPortrait ? paper->getPaperWidth() : paper->getPaperHeight()) * 10;
    const qreal dHeight = (bPortrait ? paper->getPaperHeight() : paper->getPaperWidth()) * 10;
    if (dWidth > 0 && dHeight > 0)
        printer->setPageSize(QPageSize(QSizeF(dWidth, dHeight), QPageSize::Millimeter));
}

PrintRenderService::RunEnd PrintRenderService::PaintOnThisThread(QPrinter* printer, ExportTarget* pTarget,
                                                                 QString& strError)
{
    std::unique_ptr<OneThreadPdfPart> pPart;
    std::unique_ptr<QueueJob> pJob;
    QPagedPaintDevice* pDevice = printer;
    if (pTarget) {
        pPart = std::make_unique<OneThreadPdfPart>(*printer, pTarget->folder(), m_nPartMemoryLimit);
        if (!pPart->Open(strError))
            return RunEnd::Failed;
        pDevice = &pPart->device();
    } else if (printMode && printer->outputFormat() == QPrinter::NativeFormat && !printer->printerName().isEmpty()) {
        // A print to a queue is done only once the scheduler confirmed its
        // whole document. Not the preview's own paints: its printer draws on
        // the screen.
        pJob = std::make_unique<QueueJob>(*printer);
        if (!pJob->Open(strError))
            return RunEnd::Failed;
        pDevice = &pJob->device();
    }
    QPainter painter;
    if (!painter.begin(pDevice)) {
        strError = NotStartedText(m_strDeviceName);
        return RunEnd::Failed;
    }
    m_nPaintingThreads = 1;
    if (pageCurrent < 1) {
        CloseProgress();
        qWarning() << "pageCurrent=" << pageCurrent;
        painter.end();
        return RunEnd::NoCurrentPage;
    }
    bool bAnyPage = false;
    RunEnd emEnd = PaintRange(painter, *printer, *pDevice, bAnyPage, strError);
    if (emEnd == RunEnd::NoNewPage) {
        // The engine starts no page where it cannot write its file.
        strError = pJob ? pJob->CannotStartPage()
                        : QStringLiteral("打印设备无法开始新的一页：%1").arg(m_strDeviceName);
        emEnd = RunEnd::Failed;
    }
    // Ending the painter finishes the print job or the PDF file, so the
    // state is written only after it.
    if (!painter.end() && emEnd != RunEnd::Failed) {
        strError = QStringLiteral("打印设备无法完成输出：%1").arg(m_strDeviceName);
        return RunEnd::Failed;
    }
    // A cancelled file leaves the one there as it was; a printer prints the pages painted.
    if (emEnd == RunEnd::Painted && pPart && !(pPart->WriteTo(*pTarget, strError) && pTarget->Commit(strError)))
        return RunEnd::Failed;
    // A print cancelled before its first page hands the queue nothing: its
    // job would be a blank sheet.
    if (pJob && emEnd != RunEnd::Failed && bAnyPage)
        return SubmitJob(*pJob, emEnd, strError);
    return emEnd;
}

PrintRenderService::RunEnd PrintRenderService::SubmitJob(QueueJob& job, RunEnd emEnd, QString& strError)
{
    // The progress window stays live while the scheduler takes the job. A
    // run cancelled between pages prints the pages it painted: the Cancel
    // that ended it is not one of the job's.
    const bool bCancellable = emEnd == RunEnd::Painted;
    const auto keepWaiting = [this, bCancellable] {
        ShowUpload();
        return !(bCancellable && CancelRequested());
    };
    // Whoever learns that this program ended during the upload asks the
    // scheduler what became of the job, rather than calling the print failed.
    if (!taskID.isEmpty())
        job.RecordJobWith([this](const QString& strPrinter, int nJobId) { RecordJob(strPrinter, nJobId); });
    QString strJobError;
    const QueueJob::Outcome emOutcome = job.Submit(keepWaiting, strJobError);
    if (!bCancellable) {
        if (emOutcome != QueueJob::Outcome::Printed)
            qWarning().noquote() << strJobError;   // cancelled: the task ends so whatever came of its pages
        return emEnd;
    }
    strError = strJobError;
    switch (emOutcome) {
    case QueueJob::Outcome::Printed: return RunEnd::Painted;
    case QueueJob::Outcome::Cancelled: return RunEnd::Cancelled;
    case QueueJob::Outcome::Unconfirmed: return RunEnd::Unconfirmed;
    case QueueJob::Outcome::Failed: break;
    }
    return RunEnd::Failed;
}

PrintRenderService::RunEnd PrintRenderService::PaintRange(QPainter& painter, const QPrinter& printer,
                                                          QPagedPaintDevice& device, bool& bAnyPage, QString& strError)
{
    if (!printMode) {
        bAnyPage = paintOnePage(painter, pageCurrent, strError);
        return bAnyPage ? RunEnd::Painted : RunEnd::Failed;
    }
    if (printer.printRange() == QPrinter::CurrentPage) {
        // Not cancellable: the page is painted before the progress line shows.
        if (!paintOnePage(painter, pageCurrent, strError))
            return RunEnd::Failed;
        bAnyPage = true;
        ShowProgress(pageCurrent, 1);
        return RunEnd::Painted;
    }

    // A new sheet is started before every page but the first, not after each
    // page: a run cancelled between pages then leaves no blank sheet behind.
    bool bFirstPage = true;
    const int nTotal = ProgressTotal(printer);
    for (const int nPage : PagesInRange(printer)) {
        ShowProgress(nPage, nTotal);
        if (CancelRequested())
            return RunEnd::Cancelled;
        if (!bFirstPage && !device.newPage())
            return RunEnd::NoNewPage;
        bFirstPage = false;
        if (!paintOnePage(painter, nPage, strError))
            return RunEnd::Failed;
        bAnyPage = true;
    }
    return RunEnd::Painted;
}

std::vector<int> PrintRenderService::PagesInRange(const QPrinter& printer) const
{
    std::vector<int> pages;
    if (!printMode)
        return pages;
    int nFirst = 1;
    int nLast = pageCount;
    if (printer.printRange() == QPrinter::PageRange) {
        nFirst = qMax(1, printer.fromPage());
        nLast = qMin(pageCount, printer.toPage());
    } else if (printer.printRange() != QPrinter::AllPages) {
        return pages;
    }
    for (int i = nFirst; i <= nLast; ++i)
        pages.push_back(i);
    return pages;
}

int PrintRenderService::ProgressTotal(const QPrinter& printer) const
{
    return printer.printRange() == QPrinter::PageRange ? printer.toPage() - printer.fromPage() + 1 : pageCount;
}

PrintRenderService::RunEnd PrintRenderService::PaintPdfParts(QPrinter* printer, const std::vector<int>& pages,
                                                             int nWorkers, ExportTarget& target, QString& strError)
{
    // Read and parsed once: the workers apply it to every page they transform.
    const ParsedLayout layout = ParsedLayout::Current();
    PdfPartPainters painters(*this, *printer, layout, target.path(), nWorkers, m_nPartMemoryLimit);
    m_nPaintingThreads = painters.WorkerCount();
    const int nTotal = ProgressTotal(*printer);
    for (const int nPage : pages) {
        ShowProgress(nPage, nTotal);
        // A cancelled export leaves the file that was there as it was; the
        // workers drop the pages they were handed.
        if (CancelRequested())
            return RunEnd::Cancelled;
        PageHandOver page;
        if (!HandOverPage(nPage, layout, page, strError) || !painters.Paint(std::move(page), nPage, strError))
            return RunEnd::Failed;
    }
    // Released after the join: the parts' memory counts until then.
    std::vector<PdfPartJoiner::Part> parts;
    QSet<QString> missingFonts;
    int nPartsOnDisk = 0;
    if (!painters.Finish(parts, missingFonts, nPartsOnDisk, strError))
        return RunEnd::Failed;
    globalData.missingFonts.unite(missingFonts);
    if (nPartsOnDisk > 0)
        qInfo().noquote() << QStringLiteral("PDF export: %1 of %2 parts were kept in files beside %3")
                                 .arg(nPartsOnDisk)
                                 .arg(parts.size())
                                 .arg(target.path());
    if (!m_joinParts(parts, target.device(), strError)) {
        // A device that failed names its cause; otherwise the joiner refused a part.
        if (target.device().error() == QFileDevice::NoError)
            return RunEnd::NotJoined;
        strError = QStringLiteral("写入失败：%1：%2").arg(target.path(), target.device().errorString());
        return RunEnd::Failed;
    }
    return target.Commit(strError) ? RunEnd::Painted : RunEnd::Failed;
}

bool PrintRenderService::paintOnePage(QPainter& painter, int pageNumber, QString& strError)
{
    const std::shared_ptr<Page> pPage = PreparePage(pageNumber, strError);
    if (!pPage)
        return false;
    paintingPage = pageNumber;
    QMargins printerMargins;
    // The printer, or the PDF writer set up as the printer.
    if (const auto* pDevice = dynamic_cast<QPagedPaintDevice*>(painter.device()))
        printerMargins = pDevice->pageLayout().marginsPixels(pDevice->logicalDpiX());
    ComputeMargins(printerMargins, *pPage);
    Render(painter, pPage.get());
    return true;
}

std::shared_ptr<Page> PrintRenderService::PreparePage(int pageNumber, QString& strError)
{
    const ParsedLayout layout = ParsedLayout::Current();
    PageHandOver page;
    if (!HandOverPage(pageNumber, layout, page, strError))
        return nullptr;
    return MadePage(page, layout);
}

bool PrintRenderService::HandOverPage(int pageNumber, const ParsedLayout& layout, PageHandOver& page,
                                      QString& strError)
{
    if (!printReport) {
        strError = QStringLiteral("没有页面表，无法绘制第%1页").arg(pageNumber);
        return false;
    }
    page.pPage = printReport->getPage(pageNumber);
    if (page.pPage) {
        ApplyLayout(*page.pPage, layout);
        return true;
    }
    CVXP* pRecord = vxrCache ? vxrCache->GetCachePage(pageNumber) : nullptr;
    if (!pRecord || !pRecord->CurPage) {
        strError = QStringLiteral("第%1页不在页面缓存中").arg(pageNumber);
        return false;
    }
    page.pSource = pRecord->CurPage;
    page.pictures = PicturesByAddress::Fetch(page.pSource, *vxrCache->getResMgr());
    // A print run passes every page once: keeping them all would hold the
    // whole report twice (page cache and print objects). The page on
    // screen stays, for the preview and the edit mode, which show it meanwhile.
    if (!printMode || pageNumber == pageCurrent) {
        page.pPage = MadePage(page, layout);
        printReport->setPage(pageNumber, page.pPage);
    }
    return true;
}

std::shared_ptr<Page> PrintRenderService::MadePage(PageHandOver& page, const ParsedLayout& layout)
{
    if (page.pPage)
        return page.pPage;
    auto pPage = std::make_shared<Page>();
    PrintDataTransService transformer;
    transformer.setPictures(std::move(page.pictures));
    transformer.setStoredLayout(layout);
    transformer.TransformVXP(pPage.get(), page.pSource);
    ApplyLayout(*pPage, layout);
    return pPage;
}

QPoint PrintRenderService::PageCorner(const QMargins& printerMargins, const Page& page)
{
    ComputeMargins(printerMargins, page);
    return QPoint(pageLeftMargins, pageTopMargins);
}

void PrintRenderService::PaintForWorkerOf(const PrintRenderService& source, ExportWorkerPainting& painting)
{
    paper = source.paper;
    printMode = source.printMode;
    pageCount = source.pageCount;
    showGridline = source.showGridline;
    fileType = source.fileType;
    m_pPainting = &painting;
}

void PrintRenderService::LearnPreparedPage(QPainter& painter, Page& page, int nPageNumber, const QPoint& margins)
{
    paintingPage = nPageNumber;
    pageLeftMargins = margins.x();
    pageTopMargins = margins.y();
    m_textLayouts.Hold();
    m_bLearningPage = true;
    // Texts in the order Render draws them.
    for (VXPrintObject* pObject : page.getPrintObjects()) {
        if (pObject && !(printMode && pObject->getPrintHide()) && KindOf(pObject) == ObjectKind::Text)
            DrawText(painter, pObject);
    }
    m_bLearningPage = false;
}

void PrintRenderService::PaintPreparedPage(QPainter& painter, Page& page, int nPageNumber, const QPoint& margins)
{
    paintingPage = nPageNumber;
    pageLeftMargins = margins.x();
    pageTopMargins = margins.y();
    Render(painter, &page);
    m_textLayouts.ReleaseHeld();
}

void PrintRenderService::ApplyLayout(Page& page, const ParsedLayout& layout)
{
    if (!layout.isEmpty())
        page.SetObjectXml(layout.document(), true);
}

void PrintRenderService::ComputeMargins(const QMargins& printerMargins, const Page& page)
{
    if (paper->getVCenter()) {
        pageTopMargins = CentredMargin(paper->getPaperHeightPixel(), page.getHeight(),
                                       printerMargins.top() + printerMargins.bottom());
        pageBottomMargins = pageTopMargins;
    } else {
        pageTopMargins = CentimetresToPixels(paper->getMarginTop());
        pageBottomMargins = CentimetresToPixels(paper->getMarginBottom());
    }
    if (paper->getHCenter()) {
        pageLeftMargins = CentredMargin(paper->getPaperWidthPixel(), page.getWidth(),
                                        printerMargins.left() + printerMargins.right());
        pageRightMargins = pageLeftMargins;
    } else {
        pageLeftMargins = CentimetresToPixels(paper->getMarginLeft());
        pageRightMargins = CentimetresToPixels(paper->getMarginRight());
    }
}

void PrintRenderService::Render(QPainter& painter, Page* page)
{
    if (!page)
        return;
    m_pageClip.reset();
    // Sorted into their layers in one pass, each object's kind told once.
    for (auto& layer : m_layers)
        layer.clear();
    for (VXPrintObject* pObject : page->getPrintObjects()) {
        if (!pObject || (printMode && pObject->getPrintHide()))
            continue;
        const ObjectKind emKind = KindOf(pObject);
        if (emKind != ObjectKind::Other)
            m_layers[static_cast<int>(LayerOf(emKind))].push_back({emKind, pObject});
    }

    for (const KindedObject& object : m_layers[static_cast<int>(Layer::SheetBack)])
        DrawImage(painter, object.pObject, 0, 0);
    if (paper->availableWidth() > 0 && paper->availableHeight() > 0) {
        const int nWidth = static_cast<int>(paper->getPaperWidthPixel() - 2 * paper->getMarginLeftWidthPixel());
        const int nHeight = static_cast<int>(paper->getPaperHeightPixel() - 2 * paper->getMarginTopWidthPixel());
        // A paper that names no size in centimetres (the task's defaults, kept
        // for a template whose paper is fixed) would clip every object away.
        if (nWidth > 0 && nHeight > 0) {
            m_pageClip = QRect(0, 0, nWidth, nHeight);
            painter.setClipRect(*m_pageClip, Qt::ReplaceClip);
        }
    }
    for (const KindedObject& object : m_layers[static_cast<int>(Layer::Areas)])
        DrawPolygon(painter, object.pObject);
    for (const KindedObject& object : m_layers[static_cast<int>(Layer::Images)])
        DrawImage(painter, object.pObject, pageLeftMargins, pageTopMargins);
    for (const KindedObject& object : m_layers[static_cast<int>(Layer::Marks)]) {
        switch (object.emKind) {
        case ObjectKind::Line: DrawLine(painter, object.pObject); break;
        case ObjectKind::RoundedRect: DrawRoundedRect(painter, object.pObject); break;
        case ObjectKind::Ellipse: DrawEllipse(painter, object.pObject); break;
        default: DrawText(painter, object.pObject); break;
        }
    }
    for (const KindedObject& object : m_layers[static_cast<int>(Layer::FloatingImages)])
        DrawImage(painter, object.pObject, pageLeftMargins, pageTopMargins);
    m_pageClip.reset();
}

void PrintRenderService::WriteTaskState(int nState, const QString& strError, const QString& strErrorId) const
{
    if (m_bTaskFailed)
        return;
    QString strWriteError;
    // Printed with the preview open is no end: the closing preview writes one.
    const auto write = CRequestInfo::IsEndState(nState) ? &TaskRecord::WriteEnd : &TaskRecord::Update;
    const TaskRecord::Outcome outcome = write(
        taskID,
        [nState, &strError, &strErrorId](CRequestInfo& info) {
            info.setStatus(static_cast<CRequestInfo::EmPrintStatus>(nState));
            info.setEndTime(QDateTime::currentDateTime());
            if (nState == CRequestInfo::Failed)
                info.SetErrorId(strErrorId);
            if (nState == CRequestInfo::Failed || !strError.isEmpty())
                info.SetErrorDesc(strError);
            // The run's end is known: nobody need ask the scheduler about its job.
            info.SetPrintJob(QString(), 0);
        },
        strWriteError);
    // Painting does not depend on the store.
    if (outcome != TaskRecord::Outcome::Written)
        qWarning().noquote() << strWriteError;
}

void PrintRenderService::RecordJob(const QString& strPrinter, int nJobId) const
{
    QString strError;
    const TaskRecord::Outcome outcome =
        TaskRecord::Update(taskID, [&strPrinter, nJobId](CRequestInfo& info) { info.SetPrintJob(strPrinter, nJobId); },
                           strError);
    // The print goes on: only a client that ends before the print's end needs the record.
    if (outcome != TaskRecord::Outcome::Written)
        qWarning().noquote() << strError;
}

void PrintRenderService::CloseProgress() const
{
    if (printInfoDlg)
        printInfoDlg->CloseProgress();
}

void PrintRenderService::ShowProgress(int nPage, int nTotal) const
{
    if (printInfoDlg)
        printInfoDlg->SetPrintInfo(kProgressText.arg(nPage).arg(nTotal));
}

void PrintRenderService::ShowUpload() const
{
    if (printInfoDlg)
        printInfoDlg->SetPrintInfo(QStringLiteral("正在把打印作业交给打印机……"));
}

bool PrintRenderService::CancelRequested() const
{
    return printInfoDlg && printInfoDlg->getCancel();
}
