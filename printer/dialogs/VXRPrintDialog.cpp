/*
 * Connects the form's controls to a PrinterChoice, which does the printer work. The slots forward
 * each user action to it, and the dialog itself keeps only the page numbers, the grid line flag
 * and the preview flag. The caller reads those flags after the dialog closes, so that it can tell
 * a preview request from a print.
 */
#include "dialogs/VXRPrintDialog.h"

#include "ui_VXRPrintDialog.h"

#include <QDebug>
#include <QPushButton>

VXRPrintDialog::VXRPrintDialog(std::shared_ptr<Paper> pPaper, QPrinter* pPrinter, QWidget* pParent,
                               const PrinterCatalog* pCatalog)
    : QDialog(pParent), m_pUi(std::make_unique<Ui_VXRPrintDialog>())
{
    m_pUi->setupUi(this);
    // The controls exist only after setupUi, so the choice object is made after it. It must in
    // turn exist before Setup, because a control changed there can come back through the slots,
    // which use m_pChoice.
    m_pChoice = std::make_unique<PrinterChoice>(PrintDialogControls::Of(*m_pUi), std::move(pPaper), pPrinter,
                                                pCatalog);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_pUi->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("打印"));
    m_pUi->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    setFixedSize(size());

    m_pChoice->Setup();

    m_picture.load(QStringLiteral(":/images/res/print01.bmp"));
    m_pUi->printScreenImgLabel->setPixmap(m_picture);
    m_pUi->checkBoxGrid->hide();
}

// Defaulted here because the header only forward-declares the form class, and unique_ptr needs the
// complete type to delete it. m_pChoice is declared after m_pUi and so is destroyed first, while
// the form structure it was built from still exists.
VXRPrintDialog::~VXRPrintDialog() = default;

void VXRPrintDialog::setFromTo(int nFirst, int nLast)
{
    m_nFirstPage = nFirst;
    m_nLastPage = nLast;
    m_pChoice->SetFromTo(nFirst, nLast);
}

void VXRPrintDialog::showPrintView(bool bShow)
{
    m_pUi->buttonPrintView->setVisible(bShow);
}

void VXRPrintDialog::on_comboBoxPrinter_currentIndexChanged(const QString&)
{
    m_pChoice->PrinterSelected();
}

void VXRPrintDialog::on_buttonBox_clicked(QAbstractButton* pButton)
{
    if (m_pUi->buttonBox->standardButton(pButton) == QDialogButtonBox::Ok)
        m_pChoice->Print();
}

// A radio button's clicked signal comes from a user action and not from setChecked, so checking a
// button in code does not reach the range slots.
void VXRPrintDialog::on_radioButtonAll_clicked()
{
    m_pChoice->RangeAll();
}

void VXRPrintDialog::on_radioButtonCurrent_clicked()
{
    m_pChoice->RangeCurrent();
}

void VXRPrintDialog::on_radioButtonRange_clicked()
{
    m_pChoice->RangeOfPages();
}

void VXRPrintDialog::on_checkBoxGrid_stateChanged(int nState)
{
    // A partially checked box counts as 0 too.
    m_nGridLine = nState == Qt::Checked ? 1 : 0;
}

void VXRPrintDialog::on_spinBoxStart_valueChanged(int)
{
    m_pChoice->ApplyFromTo();
}

void VXRPrintDialog::on_spinBoxEnd_valueChanged(int)
{
    m_pChoice->ApplyFromTo();
}

void VXRPrintDialog::on_spinBoxNumber_valueChanged(int nValue)
{
    m_pChoice->Copies(nValue);
}

void VXRPrintDialog::on_checkBoxDuplex_stateChanged(int nState)
{
    const QPrinter::DuplexMode eMode = m_pChoice->Duplex(nState);
    qInfo().noquote() << "printer" << m_pUi->comboBoxPrinter->currentText() << "duplex" << eMode;
}

void VXRPrintDialog::on_buttonPrintView_clicked()
{
    // Set before accept, since Ok and preview can both end in an accepted dialog and this flag
    // tells them apart. It stays true until setPrintView resets it.
    m_bPrintView = true;
    accept();
}
