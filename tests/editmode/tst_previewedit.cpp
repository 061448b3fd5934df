// The preview window's edit mode on a hand-built page: the toolbar while
// editing, moves by keys with undo, reset, cancel, and Save: the layout in the
// task store, its upload to the fixture report server with every kind of
// answer, the saved layout painted at once, and the notice about objects
// without a name. Also keeps a picture of the overlay with a selected label.

#include "FixtureServer.h"
#include "GlobalData.h"
#include "MPrintPreviewWidget.h"
#include "PrintObject/Page.h"
#include "PrintObject/Paper.h"
#include "PrintObject/PrintReport.h"
#include "PrintPreview.h"
#include "VogDB.h"
#include "editable/mlabel.h"
#include "render/service/PrintRenderService.h"
#include "render/service/storedlayout.h"
#include "rendertestutil.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDomDocument>
#include <QGraphicsView>
#include <QPrinter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>
#include <QtTest>
#include <memory>

using namespace RenderTest;

namespace {

// What a message box showed before the catcher pressed its only button.
struct SeenMessage
{
    QString strTitle;
    QString strText;
    QString strButton;
};

// Watches for a message box opened by the code under test while it runs, and
// presses its button as a user would.
class MessageCatcher : public QObject
{
public:
    MessageCatcher()
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this]() {
            auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!pBox || pBox->buttons().isEmpty())
                return;
            m_seen = {pBox->windowTitle(), pBox->text(), pBox->buttons().constFirst()->text()};
            m_bCaught = true;
            m_timer.stop();
            pBox->buttons().constFirst()->click();
        });
        m_timer.start();
    }
    bool Caught() const { return m_bCaught; }
    const SeenMessage& Seen() const { return m_seen; }

private:
    QTimer m_timer;
    SeenMessage m_seen;
    bool m_bCaught = false;
};

// The layout in memory before the edit: the title where the page has it.
const QString kOldLayout = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<objects fileversion=\"1.0.0\"><object name=\"title\" "
    "detailColName=\"\" top=\"80\" left=\"80\" width=\"300\" height=\"40\"/></objects>\n");

const QStringList kEditActions{"actionEditableSave", "actionEditableCancel", "actionEditableReset",
                               "actionEditableUndo", "actionEditableRedo"};

}  // namespace

class TestPreviewEdit : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void toolbarWhileEditing();
    void undoRedoActions();
    void resetRestoresTheUneditedLayout();
    void upload_data();
    void upload();
    void savedLayoutIsPainted_data();
    void savedLayoutIsPainted();
    void unnamedObjectsAreToldOnce();
    void screenshot();

private:
    QToolBar* ToolBar() const { return m_pPreview->findChild<QToolBar*>("toolBar"); }
    QAction* Action(const QString& strName) const { return m_pPreview->findChild<QAction*>(strName); }
    MPrintPreviewWidget* Widget() const { return m_pPreview->findChild<MPrintPreviewWidget*>(); }
    MLabel* TitleLabel() const { return Widget()->findChild<MLabel*>(); }
    void Click(const QString& strAction);
    void ShowAndEdit();
    // Starts the server answering the layout upload; the preview names it when withAddress.
    void ServeUpload(VogTest::FixtureServer& server, const VogTest::FixtureAnswer& answer, bool withAddress);
    // Presses the title's label, moves it right three times and undoes one.
    void MoveTitleTwoRight();
    QStringList ToolBarNames() const;
    // The five edit actions stand at the end of the toolbar.
    bool EditActionsOnToolBar() const;
    LocalData StoredRow() const;
    // Left edge of the ink on the page the preview widget shows.
    int ShownInkLeft() const;
    // Left edge of the ink on page 1 of a PDF export of the renderer.
    int ExportedInkLeft(const QString& strName) const;

    std::unique_ptr<PrintPreview> m_pPreview;
    std::shared_ptr<PrintRenderService> m_pRender;
    std::shared_ptr<PrintReport> m_pReport;
};

void TestPreviewEdit::init()
{
    InitStore();
    keyTempleta = QStringLiteral("edit-template");
    // Each case starts without a stored layout, which the renderer would apply.
    VogDB db;
    QVERIFY(db.Open());
    QVERIFY(db.RemoveAllLocalData(keyTempleta));
    db.Close();
    // A layout the renderer applies to every page: the saved one must replace it.
    globalData.positionXml = kOldLayout;
    StoredLayout::Forget();

    auto* pTitle = MakeText(QStringLiteral("Quarterly report"), QRect(80, 80, 300, 40));
    pTitle->setName(QStringLiteral("title"));
    m_pReport = ReportOf({PageOf({pTitle})});
    rawXml = m_pReport->getPage(1)->GetObjectXml(true);

    m_pRender = std::make_shared<PrintRenderService>();
    SetUpRenderer(*m_pRender, m_pReport, 1);
    m_pRender->setPrintMode(false);
    // Margins of 1 cm and 0.5 cm: 37 and 18 whole pixels to the printed area.
    m_pRender->getPaper()->setMarginLeft(1.0f);
    m_pRender->getPaper()->setMarginTop(0.5f);
    m_pRender->getPaper()->setPrinterName(QStringLiteral("Office printer"));

    m_pPreview = std::make_unique<PrintPreview>();
    m_pPreview->SetEditable(true);
    // A finished result: Save lays nothing out again, the page keeps its edits.
    m_pPreview->setFileType(PrintDataSourceResult);
    m_pPreview->setPaper(m_pRender->getPaper());
    m_pPreview->setPrintReport(m_pReport.get());
    m_pPreview->setPrintRender(m_pRender);
    m_pPreview->UpdatePagingSomething();
}

void TestPreviewEdit::cleanup()
{
    m_pPreview.reset();
    m_pRender.reset();
    m_pReport.reset();
}

void TestPreviewEdit::Click(const QString& strAction)
{
    QWidget* pButton = ToolBar()->widgetForAction(Action(strAction));
    QVERIFY2(pButton, qPrintable(strAction));
    QTest::mouseClick(pButton, Qt::LeftButton);
}

void TestPreviewEdit::ServeUpload(VogTest::FixtureServer& server, const VogTest::FixtureAnswer& answer,
                                  bool withAddress)
{
    QString strError;
    QVERIFY2(server.Start(strError), qPrintable(strError));
    QVERIFY2(server.SetAnswer("/api/update", answer, strError), qPrintable(strError));
    if (withAddress)
        m_pPreview->setCustConfUpdateUrl(server.Url("api/update"));
}

void TestPreviewEdit::ShowAndEdit()
{
    m_pPreview->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pPreview.get()));
    Click("actionEditable");
    QVERIFY(TitleLabel());
}

void TestPreviewEdit::MoveTitleTwoRight()
{
    // On the offscreen platform the drag a press starts ends at once.
    QTest::mousePress(TitleLabel(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(TitleLabel(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(Widget(), Qt::Key_Right);
    QTRY_VERIFY(Action("actionEditableUndo")->isEnabled());
    Click("actionEditableUndo");
}

QStringList TestPreviewEdit::ToolBarNames() const
{
    QStringList names;
    for (QAction* pAction : ToolBar()->actions())
        names << pAction->objectName();
    return names;
}

bool TestPreviewEdit::EditActionsOnToolBar() const
{
    const QStringList names = ToolBarNames();
    return names.mid(names.size() - kEditActions.size()) == kEditActions;
}

LocalData TestPreviewEdit::StoredRow() const
{
    LocalData data;
    VogDB db;
    if (db.Open())
        db.ReadLocalData(&data, "key = ?", {keyTempleta});
    return data;
}

void TestPreviewEdit::toolbarWhileEditing()
{
    m_pPreview->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pPreview.get()));
    Click("actionZoomIn");
    Click("actionZoomIn");   // 缩小 twice: 50%
    Click("actionEditable");

    QVERIFY(EditActionsOnToolBar());
    QStringList enabled;
    for (QAction* pAction : ToolBar()->actions()) {
        if (pAction->isEnabled())
            enabled << pAction->objectName();
    }
    QCOMPARE(enabled, (QStringList{"actionEditableSave", "actionEditableCancel", "actionEditableReset"}));
    // Labels have the objects' size: the page is shown at 100%, the zoom box keeps its text.
    QCOMPARE(Widget()->zoomFactor(), 1.0);
    QCOMPARE(ToolBar()->findChild<QComboBox*>()->currentText(), QString("50%"));
    // The label stands over the object: margins 37 and 18 pixels, 4 to the left, 12 wider.
    const QPoint corner = Widget()->view()->mapFromScene(QPointF(37 + 80 - 4, 18 + 80));
    QCOMPARE(TitleLabel()->geometry(), QRect(corner, QSize(312, 40)));

    Click("actionEditableCancel");
    QVERIFY(!TitleLabel());
    for (const QString& strName : kEditActions)
        QVERIFY(!ToolBarNames().contains(strName));
    for (QAction* pAction : ToolBar()->actions())
        QVERIFY2(pAction->isEnabled() || !pAction->isVisible(), qPrintable(pAction->objectName()));
    QCOMPARE(Widget()->zoomFactor(), 1.0);
    Click("actionZoomOut");   // 放大 from the window's 50%
    QCOMPARE(Widget()->zoomFactor(), 0.75);
}

void TestPreviewEdit::undoRedoActions()
{
    ShowAndEdit();
    QVERIFY(!Action("actionEditableUndo")->isEnabled());
    QVERIFY(!Action("actionEditableRedo")->isEnabled());
    QTest::mousePress(TitleLabel(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    const QPoint start = TitleLabel()->pos();
    QTest::keyClick(Widget(), Qt::Key_Down);
    QTRY_VERIFY(Action("actionEditableUndo")->isEnabled());
    QVERIFY(!Action("actionEditableRedo")->isEnabled());
    Click("actionEditableUndo");
    QCOMPARE(TitleLabel()->pos(), start);
    QVERIFY(!Action("actionEditableUndo")->isEnabled());
    QVERIFY(Action("actionEditableRedo")->isEnabled());
    Click("actionEditableRedo");
    QCOMPARE(TitleLabel()->pos(), start + QPoint(0, 1));
    QVERIFY(Action("actionEditableUndo")->isEnabled());
    QVERIFY(!Action("actionEditableRedo")->isEnabled());
}

void TestPreviewEdit::resetRestoresTheUneditedLayout()
{
    ShowAndEdit();
    const QPoint start = TitleLabel()->pos();
    MoveTitleTwoRight();
    QString strXml;
    QVERIFY(Widget()->save(1, strXml));
    auto* pTitle = static_cast<TextObject*>(m_pReport->getPage(1)->getPrintObjects().at(0));
    QCOMPARE(pTitle->getLeft(), 82.0);

    Click("actionEditableReset");
    QCOMPARE(pTitle->getLeft(), 80.0);
    QVERIFY(!pTitle->getEdit());
    QCOMPARE(Widget()->findChildren<MLabel*>().size(), 1);
    QCOMPARE(TitleLabel()->pos(), start);
    QVERIFY(EditActionsOnToolBar());
}

void TestPreviewEdit::upload_data()
{
    QTest::addColumn<bool>("withAddress");
    QTest::addColumn<VogTest::FixtureAnswer>("answer");
    QTest::addColumn<QString>("message");   // the start of the message shown; empty: none
    QTest::addColumn<bool>("stalled");      // the toolbar keeps the edit actions

    using Answer = VogTest::FixtureAnswer;
    QTest::newRow("accepted") << true << Answer::Json(R"({"success":true})") << "" << false;
    QTest::newRow("refused") << true << Answer::Json(R"({"success":false,"msg":"x","code":"7"})")
                             << "上传配置服务端报错：x\ncode:7" << false;
    QTest::newRow("refused, numeric code") << true << Answer::Json(R"({"success":false,"msg":"x","code":7})")
                                           << "上传配置服务端报错：x\ncode:" << false;
    QTest::newRow("no success member") << true << Answer::Json(R"({"msg":"who"})") << "上传配置服务端报错：who\ncode:"
                                       << false;
    QTest::newRow("answer is no JSON") << true << Answer::Status(200, "<html>ok</html>", "text/html") << "" << false;
    QTest::newRow("server error") << true << Answer::Status(500, "boom") << "HTTP请求出错，方式（ POST ）" << true;
    QTest::newRow("no update address") << false << Answer::Json(R"({"success":true})") << "" << false;
}

void TestPreviewEdit::upload()
{
    QFETCH(bool, withAddress);
    QFETCH(VogTest::FixtureAnswer, answer);
    QFETCH(QString, message);
    QFETCH(bool, stalled);

    VogTest::FixtureServer server;
    ServeUpload(server, answer, withAddress);
    if (QTest::currentTestFailed())
        return;

    ShowAndEdit();
    MoveTitleTwoRight();
    MessageCatcher catcher;
    Click("actionEditableSave");

    // The layout is stored whatever the server says: the title moved by 2 pixels.
    const LocalData row = StoredRow();
    QCOMPARE(row.getRawPrintObjInfo(), rawXml);
    QDomDocument stored;
    QVERIFY2(stored.setContent(row.getPrintObjInfo()), qPrintable(row.getPrintObjInfo()));
    const QDomElement title = stored.documentElement().firstChildElement("object");
    QCOMPARE(title.attribute("name"), QString("title"));
    QCOMPARE(title.attribute("left"), QString("82"));
    QCOMPARE(title.attribute("top"), QString("80"));
    QCOMPARE(title.attribute("width"), QString("300"));
    QCOMPARE(title.attribute("height"), QString("40"));

    QCOMPARE(catcher.Caught(), !message.isEmpty());
    if (catcher.Caught()) {
        QVERIFY2(catcher.Seen().strText.startsWith(message), qPrintable(catcher.Seen().strText));
        QCOMPARE(catcher.Seen().strTitle, QString("错误"));
        QCOMPARE(catcher.Seen().strButton, QString("确定"));
    }
    // Whatever the server said, the saved layout is the one in memory.
    QCOMPARE(globalData.positionXml, row.getPrintObjInfo());
    QVERIFY(!TitleLabel());
    QCOMPARE(EditActionsOnToolBar(), stalled);
    QCOMPARE(Action("actionPrint")->isEnabled(), !stalled);

    const QVector<VogTest::FixtureRequest> requests = server.Requests();
    QCOMPARE(requests.size(), withAddress ? 1 : 0);
    if (!withAddress)
        return;
    const VogTest::FixtureRequest& request = requests.first();
    QCOMPARE(request.method, QString("POST"));
    QCOMPARE(request.path, QString("/api/update"));
    QCOMPARE(request.Header("Content-Type"), QString("application/x-www-form-urlencoded"));
    QCOMPARE(request.Header("Accept"), QString("application/json;charset=UTF-8"));
    // One field; Base64's "+", "/" and "=" travel percent-encoded.
    QVERIFY2(QRegularExpression("^printCustomContent=[A-Za-z0-9%]+$").match(QString::fromLatin1(request.body)).hasMatch(),
             request.body.constData());
    const QList<QPair<QString, QString>> fields = VogTest::FixtureRequest::DecodeForm(request.body);
    QCOMPARE(fields.size(), 1);
    const QByteArray json = QByteArray::fromBase64(fields.first().second.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    QVERIFY2(QRegularExpression("^\\{\n    \"paper\": \"[^\"]+\",\n    \"position\": \"[^\"]+\"\n\\}\n$")
                 .match(QString::fromLatin1(json)).hasMatch(),
             json.constData());
    const QJsonObject content = QJsonDocument::fromJson(json).object();
    const QString strPosition = QString::fromUtf8(QByteArray::fromBase64(content.value("position").toString().toLatin1()));
    QCOMPARE(strPosition, row.getPrintObjInfo());
    const QString strPaper = QString::fromUtf8(QByteArray::fromBase64(content.value("paper").toString().toLatin1()));
    QDomDocument paper;
    QVERIFY2(paper.setContent(strPaper), qPrintable(strPaper));
    QCOMPARE(paper.documentElement().tagName(), QString("paper"));
    QCOMPARE(paper.documentElement().attribute("marginLeft"), QString("1"));
    QVERIFY(!paper.documentElement().hasAttribute("printerName"));

    if (stalled) {
        // Saving again sends the same layout, which the page's objects now hold.
        QString strError;
        QVERIFY2(server.SetAnswer("/api/update", VogTest::FixtureAnswer::Json(R"({"success":true})"), strError),
                 qPrintable(strError));
        Click("actionEditableSave");
        QCOMPARE(server.Requests().size(), 2);
        QCOMPARE(server.Requests().at(1).body, request.body);
        QVERIFY(!EditActionsOnToolBar());
        QCOMPARE(globalData.positionXml, row.getPrintObjInfo());
        QVERIFY(Action("actionPrint")->isEnabled());
    }
}

int TestPreviewEdit::ShownInkLeft() const
{
    // The page's only text is its leftmost dark pixel: the view around the
    // sheet is mid grey, and the sheet's shadow lies to its right.
    const QImage shown = Widget()->view()->viewport()->grab().toImage();
    int nLeft = -1;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < (nLeft < 0 ? shown.width() : nLeft); ++x) {
            if (qGray(shown.pixel(x, y)) < 100)
                nLeft = x;
        }
    }
    return nLeft;
}

int TestPreviewEdit::ExportedInkLeft(const QString& strName) const
{
    const QString strPath = QDir::temp().filePath(strName + QStringLiteral(".pdf"));
    QPrinter printer;
    SetUpPdfPrinter(printer, strPath);
    m_pRender->setPrintMode(true);
    const bool bPainted = m_pRender->paint(&printer, false);
    m_pRender->setPrintMode(false);
    if (!bPainted)
        return -1;
    const QRect ink = InkBounds(PdfRaster(strPath, 1));
    return ink.isValid() ? ink.left() : -1;
}

void TestPreviewEdit::savedLayoutIsPainted_data()
{
    QTest::addColumn<bool>("withAddress");
    QTest::addColumn<VogTest::FixtureAnswer>("answer");

    using Answer = VogTest::FixtureAnswer;
    QTest::newRow("no update address") << false << Answer::Json(R"({"success":true})");
    QTest::newRow("accepted") << true << Answer::Json(R"({"success":true})");
    QTest::newRow("refused") << true << Answer::Json(R"({"success":false,"msg":"x","code":"7"})");
    QTest::newRow("upload failed") << true << Answer::Status(500, "boom");
}

// The title moved 20 pixels to the right is painted there at once, in the
// open preview and in the next export, whatever became of the upload.
void TestPreviewEdit::savedLayoutIsPainted()
{
    QFETCH(bool, withAddress);
    QFETCH(VogTest::FixtureAnswer, answer);

    VogTest::FixtureServer server;
    ServeUpload(server, answer, withAddress);
    if (QTest::currentTestFailed())
        return;

    m_pPreview->resize(1000, 800);
    m_pPreview->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pPreview.get()));
    const int nShownBefore = ShownInkLeft();
    const int nExportedBefore = ExportedInkLeft(QStringLiteral("before"));
    QVERIFY(nShownBefore > 0 && nExportedBefore > 0);

    Click("actionEditable");
    QVERIFY(TitleLabel());
    QTest::mousePress(TitleLabel(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(TitleLabel(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(Widget(), Qt::Key_Right);
    QTRY_VERIFY(Action("actionEditableUndo")->isEnabled());
    {
        MessageCatcher catcher;   // a refusal or a failed upload is still shown
        Click("actionEditableSave");
        QCOMPARE(catcher.Caught(), withAddress && !answer.strBody.contains(QStringLiteral("\"success\":true")));
    }
    QVERIFY(!TitleLabel());

    // The preview draws the sheet a little smaller than 96 dpi: 20 pixels
    // of the page show as 19 or 20 on screen.
    QTRY_VERIFY2(qAbs(ShownInkLeft() - (nShownBefore + 20)) <= 1,
                 qPrintable(QStringLiteral("%1 -> %2").arg(nShownBefore).arg(ShownInkLeft())));
    QCOMPARE(ExportedInkLeft(QStringLiteral("after")), nExportedBefore + 20);
}

// Objects without a name cannot keep an edited position: the first Save on
// such a page says so, later ones do not repeat it.
void TestPreviewEdit::unnamedObjectsAreToldOnce()
{
    auto* pNote = MakeText(QStringLiteral("note"), QRect(80, 200, 200, 30));
    m_pReport->getPage(1)->AddObject(pNote);
    for (int i = 0; i < 2; ++i) {
        ShowAndEdit();
        MessageCatcher catcher;
        Click("actionEditableSave");
        QCOMPARE(catcher.Caught(), i == 0);
        if (i == 0) {
            QCOMPARE(catcher.Seen().strTitle, QString("提示"));
            QCOMPARE(catcher.Seen().strText, QString("本页有没有名称的对象，它们调整后的位置无法保存！"));
            QCOMPARE(catcher.Seen().strButton, QString("确定"));
        }
        QVERIFY(!EditActionsOnToolBar());
    }
}

void TestPreviewEdit::screenshot()
{
    m_pPreview->resize(1200, 900);
    ShowAndEdit();
    // The select-all key selects the label; the hidden menu's about action
    // shares the key but cannot be reached.
    QTest::keyClick(Widget(), Qt::Key_A, Qt::ControlModifier);
    QVERIFY(!QApplication::activeModalWidget());
    QTest::keyClick(Widget(), Qt::Key_Down);
    QTRY_VERIFY(Action("actionEditableUndo")->isEnabled());
    // The edit actions show once the toolbar has laid itself out again.
    QTRY_VERIFY(ToolBar()->widgetForAction(Action("actionEditableRedo"))->isVisible());
    const QImage shot = m_pPreview->grab().toImage();
    QVERIFY(!shot.isNull());
    const QString strFolder = qEnvironmentVariable("VOG_SCREENSHOT_DIR", QDir::tempPath());
    QVERIFY(QDir().mkpath(strFolder));
    const QString strPath = QDir(strFolder).filePath("preview-edit-" + QGuiApplication::platformName() + ".png");
    QVERIFY2(shot.save(strPath), qPrintable(strPath));
}

QTEST_MAIN(TestPreviewEdit)
#include "tst_previewedit.moc"
