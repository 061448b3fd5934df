#pragma once
// The print client's controller: runs one stored print task from its waiting
// state to its end, and owns every object of the task.

#include "VogConstants.h"

#include <QObject>
#include <QString>
#include <memory>

class CExcelRptMeta;
class CRemoteReqConf;
class CVXRCache;
class CVXRJet;
class LoadProgressDialog;
class Paper;
class PrintInfoDialog;
class PrintPreview;
class PrinterCatalog;
class PrintRenderService;
class PrintReport;
class QPrinter;
class ResultRoadWorker;

class VogPrint : public QObject
{
    Q_OBJECT

public:
    explicit VogPrint(QObject* pParent = nullptr);
    // Releases the objects in reverse order; the preview window goes last and
    // records the end of a shown task.
    ~VogPrint() override;

    // Builds and wires the task's objects, then starts the task. Once, before
    // the event loop runs.
    void Init(const QString& strTaskId);
    void Start();

    // Slots of the workers' events, connected queued by Init (GUI thread).
    // The engine has read the template's paper: pages wait for the page settings.
    void EventUpdatePageByVXPaper(void* p, int i);
    // A run has ended: its first page or its failure.
    void EventFirstPageComplete(void* p, int err, QString info);
    void EventNewPageComplete(void* p, int i);
    void EventCompletePace(QString label, int value, int kind);
    // The preview or the progress window was closed, or 取消 pressed: a load
    // or layout still going is stopped, the task ends cancelled and the
    // process ends. Does nothing once the task's pages are in.
    void CancelWhileLoading();

    // Result road: downloads, reads and pages the finished result on a worker
    // of its own. Always true.
    bool LoadUrlRSXTemplate();

    // The print dialog of the data source kind over the printer; returns its
    // result (0 for an unknown kind, without a dialog).
    int ShowPrintDialog(EmPrintDataSourceType eKind, QPrinter& printer, bool& bGridLine, bool& bPrintView);

private:
    // Template road: starts the first engine run.
    bool LoadUrlVXRTemplate();
    // Applies the template's paper, the customised configuration or the stored
    // settings, then lays the report out again at the printable size.
    void EventUpdatePageByVXPaper_VXR(void* p, int i);
    bool PagingForPaper();
    // The engine's page size for the preview's kind of template.
    long FormatType() const;
    // First page: the transformed page 1 of the cache, or why there is none.
    bool TakeFirstPage();
    void PutErrorPage(const QString& strError);
    // Direct print of a mode-0 task once its first page is in: with the last
    // choice of its batch, or after the print dialog; failed, without a
    // dialog, where the system lists no printer. Ends the process unless the
    // user picks the preview, and then returns false.
    bool DirectPrint(EmPrintDataSourceType eKind);
    void SetUpPrinter(QPrinter& printer) const;
    // The printer and grid lines of the batch's last choice; false when the
    // user is to be asked.
    bool ReusesBatchChoice(QString& strPrinter, bool& bGrid) const;
    // False when the user picked the preview: the task goes on as a preview.
    bool PrintAfterDialog(EmPrintDataSourceType eKind, QPrinter& printer);
    void PrintPages(EmPrintDataSourceType eKind, QPrinter& printer, bool bGrid);
    void ShowPrintProgress(const QPrinter& printer);
    void WriteCancelled() const;
    // A download, a layout run or a paging run of this task is still going.
    bool IsLoading() const;

    // Ends the process with exit code 0 as soon as the event loop runs.
    static void QuitWhenLoopRuns();
    // Marks the task running and takes its batch; false when the task has
    // already ended (another wrote its end) or the store holds it no more:
    // then nothing is loaded or printed.
    bool MarkRunning();
    // The task could not be read as the client started, the store being held
    // or locked: nothing is shown, and the task ends failed, as for a client
    // that could not start, once the store answers again.
    void EndUnreadTask();
    static QString StoreUnavailableText();
    // End states: each is tried until the store takes it (TaskRecord::WriteEnd).
    void WriteFailure(const QString& strError) const;
    // An end state with the end time.
    void WriteState(int nState) const;

    std::shared_ptr<PrintPreview> m_pPrintPreview;
    std::shared_ptr<CRemoteReqConf> m_pHttpUrlConf;
    std::shared_ptr<CVXRJet> m_pVXRJet;
    std::shared_ptr<CVXRCache> m_pVXRCache;
    std::shared_ptr<Paper> m_pPaper;
    std::shared_ptr<PrintReport> m_pPrintReport;
    std::shared_ptr<PrintRenderService> m_pPrintRender;
    std::shared_ptr<LoadProgressDialog> m_pProgressDlg;
    std::shared_ptr<PrintInfoDialog> m_pPrintInfoDlg;
    CVXRCache* m_pCurVXRCache = nullptr;   // the cache of the last paper or first-page event; not owned
    // The printers the print and page setup dialogs offer.
    std::shared_ptr<PrinterCatalog> m_pPrinterCatalog;
    QString m_strTaskId;
    int m_nTaskReadLimitMs = 0;   // how long Start tries to read the task (StoreWaits)
    QString m_strBatchId;   // the task row's vogField1, read when loading starts
    std::shared_ptr<CExcelRptMeta> m_pRptMeta;
    std::unique_ptr<ResultRoadWorker> m_pResultWorker;   // waited for before the objects it shares go
    QString m_strResultPaper;   // stored page settings of the result, applied by the result worker
    QString pageConfig;   // page settings of the customised configuration, for the template road
    bool m_bLoading = false;     // from the start of a road to its first-page event
    bool m_bCancelled = false;   // cancelled while loading: the workers' later events are dropped
};
