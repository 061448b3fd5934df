#pragma once
// What the template and result print dialogs share: the printer list with its
// preselection and details, page range, copies and two-sided printing, and
// storing the page settings on "打印".

#include "dialogs/PrinterCatalog.h"

#include <QList>
#include <QPrinter>

#include <memory>

class Paper;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QSpinBox;

// The controls of a print dialog's form that the shared behaviour works on.
struct PrintDialogControls
{
    QComboBox* pPrinters = nullptr;
    QLabel* pState = nullptr;
    QLabel* pModel = nullptr;
    QLabel* pLocation = nullptr;
    QRadioButton* pAll = nullptr;
    QCheckBox* pGrid = nullptr;
    QSpinBox* pStart = nullptr;
    QSpinBox* pEnd = nullptr;

    // Both forms name their controls alike.
    template <typename Ui> static PrintDialogControls Of(Ui& ui)
    {
        return {ui.comboBoxPrinter, ui.labelStats, ui.labelType, ui.labelPostion,
                ui.radioButtonAll, ui.checkBoxGrid, ui.spinBoxStart, ui.spinBoxEnd};
    }
};

// Works on the lent QPrinter and the shared Paper for one dialog. No catalogue
// means the system's printers.
class PrinterChoice
{
public:
    PrinterChoice(const PrintDialogControls& controls, std::shared_ptr<Paper> pPaper, QPrinter* pPrinter,
                  const PrinterCatalog* pCatalog);
    PrinterChoice(const PrinterChoice&) = delete;
    PrinterChoice& operator=(const PrinterChoice&) = delete;

    // Fills and preselects the printer list, selects all pages, and gives the
    // QPrinter the paper's page size and orientation.
    void Setup();
    void SetFromTo(int nFirst, int nLast);

    void PrinterSelected();
    // "打印": the listed printer, and the page settings stored for the template.
    void Print();
    void RangeAll();
    void RangeCurrent();
    void RangeOfPages();
    void ApplyFromTo();
    void Copies(int nValue);
    // Two-sided printing by the paper's orientation; returns the mode set.
    QPrinter::DuplexMode Duplex(int nState);

private:
    void FillPrinters();
    void EnableRange(bool bEnable);

    PrintDialogControls m_controls;
    PrinterCatalog m_systemCatalog;
    const PrinterCatalog& m_catalog;
    QList<PrinterDescription> m_printers;
    std::shared_ptr<Paper> m_pPaper;
    QPrinter* m_pPrinter;
};
