/*
 * Lays a report out with the engine, waits for its events in a local loop and paints the result
 * into a PDF, taking times on the way. The event handlers share one RunState: the first page is
 * transformed on arrival, a paper event starts a second run, and the end event stores its code and
 * leaves the loop. Only after that does the renderer get the paper, the report and the cache.
 */
#include "reportpdf.h"

#include "GlobalData.h"
#include "PrintObject/Page.h"
#include "PrintObject/Paper.h"
#include "PrintObject/PrintReport.h"
#include "VxEvents.h"
#include "jet/VXR/VXRJet.h"
#include "model/pages/CVXRCache.h"
#include "model/pages/VXPPage.h"
#include "render/service/PrintRenderService.h"
#include "render/service/printdatatransservice.h"
#include "rendertestutil.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPrinter>
#include <memory>

namespace ReportPdf {

namespace {

// What the engine's events leave behind while the run goes on.
struct RunState
{
    CVXRJet jet;
    CVXRCache cache;
    std::shared_ptr<Paper> pPaper = std::make_shared<Paper>();
    std::shared_ptr<PrintReport> pReport = std::make_shared<PrintReport>();
    // Stays -1 until an end event arrives, which the check after the loop treats as a failure.
    int nEndCode = -1;
    QString strEndText;
    bool bPaperRunFailed = false;
};

// Page 1 as the preview shows it: a copy transformed while the worker goes on.
void TakeFirstPage(RunState& state)
{
    const CVXP* pRecord = state.cache.GetCachePage(1);
    if (!pRecord || !pRecord->CurPage)
        return;
    const std::unique_ptr<VXPPage> pClone(pRecord->CurPage->clone());
    auto pPage = std::make_shared<Page>();
    PrintDataTransService transformer;
    transformer.setVXRCache(&state.cache);
    transformer.TransformVXP(pPage.get(), pClone.get());
    state.pReport->setPage(1, pPage);
}

// The second run at the printable size of the template's paper.
bool RunForPaper(RunState& state)
{
    // The paper must take over the cache's settings first, because the available width and height
    // below are read from it.
    state.pPaper->setVXPaper(state.cache.m_VXPaper);
    const auto lWidth = static_cast<long>(static_cast<float>(TWIP) * state.pPaper->availableWidth());
    const auto lHeight = static_cast<long>(static_cast<float>(TWIP) * state.pPaper->availableHeight());
    bool bOk = false;
    return state.jet.Run(&state.cache, FileSourceLocal, QString(), FileSourceLocal, QString(), 0, lWidth, lHeight,
                         QString(), QString(), false, false, bOk);
}

}  // namespace

bool Run(const QString& strTemplate, const QString& strData, const QString& strPdf, Figures& figures,
         QString& strError, int nExportThreads)
{
    RunState state;
    QEventLoop loop;
    QElapsedTimer timer;
    VxEvents* pEvents = VxEvents::get();
    // Declared after everything the handlers capture, so it is destroyed first and its connections
    // end before those locals are gone.
    QObject context;
    // Only the first page event counts. The test relies on dFirstPageSeconds being 0 at entry, so
    // callers must pass fresh Figures.
    QObject::connect(pEvents, &VxEvents::NewPageComplete, &context, [&](void*, int) {
        if (figures.dFirstPageSeconds > 0)
            return;
        TakeFirstPage(state);
        figures.dFirstPageSeconds = timer.nsecsElapsed() / 1e9;
    }, Qt::QueuedConnection);
    // When the second run starts, the loop simply goes on and waits for the end event.
    QObject::connect(pEvents, &VxEvents::UpdatePageByVXPaper, &context, [&](void*, int) {
        if (!RunForPaper(state)) {
            state.bPaperRunFailed = true;
            loop.quit();
        }
    }, Qt::QueuedConnection);
    QObject::connect(pEvents, &VxEvents::FirstPageComplete, &context, [&](void*, int nCode, QString strText) {
        state.nEndCode = nCode;
        state.strEndText = strText;
        loop.quit();
    }, Qt::QueuedConnection);

    // Started before the engine, as the handlers read it. Queued delivery holds events raised
    // during the start until the loop runs, so quit() is not called too early.
    timer.start();
    bool bOk = false;
    if (!state.jet.Run(&state.cache, FileSourceLocal, strTemplate, FileSourceLocal, strData, 0, TWIP * 800,
                       TWIP * 1000, QString(), QString(), false, false, bOk)) {
        strError = QStringLiteral("the engine did not start the run");
        return false;
    }
    loop.exec();
    // End codes 1 and 2 both count as success. If the paper run fails before any end event, the
    // message reads "the run ended with -1: ".
    if (state.bPaperRunFailed || (state.nEndCode != 1 && state.nEndCode != 2)) {
        strError = QStringLiteral("the run ended with %1: %2").arg(state.nEndCode).arg(state.strEndText);
        return false;
    }

    figures.nPages = static_cast<int>(state.cache.GetGuessPageNumbers());
    PrintRenderService renderer;
    renderer.setPaper(state.pPaper);
    renderer.setPrintReport(state.pReport);
    renderer.setVXRCache(&state.cache);
    renderer.setPageCount(figures.nPages);
    renderer.setPageCurrent(1);
    renderer.setPrintMode(true);
    renderer.setExportThreads(nExportThreads);
    QPrinter printer;
    RenderTest::SetUpPdfPrinter(printer, strPdf);
    // Taken after the printer is set up, so the export time covers the painting alone: a start at
    // 2.5 and a total of 4.0 give 1.5 seconds.
    const double dExportStart = timer.nsecsElapsed() / 1e9;
    if (!renderer.paint(&printer, false)) {
        strError = QStringLiteral("the PDF was not painted: %1").arg(renderer.getLastError());
        return false;
    }
    figures.dTotalSeconds = timer.nsecsElapsed() / 1e9;
    figures.dExportSeconds = figures.dTotalSeconds - dExportStart;
    figures.nPdfBytes = QFileInfo(strPdf).size();
    return true;
}

}  // namespace ReportPdf
