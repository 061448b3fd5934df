/*
 * Lets the user pick one of two inputs with a pair of radio buttons and gives the caller the kind
 * and the paths through getters. The radio handlers only rearrange the form; the kind is settled
 * when a template file is browsed for, and accept() then checks the fields against that kind. The
 * paths are copied from the line edits in accept(), so their getters return empty strings before
 * it has run.
 */
#include "CDebugImpTemplateDlg.h"

#include "ui_CDebugImpTemplateDlg.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>

CDebugImpTemplateDlg::CDebugImpTemplateDlg(QWidget* pParent)
    : QDialog(pParent), m_pUi(std::make_unique<Ui_DebugImpTemplate>())
{
    m_pUi->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_pUi->vxrRadioBtn->setChecked(true);
    m_pUi->rsxRadioBtn->setChecked(false);
    // Kept because choosing a result file overwrites the label; the other radio handler puts this
    // text back.
    m_strTemplateCaption = m_pUi->labelTemplate->text();
}

// Defined here, where the ui header makes Ui_DebugImpTemplate complete; unique_ptr cannot delete a
// type that is only declared.
CDebugImpTemplateDlg::~CDebugImpTemplateDlg() = default;

void CDebugImpTemplateDlg::closeEvent(QCloseEvent*) {}

void CDebugImpTemplateDlg::SyncDisp(bool bShow)
{
    m_pUi->labelData->setVisible(bShow);
    m_pUi->lineEditData->setVisible(bShow);
    m_pUi->pushButtonData->setVisible(bShow);
}

// setChecked() does not emit clicked(), so the two radio handlers cannot set each other off.
void CDebugImpTemplateDlg::on_vxrRadioBtn_clicked()
{
    m_pUi->rsxRadioBtn->setChecked(false);
    SyncDisp(true);
    m_pUi->labelTemplate->setText(m_strTemplateCaption);
}

void CDebugImpTemplateDlg::on_rsxRadioBtn_clicked()
{
    m_pUi->vxrRadioBtn->setChecked(false);
    SyncDisp(false);
    m_pUi->labelTemplate->setText(QStringLiteral("报表中间结果文件:"));
}

void CDebugImpTemplateDlg::on_pushButtonTemplate_clicked()
{
    setFocus();
    // The radio button gives the kind first and the path may override it: "/t/Book.BOK" is
    // lowered, ".bok" is found at index 7, and the kind becomes PrintDataSourceBook, for which
    // accept() asks no data file.
    m_emKind = PrintDataSourceReport;
    QString strPath;
    if (m_pUi->rsxRadioBtn->isChecked()) {
        m_emKind = PrintDataSourceResult;
        strPath = QFileDialog::getOpenFileName(
            this, QStringLiteral("选择报表中间结果文件"), QStringLiteral("."),
            QStringLiteral("中间结果文件(*.htm *.HTM *.pnq *.PNQ);;报表类型文件(*.rsx *.RSX);;"
                           "XML类型文件(*.xml *.XML);;文本类型文件(*.txt *.TXT)"));
    } else {
        strPath = QFileDialog::getOpenFileName(this, QStringLiteral("选择本地模板文件"), QStringLiteral("."),
                                               QStringLiteral("VXR模板文件(*.vxr *.VXR);;BOK模板文件(*.bok *.BOK)"));
    }
    m_pUi->lineEditTemplate->setText(strPath);
    // A book template is known by its name, whichever kind was selected.
    if (strPath.toLower().indexOf(QLatin1String(".bok")) > 0)
        m_emKind = PrintDataSourceBook;
}

void CDebugImpTemplateDlg::on_pushButtonData_clicked()
{
    setFocus();
    m_pUi->lineEditData->setText(QFileDialog::getOpenFileName(this, QStringLiteral("选择本地数据文件"),
                                                              QStringLiteral("."),
                                                              QStringLiteral("数据文件(*.json *.JSON)")));
}

// The two buttons do their work through accept() and reject(), which the form
// connects to their clicks.
void CDebugImpTemplateDlg::on_pushButtonOK_clicked() {}

void CDebugImpTemplateDlg::on_pushButtonCancel_clicked() {}

void CDebugImpTemplateDlg::accept()
{
    m_strTemplatePath = m_pUi->lineEditTemplate->text();
    m_strDataPath = m_pUi->lineEditData->text();
    QString strMessage;
    switch (m_emKind) {
    case PrintDataSourceReport:
        if (m_strTemplatePath.isEmpty() || m_strDataPath.isEmpty())
            strMessage = QStringLiteral("请选择模板文件、数据文件。");
        break;
    case PrintDataSourceBook:
        if (m_strTemplatePath.isEmpty())
            strMessage = QStringLiteral("请选择模板文件。");
        break;
    case PrintDataSourceResult:
        if (m_strTemplatePath.isEmpty())
            strMessage = QStringLiteral("请选择报表中间结果文件。");
        break;
    }
    // The message doubles as the verdict: empty means complete. Otherwise QDialog::accept() is not
    // reached and the dialog stays open for another try.
    if (strMessage.isEmpty()) {
        QDialog::accept();
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("出错了"), strMessage, QMessageBox::Ok, this);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}
