#pragma once
// Asks for the update server's address, with a connection test.

#include "AutoUpgrade.h"

#include <QDialog>
#include <QString>

class Ui_UrlDialog;

class UrlDialog : public QDialog
{
    Q_OBJECT

public:
    explicit UrlDialog(QWidget* pParent = nullptr);
    ~UrlDialog() override;

    QString getUrl() const { return m_strUrl; }
    // Shows the address in the text field, which stores it again trimmed.
    void setUrl(const QString& strUrl);

private slots:
    void on_textEditUrl_textChanged();
    void on_pushButtonTest_clicked();

private:
    Ui_UrlDialog* m_pUi = nullptr;
    QString m_strUrl;
    AutoUpgrade m_upgrade;
};
