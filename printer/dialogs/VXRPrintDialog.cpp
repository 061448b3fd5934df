#include "dialogs/VXRPrintDialog.h"

#include "PrintObject/Paper.h"
#include "dialogs/PaperSettingsStore.h"
#include "ui_VXRPrintDialog.h"

#include <QDebug>
#include <QPushButton>

VXRPrintDialog::VXRPrintDialog(std::shared_ptr<Paper> pPaper, QPrinter* pPrinter, QWidget* pParent,
                               const PrinterCatalog* pCatalog)
    : QDialog(pParent),
      m_pUi(std::make_unique<Ui_VXRPrintDialog>()),
      m_catalog(pCatalog ? *pCatalog : m_systemCatalog),
      m_pPaper(std::move(pPaper)),
      m_pPrinter(pPrinter)
{
    m_pUi->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_pUi->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("打印"));
    m_pUi->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    setFixedSize(size());

    fillPrinters();

    m_pUi->radioButtonAll->setChecked(true);
    m_pUi->checkBoxGrid->setChecked(true);
    m_pUi->spinBoxStart->setEnabled(false);
    m_pUi->spinBoxEnd->setEnabled(false);

    m_pPrinter->setPageSize(QPageSize(m_pPaper->getPaperSize()));
    m_pPrinter->setPageOrientation(m_pPaper->getOrientation() == 1 ? QPageLayout::Portrait
                                                                   : QPageLayout::Landscape);

    m_picture.load(QStringLiteral(":/images/res/print01.bmp"));
    m_pUi->printScreenImgLabel->setPixmap(m_picture);
    m_pUi->checkBoxGrid->hide();
}

VXRPrintDialog::~VXRPrintDialog() = default;

// Printers are matched by make and model, the text the Paper keeps; with
// several matches the last one wins.
void VXRPrintDialog::fillPrinters()
{
    m_printers = m_catalog.printers();
    bool bMatched = false;
    for (int i = 0; i < m_printers.size(); ++i) {
        const PrinterDescription& printer = m_printers.at(i);
        qInfo().noquote() << "printer" << printer.name << printer.makeAndModel;
        {
            const QSignalBlocker blocker(m_pUi->comboBoxPrinter);
            m_pUi->comboBoxPrinter->addItem(printer.name, i);
        }
        if (printer.makeAndModel == m_pPaper->getPrinterName()) {
            m_pUi->comboBoxPrinter->setCurrentText(printer.name);
            m_catalog.usePrinter(*m_pPrinter, printer.name);
            bMatched = true;
        }
    }
    if (!bMatched) {
        const QString strDefault = m_catalog.defaultPrinterName();
        m_pUi->comboBoxPrinter->setCurrentText(strDefault);
        m_catalog.usePrinter(*m_pPrinter, strDefault);
    }
}

void VXRPrintDialog::setFromTo(int nFirst, int nLast)
{
    m_nFirstPage = nFirst;
    m_nLastPage = nLast;
    m_pUi->spinBoxStart->setValue(nFirst);
    m_pUi->spinBoxEnd->setValue(nLast);
    m_pUi->spinBoxStart->setRange(nFirst, nLast);
    m_pUi->spinBoxEnd->setRange(nFirst, nLast);
}

void VXRPrintDialog::showPrintView(bool bShow)
{
    m_pUi->buttonPrintView->setVisible(bShow);
}

void VXRPrintDialog::on_comboBoxPrinter_currentIndexChanged(const QString&)
{
    const QVariant index = m_pUi->comboBoxPrinter->currentData();
    if (!index.isValid())
        return;
    const PrinterDescription& printer = m_printers.at(index.toInt());
    const QString strState = PrinterCatalog::stateText(printer, true);
    if (!strState.isEmpty())
        m_pUi->labelStats->setText(strState);
    m_pUi->labelType->setText(printer.makeAndModel);
    m_pUi->labelPostion->setText(printer.location);
    m_pPaper->setPrinterName(printer.makeAndModel);
    m_catalog.usePrinter(*m_pPrinter, printer.name);
}

void VXRPrintDialog::on_buttonBox_clicked(QAbstractButton* pButton)
{
    if (m_pUi->buttonBox->standardButton(pButton) != QDialogButtonBox::Ok)
        return;
    m_catalog.usePrinter(*m_pPrinter, m_pUi->comboBoxPrinter->currentText());
    PaperSettingsStore::Save(*m_pPaper);
}

void VXRPrintDialog::on_radioButtonAll_clicked()
{
    m_pUi->spinBoxStart->setEnabled(false);
    m_pUi->spinBoxEnd->setEnabled(false);
    m_pPrinter->setPrintRange(QPrinter::AllPages);
}

void VXRPrintDialog::on_radioButtonCurrent_clicked()
{
    m_pUi->spinBoxStart->setEnabled(false);
    m_pUi->spinBoxEnd->setEnabled(false);
    m_pPrinter->setPrintRange(QPrinter::CurrentPage);
}

void VXRPrintDialog::on_radioButtonRange_clicked()
{
    m_pUi->spinBoxStart->setEnabled(true);
    m_pUi->spinBoxEnd->setEnabled(true);
    applyFromTo();
    m_pPrinter->setPrintRange(QPrinter::PageRange);
}

void VXRPrintDialog::on_checkBoxGrid_stateChanged(int nState)
{
    m_nGridLine = nState == Qt::Checked ? 1 : 0;
}

void VXRPrintDialog::on_spinBoxStart_valueChanged(int)
{
    applyFromTo();
}

void VXRPrintDialog::on_spinBoxEnd_valueChanged(int)
{
    applyFromTo();
}

// No order check: the renderer paints what lies between the two.
void VXRPrintDialog::applyFromTo()
{
    m_pPrinter->setFromTo(m_pUi->spinBoxStart->value(), m_pUi->spinBoxEnd->value());
}

void VXRPrintDialog::on_spinBoxNumber_valueChanged(int nValue)
{
    const QVariant index = m_pUi->comboBoxPrinter->currentData();
    const bool bMultipleCopies =
        index.isValid() ? m_printers.at(index.toInt()).multipleCopies : m_pPrinter->supportsMultipleCopies();
    if (bMultipleCopies)
        m_pPrinter->setCopyCount(nValue);
}

void VXRPrintDialog::on_checkBoxDuplex_stateChanged(int nState)
{
    QPrinter::DuplexMode eMode = QPrinter::DuplexNone;
    if (nState == Qt::Checked)
        eMode = m_pPaper->getOrientation() == 1 ? QPrinter::DuplexLongSide : QPrinter::DuplexShortSide;
    m_catalog.useDuplex(*m_pPrinter, eMode);
    qInfo().noquote() << "printer" << m_pUi->comboBoxPrinter->currentText() << "duplex" << eMode;
}

void VXRPrintDialog::on_buttonPrintView_clicked()
{
    m_bPrintView = true;
    accept();
}
