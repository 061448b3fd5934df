#include "dialogs/PrinterChoice.h"

#include "PrintObject/Paper.h"
#include "dialogs/PaperSettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

PrinterChoice::PrinterChoice(const PrintDialogControls& controls, std::shared_ptr<Paper> pPaper, QPrinter* pPrinter,
                             const PrinterCatalog* pCatalog)
    : m_controls(controls),
      m_catalog(pCatalog ? *pCatalog : m_systemCatalog),
      m_pPaper(std::move(pPaper)),
      m_pPrinter(pPrinter)
{
}

void PrinterChoice::Setup()
{
    FillPrinters();
    m_controls.pAll->setChecked(true);
    m_controls.pGrid->setChecked(true);
    EnableRange(false);
    m_pPrinter->setPageSize(QPageSize(m_pPaper->getPaperSize()));
    m_pPrinter->setPageOrientation(m_pPaper->getOrientation() == 1 ? QPageLayout::Portrait
                                                                   : QPageLayout::Landscape);
}

// The Paper names its printer by system name and by make and model; a
// printer of neither leaves the system's default.
void PrinterChoice::FillPrinters()
{
    m_printers = m_catalog.printers();
    for (int i = 0; i < m_printers.size(); ++i) {
        const PrinterDescription& printer = m_printers.at(i);
        qInfo().noquote() << "printer" << printer.name << printer.makeAndModel;
        const QSignalBlocker blocker(m_controls.pPrinters);
        m_controls.pPrinters->addItem(printer.name, i);
    }
    const int nStored = PrinterCatalog::storedPrinter(m_printers, m_pPaper->getDisplayPrinterName(),
                                                      m_pPaper->getPrinterName(), PrinterCatalog::Alike::Last);
    const QString strPrinter = nStored >= 0 ? m_printers.at(nStored).name : m_catalog.defaultPrinterName();
    m_controls.pPrinters->setCurrentText(strPrinter);
    m_catalog.usePrinter(*m_pPrinter, strPrinter);
    // The first entry became current silently while the list filled; without
    // this a preselected first printer showed no details and was never taken
    // into the Paper.
    PrinterSelected();
}

void PrinterChoice::SetFromTo(int nFirst, int nLast)
{
    m_controls.pStart->setValue(nFirst);
    m_controls.pEnd->setValue(nLast);
    m_controls.pStart->setRange(nFirst, nLast);
    m_controls.pEnd->setRange(nFirst, nLast);
}

void PrinterChoice::PrinterSelected()
{
    const QVariant index = m_controls.pPrinters->currentData();
    if (!index.isValid())
        return;
    const PrinterDescription& printer = m_printers.at(index.toInt());
    const QString strState = PrinterCatalog::stateText(printer, true);
    if (!strState.isEmpty())
        m_controls.pState->setText(strState);
    m_controls.pModel->setText(printer.makeAndModel);
    m_controls.pLocation->setText(printer.location);
    m_pPaper->setPrinterName(printer.makeAndModel);
    // By its name too: an instance has its queue's make and model.
    m_pPaper->setDisplayPrinterName(printer.name);
    m_catalog.usePrinter(*m_pPrinter, printer.name);
}

void PrinterChoice::Print()
{
    m_catalog.usePrinter(*m_pPrinter, m_controls.pPrinters->currentText());
    // A store that cannot be written leaves the settings unstored; printing goes on.
    if (!PaperSettingsStore::Save(*m_pPaper))
        qWarning() << "page settings not stored";
}

void PrinterChoice::RangeAll()
{
    EnableRange(false);
    m_pPrinter->setPrintRange(QPrinter::AllPages);
}

void PrinterChoice::RangeCurrent()
{
    EnableRange(false);
    m_pPrinter->setPrintRange(QPrinter::CurrentPage);
}

void PrinterChoice::RangeOfPages()
{
    EnableRange(true);
    ApplyFromTo();
    m_pPrinter->setPrintRange(QPrinter::PageRange);
}

// No order check: the renderer paints what lies between the two.
void PrinterChoice::ApplyFromTo()
{
    m_pPrinter->setFromTo(m_controls.pStart->value(), m_controls.pEnd->value());
}

void PrinterChoice::Copies(int nValue)
{
    const QVariant index = m_controls.pPrinters->currentData();
    const bool bMultipleCopies =
        index.isValid() ? m_printers.at(index.toInt()).multipleCopies : m_pPrinter->supportsMultipleCopies();
    if (bMultipleCopies)
        m_pPrinter->setCopyCount(nValue);
}

QPrinter::DuplexMode PrinterChoice::Duplex(int nState)
{
    QPrinter::DuplexMode eMode = QPrinter::DuplexNone;
    if (nState == Qt::Checked)
        eMode = m_pPaper->getOrientation() == 1 ? QPrinter::DuplexLongSide : QPrinter::DuplexShortSide;
    m_catalog.useDuplex(*m_pPrinter, eMode);
    return eMode;
}

void PrinterChoice::EnableRange(bool bEnable)
{
    m_controls.pStart->setEnabled(bEnable);
    m_controls.pEnd->setEnabled(bEnable);
}
