/*
 * Lets a person type a server address and try it out: an edit of the text field ends up trimmed in
 * m_strUrl, which the connection test passes on and getUrl hands out.
 */
#include "UrlDialog.h"

#include "UpdateMessageBox.h"
#include "ui_UrlDialog.h"

#include <QPushButton>

UrlDialog::UrlDialog(QWidget* pParent) : QDialog(pParent), m_pUi(new Ui_UrlDialog)
{
    // setupUi also connects the on_object_signal slots by name, so renaming a widget or such a
    // slot cuts the link without a compile error.
    m_pUi->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_pUi->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    m_pUi->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
}

UrlDialog::~UrlDialog()
{
    delete m_pUi;
}

void UrlDialog::setUrl(const QString& strUrl)
{
    m_strUrl = strUrl;
    m_pUi->textEditUrl->setPlainText(strUrl);
}

void UrlDialog::on_textEditUrl_textChanged()
{
    m_strUrl = m_pUi->textEditUrl->toPlainText().trimmed();
}

void UrlDialog::on_pushButtonTest_clicked()
{
    m_upgrade.getHttp().setServerUrl(m_strUrl);
    QString strError;
    if (m_upgrade.testConnect(strError))
        UpdateMessageBox::Tell(this, QMessageBox::Information, QStringLiteral("提示"), QStringLiteral("连接成功！"));
    else
        UpdateMessageBox::Tell(this, QMessageBox::Warning, QStringLiteral("提示"),
                               QStringLiteral("连接失败！%1").arg(strError));
}
