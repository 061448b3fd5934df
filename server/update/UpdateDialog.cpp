/*
 * Drives an update from the stored server address to the recorded checksum. The constructor leads
 * to getServerInfo, directly or through AskServerUrl, and the record fetched there is what the
 * download and SavePackage work from. SavePackage verifies, stores and unpacks the package and
 * keeps its checksum in memory; accept later writes that checksum to the settings, where the next
 * server check compares it. The buttons follow this order: download opens up after a differing
 * checksum, install after a successful unpack.
 */
#include "UpdateDialog.h"

#include "LastestFileInfo.h"
#include "PrintClientProcesses.h"
#include "UpdateMessageBox.h"
#include "UpdatePackage.h"
#include "UrlDialog.h"
#include "VogDB.h"
#include "VogJson.h"
#include "ui_UpdateDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtDebug>

namespace {

const QString kUrlKey = QStringLiteral("Update/url");
const QString kMd5Key = QStringLiteral("Update/md5");
const QString kCheckTitle = QStringLiteral("检查更新");
// The print client carries no version of its own to report.
const QString kCurrentVersion = QStringLiteral("1.0.0");

// The answer as text up to its first NUL byte.
QString AnswerText(const QByteArray& answer)
{
    const int nNul = answer.indexOf('\0');
    return QString::fromUtf8(nNul < 0 ? answer : answer.left(nNul));
}

}  // namespace

UpdateDialog::UpdateDialog(QWidget* pParent) : QDialog(pParent), m_pUi(new Ui_UpdateDialog)
{
    m_pUi->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_pUi->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("安装"));
    m_pUi->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    m_pUi->buttonBox->button(QDialogButtonBox::Reset)->setText(QStringLiteral("设置..."));
    // Both buttons start disabled, since there is neither a server record nor an unpacked package
    // yet.
    m_pUi->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    m_pUi->pushButtonDownload->setEnabled(false);

    const QString strFolder = VogDB::DefaultFolder();
    if (!QDir().mkpath(strFolder))
        qWarning().noquote() << "cannot make the folder" << strFolder;   // the settings then stay unwritten
    // Must be set before the first ReadSetting or WriteSetting, as both open the file at this
    // path.
    m_strSettingsPath = strFolder + QStringLiteral("/VogUpdate.ini");

    // Only a missing key asks the user; a stored address, even an empty one, goes straight to the
    // server.
    if (QSettings(m_strSettingsPath, QSettings::IniFormat).contains(kUrlKey))
        getServerInfo(ReadSetting(kUrlKey));
    else if (!AskServerUrl(QString()))
        reject();
}

UpdateDialog::~UpdateDialog()
{
    delete m_pUi;
}

QString UpdateDialog::ReadSetting(const QString& strKey) const
{
    // A missing key reads as an empty string, so before the first install the stored checksum is
    // empty.
    return QSettings(m_strSettingsPath, QSettings::IniFormat).value(strKey).toString();
}

void UpdateDialog::WriteSetting(const QString& strKey, const QString& strValue) const
{
    QSettings settings(m_strSettingsPath, QSettings::IniFormat);
    settings.setValue(strKey, strValue);
    // Forces the write now, so that the status below tells whether it succeeded; otherwise the
    // destructor would write after the check.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        qWarning().noquote() << "cannot write" << strKey << "to" << m_strSettingsPath;
}

void UpdateDialog::TellFailure(QWidget* pParent, QMessageBox::Icon emIcon, const QString& strText)
{
    // Without this, closing the box could end the application when no other window is visible. The
    // setting stays off afterwards.
    QApplication::setQuitOnLastWindowClosed(false);
    UpdateMessageBox::Tell(pParent, emIcon, kCheckTitle, strText);
}

void UpdateDialog::getServerInfo(QString strUrl)
{
    // The address has to be in place before the request below. When that request fails, the record
    // of an earlier check is kept.
    m_upgrade.getHttp().setServerUrl(strUrl);
    m_upgrade.setOsType(AutoUpgrade::OSWindows);
    QByteArray answer;
    QString strError;
    if (!m_upgrade.getLastestFileInfo(QString(), answer, strError)) {
        qCritical().noquote() << strError;
        TellFailure(this, QMessageBox::Warning, strError);
        return;
    }
    // A fresh record for each answer, so that fields missing from this one cannot keep values from
    // the last.
    m_pFileInfo = std::make_shared<LastestFileInfo>();
    // An answer that is no JSON leaves the default record, which compares as
    // "no newer package" against an empty stored checksum.
    VogJson().ParseLastestFileInfo(AnswerText(answer), m_pFileInfo);
    // Compares for equality, not for age: any other checksum on the server is offered as new, even
    // that of an older package. With "a1" stored, "a1" means up to date and "b2" enables the
    // download.
    if (ReadSetting(kMd5Key) == m_pFileInfo->getFileMd5()) {
        m_pUi->textBrowser->setText(QStringLiteral("当前已是最新版本。"));
        return;
    }
    // One arg call with three values fills all places in a single pass, so a "%1" inside the
    // server's remarks stays plain text.
    m_pUi->textBrowser->setText(QStringLiteral("当前版本：%1 \n\n新版本：%2 \n更新信息：\n%3")
                                    .arg(kCurrentVersion, m_pFileInfo->getVersion(), m_pFileInfo->getRemarks()));
    m_pUi->pushButtonDownload->setEnabled(true);
}

void UpdateDialog::on_pushButtonDownload_clicked()
{
    if (!m_pFileInfo)
        return;
    // The bar marks stages, not bytes: 20 on starting, 70 once checksum and name have passed, 100
    // when unpacked. A failure leaves it at the stage reached.
    m_pUi->progressBar->setValue(20);
    QByteArray package;
    QString strError;
    if (!m_upgrade.FileContent(m_pFileInfo->getVersion(), package, strError)) {
        TellFailure(nullptr, QMessageBox::Information, strError);
        return;
    }
    if (!SavePackage(package))
        return;
    m_pUi->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(true);
    m_pUi->progressBar->setValue(100);
}

bool UpdateDialog::SavePackage(const QByteArray& package)
{
    // The server's checksum and file name are checked before anything is
    // written: the package and its name come from a server the user typed in.
    QString strError;
    if (!UpdatePackage::MatchesChecksum(package, m_pFileInfo->getFileMd5(), strError)) {
        TellFailure(nullptr, QMessageBox::Information, strError);
        return false;
    }
    // "client" and "zip" give "client.zip". The joined name is what gets checked, so a slash in
    // either part is refused before it can become part of a path.
    const QString strFileName = QStringLiteral("%1.%2").arg(m_pFileInfo->getFileName(), m_pFileInfo->getExtension());
    if (!UpdatePackage::IsPlainFileName(strFileName)) {
        TellFailure(nullptr, QMessageBox::Information, QStringLiteral("更新包文件名无效：%1").arg(strFileName));
        return false;
    }
    m_pUi->progressBar->setValue(70);
    QTemporaryDir folder;
    if (!folder.isValid()) {
        qWarning().noquote() << "cannot make a temporary folder:" << folder.errorString();
        return false;
    }
    // The unpacked files must outlive this method, while the QTemporaryDir object would delete
    // them on leaving it. The folder therefore stays on disk, also when a later step fails.
    folder.setAutoRemove(false);
    m_strUpdateTempPath = folder.path();
    const QString strFile = m_strUpdateTempPath + QLatin1Char('/') + strFileName;
    qDebug().noquote() << strFile;
    QFile file(strFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(package) != package.size()) {
        TellFailure(nullptr, QMessageBox::Information, QStringLiteral("保存文件失败！"));
        return false;
    }
    // Closed before unpacking, so that bytes still buffered reach the disk and Unpack reads the
    // whole file.
    file.close();
    // A package that cannot be unpacked is a failed update: nothing of it may
    // be recorded as installed, not even an earlier download's checksum.
    if (!UpdatePackage().Unpack(strFile, m_strUpdateTempPath, strError)) {
        m_strPackageMd5.clear();
        m_pUi->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
        qWarning().noquote() << "update package not unpacked:" << strError;
        TellFailure(nullptr, QMessageBox::Information, QStringLiteral("更新包解压失败：%1").arg(strError));
        return false;
    }
    // Kept exactly as the server spelled it, because getServerInfo later compares the stored text
    // case-sensitively.
    m_strPackageMd5 = m_pFileInfo->getFileMd5();
    return true;
}

// Qt connects this slot by its name, so renaming it or the button box breaks the link. Only the
// reset button, labelled as settings, is handled here.
void UpdateDialog::on_buttonBox_clicked(QAbstractButton* pButton)
{
    if (m_pUi->buttonBox->buttonRole(pButton) == QDialogButtonBox::ResetRole)
        AskServerUrl(ReadSetting(kUrlKey));
}

bool UpdateDialog::AskServerUrl(const QString& strCurrent)
{
    UrlDialog dialog;
    dialog.setUrl(strCurrent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Stored before the server is tried, so an address that fails is still offered for correction
    // next time. True means the user accepted the dialog, not that the server answered.
    WriteSetting(kUrlKey, dialog.getUrl());
    getServerInfo(dialog.getUrl());
    return true;
}

void UpdateDialog::accept()
{
    // Looks in the folder of this program itself. Each early return below skips QDialog::accept,
    // which keeps the dialog open with nothing recorded.
    const QVector<qint64> running = PrintClientProcesses::Running(QCoreApplication::applicationDirPath());
    qDebug() << "running print clients:" << running;
    if (!running.isEmpty()) {
        if (!UpdateMessageBox::Confirm(this, QStringLiteral("警告"),
                                       QStringLiteral("打印预览进程正在运行中，是否强制结束？")))
            return;
        QString strError;
        if (!PrintClientProcesses::EndAll(running, strError)) {
            qWarning().noquote() << strError;
            UpdateMessageBox::Tell(this, QMessageBox::Warning, QStringLiteral("警告"), strError);
            return;
        }
    }
    // Recorded only now: a package counts as installed once no print client
    // runs the old one.
    if (!m_strPackageMd5.isEmpty())
        WriteSetting(kMd5Key, m_strPackageMd5);
    QDialog::accept();
}
