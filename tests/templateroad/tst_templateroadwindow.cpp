// The print client's controller in this process over a task row and the
// fixture report server: the task states of a preview, the error page of a
// failed one, the stored page settings of a template and of a finished
// result, the customised configuration's page settings, and a failed direct
// print. Pictures of the windows go to $VOG_SCREENSHOT_DIR.

#include "CRequestInfo.h"
#include "FixtureServer.h"
#include "PrintPreview.h"
#include "VogDB.h"
#include "VogPrint.h"
#include "clienttask.h"
#include "dialogtestutil.h"
#include "dialogs/VXRPrintDialog.h"
#include "enginetestutil.h"
#include "measuredrun.h"
#include "testsupport.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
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

const int kRunTimeoutMs = VogTest::SlowBuildMs(30000);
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

// A paper of the page settings XML, landscape or portrait A4 with 1 cm margins.
QString PaperXml(bool bLandscape, const QString& strPrinter = QString())
{
    QString strXml = QStringLiteral("<paper orientation=\"%1\" paperSize=\"9\" paperWidth=\"21\" paperHeight=\"29.7\" "
                                    "marginLeft=\"1\" marginRight=\"1\" marginTop=\"1\" marginBottom=\"1\"")
                         .arg(bLandscape ? 2 : 1);
    if (!strPrinter.isEmpty())
        strXml += QStringLiteral(" printerName=\"%1\" displayPrinterName=\"%1\"").arg(strPrinter);
    return strXml + QStringLiteral("/>");
}

// The customised configuration's answer: a paper and no positions.
FixtureAnswer CustomConfiguration(const QString& strPaperXml)
{
    const QJsonObject content{{"position", QString()},
                              {"paper", QString::fromLatin1(strPaperXml.toUtf8().toBase64())}};
    const QByteArray contentText = QJsonDocument(content).toJson(QJsonDocument::Compact);
    return FixtureAnswer::Json(QString::fromUtf8(
        QJsonDocument(QJsonObject{{"success", true}, {"content", QString::fromLatin1(contentText.toBase64())}})
            .toJson(QJsonDocument::Compact)));
}

// The download envelope of a result: zlib data as upper-case hex with its sizes.
QString ResultEnvelope(const QByteArray& xml)
{
    const QString strHex = QString::fromLatin1(qCompress(xml).mid(4).toHex().toUpper());
    return QStringLiteral("<R><UZL>%1</UZL><ZL>%2</ZL><D>%3</D></R>").arg(xml.size()).arg(strHex.size() / 2).arg(strHex);
}

// One sheet of 100 rows of 30 pixels.
QByteArray LongSheet()
{
    QString strRows;
    for (int i = 1; i <= 100; ++i)
        strRows += QStringLiteral("<Row Index=\"%1\"><StyleId>r</StyleId><Cell Index=\"1\"><Value>row %1</Value></Cell></Row>")
                       .arg(i);
    return QStringLiteral("<MetaStruct><Option><DefaultRowHeight>30</DefaultRowHeight></Option><Styles><RowStyle "
                          "ID=\"r\"><Height>30</Height></RowStyle></Styles><Sheets><Sheet Name=\"Rows\"><Option>"
                          "<ExpandedColumnCount>1</ExpandedColumnCount></Option><Column Index=\"1\"><Width>200</Width>"
                          "</Column><Body><Detail><RowCount>100</RowCount><Data>%1</Data></Detail></Body></Sheet>"
                          "</Sheets></MetaStruct>")
        .arg(strRows)
        .toUtf8();
}

void RemoveLocalData(const QString& strKey)
{
    VogDB db;
    if (!db.Open() || !db.InitLocalDataTable())
        return;
    QString strCopy = strKey;
    db.RemoveAllLocalData(strCopy);
    db.Close();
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
    void customConfigurationPaper_data();
    void customConfigurationPaper();
    void resultStoredPaper_data();
    void resultStoredPaper();
    void progress_data();
    void progress();
    // Last: the failed direct print ends the process's event loops for good.
    void directPrintFailure();

private:
    // Seeds a task for the template path on the fixture server and starts the controller on it.
    void Start(ClientTask& task, int nMode, const QString& strTemplatePath, const QString& strData = "data",
               const QJsonObject& extra = QJsonObject());
    // The printer the template print dialog opened from the preview shows first.
    QString PrinterOfPrintDialog(PrintPreview* pPreview);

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
                                   const QString& strData, const QJsonObject& extra)
{
    QJsonObject request{{"title", "Sales"},
                        {"fileTypeName", "vxr"},
                        {"mode", nMode},
                        {"templateUrl", QJsonObject{{"url", m_server.Url(strTemplatePath)}, {"key", kTemplateKey}}},
                        {"dataUrl", QJsonObject{{"url", m_server.Url(strData)}}}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        request.insert(it.key(), it.value());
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
    QCOMPARE(pPreview->findChild<QToolBar*>("toolBar")->findChild<QLineEdit*>()->text(), QString("1"));
    QCOMPARE(PageLabel(pPreview), QString(" / 1"));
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

QString TestTemplateRoadWindow::PrinterOfPrintDialog(PrintPreview* pPreview)
{
    QString strShown;
    QTimer::singleShot(0, this, [&]() {
        auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!pDialog || !QTest::qWaitForWindowExposed(pDialog))
            return;
        strShown = pDialog->findChild<QComboBox*>("comboBoxPrinter")->currentText();
        QTest::mouseClick(pDialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Cancel),
                          Qt::LeftButton);
    });
    QTest::mouseClick(pPreview->findChild<QToolBar*>("toolBar")->widgetForAction(
                          pPreview->findChild<QAction*>("actionPrint")),
                      Qt::LeftButton);
    return strShown;
}

void TestTemplateRoadWindow::customConfigurationPaper_data()
{
    QTest::addColumn<QString>("configPaper");   // the customised configuration's; empty: none
    QTest::addColumn<QString>("storedPaper");   // stored for the template; empty: no row
    QTest::addColumn<QString>("pageLabel");
    QTest::addColumn<QString>("printer");   // the print dialog's first choice

    // 100 rows of 20 pixels: 3 portrait A4 pages, 5 landscape ones.
    QTest::newRow("configuration decides the page")
        << PaperXml(true) << PaperXml(false, "Office laser") << " / 5" << "office";
    QTest::newRow("stored row without printer")
        << PaperXml(true) << PaperXml(false) << " / 5" << "other";
    QTest::newRow("configuration portrait, stored landscape")
        << PaperXml(false) << PaperXml(true, "Office laser") << " / 3" << "office";
    QTest::newRow("no configuration: the stored row decides")
        << QString() << PaperXml(true, "Office laser") << " / 5" << "office";
}

// Under a customised configuration its page settings decide the page, and the
// user's stored settings only the printer.
void TestTemplateRoadWindow::customConfigurationPaper()
{
    QFETCH(QString, configPaper);
    QFETCH(QString, storedPaper);
    QFETCH(QString, pageLabel);
    QFETCH(QString, printer);

    RemoveLocalData(kTemplateKey);
    QVERIFY(StorePaper(kTemplateKey, storedPaper));
    QJsonObject extra;
    if (!configPaper.isEmpty()) {
        QString strError;
        QVERIFY2(m_server.SetAnswer("/config", CustomConfiguration(configPaper), strError), qPrintable(strError));
        extra.insert("customConfiguration", QJsonObject{{"get", QJsonObject{{"url", m_server.Url("config")}}}});
    }
    ClientTask task;
    Start(task, 1, "rows", "rows100", extra);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(task.ReadRow()->getStatus(), int(CRequestInfo::Printed), kRunTimeoutMs);
    PrintPreview* pPreview = Preview();
    QVERIFY(pPreview);
    QTRY_COMPARE(PageLabel(pPreview), pageLabel);

    auto pCatalog = std::make_shared<DialogTest::FakePrinterCatalog>();
    pCatalog->m_printers = {DialogTest::Printer("other", "Other model"), DialogTest::Printer("office", "Office laser")};
    pCatalog->m_strDefault = QStringLiteral("other");
    pPreview->setPrinterCatalog(pCatalog);
    QCOMPARE(PrinterOfPrintDialog(pPreview), printer);
    pPreview->close();
    m_pPrint.reset();
}

void TestTemplateRoadWindow::resultStoredPaper_data()
{
    QTest::addColumn<QString>("storedPaper");   // stored under the result's file name; empty: none
    QTest::addColumn<QString>("configPaper");   // the customised configuration's; empty: none
    QTest::addColumn<bool>("landscape");

    QTest::newRow("the sheet's paper") << QString() << QString() << false;
    QTest::newRow("stored landscape") << PaperXml(true, "Office laser") << QString() << true;
    QTest::newRow("stored landscape under a configuration")
        << PaperXml(true, "Office laser") << PaperXml(false) << true;
    QTest::newRow("a configuration alone changes nothing") << QString() << PaperXml(true) << false;
}

// The result road takes the stored page settings of the result's file name
// over the sheet's paper; the customised configuration's paper plays no part.
void TestTemplateRoadWindow::resultStoredPaper()
{
    QFETCH(QString, storedPaper);
    QFETCH(QString, configPaper);
    QFETCH(bool, landscape);

    const QString strFileName = QStringLiteral("rows-result.rsx");
    RemoveLocalData(strFileName);
    if (!storedPaper.isEmpty())
        QVERIFY(StorePaper(strFileName, storedPaper));
    QString strError;
    QVERIFY2(m_server.SetAnswer("/ctx/qjServlet", FixtureAnswer::Status(200, ResultEnvelope(LongSheet()), "text/xml"),
                                strError),
             qPrintable(strError));
    const QJsonObject server{{"scheme", "http"}, {"ip", "127.0.0.1"}, {"port", m_server.Port()}, {"webContextRoot", "ctx"}};
    QJsonObject request{{"title", "Rows"},
                        {"fileTypeName", "rsx"},
                        {"mode", 1},
                        {"reportRequest", QJsonObject{{"server", server}, {"authId", "a"}, {"cacheId", "c"},
                                                      {"targetVolume", "v"}, {"fileName", strFileName}}}};
    if (!configPaper.isEmpty()) {
        QVERIFY2(m_server.SetAnswer("/config", CustomConfiguration(configPaper), strError), qPrintable(strError));
        request.insert("customConfiguration", QJsonObject{{"get", QJsonObject{{"url", m_server.Url("config")}}}});
    }
    ClientTask task;
    QVERIFY2(task.Seed(QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)), strError),
             qPrintable(strError));
    m_pPrint = std::make_unique<VogPrint>();
    m_pPrint->Init(task.Id());
    QTRY_COMPARE_WITH_TIMEOUT(task.ReadRow()->getStatus(), int(CRequestInfo::Printed), kRunTimeoutMs);
    PrintPreview* pPreview = Preview();
    QVERIFY(pPreview);
    // 100 rows of 30 pixels: 4 portrait A4 pages, 7 landscape ones.
    QTRY_COMPARE(PageLabel(pPreview), QString(landscape ? " / 7" : " / 4"));
    SaveShot(pPreview, QString("resultroad-paper-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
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

// Direct print whose template fails: no message box tells the failure (the
// service's tray does, from the stored reason), the progress window is gone
// and the process ends by itself.
void TestTemplateRoadWindow::directPrintFailure()
{
    ClientTask task;
    Start(task, 0, "missing");
    if (QTest::currentTestFailed())
        return;

    QStringList boxes;   // "title|text" of each box shown, closed at once
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this, [&] {
        if (auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes << pBox->windowTitle() + QLatin1Char('|') + pBox->text();
            pBox->close();
        }
    });
    watcher.start(50);

    // The controller ends the process by ending the event loop it runs in.
    QEventLoop loop;
    QTimer::singleShot(kRunTimeoutMs, &loop, [&loop] { loop.exit(1); });
    QCOMPARE(loop.exec(), 0);

    QCOMPARE(boxes, QStringList());
    const auto pRow = task.ReadRow();
    QCOMPARE(pRow->getStatus(), int(CRequestInfo::Failed));
    QVERIFY2(pRow->GetErrorDesc().startsWith(QStringLiteral("加载模板文件失败。")), qPrintable(pRow->GetErrorDesc()));
    for (QWidget* pWidget : QApplication::topLevelWidgets())
        QVERIFY2(!pWidget->isVisible(), qPrintable(QStringLiteral("%1 stays shown").arg(pWidget->metaObject()->className())));
    m_pPrint.reset();
    QCOMPARE(task.ReadRow()->getStatus(), int(CRequestInfo::Failed));
}

QTEST_MAIN(TestTemplateRoadWindow)
#include "tst_templateroadwindow.moc"
