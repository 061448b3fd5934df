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

private:
    // Ends the process with exit code 0 as soon as the event loop runs.
    static void QuitWhenLoopRuns();
    void WriteFailure(const QString& strError) const;

    std::shared_ptr<PrintPreview> m_pPrintPreview;
    std::shared_ptr<CRemoteReqConf> m_pHttpUrlConf;
    std::shared_ptr<CVXRJet> m_pVXRJet;
    std::shared_ptr<CVXRCache> m_pVXRCache;
    std::shared_ptr<Paper> m_pPaper;
    std::shared_ptr<PrintReport> m_pPrintReport;
    std::shared_ptr<PrintRenderService> m_pPrintRender;
    std::shared_ptr<QProgressDialog> m_pProgressDlg;
    std::shared_ptr<PrintInfoDialog> m_pPrintInfoDlg;
    QString m_strTaskId;
    QString pageConfig;   // page settings of the customised configuration, for the template road
};
