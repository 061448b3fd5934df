#pragma once
// The print client's main window: one page of the report at a time under a
// toolbar with printing, page setup, export, paging, zoom and refresh.

#include "VogConstants.h"

#include <QMainWindow>
#include <QString>
#include <memory>

class CExcelRptMeta;
class CVXRCache;
class CVXRJet;
class MPrintPreviewWidget;
class Paper;
class PrintInfoDialog;
class PrintRenderService;
class PrintReport;
class PrinterCatalog;
class QAction;
class QCloseEvent;
class QComboBox;
class QIntValidator;
class QLabel;
class QLineEdit;
class QPrinter;
class QProgressDialog;
class QWheelEvent;
class Ui_PrintPreview;

// The window never draws a page itself: the preview widget's paint requests go
// to the renderer, which records that the task was shown (state 5). It owns none
// of the task's objects; the controller lends them.
class PrintPreview : public QMainWindow
{
    Q_OBJECT

public:
    explicit PrintPreview(QWidget* pParent = nullptr);
    ~PrintPreview() override;

    void setPrintRender(const std::shared_ptr<PrintRenderService>& pRender) { m_pPrintRender = pRender; }
    void setPaper(const std::shared_ptr<Paper>& pPaper) { m_pPaper = pPaper; }
    void setVXRCache(const std::shared_ptr<CVXRCache>& pCache) { m_pVXRCache = pCache; }
    void setProgressDlg(const std::shared_ptr<QProgressDialog>& pDialog) { m_pProgressDlg = pDialog; }
    void setPrintInfoDlg(const std::shared_ptr<PrintInfoDialog>& pDialog) { m_pPrintInfoDlg = pDialog; }
    void setVXRJet(const std::shared_ptr<CVXRJet>& pJet) { m_pVXRJet = pJet; }
    void setRptMeta(std::shared_ptr<CExcelRptMeta>& pMeta) { m_pRptMeta = pMeta; }
    void setPrintReport(PrintReport* pReport);
    // The printers that the print and page setup dialogs opened here offer;
    // the system's until another is set.
    void setPrinterCatalog(const std::shared_ptr<PrinterCatalog>& pCatalog) { m_pPrinterCatalog = pCatalog; }
    std::shared_ptr<PrinterCatalog> getPrinterCatalog() const { return m_pPrinterCatalog; }
    // A template loaded from local files keeps its own paper.
    bool isLocalTemplate() const { return m_bLocalTemplate; }

    void setFileType(const EmPrintDataSourceType& emType) { m_emFileType = emType; }
    EmPrintDataSourceType getFileType() const { return m_emFileType; }
    void setFileName(const QString& strName) { m_strFileName = strName; }
    QString getFileName() const { return m_strFileName; }
    void setCustConfUpdateUrl(const QString& strUrl) { m_strCustConfUpdateUrl = strUrl; }

    // True appends the edit action to the toolbar; false leaves it off.
    void SetEditable(const bool& bEditable);
    // A finished result cannot be laid out again: no refresh.
    void hideRefresh();
    void UpdatePagingSomething();
    // The engine's error page is shown: only zoom stays usable.
    void DisableFromError();
    // Has the preview widget paint its pages again.
    void updatePreview();

signals:
    // The window is being closed; the controller stops a load still going.
    void closing();

protected:
    void closeEvent(QCloseEvent* pEvent) override;
    // Empty: the wheel scrolls the preview widget and never zooms.
    void wheelEvent(QWheelEvent* pEvent) override;

public slots:
    void paint(QPrinter* printer);
    void on_actionZoomIn_triggered();
    void on_actionZoomOut_triggered();
    void on_actionPrint_triggered();
    void on_actionFirstPage_triggered();
    void on_actionPreviousPage_triggered();
    void on_actionNextPage_triggered();
    void on_actionEndPage_triggered();
    void on_actionPageConfig_triggered();
    void OnReturnPressedCurrentPage();
    void on_actionRefresh_triggered();
    void OnZoomCurrentIndexChanged(int index);
    void OnZoomEditTextChanged(const QString& val);
    void on_action_Help_vogPrinter_About_triggered();
    void on_actionExport_triggered();
    // Edit mode (PrintPreviewEdit.cpp).
    void on_actionEditable_triggered(bool checked);
    void on_actionEditableSave_triggered();
    void on_actionEditableCancel_triggered();
    void on_actionEditableReset_triggered();
    void on_actionEditableUndo_triggered();
    void on_actionEditableRedo_triggered();
    void editPosition();
    // The local file road (PrintPreviewLocal.cpp): a template and data, or a
    // finished result, from local files into this window.
    void on_actionImportLocalTemp_triggered();
    bool LoadLocalTempData(const QString& strTempName, const QString& strDataName);

private:
    void FitIntoScreen();
    void CreateToolBarSomething();
    void UpdatePagingStatus();
    void UpdatePageLabel();
    QString GetPageInfo() const;
    void ZoomInInner();
    void ZoomOutInner();
    void ApplyZoom();
    // Moves to a page, then refreshes the paging state and repaints.
    void GoToPage(int nPage);
    // Lays the lent engine's template out again for the paper; false when the
    // run did not start.
    bool RunEngineAgain(bool bReloadData);
    // Gives the window back after a new layout that sends no first page.
    void EndRelayout();

    // Printing, page setup and export (PrintPreviewActions.cpp).
    int ShowPrintDialog(QPrinter& printer, bool& bGrid);
    void PrintInner();
    // Prints the pages the printer's range names; false when they were not all
    // printed (the renderer's last error tells why).
    bool PrintPages(QPrinter& printer, bool bGrid);
    // The renderer paints on the printer with the preview open; false as it says.
    bool PaintOn(QPrinter& printer);
    void ShowPrintProgress(const QPrinter& printer);
    // Pages the lent result again for the paper; false when there is none.
    bool RepageResult();
    // Edit mode (PrintPreviewEdit.cpp).
    int EditPage() const;
    // Every toolbar action enabled again, the edit actions taken off.
    void LeaveEditToolbar();
    // Sends the layout with the page settings; false when it did not reach the server.
    bool UploadLayout(const QString& strLayout);
    // The report laid out anew after a save, by the kind of input.
    void RelayoutAfterSave();
    // A modal error box over the window, for edit mode and printing.
    void ShowError(const QString& strText);
    // Objects without a name keep no edited position: the user hears it once.
    void TellUnnamedObjectsOnce();

    std::shared_ptr<MPrintPreviewWidget> m_pPreviewWidget;
    Ui_PrintPreview* m_pUi = nullptr;
    std::shared_ptr<QPrinter> m_pPrinter;
    std::shared_ptr<PrintRenderService> m_pPrintRender;
    QIntValidator* m_pPageValidator = nullptr;
    QLineEdit* m_pCurrentPage = nullptr;
    QLabel* m_pPageCount = nullptr;
    std::shared_ptr<Paper> m_pPaper;
    std::shared_ptr<CVXRJet> m_pVXRJet;
    std::shared_ptr<CExcelRptMeta> m_pRptMeta;
    std::shared_ptr<CVXRCache> m_pVXRCache;
    std::shared_ptr<QProgressDialog> m_pProgressDlg;
    std::shared_ptr<PrintInfoDialog> m_pPrintInfoDlg;
    std::shared_ptr<PrinterCatalog> m_pPrinterCatalog;
    PrintReport* m_pPrintReport = nullptr;
    QString m_strFileName;
    bool m_bEditMode = false;
    bool m_bToldUnnamed = false;   // the user knows that unnamed objects keep no position
    EmPrintDataSourceType m_emFileType = PrintDataSourceReport;
    bool m_bLocalTemplate = false;
    QAction* m_pRefreshSeparator = nullptr;
    double m_dZoomFactor = 1.0;
    QComboBox* m_pZoom = nullptr;
    QString m_strCustConfUpdateUrl;
};
