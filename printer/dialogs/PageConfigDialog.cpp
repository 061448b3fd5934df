/*
 * Couples one form to a Paper and a QPrinter, with lengths shown in centimetres. The constructor
 * fills the printer list; after setPaper(), FillData() copies the Paper into the controls, and
 * accepted() copies the controls back and stores the result. Picking a printer runs a chain: the
 * QPrinter is switched, the size list refilled, the Paper's size selected again and the margins
 * raised to the printer's. Slots are wired by name, so changes made in code can run them too; that
 * is why signals are blocked in places and several handlers return while no Paper is set.
 */
#include "dialogs/PageConfigDialog.h"

#include "PrintObject/Paper.h"
#include "dialogs/PaperSettingsStore.h"
#include "ui_PageConfigDialog.h"

#include <QDebug>
#include <QPushButton>
#include <QtMath>

namespace {

// Both a list entry and a stored value: accepted() writes it into the Paper as the size name and
// selectPaperSize() compares against it, so a changed text would no longer match papers saved
// earlier.
const QString kUserSize = QStringLiteral("用户定义大小");

const QList<QPageSize> kStandardSizes = {QPageSize(QPageSize::A3), QPageSize(QPageSize::A4),
                                         QPageSize(QPageSize::A5), QPageSize(QPageSize::B5),
                                         QPageSize(QPageSize::Letter), QPageSize(QPageSize::Legal)};

// In the Paper 1 is portrait; any other value, not just 2, becomes landscape here.
QPageLayout::Orientation LayoutOrientation(short nOrientation)
{
    return nOrientation == 1 ? QPageLayout::Portrait : QPageLayout::Landscape;
}

}  // namespace

// A lent catalogue is held by reference and must outlive the dialog. m_systemCatalog is declared
// before m_catalog, so it already exists when the reference is bound to it.
PageConfigDialog::PageConfigDialog(QWidget* pParent, QPrinter* pPrinter, EmPrintDataSourceType eSource,
                                   const PrinterCatalog* pCatalog)
    : QDialog(pParent),
      m_pUi(std::make_unique<Ui_PageConfigDialog>()),
      m_catalog(pCatalog ? *pCatalog : m_systemCatalog),
      m_eSource(eSource),
      m_pPrinter(pPrinter)
{
    m_pUi->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_pUi->tabWidget->setCurrentIndex(0);
    m_pUi->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    m_pUi->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    m_pUi->buttonBox->button(QDialogButtonBox::Reset)->setText(QStringLiteral("重置"));
    setFixedSize(size());

    // Adding the first entry makes it current: the QPrinter gets its name and
    // the size list its sizes while no Paper is set.
    m_printers = m_catalog.printers();
    // Each entry carries its index in m_printers as data. The list has to be complete before the
    // first addItem(), because the handler that call triggers looks its printer up there.
    for (int i = 0; i < m_printers.size(); ++i) {
        qInfo().noquote() << "printer" << m_printers.at(i).name << m_printers.at(i).makeAndModel;
        m_pUi->comboBoxPrinter->addItem(m_printers.at(i).name, i);
    }

    m_landscapePicture.load(QStringLiteral(":/images/res/page_H.bmp"));
    m_portraitPicture.load(QStringLiteral(":/images/res/page_V.bmp"));
    m_pUi->pageHLabel->setPixmap(m_landscapePicture);
    m_pUi->pageVLabel->setPixmap(m_portraitPicture);

    m_pUi->allowHorPagingChkBox->setChecked(false);
    m_pUi->firstColRadioBtn->setEnabled(false);
    m_pUi->firstRowRadioBtn->setEnabled(false);
    m_pUi->firstColRadioBtn->setChecked(true);

    m_columnsFirstPicture.load(QStringLiteral(":/images/res/order_Col.bmp"));
    m_rowsFirstPicture.load(QStringLiteral(":/images/res/order_Row.bmp"));
    m_pUi->orderColLabel->setPixmap(m_columnsFirstPicture);
    m_pUi->orderRowLabel->setPixmap(m_rowsFirstPicture);
    m_pUi->orderRowLabel->hide();

    m_pUi->paperHeightPagingRadBtn->setChecked(true);

    // removeTab() takes the page out of view without deleting it, so code that reads or sets
    // controls on it keeps working.
    if (m_eSource != PrintDataSourceResult)
        m_pUi->tabWidget->removeTab(m_pUi->tabWidget->indexOf(m_pUi->tabOther));
}

PageConfigDialog::~PageConfigDialog() = default;

// Null when the box has no current entry. The pointer leads into m_printers and holds only as long
// as that list is not changed.
const PrinterDescription* PageConfigDialog::currentPrinter() const
{
    const QVariant index = m_pUi->comboBoxPrinter->currentData();
    return index.isValid() ? &m_printers.at(index.toInt()) : nullptr;
}

// The order matters: fillSizes() adds its rows in the same order, so a row number is also an index
// into this list. A user-size row that had to be appended lies just past its end.
QList<QPageSize> PageConfigDialog::offeredSizes() const
{
    const PrinterDescription* pPrinter = currentPrinter();
    return pPrinter ? pPrinter->pageSizes : kStandardSizes;
}

void PageConfigDialog::fillSizes(const QList<QPageSize>& sizes)
{
    // clear() and the first addItem() both change the current row. Unblocked, the size handler
    // would overwrite the width and height with those of the first size.
    const QSignalBlocker blocker(m_pUi->comboBoxPaperSize);
    m_pUi->comboBoxPaperSize->clear();
    bool bHasUserSize = false;
    for (const QPageSize& size : sizes) {
        qDebug().noquote() << "page size" << size.name() << size.key();
        m_pUi->comboBoxPaperSize->addItem(size.name(), size.key());
        bHasUserSize = bHasUserSize || size.name() == kUserSize;
    }
    if (!bHasUserSize)
        m_pUi->comboBoxPaperSize->addItem(kUserSize, QStringLiteral("Custom"));
}

// The Paper's size name is looked for among the sizes' keys, then their names.
bool PageConfigDialog::selectPaperSize()
{
    const QString strName = m_pPaper->getPaperSizeName();
    int nIndex = m_pUi->comboBoxPaperSize->findData(strName, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (nIndex < 0)
        nIndex = m_pUi->comboBoxPaperSize->findText(strName, Qt::MatchExactly | Qt::MatchCaseSensitive);
    const bool bStandard = nIndex >= 0 && strName != kUserSize;
    if (!bStandard)
        nIndex = m_pUi->comboBoxPaperSize->findText(kUserSize);
    // Called from the printer handler this may run the size handler, which sets the fields from
    // the listed size. The enabling below and showPaperSizeAndMargins() after it therefore have
    // the last word.
    m_pUi->comboBoxPaperSize->setCurrentIndex(nIndex);
    m_pUi->doubleSpinBoxWidth->setEnabled(!bStandard);
    m_pUi->doubleSpinBoxHeight->setEnabled(!bStandard);
    return bStandard;
}

// Each margin shows at least what the printer cannot print on.
void PageConfigDialog::showPaperSizeAndMargins()
{
    m_pUi->doubleSpinBoxWidth->setValue(m_pPaper->getPaperWidth());
    m_pUi->doubleSpinBoxHeight->setValue(m_pPaper->getPaperHeight());
    // The layout is asked for millimetres and the fields hold centimetres: a printer margin of 5
    // mm becomes 0.5, so a Paper margin of 0.3 shows as 0.5 while 1.9 stays 1.9.
    const QMarginsF printerMargins = m_pPrinter->pageLayout().margins(QPageLayout::Millimeter) / 10.0;
    m_pUi->doubleSpinBoxLeft->setValue(qMax<qreal>(m_pPaper->getMarginLeft(), printerMargins.left()));
    m_pUi->doubleSpinBoxRight->setValue(qMax<qreal>(m_pPaper->getMarginRight(), printerMargins.right()));
    m_pUi->doubleSpinBoxTop->setValue(qMax<qreal>(m_pPaper->getMarginTop(), printerMargins.top()));
    m_pUi->doubleSpinBoxBottom->setValue(qMax<qreal>(m_pPaper->getMarginBottom(), printerMargins.bottom()));
}

void PageConfigDialog::on_comboBoxPrinter_currentIndexChanged(const QString& strText)
{
    const PrinterDescription* pPrinter = currentPrinter();
    if (!pPrinter)
        return;
    m_catalog.usePrinter(*m_pPrinter, strText);
    const QString strState = PrinterCatalog::stateText(*pPrinter, false);
    if (!strState.isEmpty())
        m_pUi->labelStats->setText(strState);
    m_pUi->labelType->setText(pPrinter->makeAndModel);
    m_pUi->labelPostion->setText(pPrinter->location);
    fillSizes(pPrinter->pageSizes);
    if (!m_pPaper)
        return;
    // Only a standard size is passed on to the QPrinter; with a user size its page size and
    // orientation are not set here.
    if (selectPaperSize()) {
        m_pPrinter->setPageSize(QPageSize(m_pPaper->getPaperSize()));
        m_pPrinter->setPageOrientation(LayoutOrientation(m_pPaper->getOrientation()));
    }
    showPaperSizeAndMargins();
}

void PageConfigDialog::on_comboBoxPaperSize_currentIndexChanged(int nIndex)
{
    if (!m_pPaper || nIndex < 0)
        return;
    const QList<QPageSize> sizes = offeredSizes();
    // With no printer installed the six standard sizes take rows 0 to 5, and row 6 is the appended
    // user size. A printer may also list a custom size itself, which is then recognised by name.
    const bool bUserSize = nIndex >= sizes.size() || sizes.at(nIndex).name() == kUserSize
        || sizes.at(nIndex).name() == QStringLiteral("Custom (0pt x 0pt)");
    if (!bUserSize) {
        const QPageSize& size = sizes.at(nIndex);
        qDebug().noquote() << "paper size" << size.name();
        // A4 is 210 x 297 mm, giving 21.0 x 29.7, or 29.7 x 21.0 after transpose() when portrait
        // is not chosen. A user size skips this and keeps the present numbers, now editable.
        QSizeF centimetres = size.size(QPageSize::Millimeter) / 10.0;
        if (!m_pUi->radioButtonPortrait->isChecked())
            centimetres.transpose();
        m_pUi->doubleSpinBoxWidth->setValue(centimetres.width());
        m_pUi->doubleSpinBoxHeight->setValue(centimetres.height());
    }
    m_pUi->doubleSpinBoxWidth->setEnabled(bUserSize);
    m_pUi->doubleSpinBoxHeight->setEnabled(bUserSize);
}

// Needs setPaper() first, and runs again after a reset, so it must set the controls whatever state
// they are in.
void PageConfigDialog::FillData()
{
    if (!m_pPaper)
        return;
    // Holds for the whole method, including the printer handler started below. The blocker inside
    // fillSizes() restores the blocked state it found, so it does not end this one early.
    const QSignalBlocker blocker(m_pUi->comboBoxPaperSize);

    qInfo().noquote() << "paper printer" << m_pPaper->getDisplayPrinterName() << m_pPaper->getPrinterName();
    // The result is an index into m_printers, negative for no match; findData() turns it into a
    // row of the box. Without a row the catalogue's default printer is tried.
    const int nStored = PrinterCatalog::storedPrinter(m_printers, m_pPaper->getDisplayPrinterName(),
                                                      m_pPaper->getPrinterName(), PrinterCatalog::Alike::First);
    const int nEntry = nStored >= 0 ? m_pUi->comboBoxPrinter->findData(nStored) : -1;
    if (nEntry >= 0)
        m_pUi->comboBoxPrinter->setCurrentIndex(nEntry);
    else
        m_pUi->comboBoxPrinter->setCurrentText(m_catalog.defaultPrinterName());

    // Repeated here because the printer handler does not run when the wanted printer was already
    // current.
    fillSizes(offeredSizes());
    selectPaperSize();
    showPaperSizeAndMargins();

    m_pUi->checkBoxHCenter->setChecked(m_pPaper->getHCenter());
    // setChecked() does not emit clicked(), so the handler is called by hand to lock or free the
    // margin fields.
    on_checkBoxHCenter_clicked(m_pPaper->getHCenter());
    m_pUi->checkBoxVCenter->setChecked(m_pPaper->getVCenter());
    on_checkBoxVCenter_clicked(m_pPaper->getVCenter());

    if (m_pPaper->getOrientation() == 1)
        m_pUi->radioButtonPortrait->setChecked(true);
    else if (m_pPaper->getOrientation() == 2)
        m_pUi->radioButtonLandscape->setChecked(true);

    if (m_eSource != PrintDataSourceResult)
        return;
    m_pUi->allowHorPagingChkBox->setChecked(m_pPaper->getHPaging());
    if (m_pPaper->getHPaging()) {
        m_pUi->firstColRadioBtn->setEnabled(true);
        m_pUi->firstRowRadioBtn->setEnabled(true);
    }
    const int nOrder = m_pPaper->getPrintOrderType();
    if (nOrder == 0 || nOrder == 1) {
        (nOrder == 1 ? m_pUi->firstRowRadioBtn : m_pUi->firstColRadioBtn)->setChecked(true);
        // The radio handlers react to clicks only, so the picture has to be switched here as well.
        showOrder(nOrder == 1);
    }
    if (m_pPaper->getPagingType() == 0)
        m_pUi->rowCntPagingRadBtn->setChecked(true);
    else if (m_pPaper->getPagingType() == 1)
        m_pUi->paperHeightPagingRadBtn->setChecked(true);
}

void PageConfigDialog::syncDisplay(bool bDetailHeaderFooter, int nMode, QjPagingType ePagingType,
                                   bool bColRptEnabled)
{
    // Any one of the four conditions locks both paging buttons, and ePagingType alone picks the
    // checked one. With type 0 and mode 40, row count is checked, both buttons are disabled and
    // horizontal paging is disabled too. With nothing fixed, the checked button stays as it was.
    // FillData() may set the same buttons from the Paper, so the later call wins.
    const bool bFixed = ePagingType != 0 || bDetailHeaderFooter || bColRptEnabled || nMode == kCombinedReportMode;
    if (bFixed) {
        (ePagingType != 0 ? m_pUi->paperHeightPagingRadBtn : m_pUi->rowCntPagingRadBtn)->setChecked(true);
        if (nMode == kCombinedReportMode || bColRptEnabled)
            m_pUi->allowHorPagingChkBox->setEnabled(false);
    }
    m_pUi->paperHeightPagingRadBtn->setEnabled(!bFixed);
    m_pUi->rowCntPagingRadBtn->setEnabled(!bFixed);
}

// Centring leaves the margins of that direction as they are but not editable.
void PageConfigDialog::on_checkBoxVCenter_clicked(bool bChecked)
{
    if (!m_pPaper)
        return;
    m_pUi->doubleSpinBoxTop->setEnabled(!bChecked);
    m_pUi->doubleSpinBoxBottom->setEnabled(!bChecked);
}

void PageConfigDialog::on_checkBoxHCenter_clicked(bool bChecked)
{
    if (!m_pPaper)
        return;
    m_pUi->doubleSpinBoxLeft->setEnabled(!bChecked);
    m_pUi->doubleSpinBoxRight->setEnabled(!bChecked);
}

void PageConfigDialog::on_buttonBox_clicked(QAbstractButton* pButton)
{
    if (!m_pPaper)
        return;
    switch (m_pUi->buttonBox->standardButton(pButton)) {
    case QDialogButtonBox::Ok:
        // This is the class's own method, which hides the QDialog signal of that name; it saves
        // the settings and does not close the dialog.
        accepted();
        break;
    case QDialogButtonBox::Reset:
        // Back to the template's own settings, unstored.
        m_pPaper->Read(m_pPaper->getRawXml(), true);
        FillData();
        break;
    default:
        break;
    }
}

void PageConfigDialog::accepted()
{
    // With no printer installed the Paper keeps the printer it names.
    if (const PrinterDescription* pPrinter = currentPrinter()) {
        m_pPaper->setPrinterName(pPrinter->makeAndModel);
        m_pPaper->setDisplayPrinterName(pPrinter->name);
    }
    m_pPaper->setPaperWidth(m_pUi->doubleSpinBoxWidth->value());
    m_pPaper->setPaperHeight(m_pUi->doubleSpinBoxHeight->value());
    const QList<QPageSize> sizes = offeredSizes();
    const int nIndex = m_pUi->comboBoxPaperSize->currentIndex();
    // A row inside the list is a size the printer or the standard list offers; the appended row,
    // or no row at all, is stored as a user size with the width and height set above.
    if (nIndex >= 0 && nIndex < sizes.size()) {
        const QPageSize& size = sizes.at(nIndex);
        m_pPaper->setPaperSizeName(size.name());
        m_pPaper->setPaperSize(size.name() == kUserSize ? QPageSize::Custom : size.id());
    } else {
        m_pPaper->setPaperSizeName(kUserSize);
        m_pPaper->setPaperSize(QPageSize::Custom);
    }
    m_pPaper->setMarginTop(m_pUi->doubleSpinBoxTop->value());
    m_pPaper->setMarginLeft(m_pUi->doubleSpinBoxLeft->value());
    m_pPaper->setMarginRight(m_pUi->doubleSpinBoxRight->value());
    m_pPaper->setMarginBottom(m_pUi->doubleSpinBoxBottom->value());
    m_pPaper->setOrientation(m_pUi->radioButtonPortrait->isChecked() ? 1 : 2);
    m_pPaper->setVCenter(m_pUi->checkBoxVCenter->isChecked());
    m_pPaper->setHCenter(m_pUi->checkBoxHCenter->isChecked());
    m_pPaper->setHPaging(m_pUi->allowHorPagingChkBox->isChecked());
    m_pPaper->setPrintOrderType(m_pUi->firstRowRadioBtn->isChecked() ? QjPrintOrderType(1) : QjPrintOrderType(0));
    m_pPaper->setPagingType(m_pUi->rowCntPagingRadBtn->isChecked() ? QjPagingType(0) : QjPagingType(1));
    // Has to come last: Save() writes the Paper out as XML, so a value set after it would not be
    // stored.
    PaperSettingsStore::Save(*m_pPaper);
}

// Unlike the clicked handlers this one also runs when setChecked() changes the box, as FillData()
// does.
void PageConfigDialog::on_allowHorPagingChkBox_stateChanged(int nState)
{
    m_pUi->firstColRadioBtn->setEnabled(nState == Qt::Checked);
    m_pUi->firstRowRadioBtn->setEnabled(nState == Qt::Checked);
}

void PageConfigDialog::showOrder(bool bRowsFirst)
{
    m_pUi->orderColLabel->setVisible(!bRowsFirst);
    m_pUi->orderRowLabel->setVisible(bRowsFirst);
}

void PageConfigDialog::on_firstColRadioBtn_clicked()
{
    showOrder(false);
}

void PageConfigDialog::on_firstRowRadioBtn_clicked()
{
    showOrder(true);
}

// The stored paper's size, turned when the chosen orientation differs from
// the stored one; a size chosen since is replaced.
void PageConfigDialog::on_radioButtonPortrait_clicked(bool bChecked)
{
    if (!bChecked || !m_pPaper)
        return;
    // Compared with the Paper, which keeps its orientation until OK, so repeated clicks never turn
    // a size twice. Stored as portrait 21.0 x 29.7, a click on landscape shows 29.7 x 21.0 and one
    // on portrait shows 21.0 x 29.7 again.
    const bool bTurn = m_pPaper->getOrientation() != 1;
    m_pUi->doubleSpinBoxWidth->setValue(bTurn ? m_pPaper->getPaperHeight() : m_pPaper->getPaperWidth());
    m_pUi->doubleSpinBoxHeight->setValue(bTurn ? m_pPaper->getPaperWidth() : m_pPaper->getPaperHeight());
}

void PageConfigDialog::on_radioButtonLandscape_clicked(bool bChecked)
{
    if (!bChecked || !m_pPaper)
        return;
    const bool bTurn = m_pPaper->getOrientation() == 1;
    m_pUi->doubleSpinBoxWidth->setValue(bTurn ? m_pPaper->getPaperHeight() : m_pPaper->getPaperWidth());
    m_pUi->doubleSpinBoxHeight->setValue(bTurn ? m_pPaper->getPaperWidth() : m_pPaper->getPaperHeight());
}
