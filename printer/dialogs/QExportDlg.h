#pragma once
// The export dialog of the preview window: the report's pages as a PDF file,
// all pages, the current page or a range.

#include <QDialog>
#include <QPixmap>
#include <QPrinter>

#include <memory>

#include "VogConstants.h"
#include "model/CVXPaper.h"

class PrintRenderService;
class QAbstractButton;
class QIntValidator;
class Ui_QExportDlg;

// The target lies by default in ~/Documents, named after the task's title made
// safe as a file name. "导出" runs the export through the lent renderer, which
// records the task's state; a failed export is shown and the file is not
// opened.
class QExportDlg : public QDialog
{
    Q_OBJECT

public:
    // The mode of combined reports fixes the paging to row count.
    static constexpr int kCombinedReportMode = 40;

    QExportDlg(QWidget* pParent, const QString& strBaseName, int nPageCount);
    ~QExportDlg() override;

    // Templates page as the preview holds them: the paging choice is disabled.
    void setRptType(EmPrintDataSourceType eType);
    void setPrintRenderService(PrintRenderService* pRenderer) { m_pRenderer = pRenderer; }
    void syncDisplay(bool bDetailHeaderFooter, int nMode, QjPagingType ePagingType, bool bColRptEnabled);

    QString targetPath() const;

private slots:
    void on_allPageRadBtn_clicked(bool bChecked);
    void on_curPageRadBtn_clicked(bool bChecked);
    void on_rangeRadBtn_clicked(bool bChecked);
    void on_fileSavePushBtn_clicked();
    void on_autoOpenExpFileChkBox_clicked();
    void on_btnBox_clicked(QAbstractButton* pButton);

private:
    QString proposedFileName() const;
    // False, with the error shown, when the PDF could not be written.
    bool exportPdf(class QProgressBar& progress);
    void openExportedFile();
    void showError(const QString& strText);

    std::unique_ptr<Ui_QExportDlg> m_pUi;
    QString m_strExportFolder;
    QString m_strBaseName;
    QPixmap m_picture;
    QPrinter::PrintRange m_ePageRange = QPrinter::AllPages;
    bool m_bAutoOpen = false;
    QIntValidator* m_pValidator = nullptr;
    int m_nPageCount;
    PrintRenderService* m_pRenderer = nullptr;
};
