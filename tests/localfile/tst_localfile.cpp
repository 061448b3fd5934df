// The local file road of the preview: the file chooser with its kinds and its
// OK check, and a local template with its data laid out into the open preview.

#include "PrintObject/Page.h"
#include "PrintObject/Paper.h"
#include "PrintObject/PrintReport.h"
#include "PrintObject/TextObject.h"
#include "PrintPreview.h"
#include "VxEvents.h"
#include "dialogs/CDebugImpTemplateDlg.h"
#include "jet/VXR/VXRJet.h"
#include "measuredrun.h"
#include "model/pages/CVXRCache.h"
#include "modalscript.h"
#include "render/service/PrintRenderService.h"
#include "result/CExcelRptMeta.h"
#include "testsupport.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>
#include <memory>

using VogTest::ModalScript;

namespace {

// Upper limit for the waits on layout and painting. They poll, so a quick run goes on as soon as
// its condition holds and only a failing one uses up the full time.
const int kWaitMs = VogTest::SlowBuildMs(30000);

// The run's ending, as the controller would hear it.
struct Ending
{
    // -1 stands for no ending heard yet. WaitAndShow waits until the code is 0 or more, and both 0
    // (a result file) and 1 (a template) occur as real endings, so 0 can't serve as the start
    // value.
    int nCode = -1;
    QString strInfo;
};

// Clicks a radio button on its indicator, at its left, where a click counts.
void ClickRadio(QRadioButton* pButton)
{
    // mouseClick without a position hits the widget's centre. A radio button stretched wider than
    // its text ignores a click there, so the point is fixed 6 pixels from the left at half the
    // height.
    QTest::mouseClick(pButton, Qt::LeftButton, Qt::NoModifier, QPoint(6, pButton->height() / 2));
}

}  // namespace

// Two groups of tests share this class. The chooser tests drive a dialog of their own through exec
// or clicks. The preview tests call LentPreview first, start a load, then call WaitAndShow, and
// only then look at the painted page. The members hold what the current preview works with, and
// LentPreview replaces them for the next test.
class TestLocalFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void kindSwitch();
    void okCheck_data();
    void okCheck();
    void closeRejects();
    void laysOutIntoPreview();
    void chooserRoad();
    void chooserCancelled();
    void resultIntoPreview();
    void notAResult();

private:
    // Files of these names (empty: none) exist in the test's folder.
    QString MakeFile(const QString& strName);
    // Chooses the result file in the chooser that LoadLocalTempData opens.
    bool LoadResult(PrintPreview& preview, const QString& strPath, ModalScript& script);
    // A preview window lent what the controller lends for a template run.
    std::unique_ptr<PrintPreview> LentPreview();
    // Waits for the engine's ending event; the test plays the controller: it
    // lends a renderer over the cache and gives the window back.
    bool WaitAndShow(PrintPreview& preview, Ending& ending);
    // The texts of the first page's text objects, as painted into the page map.
    QStringList PaintedTexts();

    // Removed with its contents when the test object is destroyed.
    QTemporaryDir m_folder;
    std::shared_ptr<CVXRJet> m_pJet;
    std::shared_ptr<CVXRCache> m_pCache;
    std::shared_ptr<Paper> m_pPaper;
    std::shared_ptr<QProgressDialog> m_pProgress;
    // The preview gets this one as a plain pointer, so it is this member that keeps the report
    // alive. Each test's preview is a local that is gone before the next LentPreview puts a new
    // report here.
    std::shared_ptr<PrintReport> m_pReport;
    std::shared_ptr<PrintRenderService> m_pRender;
    std::shared_ptr<CExcelRptMeta> m_pMeta;
    Ending m_ending;
};

void TestLocalFile::initTestCase()
{
    QVERIFY(m_folder.isValid());
    // Made on the GUI thread before any run; heard from the start, so no
    // ending can pass before a test waits for it.
    connect(
        VxEvents::get(), &VxEvents::FirstPageComplete, this,
        [this](void*, int nCode, QString strInfo) {
            // The queued connection with this as context runs the lambda in the test's own thread,
            // and only while events are processed, as inside qWaitFor. So m_ending needs no lock,
            // but a loop that doesn't process events would never see it change.
            m_ending.nCode = nCode;
            m_ending.strInfo = strInfo;
        },
        Qt::QueuedConnection);
}

QString TestLocalFile::MakeFile(const QString& strName)
{
    // The empty result lets okCheck use one test, isEmpty, for "pick nothing" on both the template
    // and the data side.
    if (strName.isEmpty())
        return QString();
    QFile file(m_folder.filePath(strName));
    // Opening for writing is what creates the file. It stays empty, and a name used by several
    // rows is simply truncated again. The file closes when the local object goes.
    file.open(QIODevice::WriteOnly);
    return file.fileName();
}

void TestLocalFile::kindSwitch()
{
    CDebugImpTemplateDlg dialog;
    // isVisible is false for each child of a window that isn't shown. Without this the check that
    // the data widgets are hidden would pass for the wrong reason, and the last check would fail.
    dialog.show();
    auto* pLabel = dialog.findChild<QLabel*>("labelTemplate");
    QCOMPARE(pLabel->text(), QString("模板文件:"));
    QVERIFY(dialog.findChild<QRadioButton*>("vxrRadioBtn")->isChecked());
    ClickRadio(dialog.findChild<QRadioButton*>("rsxRadioBtn"));
    QCOMPARE(pLabel->text(), QString("报表中间结果文件:"));
    QVERIFY(!dialog.findChild<QRadioButton*>("vxrRadioBtn")->isChecked());
    for (const char* pszName : {"labelData", "lineEditData", "pushButtonData"})
        QVERIFY2(!dialog.findChild<QWidget*>(pszName)->isVisible(), pszName);
    ClickRadio(dialog.findChild<QRadioButton*>("vxrRadioBtn"));
    QCOMPARE(pLabel->text(), QString("模板文件:"));
    QVERIFY(dialog.findChild<QWidget*>("lineEditData")->isVisible());
}

void TestLocalFile::okCheck_data()
{
    // The rows fix how the kind is found. "x.BOK" picked under RSX gives 1, so the suffix outranks
    // the radio button and its case doesn't matter. "a.vxr" followed by a switch to RSX stays 0
    // and still asks for template and data, so the kind comes from the picking, not from a later
    // switch.
    QTest::addColumn<bool>("rsx");           // "RSX" selected before picking
    QTest::addColumn<QString>("templateName");   // "<cancel>": the file dialog is cancelled
    QTest::addColumn<bool>("switchAfter");   // the other button clicked after picking
    QTest::addColumn<QString>("dataName");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");    // empty: accepted

    // One message covers both gaps: no template at all, and a template without its data.
    const QString strBoth = QStringLiteral("出错了|请选择模板文件、数据文件。");
    QTest::newRow("template and data") << false << "a.vxr" << false << "d.json" << 0 << "";
    QTest::newRow("template without data") << false << "a.vxr" << false << "" << 0 << strBoth;
    QTest::newRow("nothing chosen") << false << "" << false << "" << 0 << strBoth;
    QTest::newRow("book alone") << false << "b.bok" << false << "" << 1 << "";
    QTest::newRow("book picked under RSX") << true << "x.BOK" << false << "" << 1 << "";
    QTest::newRow("result file") << true << "r.xml" << false << "" << 2 << "";
    QTest::newRow("result file dialog cancelled") << true << "<cancel>" << false << "" << 2
                                    << QStringLiteral("出错了|请选择报表中间结果文件。");
    QTest::newRow("switched to RSX after a template") << false << "a.vxr" << true << "" << 0 << strBoth;
}

void TestLocalFile::okCheck()
{
    QFETCH(bool, rsx);
    QFETCH(QString, templateName);
    QFETCH(bool, switchAfter);
    QFETCH(QString, dataName);
    QFETCH(int, kind);
    QFETCH(QString, message);

    // "<cancel>" is a marker, not a file name, so no file is made and strTemplate stays empty, as
    // the line edit must be after the cancelled pick.
    const bool bCancelPick = templateName == "<cancel>";
    const QString strTemplate = bCancelPick ? QString() : MakeFile(templateName);
    const QString strData = MakeFile(dataName);
    CDebugImpTemplateDlg dialog;
    ModalScript script;
    // exec blocks, so the whole session is put in as a script step beforehand and runs while the
    // dialog is open. Inside it the same rule holds again: a click that opens another modal window
    // returns only after that window closes, so the answer is added before the click.
    script.Add([&](QWidget*) {
        if (rsx)
            ClickRadio(dialog.findChild<QRadioButton*>("rsxRadioBtn"));
        if (bCancelPick) {
            script.Add(script.Press("Cancel"));
            QTest::mouseClick(dialog.findChild<QPushButton*>("pushButtonTemplate"), Qt::LeftButton);
        } else if (!strTemplate.isEmpty()) {
            script.Add(script.ChooseFile(strTemplate));
            QTest::mouseClick(dialog.findChild<QPushButton*>("pushButtonTemplate"), Qt::LeftButton);
        }
        if (switchAfter)
            ClickRadio(dialog.findChild<QRadioButton*>(rsx ? "vxrRadioBtn" : "rsxRadioBtn"));
        if (!strData.isEmpty()) {
            script.Add(script.ChooseFile(strData));
            QTest::mouseClick(dialog.findChild<QPushButton*>("pushButtonData"), Qt::LeftButton);
        }
        // The message box comes up inside the OK click below, so its answer has to be waiting
        // already. Rows that expect acceptance add none.
        if (!message.isEmpty())
            script.Add(script.Press("确定"));
        QTest::mouseClick(dialog.findChild<QPushButton*>("pushButtonOK"), Qt::LeftButton);
        // A refused OK leaves the dialog open, and exec would then never return. Cancel ends it,
        // which is why rows with a message expect Rejected.
        if (dialog.isVisible())
            QTest::mouseClick(dialog.findChild<QPushButton*>("pushButtonCancel"), Qt::LeftButton);
    });
    const int nResult = dialog.exec();

    QVERIFY(script.Done());
    QCOMPARE(nResult, int(message.isEmpty() ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(int(dialog.getKind()), kind);
    QStringList expected;
    // Seen is compared in order: template pick, data pick, message. The title follows the radio
    // button, not the kind, so "x.BOK" under RSX expects the result file title although its kind
    // is 1. The cancelled pick adds no entry.
    if (!strTemplate.isEmpty())
        expected << (rsx ? "file dialog 选择报表中间结果文件" : "file dialog 选择本地模板文件");
    if (!strData.isEmpty())
        expected << "file dialog 选择本地数据文件";
    if (!message.isEmpty())
        expected << message;
    QCOMPARE(script.Seen(), expected);
    QCOMPARE(dialog.findChild<QLineEdit*>("lineEditTemplate")->text(), strTemplate);
    // After a refusal the two path getters are left unchecked; only the line edit and the kind are
    // fixed for those rows.
    if (message.isEmpty()) {
        QCOMPARE(dialog.getTemplatePath(), strTemplate);
        QCOMPARE(dialog.getDataPath(), strData);
    }
}

void TestLocalFile::closeRejects()
{
    CDebugImpTemplateDlg dialog;
    ModalScript script;
    // Closing the window must count as Cancel, so a caller that tests only for Accepted needs no
    // third case.
    script.Add([](QWidget* pWindow) { pWindow->close(); });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(script.Done());
}

std::unique_ptr<PrintPreview> TestLocalFile::LentPreview()
{
    m_pJet = std::make_shared<CVXRJet>();
    m_pCache = std::make_shared<CVXRCache>();
    m_pPaper = std::make_shared<Paper>();
    m_pProgress = std::make_shared<QProgressDialog>();
    m_pReport = std::make_shared<PrintReport>();
    m_pRender.reset();
    // Must happen before the new run starts. An ending left from an earlier test would satisfy
    // WaitAndShow at once, and the preview would be shown before its own layout is done.
    m_ending = Ending();
    auto pPreview = std::make_unique<PrintPreview>();
    pPreview->setVXRJet(m_pJet);
    pPreview->setVXRCache(m_pCache);
    pPreview->setPaper(m_pPaper);
    pPreview->setProgressDlg(m_pProgress);
    pPreview->setPrintReport(m_pReport.get());
    m_pMeta = std::make_shared<CExcelRptMeta>();
    pPreview->setRptMeta(m_pMeta);
    pPreview->show();
    return pPreview;
}

bool TestLocalFile::WaitAndShow(PrintPreview& preview, Ending& ending)
{
    // qWaitFor processes events while it waits, which is what lets the queued ending arrive. On a
    // timeout nothing is lent and the window stays as it was.
    if (!QTest::qWaitFor([this] { return m_ending.nCode >= 0; }, kWaitMs))
        return false;
    ending = m_ending;
    m_pRender = std::make_shared<PrintRenderService>();
    m_pRender->setPaper(m_pPaper);
    m_pRender->setPrintReport(m_pReport);
    m_pRender->setVXRCache(m_pCache.get());
    // Read only after the ending, when the cache knows the pages of this run. The renderer is set
    // up completely before the preview gets it, since the update below starts painting with it.
    m_pRender->setPageCount(m_pCache->GetGuessPageNumbers());
    m_pRender->setPageCurrent(1);
    m_pRender->setPageLeftMargins(60);
    m_pRender->setPageTopMargins(45);
    preview.setPrintRender(m_pRender);
    // Undoes the lock that LoadLocalTempData puts on the window for the length of the run.
    preview.setEnabled(true);
    m_pProgress->close();
    preview.UpdatePagingSomething();
    // Makes the preview widget ask for its pages again; page 1 of m_pReport is filled by that
    // painting. Callers still poll for the page, as it may not be there when this returns.
    preview.findChild<QPrintPreviewWidget*>()->updatePreview();
    return true;
}

QStringList TestLocalFile::PaintedTexts()
{
    QStringList texts;
    const std::shared_ptr<Page> pPage = m_pReport->getPage(1);
    // Before the first painting there is no page 1. An empty list instead of a failure lets
    // chooserRoad poll this method until the texts appear.
    if (!pPage)
        return texts;
    for (VXPrintObject* pObject : pPage->getPrintObjects()) {
        if (auto* pText = dynamic_cast<TextObject*>(pObject))
            texts << pText->getText();
    }
    return texts;
}

void TestLocalFile::laysOutIntoPreview()
{
    auto pPreview = LentPreview();
    QVERIFY(pPreview->LoadLocalTempData(VogTest::FixturePath("localfile/local.vxr"),
                                        VogTest::FixturePath("localfile/local.json")));
    // Checked before any wait, while the run is still open: the call returns at once with the
    // window locked and the progress dialog up.
    QVERIFY(!pPreview->isEnabled());
    QVERIFY(m_pProgress->isVisible());
    QCOMPARE(m_pProgress->labelText(), QString("处理中，请稍候..."));
    QCOMPARE(int(pPreview->getFileType()), 0);
    QVERIFY(pPreview->isLocalTemplate());

    Ending ending;
    QVERIFY(WaitAndShow(*pPreview, ending));
    QCOMPARE(ending.nCode, 1);
    QCOMPARE(m_pCache->GetGuessPageNumbers(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_pReport->getPage(1) != nullptr, kWaitMs);
    QCOMPARE(PaintedTexts(), QStringList({"本地甲", "本地乙"}));
    QCOMPARE(pPreview->findChild<QToolBar*>("toolBar")->findChild<QLabel*>()->text(), QString(" / 1"));

    // Without the variable no picture is written and the test ends here. The folder is made first
    // because save doesn't create it.
    const QString strShots = qEnvironmentVariable("VOG_SCREENSHOT_DIR");
    if (!strShots.isEmpty()) {
        QDir().mkpath(strShots);
        QTest::qWait(100);   // lets the preview's view show the painted page
        QVERIFY(pPreview->grab().save(strShots + "/localfile-preview.png"));
    }
}

void TestLocalFile::chooserRoad()
{
    auto pPreview = LentPreview();
    ModalScript script;
    // trigger blocks while the chooser is open, so this step does all the picking from inside.
    // Each ChooseFile is added just before the click that opens its file dialog.
    script.Add([&](QWidget* pChooser) {
        script.Add(script.ChooseFile(VogTest::FixturePath("localfile/local.vxr")));
        QTest::mouseClick(pChooser->findChild<QPushButton*>("pushButtonTemplate"), Qt::LeftButton);
        script.Add(script.ChooseFile(VogTest::FixturePath("localfile/local.json")));
        QTest::mouseClick(pChooser->findChild<QPushButton*>("pushButtonData"), Qt::LeftButton);
        QTest::mouseClick(pChooser->findChild<QPushButton*>("pushButtonOK"), Qt::LeftButton);
    });
    // Must exist before the trigger, as both messages are checked straight after it.
    VogTest::MessageCapture messages;
    pPreview->findChild<QAction*>("actionImportLocalTemp")->trigger();
    QVERIFY(script.Done());
    QVERIFY(messages.Contains("\r\nLoadVXRTemplate Successfully"));
    QVERIFY(messages.Contains("\r\nCVXRJet::Run Successfully"));

    Ending ending;
    QVERIFY(WaitAndShow(*pPreview, ending));
    QCOMPARE(ending.nCode, 1);
    QTRY_COMPARE_WITH_TIMEOUT(PaintedTexts(), QStringList({"本地甲", "本地乙"}), kWaitMs);
}

void TestLocalFile::chooserCancelled()
{
    auto pPreview = LentPreview();
    // Set to a value that a template load would change: laysOutIntoPreview ends with 0, so still
    // finding 2 after the cancel proves that the type was left alone.
    pPreview->setFileType(PrintDataSourceResult);
    ModalScript script;
    script.Add(script.Press("取消"));
    // A data path alone isn't enough: with the template path empty the chooser opens all the same.
    QVERIFY(!pPreview->LoadLocalTempData(QString(), VogTest::FixturePath("localfile/local.json")));
    QVERIFY(script.Done());
    QCOMPARE(int(pPreview->getFileType()), 2);
    QVERIFY(!pPreview->isLocalTemplate());
    QVERIFY(pPreview->isEnabled());
    QVERIFY(!m_pJet->IsRunActive());
}

bool TestLocalFile::LoadResult(PrintPreview& preview, const QString& strPath, ModalScript& script)
{
    // The path is copied into the step, but the script is held by reference and belongs to the
    // caller, who can then check Done after the load.
    script.Add([&script, strPath](QWidget* pChooser) {
        ClickRadio(pChooser->findChild<QRadioButton*>("rsxRadioBtn"));
        script.Add(script.ChooseFile(strPath));
        QTest::mouseClick(pChooser->findChild<QPushButton*>("pushButtonTemplate"), Qt::LeftButton);
        QTest::mouseClick(pChooser->findChild<QPushButton*>("pushButtonOK"), Qt::LeftButton);
    });
    return preview.LoadLocalTempData(QString(), QString());
}

void TestLocalFile::resultIntoPreview()
{
    auto pPreview = LentPreview();
    ModalScript script;
    VogTest::MessageCapture messages;
    Ending ending;
    QVERIFY(LoadResult(*pPreview, VogTest::FixturePath("localfile/local-result.xml"), script));
    QVERIFY(script.Done());
    QCOMPARE(int(pPreview->getFileType()), 2);
    QVERIFY(pPreview->isLocalTemplate());
    // Checked before the wait, so the host path has to be in the lent meta by the time the load
    // returns.
    QCOMPARE(m_pMeta->GetHostPath(), std::string("http://127.0.0.1:8081/PobbleServer/"));

    QVERIFY(WaitAndShow(*pPreview, ending));
    QCOMPARE(ending.nCode, 0);
    QVERIFY(messages.Contains("结束加载xml true"));
    QVERIFY(messages.Contains("开始分页"));
    QCOMPARE(m_pPaper->getOrientation(), 2);   // the sheet's own paper
    QVERIFY(m_pCache->GetGuessPageNumbers() >= 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_pReport->getPage(1) != nullptr, kWaitMs);
}

void TestLocalFile::notAResult()
{
    auto pPreview = LentPreview();
    ModalScript script;
    VogTest::MessageCapture messages;
    // True although this file can't be used as a result. The verdict on the content comes only
    // through the message awaited next.
    QVERIFY(LoadResult(*pPreview, VogTest::FixturePath("result/notresult.xml"), script));
    QTRY_VERIFY_WITH_TIMEOUT(messages.Contains("结束加载xml false"), kWaitMs);
    // Says something only after the failed load has been seen; earlier, the paging might merely
    // not have begun.
    QVERIFY(!messages.Contains("开始分页"));
    QCOMPARE(m_pCache->GetGuessPageNumbers(), 0L);
}

QTEST_MAIN(TestLocalFile)
#include "tst_localfile.moc"
