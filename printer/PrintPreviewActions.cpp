// The preview's printing, page setup and export: what the window hands the
// dialogs and how it lays the report out or pages the result again afterwards.

#include "PrintPreview.h"

#include "GlobalData.h"
#include "MPrintPreviewWidget.h"
#include "PrintObject/Paper.h"
#include "PrintSteps.h"
#include "ResultPrintEvents.h"
#include "dialogs/PageConfigDialog.h"
#include "dialogs/PrintDialog.h"
#include "dialogs/PrintInfoDialog.h"
#include "dialogs/QExportDlg.h"
#include "dialogs/ResultRepaging.h"
#include "dialogs/VXRPrintDialog.h"
#include "jet/VXR/VXRJet.h"
#include "model/pages/CVXRCache.h"
#include "render/service/PrintRenderService.h"
#include "result/CExcelReportOption.h"
#include "result/CExcelRptMeta.h"

#include <QPrinter>
#include <QProgressDialog>
#include <QtDebug>

namespace {

// Disables a window for the life of the guard. While the renderer paints it
// lets events run between pages; a disabled window takes no clicks, keys or
// shortcuts then, so nothing can start a second run or drop the pages being
// painted. The print progress dialog is a window of its own and stays usable.
class InputBlock
{
public:
    explicit InputBlock(QWidget& window) : m_window(window), m_bWasEnabled(window.isEnabled())
    {
        m_window.setEnabled(false);
    }
    ~InputBlock() { m_window.setEnabled(m_bWasEnabled); }
    InputBlock(const InputBlock&) = delete;
    InputBlock& operator=(const InputBlock&) = delete;

private:
    QWidget& m_window;
    bool m_bWasEnabled;
};

}  // namespace

void PrintPreview::on_actionPrint_triggered()
{
    PrintInner();
}

int PrintPreview::ShowPrintDialog(QPrinter& printer, bool& bGrid)
{
    const int nCount = m_pPrintRender ? m_pPrintRender->getPageCount() : 0;
    const int nCurrent = m_pPrintRender ? m_pPrintRender->getPageCurrent() : 0;
    if (m_emFileType == PrintDataSourceResult) {
        PrintDialog dialog(m_pPaper, m_pRptMeta, &printer, this, m_pPrinterCatalog.get());
        dialog.setFromTo(1, nCount);
        dialog.setCurrentPage(nCurrent);
        return dialog.exec();
    }
    if (m_emFileType != PrintDataSourceReport && m_emFileType != PrintDataSourceBook)
        return 0;
    VXRPrintDialog dialog(m_pPaper, &printer, this, m_pPrinterCatalog.get());
    dialog.showPrintView(false);
    dialog.setFromTo(1, nCount);
    dialog.setCurrentPage(nCurrent);
    const int nResult = dialog.exec();
    if (nResult == QDialog::Accepted)
        bGrid = dialog.getGridLine() != 0;
    return nResult;
}

void PrintPreview::PrintInner()
{
    if (!m_pPrintRender || !m_pPaper)
        return;
    // Told before the dialog, which would offer an empty list.
    if (m_pPrinterCatalog->printers().isEmpty()) {
        ShowError(QStringLiteral("打印失败：%1").arg(m_pPrinterCatalog->whyNoPrinter()));
        return;
    }
    QPrinter printer(QPrinter::ScreenResolution);
    PrintRenderService::PreparePrinter(printer);
    qInfo() << "supported resolutions" << printer.supportedResolutions();

    bool bGrid = false;
    if (ShowPrintDialog(printer, bGrid) != QDialog::Accepted)
        return;
    printer.setResolution(PRINT_DPI);
    PrintSteps::LogPrinter(printer);
    if (m_pPaper)
        PrintSteps::RaiseMargins(*m_pPaper, *m_pPrinter);

    if (m_emFileType == PrintDataSourceResult && m_pRptMeta && m_pRptMeta->IsVOGPrintPreview()) {
        RepageResult();
        return;
    }
    // A cancel is the user's own doing; any other print that did not happen
    // (no printer, one that does not open) is told, and the task stays a shown
    // preview, so the user may choose another printer and print again. A
    // print done is told only where its cancel was refused: it will print.
    const bool bPrinted = PrintPages(printer, bGrid);
    if (!bPrinted && !(m_pPrintInfoDlg && m_pPrintInfoDlg->getCancel()))
        ShowError((m_pPrintRender->isLastRunUnconfirmed() ? QStringLiteral("打印结果不明：%1")
                                                          : QStringLiteral("打印失败：%1"))
                      .arg(m_pPrintRender->getLastError()));
    else if (bPrinted && !m_pPrintRender->getLastError().isEmpty())
        ShowError(m_pPrintRender->getLastError());
}

bool PrintPreview::PrintPages(QPrinter& printer, bool bGrid)
{
    const InputBlock block(*this);
    ShowPrintProgress(printer);
    const bool bResult = m_emFileType == PrintDataSourceResult;
    const bool bEvents = bResult && m_pRptMeta;
    if (bEvents)
        ResultPrintEvents::Before(*m_pRptMeta->getTimeOfExecution());
    m_pPrintRender->setShowGridline(bResult ? false : bGrid);
    m_pPrintRender->setPrintMode(true);
    const bool bPrinted = PaintOn(printer);
    m_pPrintRender->setPrintMode(false);
    m_pPrintRender->setShowGridline(true);
    if (bEvents)
        ResultPrintEvents::After(*m_pRptMeta->getTimeOfExecution());
    return bPrinted;
}

void PrintPreview::ShowPrintProgress(const QPrinter& printer)
{
    if (!m_pPrintInfoDlg)
        return;
    m_pPrintInfoDlg->show();
    const QString strProgress = PrintSteps::ProgressText(printer, *m_pPrintRender);
    if (!strProgress.isEmpty())
        m_pPrintInfoDlg->SetPrintInfo(strProgress);
    m_pPrintInfoDlg->SetFileName(m_strFileName);
    m_pPrintInfoDlg->SetPrintName(printer.printerName());
}

void PrintPreview::on_actionPageConfig_triggered()
{
    PageConfigDialog dialog(this, m_pPrinter.get(), m_emFileType, m_pPrinterCatalog.get());
    dialog.setPaper(m_pPaper);
    dialog.FillData();
    ResultRepaging::Layout layout;
    if (ResultRepaging::LayoutOf(m_pRptMeta.get(), layout))
        dialog.syncDisplay(layout.bDetailHeaderFooter, QjReportMode(layout.nMode), layout.ePagingType,
                           layout.bColRptEnabled);
    if (dialog.exec() != QDialog::Accepted)
        return;

    m_pPrinter->setResolution(PRINT_DPI);
    if (m_pPaper)
        PrintSteps::RaiseMargins(*m_pPaper, *m_pPrinter);
    setEnabled(false);
    if (m_pProgressDlg) {
        m_pProgressDlg->setLabelText(QStringLiteral("处理中，请稍候..."));
        m_pProgressDlg->show();
    }
    // The controller gives the window back when the new layout's first page
    // arrives; a run that sends none gives it back here.
    bool bStarted = false;
    if (m_emFileType == PrintDataSourceResult) {
        bStarted = RepageResult();
    } else if (m_pVXRJet) {
        // A book template's pages stay until the engine replaces them.
        if (m_emFileType == PrintDataSourceReport && m_pVXRCache)
            m_pVXRCache->UnRegister();
        // The downloaded template and data are laid out again for the new paper.
        bStarted = RunEngineAgain(false);
    }
    if (!bStarted)
        EndRelayout();
}

void PrintPreview::on_actionExport_triggered()
{
    const int nCount = m_pPrintRender ? m_pPrintRender->getPageCount() : 1;
    const int nSaved = m_pPrintRender ? m_pPrintRender->getPageCurrent() : 1;
    QExportDlg dialog(this, m_strFileName, nCount);
    dialog.setRptType(m_emFileType);
    dialog.setPrintRenderService(m_pPrintRender.get());
    dialog.setExcelRptMeta(m_pRptMeta.get());
    dialog.setVXRCache(m_pVXRCache.get());
    dialog.setPaper(m_pPaper.get());
    dialog.setPrintReport(m_pPrintReport);
    ResultRepaging::Layout layout;
    if (ResultRepaging::LayoutOf(m_pRptMeta.get(), layout))
        dialog.syncDisplay(layout.bDetailHeaderFooter, layout.nMode, layout.ePagingType, layout.bColRptEnabled);
    dialog.exec();   // the dialog exports by itself; its result tells nothing more

    // The export painted other pages; the preview goes back to the page it showed.
    if (m_pPrintRender)
        m_pPrintRender->setPageCurrent(nSaved);
    UpdatePagingSomething();
    m_pPreviewWidget->updatePreview();
}

bool PrintPreview::RepageResult()
{
    return m_pRptMeta && m_pVXRCache && m_pPaper &&
           ResultRepaging::Run(*m_pRptMeta, *m_pVXRCache, *m_pPaper, m_pPrintReport, false);
}
