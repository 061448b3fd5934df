// The print client's controller in this process over a task row and the
// fixture report server: the task states of a preview, the error page of a
// failed one, the stored page settings of a template, and a failed direct
// print. Pictures of the windows go to $VOG_SCREENSHOT_DIR.

#include "CRequestInfo.h"
#include "FixtureServer.h"
#include "PrintPreview.h"
#include "VogDB.h"
#include "VogPrint.h"
#include "clienttask.h"
#include "enginetestutil.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QtTest>
#include <memory>

using ClientTest::ClientTask;
using VogTest::FixtureAnswer;

namespace {

const int kRunTimeoutMs = 60000;
const char* const kTemplateKey = "rows-template";

QString FileText(const QString& strRelative)
{
    QFile file(VogTest::FixturePath(strRelative));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

PrintPreview* Preview()
{
    for (QWidget* pWidget : QApplication::topLevelWidgets())
        if (auto* pPreview = qobject_cast<PrintPreview*>(pWidget))
            return pPreview;
    return nullptr;
}

QString PageLabel(PrintPreview* pPreview)
{
    const QLabel* pLabel = pPreview->findChild<QToolBar*>("toolBar")->findChild<QLabel*>();
    return pLabel ? pLabel->text() : QString();
}

void SaveShot(QWidget* pWidget, const QString& strName)
{
    const QString strDir = qEnvironmentVariable("VOG_SCREENSHOT_DIR");
    if (strDir.isEmpty())
        return;
    QDir().mkpath(strDir);
    pWidget->grab().save(QDir(strDir).filePath(strName + "-" + QGuiApplication::platformName() + ".png"));
}

bool StorePaper(const QString& strKey, const QString& strPaperXml)
{
    VogDB db;
    if (!db.Open() || !db.InitLocalDataTable())
        return false;
    const bool bOk = db.UpdateLocalData({{"paperInfo", strPaperXml}}, {{"key", strKey}}, true);
    db.Close();
    return bOk;
}

}  // namespace

class TestTemplateRoadWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void previewStates();
    void errorPage();
    void storedPaper_data();
    void storedPaper();
    void progress_data();
    void progress();
    // Last: the failed direct print ends the process's event loops for good.
    void directPrintFailure();

private:
    // Seeds a task for the template path on the fixture server and starts the controller on it.
    void Start(ClientTask& task, int nMode, const QString& strTemplatePath, const QString& strData = "data");

    VogTest::FixtureServer m_server;
    std::unique_ptr<VogPrint> m_pPrint;
};

void TestTemplateRoadWindow::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
    QString strError;
    QVERIFY2(m_server.Start(strError), qPrintable(strError));
    const auto serve = [&](const char* szPath, const QString& strFile) {
        return m_server.SetAnswer(szPath, FixtureAnswer::Json(EngineTest::Envelope(FileText(strFile))), strError);
    };
    QVERIFY2(serve("/grouped", "groups/grouped.vxr"), qPrintable(strError));
    QVERIFY2(serve("/data", "groups/sales.json"), qPrintable(strError));
    QVERIFY2(serve("/rows", "templateroad/rows.vxr"), qPrintable(strError));
    QVERIFY2(serve("/rows100", "layout/rows100.json"), qPrintable(strError));
    QVERIFY2(m_server.SetAnswer("/missing", FixtureAnswer::Status(404, "no such template"), strError),
             qPrintable(strError));
}

void TestTemplateRoadWindow::Start(ClientTask& task, int nMode, const QString& strTemplatePath,
                                   const QString& strData)
{
    const QJsonObject request{{"title", "Sales"},
                              {"fileTypeName", "vxr"},
                              {"mode", nMode},
                              {"templateUrl", QJsonObject{{"url", m_server.Url(strTemplatePath)}, {"key", kTemplateKey}}},
                              {"dataUrl", QJsonObject{{"url", m_server.Url(strData)}}}};
    QString strError;
    QVERIFY2(task.Seed(QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)), strError),
             qPrintable(strError));
    QCOMPARE(task.ReadRow()->getStatus(), int(CRequestInfo::Waiting));
    m_pPrint = std::make_unique<VogPrint>();
    m_pPrint->Init(task.Id());
    // Loading has begun before the engine's worker answers.
    QCOMPARE(task.ReadRow()->getStatus(), int(CRequestInfo::Running));
    QVERIFY(task.ReadRow()->GetStartTime().isValid());
}

// 3 waiting, 1 while loading, 5 once the preview painted a page, 0 when the
// window has closed and the controller is gone.
void TestTemplateRoadWindow::previewStates()
{
    ClientTask task;
    Start(task, 1, "grouped");
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(task.ReadRow()->getStatus(), int(CRequestInfo::Printed), kRunTimeoutMs);
    PrintPreview* pPreview = Preview();
    QVERIFY(pPreview && pPreview->isVisible() && pPreview->isEnabled());
    QCOMPARE(PageLabel(pPreview), QString(" / 1"));
    QCOMPARE(pPreview->windowTitle(), QString("Sales"));
    const auto* pProgress = pPreview->findChild<QProgressDialog*>();
    QVERIFY(pProgress && !pProgress->isVisible());
    SaveShot(pPreview, "templateroad-preview");

    pPreview->close();
    m_pPrint.reset();
    QCOMPARE(task.ReadRow()->getStatus(), int(CRequestInfo::Completed));
}

// A template that cannot be fetched: state 2 with the engine's text, the error
// page shown with only zoom usable, and closing the window keeps state 2.
void TestTemplateRoadWindow::errorPage()
{
    ClientTask task;
    Start(task, 1, "missing");
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(task.ReadRow()->getStatus(), int(CRequestInfo::Failed), kRunTimeoutMs);
    const QString strError = task.ReadRow()->GetErrorDesc();
    QVERIFY2(strError.startsWith("加载模板文件失败。"), qPrintable(strError));
    QVERIFY2(strError.contains("错误信息：HTTP请求出错，方法（ GET ）地址（ " + m_server.Url("missing") + " ）错误码（ 404 ）"),
             qPrintable(strError));

    PrintPreview* pPreview = Preview();
    QVERIFY(pPreview);
    QTRY_VERIFY(!pPreview->findChild<QAction*>("actionPrint")->isEnabled());
    QVERIFY(pPreview->isEnabled());
    QVERIFY(pPreview->findChild<QAction*>("actionZoomIn")->isEnabled());
    QVERIFY(pPreview->findChild<QAction*>("actionZoomOut")->isEnabled());
    QTest::qWait(200);   // the preview paints the error page
    SaveShot(pPreview, "templateroad-errorpage");
    QCOMPARE(task.ReadRow()->getStatus(), int(CRequestInfo::Failed));

    pPreview->close();
    m_pPrint.reset();
    const auto pRow = task.ReadRow();
    QCOMPARE(pRow->getStatus(), int(CRequestInfo::Failed));
    QCOMPARE(pRow->GetErrorDesc(), strError);
}

void TestTemplateRoadWindow::storedPaper_data()
{
    QTest::addColumn<QString>("paperInfo");   // stored for the template's key; empty: no row
    QTest::addColumn<QString>("pageLabel");

    // 100 rows of 20 pixels: 52 fit the template's portrait A4, 35 a landscape one.
    QTest::newRow("template paper") << QString() << " / 2";
    QTest::newRow("stored landscape")
        << R"(<paper orientation="2" paperSize="0" marginLeft="1" marginRight="1" marginTop="1" marginBottom="1"/>)"
        << " / 3";
}

// The user's stored page settings decide the second run's paper.
void TestTemplateRoadWindow::storedPaper()
{
    QFETCH(QString, paperInfo);
    QFETCH(QString, pageLabel);

    {
        VogDB db;
        QVERIFY(db.Open() && db.InitLocalDataTable());
        QString strKey = kTemplateKey;
        db.RemoveAllLocalData(strKey);
        db.Close();
    }
    if (!paperInfo.isEmpty())
        QVERIFY(StorePaper(kTemplateKey, paperInfo));

    ClientTask task;
    Start(task, 1, "rows", "rows100");
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(task.ReadRow()->getStatus(), int(CRequestInfo::Printed), kRunTimeoutMs);
    PrintPreview* pPreview = Preview();
    QVERIFY(pPreview);
    QTRY_COMPARE(PageLabel(pPreview), pageLabel);
    SaveShot(pPreview, QString("templateroad-paper-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
    pPreview->close();
    m_pPrint.reset();
}

void TestTemplateRoadWindow::progress_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("value");

    QTest::newRow("page 0") << 0 << 30;
    QTest::newRow("page 5") << 5 << 30;
    QTest::newRow("page 100") << 100 << 40;
    QTest::newRow("page 699") << 699 << 99;
    QTest::newRow("page 700") << 700 << 99;
}

// The progress window follows the new pages and the pipeline's steps.
void TestTemplateRoadWindow::progress()
{
    QFETCH(int, page);
    QFETCH(int, value);

    m_pPrint = std::make_unique<VogPrint>();
    m_pPrint->Init(QString());   // no task: the empty preview
    PrintPreview* pPreview = Preview();
    QVERIFY(pPreview);
    auto* pProgress = pPreview->findChild<QProgressDialog*>();
    QVERIFY(pProgress);

    m_pPrint->EventCompletePace("正在读取", 20, 0);
    QCOMPARE(pProgress->labelText(), QString("正在读取"));
    QCOMPARE(pProgress->value(), 20);
    m_pPrint->EventNewPageComplete(nullptr, page);
    QCOMPARE(pProgress->value(), value);
    m_pPrint->EventCompletePace(QString(), 10, 0);
    QCOMPARE(pProgress->labelText(), QString("正在读取"));
    QCOMPARE(pProgress->value(), 10);
    // A success without a page cache changes nothing.
    m_pPrint->EventFirstPageComplete(nullptr, 1, QString());
    QCOMPARE(pProgress->value(), 10);
    m_pPrint.reset();
}

// Direct print whose template fails: the message box names the failure, and
// once it is closed the progress window is gone and the process ends.
void TestTemplateRoadWindow::directPrintFailure()
{
    ClientTask task;
    Start(task, 0, "missing");
    if (QTest::currentTestFailed())
        return;

    QString strBoxTitle;
    QString strBoxText;
    QTimer clicker;
    connect(&clicker, &QTimer::timeout, this, [&] {
        auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!pBox)
            return;
        clicker.stop();
        strBoxTitle = pBox->windowTitle();
        strBoxText = pBox->text();
        SaveShot(pBox, "templateroad-directprint-error");
        QPushButton* pButton = qobject_cast<QPushButton*>(pBox->buttons().value(0));
        QVERIFY(pButton && pButton->text() == QString("确定"));
        QTest::mouseClick(pButton, Qt::LeftButton);
    });
    clicker.start(50);

    // The controller ends the process by ending the event loop it runs in.
    QEventLoop loop;
    QTimer::singleShot(kRunTimeoutMs, &loop, [&loop] { loop.exit(1); });
    QCOMPARE(loop.exec(), 0);

    QCOMPARE(strBoxTitle, QString("错误"));
    const auto pRow = task.ReadRow();
    QCOMPARE(pRow->getStatus(), int(CRequestInfo::Failed));
    QCOMPARE(strBoxText, pRow->GetErrorDesc());
    for (QWidget* pWidget : QApplication::topLevelWidgets())
        QVERIFY2(!qobject_cast<QProgressDialog*>(pWidget) || !pWidget->isVisible(), "the progress window stays");
    m_pPrint.reset();
    QCOMPARE(task.ReadRow()->getStatus(), int(CRequestInfo::Failed));
}

QTEST_MAIN(TestTemplateRoadWindow)
#include "tst_templateroadwindow.moc"
