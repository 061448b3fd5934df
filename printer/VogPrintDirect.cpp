// Direct print of a mode-0 task: the printer set up from the task's paper, the
// batch's last choice or the print dialog, the print events of a result, and
// the end of the process.

#include "VogPrint.h"

#include "GlobalData.h"
#include "PrintObject/Paper.h"
#include "PrintPreview.h"
#include "PrintSettingsFile.h"
#include "PrintSteps.h"
#include "ResultPrintEvents.h"
#include "Service/remotereqconf.h"
#include "TaskRecord.h"
#include "VogDB.h"
#include "dialogs/PrintDialog.h"
#include "dialogs/PrintInfoDialog.h"
#include "dialogs/PrinterCatalog.h"
#include "dialogs/VXRPrintDialog.h"
#include "render/service/PrintRenderService.h"
#include "render/service/printerqueue.h"
#include "result/CExcelRptMeta.h"

#include <QDateTime>
#include <QPrinter>
#include <QtDebug>

namespace {

// Whether the store holds a done task of the batch. A store that cannot be
// read counts as none: the user is asked.
bool BatchHasDoneTask(const QString& strBatch)
{
    VogDB db;
    if (!db.Open())
        return false;
    QVector<std::shared_ptr<CRequestInfo>> rows;
    const bool bRead = db.ReadRequestInfo(rows, QStringLiteral("vogField1 = ? AND Status = ?"),
                                          {strBatch, int(CRequestInfo::Completed)});
    db.Close();
    return bRead && !rows.isEmpty();
}

}  // namespace

bool VogPrint::DirectPrint(EmPrintDataSourceType eKind)
{
    // Never a print dialog with an empty list: the task fails with the reason,
    // which the service's tray tells.
    if (m_pPrinterCatalog->printers().isEmpty()) {
        WriteFailure(m_pPrinterCatalog->whyNoPrinter());
        QuitWhenLoopRuns();
        return true;
    }
    QPrinter printer(QPrinter::ScreenResolution);
    SetUpPrinter(printer);

    QString strPrinter;
    bool bGrid = false;
    if (ReusesBatchChoice(strPrinter, bGrid)) {
        ShowPrintProgress(printer);
        m_pPrintInfoDlg->SetPrintName(strPrinter);
        if (eKind == PrintDataSourceResult)
            ResultPrintEvents::Before(*m_pRptMeta->getTimeOfExecution());
        m_pPrinterCatalog->usePrinter(printer, strPrinter);
        printer.setResolution(PRINT_DPI);
        PrintSteps::LogPrinter(printer);
        PrintSteps::RaiseMargins(*m_pPaper, printer);
        PrintPages(eKind, printer, bGrid);
        if (eKind == PrintDataSourceResult)
            ResultPrintEvents::After(*m_pRptMeta->getTimeOfExecution());
    } else if (!PrintAfterDialog(eKind, printer)) {
        return false;
    }
    QuitWhenLoopRuns();
    return true;
}

void VogPrint::SetUpPrinter(QPrinter& printer) const
{
    m_pPrinterCatalog->usePrinter(printer, m_pPaper->getPrinterName());
    printer.setFromTo(1, m_pPrintRender->getPageCount());
    printer.setPageSize(QPageSize(m_pPaper->getPaperSize()));
    PrintRenderService::PreparePrinter(printer);
}

// The batch's last choice applies when a task of the batch is done and a
// printer the system lists takes the print: the one stored for this batch,
// else the paper's own; and only while its queue accepts jobs. Otherwise the
// user is asked, as for a new batch: a print that cannot reach a printer is
// never started without asking. A file written by another batch does not
// choose the printer of this one.
bool VogPrint::ReusesBatchChoice(QString& strPrinter, bool& bGrid) const
{
    if (m_strBatchId.isEmpty() || !BatchHasDoneTask(m_strBatchId))
        return false;
    bGrid = m_pPrintRender->getShowGridline();
    QString strStored;
    PrintSettingsFile::Choice choice;
    if (!PrintSettingsFile::Read(choice)) {
        qCritical() << "没有找到VogPrint.ini文件";
    } else if (choice.strBatch != m_strBatchId) {
        qInfo().noquote() << "VogPrint.ini holds the choice of batch" << choice.strBatch << ", not of" << m_strBatchId;
        return false;
    } else {
        bGrid = choice.bGrid;
        if (choice.strPrinter.isEmpty())
            qCritical() << "没有取到上次打印设置的打印机";
        strStored = m_pPrinterCatalog->listedPrinter(choice.strPrinter, QString());
        if (strStored.isEmpty() && !choice.strPrinter.isEmpty())
            qWarning().noquote() << "the batch's printer is not installed:" << choice.strPrinter;
    }
    strPrinter = !strStored.isEmpty()
                     ? strStored
                     : m_pPrinterCatalog->listedPrinter(m_pPaper->getDisplayPrinterName(), m_pPaper->getPrinterName());
    if (strPrinter.isEmpty()) {
        qInfo() << "no installed printer for the batch's print: asking with the print dialog";
        return false;
    }
    QString strRefusal;
    if (!PrinterQueue::AcceptsJobs(strPrinter, strRefusal)) {
        qInfo().noquote() << strRefusal + QStringLiteral("：asking with the print dialog");
        return false;
    }
    return true;
}

bool VogPrint::PrintAfterDialog(EmPrintDataSourceType eKind, QPrinter& printer)
{
    bool bGrid = false;
    bool bPrintView = false;
    if (ShowPrintDialog(eKind, printer, bGrid, bPrintView) != QDialog::Accepted) {
        WriteCancelled();
        return true;
    }
    printer.setResolution(PRINT_DPI);
    PrintSteps::LogPrinter(printer);
    PrintSteps::RaiseMargins(*m_pPaper, printer);

    if (bPrintView) {
        if (m_strBatchId.isEmpty())
            qInfo() << "进入打印预览界面";
        m_pHttpUrlConf->m_nMode = 1;
        m_pPrintPreview->showMaximized();
        m_pPrintPreview->setPrintRender(m_pPrintRender);
        m_pPrintPreview->UpdatePagingSomething();
        m_pPrintPreview->updatePreview();
        return false;
    }

    ShowPrintProgress(printer);
    m_pPrintInfoDlg->SetPrintName(printer.printerName());
    PrintSettingsFile::Write({m_strBatchId, printer.printerName(), bGrid});
    if (eKind == PrintDataSourceResult)
        ResultPrintEvents::Before(*m_pRptMeta->getTimeOfExecution());
    PrintPages(eKind, printer, bGrid);
    if (eKind == PrintDataSourceResult)
        ResultPrintEvents::After(*m_pRptMeta->getTimeOfExecution());
    return true;
}

int VogPrint::ShowPrintDialog(EmPrintDataSourceType eKind, QPrinter& printer, bool& bGridLine, bool& bPrintView)
{
    switch (eKind) {
    case PrintDataSourceReport:
    case PrintDataSourceBook: {
        VXRPrintDialog dialog(m_pPaper, &printer, nullptr, m_pPrinterCatalog.get());
        dialog.setFromTo(1, m_pPrintRender->getPageCount());
        dialog.setCurrentPage(m_pPrintRender->getPageCurrent());
        const int nResult = dialog.exec();
        bPrintView = dialog.getPrintView();
        if (nResult == QDialog::Accepted)
            bGridLine = dialog.getGridLine() != 0;
        return nResult;
    }
    case PrintDataSourceResult: {
        PrintDialog dialog(m_pPaper, m_pRptMeta, &printer, nullptr, m_pPrinterCatalog.get());
        dialog.setFromTo(1, m_pPrintRender->getPageCount());
        dialog.setCurrentPage(m_pPrintRender->getPageCurrent());
        const int nResult = dialog.exec();
        bPrintView = m_pRptMeta->IsVOGPrintPreview();
        return nResult;
    }
    }
    return 0;
}

void VogPrint::ShowPrintProgress(const QPrinter& printer)
{
    m_pPrintInfoDlg->show();
    const QString strProgress = PrintSteps::ProgressText(printer, *m_pPrintRender);
    if (!strProgress.isEmpty())
        m_pPrintInfoDlg->SetPrintInfo(strProgress);
    m_pPrintInfoDlg->SetFileName(m_pHttpUrlConf->title);
}

// The renderer writes the done state and closes the progress dialog.
void VogPrint::PrintPages(EmPrintDataSourceType eKind, QPrinter& printer, bool bGrid)
{
    m_pPrintRender->setFileType(eKind);
    m_pPrintRender->setShowGridline(bGrid);
    m_pPrintRender->setPrintMode(true);
    if (!m_pPrintRender->paint(&printer, false))
        qWarning().noquote() << "direct print incomplete:" << m_pPrintRender->getLastError();
    m_pPrintRender->setPrintMode(false);
    m_pPrintRender->setShowGridline(true);
}

void VogPrint::WriteCancelled() const
{
    QString strError;
    const TaskRecord::Outcome outcome = TaskRecord::WriteEnd(
        m_strTaskId,
        [](CRequestInfo& info) {
            info.setStatus(CRequestInfo::Cancelled);
            info.SetStartTime(QDateTime::currentDateTime());
            info.SetErrorDesc(QStringLiteral("用户取消打印"));
        },
        strError);
    if (outcome != TaskRecord::Outcome::Written)
        qWarning().noquote() << strError;
}
