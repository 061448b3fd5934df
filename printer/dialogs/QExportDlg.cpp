/*
 * Lets the user choose format, paging, page range and target, and runs the export from the
 * dialog's button box. The controls' slots mostly just record choices in members; the export then
 * checks the range, asks about replacing a file, and either paints a PDF through the lent renderer
 * or writes the result's text. A result whose paging differs from the choice is repaged in the
 * borrowed paper and cache and paged back afterwards, so the export does not change what their
 * other users see. Failures travel back as text and are shown in one place, after the dialog is
 * enabled again.
 */
#include "dialogs/QExportDlg.h"

#include "GlobalData.h"
#include "PrintObject/Paper.h"
#include "dialogs/ExportFileName.h"
#include "dialogs/ResultRepaging.h"
#include "render/service/PrintRenderService.h"
#include "result/CExcelRptMeta.h"
#include "ui_QExportDlg.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIntValidator>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QUrl>

QExportDlg::QExportDlg(QWidget* pParent, const QString& strBaseName, int nPageCount)
    : QDialog(pParent),
      m_pUi(std::make_unique<Ui_QExportDlg>()),
      m_strExportFolder(QDir::homePath() + QStringLiteral("/Documents")),
      m_strBaseName(ExportFileName::SafeBaseName(strBaseName)),
      m_nPageCount(nPageCount)
{
    m_pUi->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Standard buttons carry Qt's own captions, which depend on the loaded translation, so the
    // texts are set here.
    m_pUi->btnBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("导出"));
    m_pUi->btnBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("关闭"));
    setFixedSize(size());

    m_picture.load(QStringLiteral(":/images/res/outbox.ico"));
    m_pUi->expLabel->setPixmap(m_picture.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_pUi->comboBox->clear();
    // Adding the first entry changes the current index and can call the combo box slot; m_bFilling
    // is still true, so the slot does not record group positions before the form is laid out.
    m_pUi->comboBox->addItem(QStringLiteral("PDF格式"), int(ExportPdf));
    m_pUi->comboBox->setCurrentIndex(0);
    m_pUi->heightRadBtn->setChecked(true);
    m_pUi->allPageRadBtn->setChecked(true);
    // One validator serves both fields, and the dialog owns it as its parent.
    m_pValidator = new QIntValidator(1, nPageCount, this);
    m_pUi->fromNumLineEdit->setValidator(m_pValidator);
    m_pUi->toNumLineEdit->setValidator(m_pValidator);
    // A base name of Report gives Documents/Report.pdf under the home folder.
    m_pUi->fileLineEdit->setText(m_strExportFolder + QLatin1Char('/') + m_strBaseName + suffix());
    m_pUi->autoOpenExpFileChkBox->setChecked(false);
    m_bFilling = false;
}

QExportDlg::~QExportDlg() = default;

QString QExportDlg::targetPath() const
{
    return m_pUi->fileLineEdit->text();
}

QString QExportDlg::suffix() const
{
    return m_nExportType == ExportResultFile ? QStringLiteral(".htm") : QStringLiteral(".pdf");
}

void QExportDlg::setRptType(EmPrintDataSourceType eType)
{
    // Call this once per dialog: each call for a result appends the entry again.
    m_eReportType = eType;
    m_pUi->pagingGrpBox->setEnabled(eType == PrintDataSourceResult);
    if (eType == PrintDataSourceResult)
        m_pUi->comboBox->addItem(QStringLiteral("报表结果文件"), int(ExportResultFile));
}

void QExportDlg::syncDisplay(bool bDetailHeaderFooter, int nMode, QjPagingType ePagingType, bool bColRptEnabled)
{
    // Any one of these conditions takes the choice from the user. A non-zero paging type alone
    // fixes paging by height; mode 40 or column reports fix it by rows even then, and so does a
    // detail header or footer when the paging type is 0.
    const bool bFixed = ePagingType != 0 || bDetailHeaderFooter || bColRptEnabled || nMode == kCombinedReportMode;
    if (bFixed) {
        const bool bByHeight = ePagingType != 0 && nMode != kCombinedReportMode && !bColRptEnabled;
        (bByHeight ? m_pUi->heightRadBtn : m_pUi->rowRadBtn)->setChecked(true);
    }
    m_pUi->heightRadBtn->setEnabled(!bFixed);
    m_pUi->rowRadBtn->setEnabled(!bFixed);
    // setChecked does not emit clicked, so the radio button slots have not run and the choice must
    // be read back from the button.
    m_ePagingChoice = m_pUi->heightRadBtn->isChecked() ? QjPagingByHeight : QjPagingByServer;
}

void QExportDlg::on_comboBox_currentIndexChanged(int nIndex)
{
    // Clearing a combo box reports index -1, which has no item data to read.
    if (m_bFilling || nIndex < 0)
        return;
    // A default QRect has left() 0, which here means not recorded yet. Both places must be taken
    // before switchDispByExportType moves a group; once left() is non-zero they stay fixed, so
    // switching back restores the original layout.
    if (m_pagingPlace.left() == 0)
        m_pagingPlace = m_pUi->pagingGrpBox->geometry();
    if (m_exportMethodPlace.left() == 0)
        m_exportMethodPlace = m_pUi->expTypeGrpBox->geometry();
    const int nType = m_pUi->comboBox->itemData(nIndex).toInt();
    if (nType == ExportPdf || nType == ExportResultFile)
        m_nExportType = nType;
    switchDispByExportType();
}

// The result file has no pages: its group takes the place of the paging group.
void QExportDlg::switchDispByExportType()
{
    const bool bPdf = m_nExportType == ExportPdf;
    m_pUi->pagingGrpBox->setVisible(bPdf);
    m_pUi->expContGrpBox->setVisible(bPdf);
    m_pUi->expTypeGrpBox->move((bPdf ? m_exportMethodPlace : m_pagingPlace).topLeft());
    m_pUi->autoOpenExpFileChkBox->setVisible(bPdf);
    // Changing the format puts the default path back in the field, replacing one picked in the
    // file dialog.
    m_pUi->fileLineEdit->setText(m_strExportFolder + QLatin1Char('/') + m_strBaseName + suffix());
}

void QExportDlg::on_heightRadBtn_clicked(bool bChecked)
{
    if (bChecked)
        m_ePagingChoice = QjPagingByHeight;
}

void QExportDlg::on_rowRadBtn_clicked(bool bChecked)
{
    if (bChecked)
        m_ePagingChoice = QjPagingByServer;
}

void QExportDlg::on_allPageRadBtn_clicked(bool bChecked)
{
    if (!bChecked)
        return;
    m_ePageRange = QPrinter::AllPages;
    // With the fields emptied, on_rangeRadBtn_clicked proposes the whole report again.
    m_pUi->fromNumLineEdit->clear();
    m_pUi->toNumLineEdit->clear();
}

void QExportDlg::on_curPageRadBtn_clicked(bool bChecked)
{
    if (!bChecked)
        return;
    m_ePageRange = QPrinter::CurrentPage;
    m_pUi->fromNumLineEdit->clear();
    m_pUi->toNumLineEdit->clear();
}

void QExportDlg::on_rangeRadBtn_clicked(bool bChecked)
{
    if (!bChecked)
        return;
    m_ePageRange = QPrinter::PageRange;
    // Only empty fields are filled, so numbers already typed survive another click. For 12 pages
    // the proposal is 1 to 12.
    if (m_pUi->fromNumLineEdit->text().isEmpty())
        m_pUi->fromNumLineEdit->setText(QStringLiteral("1"));
    if (m_pUi->toNumLineEdit->text().isEmpty())
        m_pUi->toNumLineEdit->setText(QString::number(m_nPageCount));
}

// The proposed name carries no folder; the file dialog confirms replacing.
void QExportDlg::on_fileSavePushBtn_clicked()
{
    QDir().mkpath(m_strExportFolder);
    const bool bPdf = m_nExportType == ExportPdf;
    const QString strPath = QFileDialog::getSaveFileName(
        this, QStringLiteral("另存为"), (bPdf ? QStringLiteral("%1.pdf") : QStringLiteral("%1.htm")).arg(m_strBaseName),
        bPdf ? QStringLiteral("PDF文件(*.pdf)") : QStringLiteral("HTM文件(*.htm)"));
    if (!strPath.isEmpty()) {
        // Kept so that replaceAllowed does not repeat the file dialog's question. It counts only
        // while the field still holds exactly this path.
        m_strChosenPath = strPath;
        m_pUi->fileLineEdit->setText(strPath);
    }
}

void QExportDlg::on_autoOpenExpFileChkBox_clicked()
{
    m_bAutoOpen = m_pUi->autoOpenExpFileChkBox->isChecked();
}

void QExportDlg::on_btnBox_clicked(QAbstractButton* pButton)
{
    if (m_pUi->btnBox->standardButton(pButton) != QDialogButtonBox::Ok)
        return;
    // The fields' validators let an emptied field, 0 or a page past the end
    // through: a range without pages writes nothing, not a blank page.
    if (m_nExportType == ExportPdf && m_ePageRange == QPrinter::PageRange && !rangeHasPages()) {
        showError(QStringLiteral("页码范围中没有报表的页，请填写1到%1之间的起止页码").arg(m_nPageCount));
        return;
    }
    if (!replaceAllowed())
        return;
    QPushButton* pExport = m_pUi->btnBox->button(QDialogButtonBox::Ok);
    pExport->setEnabled(false);
    // A child on the stack: it leaves the dialog by itself when this slot returns.
    QProgressBar progress(this);
    progress.setOrientation(Qt::Horizontal);
    progress.setRange(0, 100);
    const QRect tip = m_pUi->procTipLabel->geometry();
    progress.move(tip.right() + 6, tip.top());
    progress.hide();

    // The renderer lets events run between pages: nothing in the dialog may
    // start a second run or close it meanwhile.
    setEnabled(false);
    bool bExported = true;
    QString strError;
    if (m_nExportType == ExportPdf && m_pRenderer)
        bExported = exportPdf(progress, strError);
    else if (m_nExportType == ExportResultFile && m_pMeta)
        bExported = exportResultFile(progress, strError);
    // Both exports report failure by return value, so this is reached either way and the dialog is
    // usable before any message appears.
    setEnabled(true);
    pExport->setEnabled(true);
    if (!bExported) {
        m_pUi->procTipLabel->clear();
        showError(strError);
    } else if (m_nExportType == ExportPdf && m_bAutoOpen) {
        openExportedFile();
    }
}

// Cuts the typed range to the report and asks whether anything is left. With 12 pages, 5 to 20
// becomes 5 to 12 and passes; 13 to 15 becomes 13 to 12 and fails. An empty field reads as 0: as
// the first page it is raised to 1, as the last it always fails.
bool QExportDlg::rangeHasPages() const
{
    const int nFirst = qMax(1, m_pUi->fromNumLineEdit->text().toInt());
    const int nLast = qMin(m_nPageCount, m_pUi->toNumLineEdit->text().toInt());
    return nFirst <= nLast;
}

bool QExportDlg::resultShown() const
{
    // Only LayoutOf's answer matters; the layout itself is dropped. The pointer tests guard what
    // repage dereferences.
    ResultRepaging::Layout layout;
    return m_eReportType == PrintDataSourceResult && m_pPaper && m_pCache &&
           ResultRepaging::LayoutOf(m_pMeta, layout);
}

void QExportDlg::repage(QjPagingType eType)
{
    // Set before Run, which is handed this paper; exportPdf also compares this value later to see
    // whether to page back.
    m_pPaper->setPagingType(eType);
    // Cannot be refused: resultShown() found a result with report options.
    ResultRepaging::Run(*m_pMeta, *m_pCache, *m_pPaper, m_pPrintReport, true);
}

bool QExportDlg::exportPdf(QProgressBar& progress, QString& strError)
{
    m_pUi->procTipLabel->setText(QStringLiteral("导出进度："));
    // The bar moves in fixed steps, not with the pages painted.
    progress.setValue(10);
    progress.show();

    const bool bResult = resultShown();
    // Without a result m_pPaper may be null, so it is not read, and bResult keeps both repage
    // calls from running.
    const QjPagingType eSaved = bResult ? m_pPaper->getPagingType() : m_ePagingChoice;
    if (bResult && m_ePagingChoice != eSaved)
        repage(m_ePagingChoice);

    // The default folder may not exist yet in a new home.
    if (QFileInfo(targetPath()).absolutePath() == QDir(m_strExportFolder).absolutePath())
        QDir().mkpath(m_strExportFolder);

    QPrinter printer(QPrinter::ScreenResolution);
    // Set explicitly, so a target without the .pdf suffix still becomes a PDF.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(targetPath());
    // Laid out as a print is: the PDF's pages match the printed ones.
    PrintRenderService::PreparePrinter(printer);
    printer.setPrintRange(m_ePageRange);
    // on_btnBox_clicked has already refused a range without pages. An empty first field is passed
    // as 0.
    if (m_ePageRange == QPrinter::PageRange)
        printer.setFromTo(m_pUi->fromNumLineEdit->text().toUInt(), m_pUi->toNumLineEdit->text().toUInt());

    progress.setValue(50);
    // Print mode covers this one paint and is switched off before the outcome is looked at, so a
    // failure does not leave the lent renderer in it.
    m_pRenderer->setPrintMode(true);
    // The export is the preview's: a failed one leaves the task's state to the preview.
    const bool bPainted = m_pRenderer->paintExport(&printer);
    m_pRenderer->setPrintMode(false);
    progress.hide();

    // Must come before the failure return, or a failed export would leave the borrowed paper and
    // cache in the export's paging.
    if (bResult && eSaved != m_pPaper->getPagingType())
        repage(eSaved);
    if (!bPainted) {
        strError = QStringLiteral("导出PDF文件【%1】失败：%2").arg(targetPath(), m_pRenderer->getLastError());
        return false;
    }
    progress.setValue(100);
    m_pUi->procTipLabel->setText(QStringLiteral("导出完成！"));
    return true;
}

// The result's own XML text, not HTML, whatever the suffix says.
bool QExportDlg::exportResultFile(QProgressBar& progress, QString& strError)
{
    // Only the default folder is created. Any other must exist already, or the open below fails
    // and its reason is reported.
    if (QFileInfo(targetPath()).absolutePath() == QDir(m_strExportFolder).absolutePath())
        QDir().mkpath(m_strExportFolder);
    // Written aside and renamed at the end: a failed write leaves an earlier file whole.
    QSaveFile file(targetPath());
    if (!file.open(QIODevice::WriteOnly)) {
        strError = QStringLiteral("导出报表结果文件【%1】失败：%2").arg(targetPath(), file.errorString());
        return false;
    }
    m_pUi->procTipLabel->setText(QStringLiteral("导出进度："));
    progress.setValue(20);
    progress.show();
    // The return value is not needed: QSaveFile remembers a failed write and commit then returns
    // false.
    file.write(m_pMeta->getMetaSturct().toUtf8());
    const bool bWritten = file.commit();
    progress.hide();
    if (!bWritten) {
        strError = QStringLiteral("导出报表结果文件【%1】失败：%2").arg(targetPath(), file.errorString());
        return false;
    }
    progress.setValue(100);
    m_pUi->procTipLabel->setText(QStringLiteral("导出完成！"));
    return true;
}

void QExportDlg::openExportedFile()
{
    // fromLocalFile keeps characters such as # or % in a file name from being read as URL syntax.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(targetPath())))
        showError(QStringLiteral("打开PDF文件【%1】失败！").arg(targetPath()));
}

// An existing file is replaced only when the user says so, here or in the file
// dialog that chose it (which asks the same question itself). A link is
// replaced itself, never followed, so one pointing nowhere is asked about too.
bool QExportDlg::replaceAllowed()
{
    const QFileInfo target(targetPath());
    // exists() looks through a link and is false for a dangling one, hence the second test.
    if (!(target.exists() || target.isSymLink()) || targetPath() == m_strChosenPath)
        return true;
    QMessageBox box(QMessageBox::Question, QStringLiteral("提示"),
                    QStringLiteral("文件【%1】已存在，是否替换？").arg(targetPath()), QMessageBox::Yes | QMessageBox::No,
                    this);
    // Pressing Return picks No, and anything other than Yes counts as a refusal.
    box.setDefaultButton(QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否"));
    return box.exec() == QMessageBox::Yes;
}

void QExportDlg::showError(const QString& strText)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("出错了"), strText, QMessageBox::Ok, this);
    box.setDefaultButton(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}
