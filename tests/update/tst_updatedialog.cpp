// The update dialog and the server address dialog, driven as a person would
// against the fixture server standing in for the update server: the check
// texts, the download into a fresh temporary folder, archives that try to
// write outside it or cannot be unpacked, and the install step with and
// without a running client.

#include "FixtureServer.h"
#include "UpdateDialog.h"
#include "UrlDialog.h"
#include "modalscript.h"
#include "updatetestutil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTextBrowser>
#include <QTextEdit>
#include <QtTest>
#include <algorithm>

using namespace UpdateTest;
using VogTest::FixtureAnswer;
using VogTest::FixtureRequest;
using VogTest::FixtureServer;
using VogTest::ModalScript;

namespace {

// Upper bound in milliseconds for the polling checks and process waits. They go on as soon as
// their condition holds, so the full 20 seconds pass just when something has failed.
const int kWaitMs = 20000;
const QString kInfoPath = QStringLiteral("/vog/fileversionmanage/getLastestFileInfo");
const QString kContentPath = QStringLiteral("/vog/fileversionmanage/fileContent");
// Shown when the record's checksum equals the stored one, and also when the answer has no content
// or is no JSON.
const QString kLatest = QStringLiteral("当前已是最新版本。");

// Lies below the home folder, and init() deletes it before each test, so the tests need a HOME
// whose settings may be lost.
QString SettingsPath()
{
    return QDir::homePath() + "/.vogprint/VogUpdate.ini";
}

// A missing file or key reads as an empty string, so comparing with QString() checks that nothing
// was recorded.
QString Setting(const QString& strKey)
{
    return QSettings(SettingsPath(), QSettings::IniFormat).value(strKey).toString();
}

// Builds the answer to a check. The default name and extension lead to a saved package pkg.zip,
// and the default remarks are the lines "a" and "b" that the check texts end with.
QString RecordJson(const QString& strMd5, const QString& strVersion, const QString& strFileName = "pkg",
                   const QString& strExtension = "zip", const QStringList& remarks = {"a", "b"})
{
    const QJsonObject content{{"fileMd5", strMd5}, {"version", strVersion}, {"fileName", strFileName},
                              {"extension", strExtension}, {"remarks", QJsonArray::fromStringList(remarks)}};
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"success", true}, {"code", "0"}, {"msg", ""}, {"content", content}}).toJson());
}

// The files below strFolder but the fixture server's own (its record of what
// it received, the bodies of its answers), which come and go with the requests.
QStringList TreeWithoutServer(const QString& strFolder, const FixtureServer& server)
{
    // The slash at the end keeps the work folder itself in the list and spares neighbours whose
    // names merely begin the same way. For a work folder outside strFolder the prefix begins with
    // "../" and matches nothing.
    const QString strServerFiles = QDir(strFolder).relativeFilePath(server.WorkFolder()) + QLatin1Char('/');
    QStringList paths = Tree(strFolder);
    paths.erase(std::remove_if(paths.begin(), paths.end(),
                               [&strServerFiles](const QString& strPath) { return strPath.startsWith(strServerFiles); }),
                paths.end());
    return paths;
}

// A step that types an address into the address dialog and presses strButton.
ModalScript::Step EnterUrl(ModalScript& script, const QString& strUrl, const QString& strButton)
{
    // The step holds the script by reference, so the script must outlive it; both strings are
    // copied.
    return [&script, strUrl, strButton](QWidget* pWindow) {
        if (auto* pEdit = pWindow->findChild<QTextEdit*>("textEditUrl")) {
            // Noted before the text is replaced, so Seen() tells which address the dialog offered
            // on opening.
            script.Note("url was " + pEdit->toPlainText());
            pEdit->setPlainText(strUrl);
        }
        script.Press(strButton)(pWindow);
    };
}

}  // namespace

// Each test sets up its stored settings and the server's answers first, then builds a dialog,
// because the constructor already runs the check. Boxes that open inside a constructor or a click
// block the test there, so the ModalScript that answers them has to be given its steps beforehand.
// Results are read from the widgets, the settings file, the server's requests and listings of the
// disk.
class TestUpdateDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void firstOpenDeclined();
    void firstOpenAsksForAddress();
    void checkTexts_data();
    void checkTexts();
    void checkFails();
    void downloadIntoFreshFolder();
    void hostileArchives_data();
    void hostileArchives();
    void packageRefusedBeforeWriting_data();
    void packageRefusedBeforeWriting();
    void refusedAfterAnUnpackedPackage();
    void installRecordsPackage();
    void installWithRunningClient();
    void changeAddress();
    void connectionTest();

private:
    // The base address without its last character, the form in which the tests type, store and
    // compare it.
    QString ServerUrl() const { return m_server.BaseUrl().chopped(1); }
    void StoreSettings(const QString& strUrl, const QString& strMd5 = QString());
    void AnswerRecord(const QString& strJson);
    // A dialog over the stored address whose check offered a package of the
    // archive's bytes (md5 strMd5 unless given), downloaded.
    std::unique_ptr<UpdateDialog> DownloadedDialog(const QByteArray& zip, const QString& strFileName = "pkg",
                                                   QString strMd5 = QString());
    // This and the helpers below find widgets by object name, so renaming one in the dialog means
    // changing it here too.
    static QString Shown(UpdateDialog& dialog) { return dialog.findChild<QTextBrowser*>("textBrowser")->toPlainText(); }
    static QPushButton* DownloadButton(UpdateDialog& dialog)
    {
        return dialog.findChild<QPushButton*>("pushButtonDownload");
    }
    static QPushButton* BoxButton(QDialog& dialog, QDialogButtonBox::StandardButton emButton)
    {
        return dialog.findChild<QDialogButtonBox*>("buttonBox")->button(emButton);
    }
    static int Progress(UpdateDialog& dialog) { return dialog.findChild<QProgressBar*>("progressBar")->value(); }

    // One server for the whole run. Counting requests, or taking the last one, relies on init()
    // having emptied its record.
    FixtureServer m_server;
};

// When this fails, Qt Test skips the test functions, so none of them runs without a server.
void TestUpdateDialog::initTestCase()
{
    QString strError;
    QVERIFY2(m_server.Start(strError), qPrintable(strError));
}

void TestUpdateDialog::init()
{
    // Without the file a dialog finds no address and asks for one, and no checksum of an earlier
    // test counts as installed. The result is ignored because the file may not exist.
    QFile::remove(SettingsPath());
    QString strError;
    QVERIFY2(m_server.ClearAnswers(strError), qPrintable(strError));
    m_server.ClearRequests();
}

void TestUpdateDialog::StoreSettings(const QString& strUrl, const QString& strMd5)
{
    QDir().mkpath(QDir::homePath() + "/.vogprint");
    QSettings settings(SettingsPath(), QSettings::IniFormat);
    settings.setValue("Update/url", strUrl);
    // An absent checksum is left out rather than stored empty. The settings reach the file when
    // the object is destroyed on return, before a dialog built next reads them.
    if (!strMd5.isEmpty())
        settings.setValue("Update/md5", strMd5);
}

// A failure here returns from this helper alone: the test is marked failed, but its caller still
// runs on.
void TestUpdateDialog::AnswerRecord(const QString& strJson)
{
    QString strError;
    QVERIFY2(m_server.SetAnswer(kInfoPath, FixtureAnswer::Json(strJson), strError), qPrintable(strError));
}

std::unique_ptr<UpdateDialog> TestUpdateDialog::DownloadedDialog(const QByteArray& zip, const QString& strFileName,
                                                                 QString strMd5)
{
    // Without a checksum given, the record carries the archive's true one, so the package passes
    // that check and gets as far as its name and its unpacking.
    if (strMd5.isEmpty())
        strMd5 = Md5(zip);
    // The address and both answers must be in place before the dialog is built: with no address
    // its constructor would stop in the address dialog.
    StoreSettings(ServerUrl());
    AnswerRecord(RecordJson(strMd5, "2.0", strFileName));
    QString strError;
    // QVERIFY2 returns without a value and so cannot stand in a function that returns one; a
    // failure is logged instead.
    if (!m_server.SetAnswer(kContentPath, FixtureAnswer::Bytes(zip), strError))
        qWarning() << strError;
    auto pDialog = std::make_unique<UpdateDialog>();
    pDialog->show();
    // The download, with any box it opens, is over when the click returns. Callers that expect a
    // box must add its step before calling this, and can look at the folder straight afterwards.
    QTest::mouseClick(DownloadButton(*pDialog), Qt::LeftButton);
    return pDialog;
}

// Cancelling the address dialog rejects the update dialog already in its constructor: no request
// is sent and no settings file is made.
void TestUpdateDialog::firstOpenDeclined()
{
    ModalScript script;
    script.Add(EnterUrl(script, ServerUrl(), "取消"));
    UpdateDialog dialog;
    QVERIFY(script.Done());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(m_server.Requests().isEmpty());
    QVERIFY(!QFile::exists(SettingsPath()));
}

void TestUpdateDialog::firstOpenAsksForAddress()
{
    AnswerRecord(RecordJson("m1", "2.0"));
    ModalScript script;
    // The blanks and the line break around the address must be gone in the stored setting and must
    // not spoil the request.
    script.Add(EnterUrl(script, "  " + ServerUrl() + " \n", "确定"));
    UpdateDialog dialog;
    QVERIFY(script.Done());
    // Nothing follows "url was " because no address was stored, so the edit started out empty.
    QCOMPARE(script.Seen(), QStringList{"url was "});
    QCOMPARE(Setting("Update/url"), ServerUrl());
    const QVector<FixtureRequest> requests = m_server.Requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].path, kInfoPath);
    QCOMPARE(QString::fromUtf8(requests[0].body), QString("applicationName=vogPrinter_win&fileName=vogPrinter_win"));
    QVERIFY(DownloadButton(dialog)->isEnabled());
}

void TestUpdateDialog::checkTexts_data()
{
    QTest::addColumn<QString>("storedMd5");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("download");

    // The new version and the remarks come from the record; 1.0.0 does not, and stays the same
    // when another checksum is stored, as in the row "other installed".
    const QString strNewer = QStringLiteral("当前版本：1.0.0 \n\n新版本：2.0 \n更新信息：\na\nb\n");
    QTest::newRow("newer package") << "" << RecordJson("m1", "2.0") << strNewer << true;
    QTest::newRow("installed already") << "m1" << RecordJson("m1", "2.0") << kLatest << false;
    QTest::newRow("other installed") << "m0" << RecordJson("m1", "2.0") << strNewer << true;
    // A success without content, like the page that is no JSON below, counts as nothing new and
    // not as an error: the latest text is shown and there is nothing to download.
    QTest::newRow("no content") << "" << R"({"success":true,"code":"0"})" << kLatest << false;
    QTest::newRow("no json") << "" << "<html>maintenance</html>" << kLatest << false;
    // The text after the NUL byte would make the answer invalid JSON. Showing the newer package
    // proves that reading stops at that byte.
    QTest::newRow("read up to a NUL byte") << "" << RecordJson("m1", "2.0") + QChar(0) + "trailing junk" << strNewer
                                           << true;
}

void TestUpdateDialog::checkTexts()
{
    QFETCH(QString, storedMd5);
    QFETCH(QString, answer);
    QFETCH(QString, shown);
    QFETCH(bool, download);

    StoreSettings(ServerUrl(), storedMd5);
    AnswerRecord(answer);
    UpdateDialog dialog;
    QCOMPARE(Shown(dialog), shown);
    QCOMPARE(DownloadButton(dialog)->isEnabled(), download);
    // Holds for all rows: even an offered package cannot be installed before it is downloaded.
    QVERIFY(!BoxButton(dialog, QDialogButtonBox::Ok)->isEnabled());
    QCOMPARE(BoxButton(dialog, QDialogButtonBox::Ok)->text(), QString("安装"));
    QCOMPARE(BoxButton(dialog, QDialogButtonBox::Reset)->text(), QString("设置..."));
    QCOMPARE(BoxButton(dialog, QDialogButtonBox::Cancel)->text(), QString("取消"));
}

void TestUpdateDialog::checkFails()
{
    StoreSettings(ServerUrl());
    QString strError;
    QVERIFY2(m_server.SetAnswer(kInfoPath, FixtureAnswer::Status(503, "busy"), strError), qPrintable(strError));
    // The failure box opens while the constructor runs, so the step that closes it comes before
    // the dialog.
    ModalScript script;
    script.Add(script.Press("确定"));
    UpdateDialog dialog;
    QVERIFY(script.Done());
    QCOMPARE(script.Seen().size(), 1);
    // Boxes are noted as title, bar and text. Just the title and the status code are checked, not
    // the wording between them.
    QVERIFY2(script.Seen()[0].startsWith("检查更新|") && script.Seen()[0].contains("503"),
             qPrintable(script.Seen()[0]));
    QCOMPARE(Shown(dialog), QString());
    QVERIFY(!DownloadButton(dialog)->isEnabled());
    // A failed check leaves this application-wide flag off. It is set back to Qt's default so that
    // later tests do not inherit it; tests with a refused package do the same.
    QVERIFY(!QApplication::quitOnLastWindowClosed());
    QApplication::setQuitOnLastWindowClosed(true);
}

void TestUpdateDialog::downloadIntoFreshFolder()
{
    const QByteArray zip = MakeZip({File("vogPrinter", "new client"), File("fonts/a.ttf", "font")});
    // Taken before the download, so that the folder's name can be shown to be new.
    const QStringList before = Tree(QDir::tempPath());
    auto pDialog = DownloadedDialog(zip);
    const QString strFolder = pDialog->getUpdateTempPath();
    QVERIFY(!strFolder.isEmpty());
    QCOMPARE(QFileInfo(strFolder).absolutePath(), QDir::tempPath());
    QVERIFY(!before.contains(QFileInfo(strFolder).fileName()));
    // The list is sorted, names folders as well as files, and includes the package itself, which
    // stays beside what was unpacked from it.
    QCOMPARE(Tree(strFolder), QStringList({"fonts", "fonts/a.ttf", "pkg.zip", "vogPrinter"}));
    QFile client(strFolder + "/vogPrinter");
    QVERIFY(client.open(QIODevice::ReadOnly));
    QCOMPARE(client.readAll(), QByteArray("new client"));
    QCOMPARE(Progress(*pDialog), 100);
    QVERIFY(BoxButton(*pDialog, QDialogButtonBox::Ok)->isEnabled());

    // The check sent the earlier request, so the last one is the download. Its version is that of
    // the record.
    const FixtureRequest request = m_server.Requests().last();
    QCOMPARE(request.path, kContentPath);
    QCOMPARE(request.query, QString("applicationName=vogPrinter_win&fileName=vogPrinter_win&version=2.0"));
    QCOMPARE(request.Header("Accept"), QString("application/octet-stream"));

    // Each press makes a new folder; the earlier one stays.
    QTest::mouseClick(DownloadButton(*pDialog), Qt::LeftButton);
    QVERIFY(pDialog->getUpdateTempPath() != strFolder);
    QVERIFY(QFile::exists(strFolder + "/pkg.zip"));
    QCOMPARE(Tree(pDialog->getUpdateTempPath()), Tree(strFolder));
}

void TestUpdateDialog::hostileArchives_data()
{
    QTest::addColumn<QList<ZipEntry>>("entries");
    QTest::addColumn<QString>("reason");   // after "更新包解压失败："

    // The update folder lies directly below the temporary folder, so "../escaped" would land in
    // the temporary folder and "../../escaped" in the sandbox around it. Both places are listed by
    // the test, so an escaped file would show up.
    QTest::newRow("entry with ..") << QList<ZipEntry>{File("ok", "ok"), File("a/../../escaped", "out")}
                                   << "entry name \"a/../../escaped\" leaves its folder";
    QTest::newRow("name ../x") << QList<ZipEntry>{File("../escaped", "out")}
                               << "entry name \"../escaped\" leaves its folder";
    QTest::newRow("two steps up") << QList<ZipEntry>{File("../../escaped", "out")}
                                  << "entry name \"../../escaped\" leaves its folder";
    // Names a place inside the sandbox, so that a file written there would be found by the
    // listing.
    QTest::newRow("absolute name") << QList<ZipEntry>{File(QDir::tempPath() + "/escaped", "out")}
                                   << "absolute entry name \"" + QDir::tempPath() + "/escaped\"";
    QTest::newRow("link out and a file through it")
        << QList<ZipEntry>{Link("escaped", QDir::tempPath()), File("escaped/through-link", "out")}
        << "entry \"escaped\" is no plain file or folder";
    // Fails only when written, after the first entry.
    const QString strLongPart = QString(296, 'x') + ".txt";
    // The last part has 296 + 4 = 300 bytes. The message quotes the first 60 characters of the
    // name, "b/" and 58 more, and then an ellipsis.
    QTest::newRow("part of a name over 255 bytes")
        << QList<ZipEntry>{File("a.txt", "a"), File("b/" + strLongPart, "b")}
        << "entry name \"b/" + strLongPart.left(58) + "…\" has a part of 300 bytes, more than 255";
}

// A package that cannot be unpacked is a failed update: the user is told why,
// it cannot be installed, and the next check offers it again.
void TestUpdateDialog::hostileArchives()
{
    QFETCH(QList<ZipEntry>, entries);
    QFETCH(QString, reason);

    // The sandbox holds the test's HOME and TMPDIR: nothing below it may change
    // but the new folder.
    const QString strSandbox = QFileInfo(QDir::tempPath()).absolutePath();
    const QStringList before = TreeWithoutServer(strSandbox, m_server);
    ModalScript script;
    script.Add(script.Press("确定"));
    auto pDialog = DownloadedDialog(MakeZip(entries));
    QVERIFY2(script.Done(), "no message box told the user that the package was not unpacked");
    QCOMPARE(script.Seen(), QStringList{QStringLiteral("检查更新|更新包解压失败：") + reason});
    // An unpack that fails stops the bar at 70; a package refused before writing stops at 20 and a
    // complete one reaches 100.
    QCOMPARE(Progress(*pDialog), 70);
    // The button is disabled, so the click must do nothing. Rejected is also the result of a
    // dialog that was never closed, so the check below shows that it was not accepted.
    QTest::mouseClick(BoxButton(*pDialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY(!BoxButton(*pDialog, QDialogButtonBox::Ok)->isEnabled());
    QCOMPARE(pDialog->result(), int(QDialog::Rejected));
    QCOMPARE(Setting("Update/md5"), QString());
    // With no checksum recorded, a new dialog gets the same answer and offers the package again.
    UpdateDialog again;
    QVERIFY(DownloadButton(again)->isEnabled());
    QApplication::setQuitOnLastWindowClosed(true);

    const QString strFolder = pDialog->getUpdateTempPath();
    QVERIFY(!strFolder.isEmpty());
    const QString strRelative = QDir(strSandbox).relativeFilePath(strFolder);
    QStringList after = TreeWithoutServer(strSandbox, m_server);
    // Just the new folder and the package in it are taken out. A file unpacked before the failure,
    // such as "ok" or "a.txt", would remain in the list and fail the comparison.
    after.removeAll(strRelative);
    after.removeAll(strRelative + "/pkg.zip");
    QStringList expected = before;
    // DownloadedDialog() stores the settings after the first listing was taken. The folder may be
    // left from an earlier test and already be listed, hence the removal of duplicates; sorting
    // restores the order of Tree().
    expected << "home/.vogprint" << "home/.vogprint/VogUpdate.ini";
    expected.removeDuplicates();
    expected.sort();
    QCOMPARE(after, expected);
    QCOMPARE(Tree(strFolder), QStringList{"pkg.zip"});
}

void TestUpdateDialog::packageRefusedBeforeWriting_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("md5");   // empty: the package's own
    QTest::addColumn<QString>("message");

    // The test builds its package again from the same entry, so both archives must be the same
    // byte for byte for the checksum in the message to match.
    const QByteArray zip = MakeZip({File("vogPrinter", "x")});
    QTest::newRow("checksum differs") << "pkg" << Md5("other")
                                      << QStringLiteral("检查更新|更新包校验失败：MD5为%1，更新记录为%2。")
                                             .arg(Md5(zip), Md5("other"));
    // The empty checksum is replaced by the true one, so it is the name that gets refused. It is
    // judged with its extension, as "../pkg.zip".
    QTest::newRow("name with a folder") << "../pkg" << ""
                                        << QStringLiteral("检查更新|更新包文件名无效：../pkg.zip");
}

void TestUpdateDialog::packageRefusedBeforeWriting()
{
    QFETCH(QString, fileName);
    QFETCH(QString, md5);
    QFETCH(QString, message);

    const QStringList before = TreeWithoutServer(QDir::tempPath(), m_server);
    ModalScript script;
    script.Add(script.Press("确定"));
    auto pDialog = DownloadedDialog(MakeZip({File("vogPrinter", "x")}), fileName, md5);
    QVERIFY(script.Done());
    QCOMPARE(script.Seen(), QStringList{message});
    // Not even an update folder was made, which is why the dialog has no path to give.
    QCOMPARE(TreeWithoutServer(QDir::tempPath(), m_server), before);
    QVERIFY(pDialog->getUpdateTempPath().isEmpty());
    QCOMPARE(Progress(*pDialog), 20);
    QVERIFY(!BoxButton(*pDialog, QDialogButtonBox::Ok)->isEnabled());
    QApplication::setQuitOnLastWindowClosed(true);
}

// A package that cannot be unpacked after one that could: neither is
// installed from the dialog, the earlier one not in the later one's stead.
void TestUpdateDialog::refusedAfterAnUnpackedPackage()
{
    auto pDialog = DownloadedDialog(MakeZip({File("vogPrinter", "new client")}));
    QVERIFY(BoxButton(*pDialog, QDialogButtonBox::Ok)->isEnabled());

    const QByteArray refused = MakeZip({File("../escaped", "out")});
    // The record carries the new package's true checksum, so it passes that check and fails in the
    // unpacking, after the first package was unpacked and ready to install.
    AnswerRecord(RecordJson(Md5(refused), "3.0"));
    QString strError;
    QVERIFY2(m_server.SetAnswer(kContentPath, FixtureAnswer::Bytes(refused), strError), qPrintable(strError));
    ModalScript script;
    script.Add(EnterUrl(script, ServerUrl(), "确定"));
    // Confirming the address dialog runs the check again, even with the same address, and so
    // fetches the record of version 3.0.
    QTest::mouseClick(BoxButton(*pDialog, QDialogButtonBox::Reset), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(script.Done(), kWaitMs);
    QVERIFY(Shown(*pDialog).contains(QStringLiteral("新版本：3.0")));
    // The script is used again after it was done. What it has seen adds up, so the box is looked
    // for at the end of the list.
    script.Add(script.Press("确定"));
    QTest::mouseClick(DownloadButton(*pDialog), Qt::LeftButton);
    QVERIFY2(script.Done(), "no message box told the user that the package was not unpacked");
    QCOMPARE(script.Seen().last(), QStringLiteral("检查更新|更新包解压失败：entry name \"../escaped\" leaves its folder"));

    // If the button still stood for the first package, this click would accept the dialog and
    // record a checksum.
    QTest::mouseClick(BoxButton(*pDialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QCOMPARE(pDialog->result(), int(QDialog::Rejected));
    QCOMPARE(Setting("Update/md5"), QString());
    QApplication::setQuitOnLastWindowClosed(true);
}

void TestUpdateDialog::installRecordsPackage()
{
    const QByteArray zip = MakeZip({File("vogPrinter", "new client")});
    auto pDialog = DownloadedDialog(zip);
    QTest::mouseClick(BoxButton(*pDialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QCOMPARE(pDialog->result(), int(QDialog::Accepted));
    QCOMPARE(Setting("Update/md5"), Md5(zip));

    // The same answer now finds the installed package.
    UpdateDialog again;
    QCOMPARE(Shown(again), kLatest);
}

void TestUpdateDialog::installWithRunningClient()
{
    // A print client of this installation: a program named vogPrinter in the
    // running program's folder.
    const QString strClient = QCoreApplication::applicationDirPath() + "/vogPrinter";
    // QFile::copy does not overwrite, so a client left by a run that stopped early has to go
    // first.
    QFile::remove(strClient);
    QVERIFY(QFile::copy("/bin/sleep", strClient));
    QProcess client;
    // Left alone, the client would run for two minutes, far longer than one wait here, so an
    // earlier end is the dialog's doing.
    client.start(strClient, {"120"});
    QVERIFY2(client.waitForStarted(kWaitMs), qPrintable(client.errorString()));

    const QByteArray zip = MakeZip({File("vogPrinter", "new client")});
    auto pDialog = DownloadedDialog(zip);
    ModalScript script;
    // Added after the download, which is to open no box; the question comes with the install
    // button.
    script.Add(script.Press("取消"));
    QTest::mouseClick(BoxButton(*pDialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(script.Done(), kWaitMs);
    QCOMPARE(script.Seen(), QStringList{"警告|打印预览进程正在运行中，是否强制结束？"});
    QVERIFY(pDialog->isVisible());
    QCOMPARE(client.state(), QProcess::Running);
    QCOMPARE(Setting("Update/md5"), QString());   // nothing installed yet

    script.Add(script.Press("确定"));
    QTest::mouseClick(BoxButton(*pDialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(script.Done(), kWaitMs);
    QVERIFY(client.waitForFinished(kWaitMs));
    // The client was ended by a signal. Had it run out its time, this would be NormalExit.
    QCOMPARE(client.exitStatus(), QProcess::CrashExit);
    QCOMPARE(pDialog->result(), int(QDialog::Accepted));
    QCOMPARE(Setting("Update/md5"), Md5(zip));
    QFile::remove(strClient);
}

void TestUpdateDialog::changeAddress()
{
    FixtureServer other;
    QString strError;
    QVERIFY2(other.Start(strError), qPrintable(strError));
    QVERIFY2(other.SetAnswer(kInfoPath, FixtureAnswer::Json(RecordJson("m9", "9.0")), strError),
             qPrintable(strError));
    // The stored checksum is that of this server's package, so the first check finds nothing new;
    // the other server's record differs and is offered.
    StoreSettings(ServerUrl(), "m1");
    AnswerRecord(RecordJson("m1", "2.0"));
    UpdateDialog dialog;
    QCOMPARE(Shown(dialog), kLatest);

    ModalScript script;
    script.Add(EnterUrl(script, other.BaseUrl().chopped(1), "确定"));
    QTest::mouseClick(BoxButton(dialog, QDialogButtonBox::Reset), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(script.Done(), kWaitMs);
    QCOMPARE(script.Seen(), QStringList{"url was " + ServerUrl()});
    QCOMPARE(Setting("Update/url"), other.BaseUrl().chopped(1));
    QCOMPARE(Shown(dialog), QStringLiteral("当前版本：1.0.0 \n\n新版本：9.0 \n更新信息：\na\nb\n"));
    // Confirming the new address sent one check to the new server, with no need to reopen the
    // dialog.
    QCOMPARE(other.Requests().size(), 1);
}

void TestUpdateDialog::connectionTest()
{
    FixtureServer down;
    QString strError;
    QVERIFY2(down.Start(strError), qPrintable(strError));
    // Answers the connection test with status 500, the code looked for in the failure text below.
    QVERIFY2(down.SetAnswer("*", FixtureAnswer::Status(500, "down"), strError), qPrintable(strError));

    QVERIFY2(m_server.SetAnswer("/vog/fileversionmanage/testConnect", FixtureAnswer::Json("{}"), strError),
             qPrintable(strError));
    UrlDialog dialog;
    dialog.show();
    ModalScript script;
    script.Add(script.Press("确定"));
    script.Add(script.Press("确定"));
    dialog.setUrl(ServerUrl());
    QTest::mouseClick(dialog.findChild<QPushButton*>("pushButtonTest"), Qt::LeftButton);
    // Waits for the first box by count, since Done() would also wait for the second step, which is
    // not due until the next press.
    QTRY_VERIFY_WITH_TIMEOUT(script.Seen().size() == 1, kWaitMs);
    QCOMPARE(script.Seen()[0], QStringLiteral("提示|连接成功！"));
    QCOMPARE(m_server.Requests().last().path, QString("/vog/fileversionmanage/testConnect"));

    dialog.findChild<QTextEdit*>("textEditUrl")->setPlainText(" " + down.BaseUrl().chopped(1) + " ");
    // The dialog gives back the address without the blanks around it.
    QCOMPARE(dialog.getUrl(), down.BaseUrl().chopped(1));
    QTest::mouseClick(dialog.findChild<QPushButton*>("pushButtonTest"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(script.Done(), kWaitMs);
    QVERIFY2(script.Seen()[1].startsWith(QStringLiteral("提示|连接失败！")) && script.Seen()[1].contains("500"),
             qPrintable(script.Seen()[1]));
    // Testing a connection neither closes the dialog nor stores the address, whether it succeeds
    // or fails.
    QVERIFY(dialog.isVisible());
    QVERIFY(!QFile::exists(SettingsPath()));
}

// Makes a QApplication, which the widgets need. The moc output is included below because the class
// is declared in this source file.
QTEST_MAIN(TestUpdateDialog)
#include "tst_updatedialog.moc"
