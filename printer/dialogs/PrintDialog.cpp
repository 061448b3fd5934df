/*
 * Puts a thin layer over PrinterChoice, which gets the form's controls, the Paper and the
 * QPrinter; the printer, page range, copies and duplex slots just forward to it. What the dialog
 * handles itself is the content range, that is which sheets are printed, and the preview request.
 * Both go into the result root at once through SetContentRange() and the preview flag, and without
 * a root they are skipped. The constructor restores the stored Paper first, then sets up the
 * printer part, then the sheet controls.
 */
#include "dialogs/PrintDialog.h"

#include "GlobalData.h"
#include "PrintObject/Paper.h"
#include "dialogs/PaperSettingsStore.h"
#include "result/CExcelRptMeta.h"
#include "result/CExcelRptSheet.h"
#include "ui_PrintDialog.h"

#include <QDebug>
#include <QPushButton>

PrintDialog::PrintDialog(std::shared_ptr<Paper> pPaper, std::shared_ptr<CExcelRptMeta> pRptMeta, QPrinter* pPrinter,
                         QWidget* pParent, const PrinterCatalog* pCatalog)
    : QDialog(pParent), m_pUi(std::make_unique<Ui_PrintDialog>()), m_pRptMeta(std::move(pRptMeta))
{
    m_pUi->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Without a template key there is no row to look for. The restore must precede the next
    // statement, which moves pPaper away and leaves it null; with a key set, pPaper must not be
    // null.
    if (!keyTempleta.isEmpty())
        RestorePaper(*pPaper);
    // The forwarding slots use m_pChoice unchecked, so it has to exist before a control connected
    // to them changes.
    m_pChoice = std::make_unique<PrinterChoice>(PrintDialogControls::Of(*m_pUi), std::move(pPaper), pPrinter,
                                                pCatalog);
    m_pUi->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("打印"));
    m_pUi->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    setFixedSize(size());

    m_pChoice->Setup();

    // The defaults stand for the active sheet alone; ShowContentRange() then changes them only for
    // the other ranges, so it has to follow.
    m_pUi->allSheetsRadioBtn->setChecked(false);
    m_pUi->activeSheetRadioBtn->setChecked(true);
    m_pUi->printWithMasterChkBox->setChecked(false);
    m_pUi->onlyPrintMasterChkBox->setChecked(false);
    if (m_pRptMeta)
        ShowContentRange();

    const CExcelReportOption* pOption = m_pRptMeta ? m_pRptMeta->GetExcelReportOption() : nullptr;
    if (pOption && (pOption->GetWebLayout() == 0 || pOption->GetWebLayout() == 2)) {
        m_pUi->printWithMasterChkBox->hide();
        m_pUi->onlyPrintMasterChkBox->hide();
    }
    // With a single sheet in the first report, all sheets and the active sheet mean the same, so
    // the choice is locked.
    if (m_pRptMeta && !m_pRptMeta->GetReports()->isEmpty() &&
        m_pRptMeta->GetReports()->first()->GetSheets()->size() == 1) {
        m_pUi->allSheetsRadioBtn->setEnabled(false);
        m_pUi->activeSheetRadioBtn->setEnabled(false);
    }

    m_picture.load(QStringLiteral(":/images/res/print01.bmp"));
    m_pUi->printScreenImgLabel->setPixmap(m_picture);
    m_pUi->checkBoxGrid->hide();
    // Clears a request left by an earlier dialog, so that the flag is set afterwards only if the
    // preview button was used in this one.
    if (m_pRptMeta)
        m_pRptMeta->SetVOGPrintPreview(false);
}

PrintDialog::~PrintDialog() = default;

// A missing row, a store that cannot be read or a text that is no paper XML
// leave the paper as it is.
void PrintDialog::RestorePaper(Paper& paper) const
{
    QString strPaperInfo;
    if (PaperSettingsStore::Stored(strPaperInfo))
        paper.Read(strPaperInfo, true);
}

// The check boxes' handlers run on these changes and write back the same range.
void PrintDialog::ShowContentRange()
{
    // For QjContentMasterOnly, setChecked() runs on_onlyPrintMasterChkBox_stateChanged(), which
    // also disables the other sheet controls, so the form matches the range without further code.
    switch (m_pRptMeta->GetContentRangeType()) {
    case QjContentWorkbook:
        m_pUi->allSheetsRadioBtn->setChecked(true);
        break;
    case QjContentActiveAndMaster:
        m_pUi->printWithMasterChkBox->setChecked(true);
        break;
    case QjContentMasterOnly:
        m_pUi->onlyPrintMasterChkBox->setChecked(true);
        break;
    default:
        break;
    }
}

// The sheet controls' handlers all write through here, which keeps the check for an absent result
// root in one place.
void PrintDialog::SetContentRange(int nRange)
{
    if (m_pRptMeta)
        m_pRptMeta->SetContentRangeType(QjContentRangeType(nRange));
}

void PrintDialog::setFromTo(int nFirst, int nLast)
{
    m_nFirstPage = nFirst;
    m_nLastPage = nLast;
    m_pChoice->SetFromTo(nFirst, nLast);
}

void PrintDialog::on_comboBoxPrinter_currentIndexChanged(const QString&)
{
    m_pChoice->PrinterSelected();
}

void PrintDialog::on_buttonBox_clicked(QAbstractButton* pButton)
{
    if (m_pUi->buttonBox->standardButton(pButton) == QDialogButtonBox::Ok)
        m_pChoice->Print();
}

void PrintDialog::on_radioButtonAll_clicked()
{
    m_pChoice->RangeAll();
}

void PrintDialog::on_radioButtonCurrent_clicked()
{
    m_pChoice->RangeCurrent();
}

void PrintDialog::on_radioButtonRange_clicked()
{
    m_pChoice->RangeOfPages();
}

void PrintDialog::on_checkBoxGrid_stateChanged(int nState)
{
    m_nGridLine = nState == Qt::Checked ? 1 : 0;
}

void PrintDialog::on_spinBoxStart_valueChanged(int)
{
    m_pChoice->ApplyFromTo();
}

void PrintDialog::on_spinBoxEnd_valueChanged(int)
{
    m_pChoice->ApplyFromTo();
}

void PrintDialog::on_spinBoxNumber_valueChanged(int nValue)
{
    m_pChoice->Copies(nValue);
}

void PrintDialog::on_checkBoxDuplex_stateChanged(int nState)
{
    m_pChoice->Duplex(nState);
}

// The master-sheet box stays hidden for the rest of the dialog.
void PrintDialog::on_allSheetsRadioBtn_clicked()
{
    m_pUi->activeSheetRadioBtn->setChecked(false);
    m_pUi->printWithMasterChkBox->hide();
    SetContentRange(QjContentWorkbook);
}

void PrintDialog::on_activeSheetRadioBtn_clicked()
{
    m_pUi->allSheetsRadioBtn->setChecked(false);
    SetContentRange(QjContentActiveSheet);
}

void PrintDialog::on_onlyPrintMasterChkBox_stateChanged(int nState)
{
    // Checking this box overrules the other controls but leaves their checks alone, so unchecking
    // can work the range out from them again. With all sheets chosen, checking gives
    // QjContentMasterOnly and unchecking returns to QjContentWorkbook. The order of the tests
    // decides: all sheets comes before the active sheet with master.
    const bool bOthers = nState != Qt::Checked;
    m_pUi->allSheetsRadioBtn->setEnabled(bOthers);
    m_pUi->activeSheetRadioBtn->setEnabled(bOthers);
    m_pUi->printWithMasterChkBox->setEnabled(bOthers);
    if (!bOthers)
        SetContentRange(QjContentMasterOnly);
    else if (m_pUi->allSheetsRadioBtn->isChecked())
        SetContentRange(QjContentWorkbook);
    else if (m_pUi->printWithMasterChkBox->isChecked())
        SetContentRange(QjContentActiveAndMaster);
    else
        SetContentRange(QjContentActiveSheet);
}

void PrintDialog::on_printWithMasterChkBox_stateChanged(int nState)
{
    SetContentRange(nState == Qt::Checked ? QjContentActiveAndMaster : QjContentActiveSheet);
}

void PrintDialog::on_preViewBtn_clicked()
{
    // The dialog ends as accepted, but m_pChoice->Print() is not called; the flag, set before
    // closing, is what tells the caller that a preview is wanted.
    if (m_pRptMeta)
        m_pRptMeta->SetVOGPrintPreview(true);
    accept();
}
