#pragma once
// The page setup dialog of the preview window: printer, paper size, margins,
// orientation and centring; for a finished result also horizontal paging,
// page order and the paging mode.

#include "dialogs/PrinterCatalog.h"

#include "VogConstants.h"
#include "model/CVXPaper.h"

#include <QDialog>
#include <QPixmap>

#include <memory>

class Paper;
class QAbstractButton;
class QPrinter;
class Ui_PageConfigDialog;

// Works on the lent QPrinter (printer name, and size and orientation of a
// standard size) at once; the shared Paper changes on OK, which also stores
// the settings for the current template, and on Reset, which stores nothing.
// No catalogue means the system's printers.
class PageConfigDialog : public QDialog
{
    Q_OBJECT

public:
    // The mode of combined reports fixes the paging to row count.
    static constexpr int kCombinedReportMode = 40;

    PageConfigDialog(QWidget* pParent, QPrinter* pPrinter, EmPrintDataSourceType eSource,
                     const PrinterCatalog* pCatalog = nullptr);
    ~PageConfigDialog() override;

    void setPaper(std::shared_ptr<Paper> pPaper) { m_pPaper = std::move(pPaper); }
    void FillData();
    void syncDisplay(bool bDetailHeaderFooter, int nMode, QjPagingType ePagingType, bool bColRptEnabled);

private slots:
    void on_comboBoxPrinter_currentIndexChanged(const QString& strText);
    void on_comboBoxPaperSize_currentIndexChanged(int nIndex);
    void on_checkBoxVCenter_clicked(bool bChecked);
    void on_checkBoxHCenter_clicked(bool bChecked);
    void on_buttonBox_clicked(QAbstractButton* pButton);
    void on_allowHorPagingChkBox_stateChanged(int nState);
    void on_firstColRadioBtn_clicked();
    void on_firstRowRadioBtn_clicked();
    void on_radioButtonPortrait_clicked(bool bChecked);
    void on_radioButtonLandscape_clicked(bool bChecked);

private:
    const PrinterDescription* currentPrinter() const;
    // The current printer's sizes; with no printer installed, the standard
    // sizes, so a paper can still be chosen for the preview and export.
    QList<QPageSize> offeredSizes() const;
    void fillSizes(const QList<QPageSize>& sizes);
    // Selects the Paper's size, or "用户定义大小" when the printer has no such
    // standard size; true for a standard size.
    bool selectPaperSize();
    void showPaperSizeAndMargins();
    void showOrder(bool bRowsFirst);
    void accepted();

    std::unique_ptr<Ui_PageConfigDialog> m_pUi;
    std::shared_ptr<Paper> m_pPaper;
    PrinterCatalog m_systemCatalog;
    const PrinterCatalog& m_catalog;
    QList<PrinterDescription> m_printers;
    EmPrintDataSourceType m_eSource;
    QPixmap m_landscapePicture;
    QPixmap m_portraitPicture;
    QPixmap m_columnsFirstPicture;
    QPixmap m_rowsFirstPicture;
    QPrinter* m_pPrinter;
};
