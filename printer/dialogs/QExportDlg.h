#pragma once
// The export dialog of the preview window: the report's pages as a PDF file
// (all pages, the current page or a range), or for a finished result its XML
// text as a result file.

#include <QDialog>
#include <QPixmap>
#include <QPrinter>
#include <QRect>

#include <memory>

#include "VogConstants.h"
#include "model/CVXPaper.h"

class CExcelRptMeta;
class CVXRCache;
class Paper;
class PrintRenderService;
class PrintReport;
class QAbstractButton;
class QIntValidator;
class QProgressBar;
class Ui_QExportDlg;

// The target lies by default in ~/Documents, named after the task's title made
// safe as a file name. "导出" runs the export: a PDF through the lent renderer,
// which records the task's state; a failed export is shown and the file is not
// opened. A page range without a page of the report is refused before
// anything is written. The dialog stays open after an export, saying
// "导出完成！" or, after the message of a failure, ready for another try;
// "关闭" closes it. Every pointer handed in is borrowed for the dialog's life.
class QExportDlg : public QDialog
{
    Q_OBJECT

public:
    // The mode of combined reports fixes the paging to row count.
    static constexpr int kCombinedReportMode = 40;
    enum ExportType { ExportPdf = 1, ExportResultFile = 2 };

    QExportDlg(QWidget* pParent, const QString& strBaseName, int nPageCount);
    ~QExportDlg() override;

    // A finished result also offers its result file; templates page as the
    // preview holds them, so their paging choice is disabled.
    void setRptType(EmPrintDataSourceType eType);
    void setPrintRenderService(PrintRenderService* pRenderer) { m_pRenderer = pRenderer; }
    void setExcelRptMeta(CExcelRptMeta* pMeta) { m_pMeta = pMeta; }
    void setVXRCache(CVXRCache* pCache) { m_pCache = pCache; }
    void setPaper(Paper* pPaper) { m_pPaper = pPaper; }
    void setPrintReport(PrintReport* pReport) { m_pPrintReport = pReport; }
    void syncDisplay(bool bDetailHeaderFooter, int nMode, QjPagingType ePagingType, bool bColRptEnabled);

    QString targetPath() const;

private slots:
    void on_comboBox_currentIndexChanged(int nIndex);
    void on_heightRadBtn_clicked(bool bChecked);
    void on_rowRadBtn_clicked(bool bChecked);
    void on_allPageRadBtn_clicked(bool bChecked);
    void on_curPageRadBtn_clicked(bool bChecked);
    void on_rangeRadBtn_clicked(bool bChecked);
    void on_fileSavePushBtn_clicked();
    void on_autoOpenExpFileChkBox_clicked();
    void on_btnBox_clicked(QAbstractButton* pButton);

private:
    QString suffix() const;
    void switchDispByExportType();
    // The range fields hold a page of the report, read as the renderer reads
    // them (an empty first page is the first).
    bool rangeHasPages() const;
    // A finished result is shown and can be paged again for the export.
    bool resultShown() const;
    // False, with the reason, when the file could not be written.
    bool exportPdf(QProgressBar& progress, QString& strError);
    bool exportResultFile(QProgressBar& progress, QString& strError);
    void repage(QjPagingType eType);
    void openExportedFile();
    // True when the target does not exist or the user agrees to replace it.
    bool replaceAllowed();
    void showError(const QString& strText);

    std::unique_ptr<Ui_QExportDlg> m_pUi;
    QString m_strExportFolder;
    QString m_strBaseName;
    QString m_strChosenPath;   // chosen in the file dialog, which confirmed any replacing
    bool m_bFilling = true;
    QPixmap m_picture;
    QjPagingType m_ePagingChoice = QjPagingByHeight;
    QPrinter::PrintRange m_ePageRange = QPrinter::AllPages;
    bool m_bAutoOpen = false;
    QIntValidator* m_pValidator = nullptr;
    int m_nPageCount;
    PrintRenderService* m_pRenderer = nullptr;
    int m_nExportType = ExportPdf;
    CExcelRptMeta* m_pMeta = nullptr;
    QRect m_pagingPlace;
    QRect m_exportMethodPlace;
    CVXRCache* m_pCache = nullptr;
    Paper* m_pPaper = nullptr;
    PrintReport* m_pPrintReport = nullptr;
    EmPrintDataSourceType m_eReportType = PrintDataSourceResult;
};
