#pragma once
// Paints the pages of the current print task on the preview's printer, a real
// printer or a printer set to PDF output, and records the task's state.

#include "VogConstants.h"
#include "render/service/pagehandover.h"
#include "render/service/paintingthread.h"
#include "render/service/pdfpartjoiner.h"
#include "render/service/printobjectkind.h"
#include "render/service/printprogress.h"
#include "render/service/textfonts.h"
#include "render/service/textlayoutcache.h"

#include <QHash>
#include <QMargins>
#include <QPair>
#include <QPixmap>
#include <QRect>
#include <QRectF>
#include <QSet>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CVXRCache;
class ImageObject;
class ExportTarget;
class Page;
class Paper;
class ParsedLayout;
class PrintReport;
class QueueJob;
class QColor;
class QFont;
class QImage;
class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QTextOption;
class VXPrintObject;

// One renderer per print client process, on the GUI thread; a PDF export of
// many pages makes one more per worker thread (PdfPartPainters). Print objects
// are in pixels at PRINT_DPI and are drawn unscaled, so the printer is expected
// to run at that resolution. A page missing from the page map is transformed
// from the page cache when it is painted, by the thread that paints it; it is
// kept when it is the current page or was painted outside a print run.
class PrintRenderService
{
public:
    PrintRenderService() = default;
    PrintRenderService(const PrintRenderService&) = delete;
    PrintRenderService& operator=(const PrintRenderService&) = delete;

    // Sets a printer up as the renderer paints on it: PRINT_DPI, and the page
    // at the sheet's corner (full page, no margins of the printer's own), as
    // objects are placed by the paper's margins alone. A printer, the preview
    // and an exported PDF then put every object at the same place.
    static void PreparePrinter(QPrinter& printer);
    // Why nothing can be printed where the system lists no printer.
    static QString NoPrinterText();

    int getPageCount() const { return pageCount; }
    void setPageCount(int nCount) { pageCount = nCount; }
    int getPageCurrent() const { return pageCurrent; }
    void setPageCurrent(int nPage) { pageCurrent = nPage; }
    int getPageLeftMargins() const { return pageLeftMargins; }
    void setPageLeftMargins(int nPixels) { pageLeftMargins = nPixels; }
    int getPageTopMargins() const { return pageTopMargins; }
    void setPageTopMargins(int nPixels) { pageTopMargins = nPixels; }
    int getPageRightMargins() const { return pageRightMargins; }
    void setPageRightMargins(int nPixels) { pageRightMargins = nPixels; }
    int getPageBottomMargins() const { return pageBottomMargins; }
    void setPageBottomMargins(int nPixels) { pageBottomMargins = nPixels; }
    std::shared_ptr<Paper> getPaper() const { return paper; }
    void setPaper(const std::shared_ptr<Paper>& pPaper) { paper = pPaper; }
    std::shared_ptr<PrintReport> getPrintReport() const { return printReport; }
    void setPrintReport(const std::shared_ptr<PrintReport>& pReport) { printReport = pReport; }
    CVXRCache* getVXRCache() const { return vxrCache; }
    void setVXRCache(CVXRCache* pCache) { vxrCache = pCache; }
    void setPrintMode(bool bPrintMode) { printMode = bPrintMode; }
    bool getShowGridline() const { return showGridline; }
    void setShowGridline(bool bShow) { showGridline = bShow; }
    // The print progress window of the client; none: runs show nothing and are not cancelled.
    void setPrintInfoDlg(const std::shared_ptr<PrintProgress>& pProgress) { printInfoDlg = pProgress; }
    // A task that failed before its pages were shown keeps its failed state:
    // paints of its error page write no state.
    void setTaskFailed(bool bFailed) { m_bTaskFailed = bFailed; }
    bool isTaskFailed() const { return m_bTaskFailed; }
    // A PDF export of many pages paints on worker threads: at most this many,
    // 0 (the default) to choose by the number of pages and cores, 1 for none.
    void setExportThreads(int nThreads) { m_nExportThreads = nThreads; }
    // The parts of a threaded export hold at most this many bytes in memory
    // together; larger parts go to temporary files beside the target.
    void setPartMemoryLimit(qint64 nBytes) { m_nPartMemoryLimit = nBytes; }
    // Joins the parts of a threaded export (PdfPartJoiner::Join); a test
    // gives one that refuses, to see the export painted on one thread.
    using PartJoin = std::function<bool(const std::vector<PdfPartJoiner::Part>&, QIODevice&, QString&)>;
    void setPartJoin(PartJoin join) { m_joinParts = std::move(join); }
    const QString& getTaskID() const { return taskID; }
    void setTaskID(const QString& strTaskID) { taskID = strTaskID; }
    // The title every paint gives its printer: the print job's title in the
    // queue and the Title of an exported PDF.
    const QString& getDocumentTitle() const { return m_strDocumentTitle; }
    void setDocumentTitle(const QString& strTitle) { m_strDocumentTitle = strTitle; }
    EmPrintDataSourceType getFileType() const { return fileType; }
    void setFileType(EmPrintDataSourceType emType) { fileType = emType; }
    // Empties the page map so that every page is transformed again on its next paint.
    void clearPages();

    // Paints the current page or, in print mode, the printer's print range, and
    // writes the task's state: printed (5) with the preview open, done (0)
    // otherwise, a print to a queue only once the scheduler confirmed the
    // job's whole document (QueueJob), else failed with why (also when that
    // cannot be learnt: isLastRunUnconfirmed); cancelled (4) after a
    // cancel without the preview, failed (2) with the reason when the print
    // range holds no page of the report, the printer does not open or a page
    // cannot be made without the preview (with it, a failed run writes no
    // state). A cancelled or failed run into a PDF file leaves the file there
    // as it was. False when
    // the run did not paint every page asked for, or was refused (no paper, no
    // current page, a paint already running); getLastError then tells why.
    bool paint(QPrinter* printer, bool previewOpen);
    // A PDF export from the open preview, painted as paint(printer, false):
    // done (0) once the file is whole; an export that failed or was cancelled
    // writes no state, as the preview's own paints, prints and close end the
    // task, not its exports. A cancelled export into a file writes nothing.
    bool paintExport(QPrinter* printer);
    // Why the last run failed; after a print done, what its user must still
    // hear of (the scheduler refused a cancel, and the job will print), else empty.
    const QString& getLastError() const { return m_strLastError; }
    // Whether the last run's print may or may not have reached its queue
    // (the scheduler's answer was lost, and the job's state could not be
    // asked): getLastError says so. Printing again may print it twice.
    bool isLastRunUnconfirmed() const { return m_bLastRunUnconfirmed; }
    // How many threads painted the pages of the last paint: 1 on the GUI
    // thread, else the workers its threaded export started; 0 before the
    // first page began.
    int getPaintingThreads() const { return m_nPaintingThreads; }

    // Fetches or builds the page, applies the stored layout, computes the
    // margins and renders it. False with the reason when the page cannot be made.
    bool paintOnePage(QPainter& painter, int pageNumber, QString& strError);
    void Render(QPainter& painter, Page* page);

    // Sets this renderer up to paint, on a worker thread, pages that `source`
    // prepared for its run: same paper, kind, page count and print mode,
    // painted the worker's way (`painting`, borrowed for the renderer's life).
    void PaintForWorkerOf(const PrintRenderService& source, ExportWorkerPainting& painting);
    // The painting thread's part of preparing a page: the page handed over,
    // or the cached page transformed with its pictures and the run's layout.
    static std::shared_ptr<Page> MadePage(PageHandOver& page, const ParsedLayout& layout);
    // Where the page's corner goes on a sheet with the printer's margins:
    // the paper's margins, or centred.
    QPoint PageCorner(const QMargins& printerMargins, const Page& page);
    // Lays the texts of a prepared page out as PaintPreparedPage will draw
    // them, without drawing: the painting learns their glyphs before the page
    // begins (PaintingThread::TextLaidOut), and PaintPreparedPage draws them
    // without laying them out again.
    void LearnPreparedPage(QPainter& painter, Page& page, int nPageNumber, const QPoint& margins);
    // Renders a prepared page as page nPageNumber with its corner at the margins.
    void PaintPreparedPage(QPainter& painter, Page& page, int nPageNumber, const QPoint& margins);
    // The text layouts a learnt page holds until it is painted.
    int heldTextLayouts() const { return m_textLayouts.HeldBlocks(); }
    // The installed font families as the running paint read them.
    const QSet<QString>& installedFonts() const { return m_guiPainting.installedFonts(); }

    void DrawText(QPainter& painter, VXPrintObject* pObject);
    void DrawLine(QPainter& painter, VXPrintObject* pObject);
    void DrawRoundedRect(QPainter& painter, VXPrintObject* pObject);
    void DrawEllipse(QPainter& painter, VXPrintObject* pObject);
    void DrawPolygon(QPainter& painter, VXPrintObject* pObject);
    void DrawImage(QPainter& painter, VXPrintObject* pObject, int nOffsetX, int nOffsetY);

private:
    // NotJoined: the parts of a threaded export could not be joined.
    // NoCurrentPage: refused, the preview shows no page.
    // NoNewPage: the device started no new page (told by whoever owns its output).
    // Unconfirmed: a print the queue may or may not hold (its answer was lost).
    enum class RunEnd { Painted, Cancelled, Failed, Unconfirmed, NotJoined, NoCurrentPage, NoNewPage };
    // Whom a run paints for, which tells the task state its end writes.
    enum class RunFor { Preview, NoPreview, PreviewExport };
    struct KindedObject
    {
        ObjectKind emKind;
        VXPrintObject* pObject;
    };

    bool PaintRun(QPrinter* printer, RunFor emFor);
    // Paints on the GUI thread; a PDF file (pTarget) goes through a part of one.
    RunEnd PaintOnThisThread(QPrinter* printer, ExportTarget* pTarget, QString& strError);
    // Paints the printer's range on the device: the printer, or the part
    // painted for its PDF file. bAnyPage: whether a page was painted.
    RunEnd PaintRange(QPainter& painter, const QPrinter& printer, QPagedPaintDevice& device, bool& bAnyPage,
                      QString& strError);
    void WriteStateOfRun(RunFor emFor, RunEnd emEnd) const;
    // Hands the job of a painted (or cancelled) run to its queue.
    RunEnd SubmitJob(QueueJob& job, RunEnd emEnd, QString& strError);
    // The print range's page numbers, in order; CurrentPage and Selection give none.
    std::vector<int> PagesInRange(const QPrinter& printer) const;
    // The "of n" of the progress line.
    int ProgressTotal(const QPrinter& printer) const;
    // Paints the pages on worker threads into parts joined into the target.
    RunEnd PaintPdfParts(QPrinter* printer, const std::vector<int>& pages, int nWorkers, ExportTarget& target,
                         QString& strError);
    // The page from the page map, or transformed from the page cache, with
    // the stored layout applied; null with the reason when it cannot be made.
    std::shared_ptr<Page> PreparePage(int pageNumber, QString& strError);
    // The GUI thread's part of preparing a page: a page of the page map gets
    // the layout again, the page on screen (every page outside a print run)
    // is made here and kept in the map, any other is handed over from the
    // cache. False with the reason when the page is in neither.
    bool HandOverPage(int pageNumber, const ParsedLayout& layout, PageHandOver& page, QString& strError);
    void GiveSizeTo(QPrinter* printer) const;
    static void ApplyLayout(Page& page, const ParsedLayout& layout);
    void ComputeMargins(const QMargins& printerMargins, const Page& page);
    void WriteTaskState(int nState, const QString& strError, const QString& strErrorId) const;
    // Keeps the print's job in the task's row, from the upload's thread.
    void RecordJob(const QString& strPrinter, int nJobId) const;
    void CloseProgress() const;
    void ShowProgress(int nPage, int nTotal) const;
    void ShowUpload() const;
    bool CancelRequested() const;
    // Lays the text out in the rectangle as Qt's rectangle layout does, with
    // nLineSpacing pixels more after every line, and draws it unless the page
    // is being learnt.
    void LayOutText(const QFont& font, const QRectF& rect, const QTextOption& option, const QString& strText,
                    QPainter& painter, int nLineSpacing);
    // The same with every line turned by fAngle degrees.
    void LayOutTurnedText(const QFont& font, const QRectF& rect, const QTextOption& option, const QString& strText,
                          QPainter& painter, int nLineSpacing, float fAngle);
    // A colour as the run's output shows it: grey where the printer prints
    // grey. Its engine greys plain colours, pens and pictures itself, but
    // writes a gradient's colours as they are.
    QColor PaintedColor(const QColor& color) const;
    // Clips a text to its box and ends that clip again.
    void BeginTextClip(QPainter& painter, const QRectF& rect);
    void EndTextClip(QPainter& painter);

    int pageLeftMargins = 60;
    int pageTopMargins = 45;
    int pageRightMargins = 0;
    int pageBottomMargins = 0;
    int pageCount = 0;
    int pageCurrent = 0;
    int paintingPage = 0;
    std::shared_ptr<Paper> paper;
    bool printMode = false;
    std::shared_ptr<PrintReport> printReport;
    CVXRCache* vxrCache = nullptr;   // borrowed from the controller
    bool showGridline = true;
    std::shared_ptr<PrintProgress> printInfoDlg;
    QString taskID;
    QString m_strDocumentTitle;
    EmPrintDataSourceType fileType = PrintDataSourceReport;

    // Events run between pages, so a second paint could otherwise start on the same painter.
    bool m_bPainting = false;
    bool m_bTaskFailed = false;
    QString m_strLastError;
    bool m_bLastRunUnconfirmed = false;
    QString m_strDeviceName;   // of the running paint: the printer's name or its file, for messages
    GuiThreadPainting m_guiPainting;
    PaintingThread* m_pPainting = &m_guiPainting;   // an export worker's own, once it is one
    int m_nExportThreads = 0;
    int m_nPaintingThreads = 0;   // of the last paint
    qint64 m_nPartMemoryLimit = 256LL << 20;
    PartJoin m_joinParts = &PdfPartJoiner::Join;
    TextLayoutCache m_textLayouts;   // of the running paint: its device's layouts
    TextFonts m_textFonts;
    // The shown objects of the page being rendered, by layer in drawing order;
    // kept between pages for their capacity.
    std::array<std::vector<KindedObject>, kLayerCount> m_layers;
    std::optional<QRect> m_pageClip;   // the clip Render set for the page it draws
    bool m_bLearningPage = false;   // texts are laid out, not drawn (LearnPreparedPage)
    bool m_bPaintsGrey = false;     // the running print goes to a printer set to grey
};
