#pragma once
// Looks up the newest print client package on the update server, downloads
// and unpacks it into a temporary folder of its own, and marks it installed.
// Its settings live in ~/.vogprint/VogUpdate.ini: "Update/url", the server
// address, and "Update/md5", the checksum of the package installed last.

#include "AutoUpgrade.h"

#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <memory>

class LastestFileInfo;
class QAbstractButton;
class Ui_UpdateDialog;

class UpdateDialog : public QDialog
{
    Q_OBJECT

public:
    // Checks the stored server at once; without one it first asks for the
    // address, and is left rejected when the user declines.
    explicit UpdateDialog(QWidget* pParent = nullptr);
    ~UpdateDialog() override;

    // Asks the server at strUrl for its newest package and shows the outcome.
    void getServerInfo(QString strUrl);

    QString getUpdateTempPath() const { return m_strUpdateTempPath; }
    void setUpdateTempPath(const QString& strPath) { m_strUpdateTempPath = strPath; }
    QString getConfFilePath() const { return m_strConfFilePath; }
    void setConfFilePath(const QString& strPath) { m_strConfFilePath = strPath; }

public slots:
    // Install: ends running print clients on the user's word, then records
    // the installed package.
    void accept() override;

private slots:
    void on_buttonBox_clicked(QAbstractButton* pButton);
    void on_pushButtonDownload_clicked();

private:
    QString ReadSetting(const QString& strKey) const;
    void WriteSetting(const QString& strKey, const QString& strValue) const;
    // Asks for a new server address; on acceptance stores and checks it.
    bool AskServerUrl(const QString& strCurrent);
    // The package file of the current record, in a new temporary folder,
    // unpacked there; false when the user was told why not.
    bool SavePackage(const QByteArray& package);
    // An error box of the update check, with the application kept alive.
    void TellFailure(QWidget* pParent, QMessageBox::Icon emIcon, const QString& strText);

    Ui_UpdateDialog* m_pUi = nullptr;
    AutoUpgrade m_upgrade;
    std::shared_ptr<LastestFileInfo> m_pFileInfo;
    QString m_strUpdateTempPath;
    QString m_strConfFilePath;
    QString m_strSettingsPath;
    // Checksum of the package in the update folder; recorded once it is installed.
    QString m_strPackageMd5;
};
