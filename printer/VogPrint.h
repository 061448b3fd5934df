#pragma once
// The print client's controller: runs one stored print task from its waiting
// state to its end, and owns every object of the task.

#include <QObject>
#include <QString>
#include <memory>

class CRemoteReqConf;
class CVXRCache;
class CVXRJet;
class Paper;
class PrintInfoDialog;
class PrintPreview;
class PrinterCatalog;
class PrintRenderService;
class PrintReport;
class QProgressDialog;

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

private:
    // Template road: marks the task running and starts the first engine run.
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
    // Ends the process with exit code 0 as soon as the event loop runs.
    static void QuitWhenLoopRuns();
    void WriteFailure(const QString& strError) const;
    void WriteState(int nState) const;

    std::shared_ptr<PrintPreview> m_pPrintPreview;
    std::shared_ptr<CRemoteReqConf> m_pHttpUrlConf;
    std::shared_ptr<CVXRJet> m_pVXRJet;
    std::shared_ptr<CVXRCache> m_pVXRCache;
    std::shared_ptr<Paper> m_pPaper;
    std::shared_ptr<PrintReport> m_pPrintReport;
    std::shared_ptr<PrintRenderService> m_pPrintRender;
    std::shared_ptr<QProgressDialog> m_pProgressDlg;
    std::shared_ptr<PrintInfoDialog> m_pPrintInfoDlg;
    CVXRCache* m_pCurVXRCache = nullptr;   // the cache of the last paper or first-page event; not owned
    // The printers the print and page setup dialogs offer.
    std::shared_ptr<PrinterCatalog> m_pPrinterCatalog;
    QString m_strTaskId;
    QString m_strBatchId;   // the task row's vogField1, read when loading starts
    QString pageConfig;   // page settings of the customised configuration, for the template road
};
