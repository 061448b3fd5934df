#pragma once
// The print dialog of finished results: what the template print dialog offers,
// plus which sheets of the workbook to print.

#include "dialogs/PrinterChoice.h"

#include <QDialog>
#include <QPixmap>

#include <memory>

class CExcelRptMeta;
class Paper;
class QAbstractButton;
class QPrinter;
class Ui_PrintDialog;

// Restores the page settings stored for the current key into the shared Paper,
// configures the lent QPrinter and writes the content choice and the preview
// request straight into the result root (which may be absent). "打印" stores
// the page settings as the template print dialog does.
class PrintDialog : public QDialog
{
    Q_OBJECT

public:
    PrintDialog(std::shared_ptr<Paper> pPaper, std::shared_ptr<CExcelRptMeta> pRptMeta, QPrinter* pPrinter,
                QWidget* pParent = nullptr, const PrinterCatalog* pCatalog = nullptr);
    ~PrintDialog() override;

    void setFromTo(int nFirst, int nLast);
    void setCurrentPage(int nPage) { m_nCurrentPage = nPage; }
    int getGridLine() const { return m_nGridLine; }
    void setGridLine(int nGridLine) { m_nGridLine = nGridLine; }

private slots:
    void on_comboBoxPrinter_currentIndexChanged(const QString& strText);
    void on_buttonBox_clicked(QAbstractButton* pButton);
    void on_radioButtonAll_clicked();
    void on_radioButtonCurrent_clicked();
    void on_radioButtonRange_clicked();
    void on_checkBoxGrid_stateChanged(int nState);
    void on_spinBoxStart_valueChanged(int nValue);
    void on_spinBoxEnd_valueChanged(int nValue);
    void on_spinBoxNumber_valueChanged(int nValue);
    void on_checkBoxDuplex_stateChanged(int nState);
    void on_allSheetsRadioBtn_clicked();
    void on_activeSheetRadioBtn_clicked();
    void on_onlyPrintMasterChkBox_stateChanged(int nState);
    void on_printWithMasterChkBox_stateChanged(int nState);
    void on_preViewBtn_clicked();

private:
    void RestorePaper(Paper& paper) const;
    void ShowContentRange();
    void SetContentRange(int nRange);

    std::unique_ptr<Ui_PrintDialog> m_pUi;
    std::unique_ptr<PrinterChoice> m_pChoice;
    std::shared_ptr<CExcelRptMeta> m_pRptMeta;
    int m_nFirstPage = 1;
    int m_nLastPage = 1;
    int m_nCurrentPage = 1;
    int m_nGridLine = 1;
    QPixmap m_picture;
};
