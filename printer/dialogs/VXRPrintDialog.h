#pragma once
// The print dialog of report and book templates: printer, page range, copies,
// two-sided printing, and either printing or the preview.

#include "dialogs/PrinterChoice.h"

#include <QDialog>
#include <QPixmap>

#include <memory>

class Paper;
class QAbstractButton;
class QPrinter;
class Ui_VXRPrintDialog;

// Configures the lent QPrinter and the shared Paper's printer name; "打印"
// also stores the page settings for the current template. No catalogue means
// the system's printers.
class VXRPrintDialog : public QDialog
{
    Q_OBJECT

public:
    VXRPrintDialog(std::shared_ptr<Paper> pPaper, QPrinter* pPrinter, QWidget* pParent = nullptr,
                   const PrinterCatalog* pCatalog = nullptr);
    ~VXRPrintDialog() override;

    void setFromTo(int nFirst, int nLast);
    void setCurrentPage(int nPage) { m_nCurrentPage = nPage; }
    int getGridLine() const { return m_nGridLine; }
    void setGridLine(int nGridLine) { m_nGridLine = nGridLine; }
    bool getPrintView() const { return m_bPrintView; }
    void setPrintView(bool bPrintView) { m_bPrintView = bPrintView; }
    void showPrintView(bool bShow);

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
    void on_buttonPrintView_clicked();

private:
    std::unique_ptr<Ui_VXRPrintDialog> m_pUi;
    std::unique_ptr<PrinterChoice> m_pChoice;
    int m_nFirstPage = 1;
    int m_nLastPage = 1;
    int m_nCurrentPage = 1;
    int m_nGridLine = 1;
    QPixmap m_picture;
    bool m_bPrintView = false;
};
