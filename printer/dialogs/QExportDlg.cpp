#include "dialogs/QExportDlg.h"

#include "GlobalData.h"
#include "dialogs/ExportFileName.h"
#include "render/service/PrintRenderService.h"
#include "ui_QExportDlg.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIntValidator>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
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
    m_pUi->btnBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("导出"));
    m_pUi->btnBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("关闭"));
    setFixedSize(size());

    m_picture.load(QStringLiteral(":/images/res/outbox.ico"));
    m_pUi->expLabel->setPixmap(m_picture.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_pUi->comboBox->clear();
    m_pUi->comboBox->addItem(QStringLiteral("PDF格式"), 1);
    m_pUi->comboBox->setCurrentIndex(0);
    m_pUi->heightRadBtn->setChecked(true);
    m_pUi->allPageRadBtn->setChecked(true);
    m_pValidator = new QIntValidator(1, nPageCount, this);
    m_pUi->fromNumLineEdit->setValidator(m_pValidator);
    m_pUi->toNumLineEdit->setValidator(m_pValidator);
    m_pUi->fileLineEdit->setText(m_strExportFolder + QLatin1Char('/') + proposedFileName());
    m_pUi->autoOpenExpFileChkBox->setChecked(false);
}

QExportDlg::~QExportDlg() = default;

QString QExportDlg::targetPath() const
{
    return m_pUi->fileLineEdit->text();
}

QString QExportDlg::proposedFileName() const
{
    return m_strBaseName + QStringLiteral(".pdf");
}

void QExportDlg::setRptType(EmPrintDataSourceType eType)
{
    m_pUi->pagingGrpBox->setEnabled(eType == PrintDataSourceResult);
}

void QExportDlg::syncDisplay(bool bDetailHeaderFooter, int nMode, QjPagingType ePagingType, bool bColRptEnabled)
{
    const bool bFixed = ePagingType != 0 || bDetailHeaderFooter || bColRptEnabled || nMode == kCombinedReportMode;
    if (bFixed) {
        const bool bByHeight = ePagingType != 0 && nMode != kCombinedReportMode && !bColRptEnabled;
        (bByHeight ? m_pUi->heightRadBtn : m_pUi->rowRadBtn)->setChecked(true);
    }
    m_pUi->heightRadBtn->setEnabled(!bFixed);
    m_pUi->rowRadBtn->setEnabled(!bFixed);
}

void QExportDlg::on_allPageRadBtn_clicked(bool bChecked)
{
    if (!bChecked)
        return;
    m_ePageRange = QPrinter::AllPages;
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
    if (m_pUi->fromNumLineEdit->text().isEmpty())
        m_pUi->fromNumLineEdit->setText(QStringLiteral("1"));
    if (m_pUi->toNumLineEdit->text().isEmpty())
        m_pUi->toNumLineEdit->setText(QString::number(m_nPageCount));
}

// The proposed name carries no folder; the file dialog confirms replacing.
void QExportDlg::on_fileSavePushBtn_clicked()
{
    QDir().mkpath(m_strExportFolder);
    const QString strPath = QFileDialog::getSaveFileName(this, QStringLiteral("另存为"), proposedFileName(),
                                                         QStringLiteral("PDF文件(*.pdf)"));
    if (!strPath.isEmpty())
        m_pUi->fileLineEdit->setText(strPath);
}

void QExportDlg::on_autoOpenExpFileChkBox_clicked()
{
    m_bAutoOpen = m_pUi->autoOpenExpFileChkBox->isChecked();
}

void QExportDlg::on_btnBox_clicked(QAbstractButton* pButton)
{
    if (m_pUi->btnBox->standardButton(pButton) != QDialogButtonBox::Ok)
        return;
    QPushButton* pExport = m_pUi->btnBox->button(QDialogButtonBox::Ok);
    pExport->setEnabled(false);
    QProgressBar progress(this);
    progress.setOrientation(Qt::Horizontal);
    progress.setRange(0, 100);
    const QRect tip = m_pUi->procTipLabel->geometry();
    progress.move(tip.right() + 6, tip.top());
    progress.hide();

    const bool bExported = !m_pRenderer || exportPdf(progress);
    pExport->setEnabled(true);
    if (bExported && m_bAutoOpen)
        openExportedFile();
}

bool QExportDlg::exportPdf(QProgressBar& progress)
{
    m_pUi->procTipLabel->setText(QStringLiteral("导出进度："));
    progress.setValue(10);
    progress.show();

    // The default folder may not exist yet in a new home.
    if (QFileInfo(targetPath()).absolutePath() == QDir(m_strExportFolder).absolutePath())
        QDir().mkpath(m_strExportFolder);

    QPrinter printer(QPrinter::ScreenResolution);
    printer.setResolution(PRINT_DPI);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(targetPath());
    printer.setPrintRange(m_ePageRange);
    if (m_ePageRange == QPrinter::PageRange)
        printer.setFromTo(m_pUi->fromNumLineEdit->text().toUInt(), m_pUi->toNumLineEdit->text().toUInt());

    progress.setValue(50);
    m_pRenderer->setPrintMode(true);
    const bool bPainted = m_pRenderer->paint(&printer, false);
    m_pRenderer->setPrintMode(false);
    progress.hide();
    if (!bPainted) {
        m_pUi->procTipLabel->clear();
        showError(QStringLiteral("导出PDF文件【%1】失败：%2").arg(targetPath(), m_pRenderer->getLastError()));
        return false;
    }
    progress.setValue(100);
    m_pUi->procTipLabel->setText(QStringLiteral("导出完成！"));
    return true;
}

void QExportDlg::openExportedFile()
{
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(targetPath())))
        showError(QStringLiteral("打开PDF文件【%1】失败！").arg(targetPath()));
}

void QExportDlg::showError(const QString& strText)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("出错了"), strText, QMessageBox::Ok, this);
    box.setDefaultButton(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}
