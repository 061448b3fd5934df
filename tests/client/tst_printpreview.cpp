// The preview window: toolbar order, zoom buttons and zoom box, paging by the
// navigation actions and the page box, the task states its paints and its end
// write, a print that cannot start, its first size on a small screen, and a
// picture of the window as shown.

#include "CRequestInfo.h"
#include "MPrintPreviewWidget.h"
#include "PrintObject/Paper.h"
#include "PrintObject/PrintReport.h"
#include "PrintPreview.h"
#include "VogDB.h"
#include "dialogtestutil.h"
#include "modalscript.h"
#include "privatescheduler.h"
#include "render/service/PrintRenderService.h"
#include "rendertestutil.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <cups/cups.h>

#include <cerrno>
#include <cstring>
#include <memory>

using namespace RenderTest;

// A case works on the window made by init(), and lends it pages through LendPages() when it needs
// them. The fixture keeps the renderer and the report itself, because the window gets the report
// as a bare pointer, so the report has to outlive the window.
class TestPrintPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void toolbarOrder_data();
    void toolbarOrder();
    void zoom_data();
    void zoom();
    void navigation_data();
    void navigation();
    void pageBox_data();
    void pageBox();
    void errorPageLeavesZoom();
    void paintAndCloseWriteStates();
    void printThatCannotStart_data();
    void printThatCannotStart();
    void firstSizeFitsTheScreen();
    void screenshot();

private:
    // Lends a renderer over nPages numbered pages, on page nCurrent.
    void LendPages(int nPages, int nCurrent);
    // The helpers look widgets and actions up by object name or type in the current window. Their
    // pointers end with m_pPreview, so a case must not use one after it resets the window.
    QToolBar* ToolBar() const { return m_pPreview->findChild<QToolBar*>("toolBar"); }
    QAction* Action(const char* pszName) const { return m_pPreview->findChild<QAction*>(pszName); }
    void Click(const char* pszAction);
    QComboBox* ZoomBox() const { return ToolBar()->findChild<QComboBox*>(); }
    // findChild() prefers a direct child of the toolbar to a deeper one. That is why this gives
    // the page box and not the line edit inside the editable zoom box.
    QLineEdit* PageBox() const { return ToolBar()->findChild<QLineEdit*>(); }
    QLabel* PageLabel() const { return ToolBar()->findChild<QLabel*>(); }
    QString SeedTask();

    // A member of the fixture and not a local of initTestCase(), so that the scheduler object
    // lives through all the cases.
    VogTest::PrivateScheduler m_noPrinters;
    std::unique_ptr<PrintPreview> m_pPreview;
    std::shared_ptr<PrintRenderService> m_pRender;
    std::shared_ptr<PrintReport> m_pReport;
};

void TestPrintPreview::initTestCase()
{
    // Before the first printer is made: a scheduler without any queue, as on
    // a machine without printers, whatever this machine has.
    QString strError;
    QVERIFY2(m_noPrinters.Start(VogTest::PrivateScheduler::Queues::None, strError), qPrintable(strError));
    // libcups takes its default server from this variable. printThatCannotStart() relies on it
    // too: after pointing CUPS elsewhere, it comes back to this server with
    // cupsSetServer(nullptr).
    qputenv("CUPS_SERVER", m_noPrinters.Server().toLocal8Bit());
}

void TestPrintPreview::init()
{
    // A new window for each case, so zoom, editing and disabled actions of one case do not reach
    // the next.
    m_pPreview = std::make_unique<PrintPreview>();
}

void TestPrintPreview::cleanup()
{
    // The window goes first, while the report it points to still exists. Cases that closed the
    // window themselves have left an empty pointer, on which reset() does nothing.
    m_pPreview.reset();
    m_pRender.reset();
    m_pReport.reset();
}

void TestPrintPreview::LendPages(int nPages, int nCurrent)
{
    QVector<std::shared_ptr<Page>> pages;
    // Page numbers count from 1 here and in setPageCurrent(), so LendPages(3, 1) shows the page
    // with the text "page 1".
    for (int i = 1; i <= nPages; ++i)
        pages << PageOf({MakeText(QStringLiteral("page %1").arg(i), QRect(80, 80, 300, 40))});
    m_pReport = ReportOf(pages);
    m_pRender = std::make_shared<PrintRenderService>();
    SetUpRenderer(*m_pRender, m_pReport, nPages);
    m_pRender->setPrintMode(false);
    m_pRender->setPageCurrent(nCurrent);
    m_pPreview->setPaper(m_pRender->getPaper());
    m_pPreview->setPrintReport(m_pReport.get());
    m_pPreview->setPrintRender(m_pRender);
    // Comes last, when the window has its paper, report and renderer. A new window shows "0" and "
    // / 0"; after this call navigation() expects the lent page and count, such as "1" and " / 3".
    m_pPreview->UpdatePagingSomething();
}

void TestPrintPreview::Click(const char* pszAction)
{
    // A real mouse click on the tool button, not a trigger() of the action, so a disabled button
    // does not react, just as for a user.
    QWidget* pButton = ToolBar()->widgetForAction(Action(pszAction));
    // A failed check returns from Click() alone. The calling case runs on with the failure already
    // recorded.
    QVERIFY2(pButton, pszAction);
    QTest::mouseClick(pButton, Qt::LeftButton);
}

// Stores a task row with fresh ids and empty JSON parameters and returns its task id. QVERIFY
// cannot be used in a function that returns a value, so a failure gives an empty string, which the
// callers check.
QString TestPrintPreview::SeedTask()
{
    VogDB db;
    CRequestInfo info;
    info.setTaskUUID(CreateUUID());
    info.setServiceUUID(CreateUUID());
    info.SetReqParams("{}");
    if (!db.Open() || !db.InitRequestInfoTable() || !db.WriteRequestInfo(info))
        return QString();
    db.Close();
    return info.getTaskUUID();
}

void TestPrintPreview::toolbarOrder_data()
{
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("order");

    // The notation of the expected order: "|" is a separator, a class name is an embedded widget,
    // plain text is a visible action, and text in parentheses is an action that is present but
    // hidden.
    const QStringList head{"打印", "页面设置", "导出", "|", "首页", "上一页", "QLineEdit", "QLabel", "下一页", "尾页", "|",
                           "放大", "缩小", "QComboBox"};
    QTest::newRow("template") << false << false << head + QStringList{"|", "刷新", "(本地文件)", "|"};
    QTest::newRow("template, editing allowed")
        << true << false << head + QStringList{"|", "刷新", "(本地文件)", "|", "编辑"};
    // The refresh action and the separator before it are absent here, not in parentheses:
    // hideRefresh() has to take both out of the toolbar's action list, since hiding them would
    // still leave entries in the list seen below.
    QTest::newRow("finished result") << false << true << head + QStringList{"(本地文件)", "|"};
}

void TestPrintPreview::toolbarOrder()
{
    QFETCH(bool, editable);
    QFETCH(bool, result);
    QFETCH(QStringList, order);

    m_pPreview->SetEditable(editable);
    if (result)
        m_pPreview->hideRefresh();
    QStringList seen;
    for (QAction* pAction : ToolBar()->actions()) {
        // Separators are sorted out first, because the toolbar has a widget for them as well,
        // which the next branch would list by its class name. Ordinary actions have a QToolButton
        // and fall through to their text.
        if (pAction->isSeparator())
            seen << "|";
        else if (QWidget* pWidget = ToolBar()->widgetForAction(pAction); pWidget && !qobject_cast<QToolButton*>(pWidget))
            seen << pWidget->metaObject()->className();
        else
            seen << (pAction->isVisible() ? pAction->iconText() : "(" + pAction->iconText() + ")");
    }
    QCOMPARE(seen, order);
    // No pages have been lent, so the count and the current page both stand at 0.
    QCOMPARE(PageLabel()->text(), QString(" / 0"));
    QCOMPARE(PageBox()->text(), QString("0"));
    QCOMPARE(ZoomBox()->currentText(), QString("100%"));
}

void TestPrintPreview::zoom_data()
{
    QTest::addColumn<QString>("typed");   // typed into the zoom box first, when not empty
    QTest::addColumn<QString>("presses"); // "+" 放大, "-" 缩小
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("factor");

    // A press moves the zoom by 25 points. Four shrinks from 100% go 75, 50, 25 and then 10, the
    // floor, as 0 would be below it. Growing from 10% lands on 25%, not on 35%.
    QTest::newRow("shrink once") << "" << "-" << "75%" << 0.75;
    QTest::newRow("shrink to the floor") << "" << "----" << "10%" << 0.1;
    QTest::newRow("floor holds") << "" << "------" << "10%" << 0.1;
    QTest::newRow("from the floor to 25%") << "" << "----+" << "25%" << 0.25;
    QTest::newRow("grow once") << "" << "+" << "125%" << 1.25;
    // Twenty steps of 25 points from 100% would make 600%, so the last ones press against the 500%
    // cap.
    QTest::newRow("cap holds") << "" << QString(20, '+') << "500%" << 5.0;
    QTest::newRow("typed 999% then grow") << "999%" << "+" << "500%" << 5.0;
    // The cap is expected when growing, not when shrinking: 999 - 25 = 974 stays above 500%. Typed
    // values are likewise not pulled to the floor, as the 0% row shows.
    QTest::newRow("typed 999% then shrink") << "999%" << "-" << "974%" << 9.74;
    QTest::newRow("typed 0%") << "0%" << "" << "0%" << 0.0;
    QTest::newRow("typed 50%") << "50%" << "" << "50%" << 0.5;
}

void TestPrintPreview::zoom()
{
    QFETCH(QString, typed);
    QFETCH(QString, presses);
    QFETCH(QString, text);
    QFETCH(double, factor);

    m_pPreview->show();
    if (!typed.isEmpty()) {
        // Selecting the old text makes the typed one replace "100%" instead of adding to it. No
        // Return follows, so the window has to take up the factor from the typing itself.
        ZoomBox()->lineEdit()->selectAll();
        QTest::keyClicks(ZoomBox()->lineEdit(), typed);
    }
    // The object names run against the effect: the rows expect actionZoomOut to enlarge the page
    // and actionZoomIn to shrink it.
    for (QChar press : presses)
        Click(press == '+' ? "actionZoomOut" : "actionZoomIn");
    QCOMPARE(ZoomBox()->currentText(), text);
    auto* pWidget = m_pPreview->findChild<MPrintPreviewWidget*>();
    QVERIFY(pWidget);
    // The absolute tolerance also fits the row that expects 0.0, where a relative comparison would
    // have no scale.
    QVERIFY2(qAbs(pWidget->zoomFactor() - factor) < 1e-4, qPrintable(QString::number(pWidget->zoomFactor())));
}

void TestPrintPreview::navigation_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("action");   // empty: look only
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("enabled");  // 首页 上一页 下一页 尾页 as 1/0

    // On the first page the two backward actions are off, on the last page the two forward ones,
    // and with a single page all four.
    QTest::newRow("3 pages, page 1") << 3 << 1 << "" << 1 << "0011";
    QTest::newRow("3 pages, page 3") << 3 << 3 << "" << 3 << "1100";
    QTest::newRow("1 page") << 1 << 1 << "" << 1 << "0000";
    QTest::newRow("next") << 3 << 1 << "actionNextPage" << 2 << "1111";
    QTest::newRow("end") << 3 << 1 << "actionEndPage" << 3 << "1100";
    QTest::newRow("previous") << 3 << 3 << "actionPreviousPage" << 2 << "1111";
    QTest::newRow("first") << 5 << 4 << "actionFirstPage" << 1 << "0011";
}

void TestPrintPreview::navigation()
{
    QFETCH(int, pages);
    QFETCH(int, start);
    QFETCH(QString, action);
    QFETCH(int, current);
    QFETCH(QString, enabled);

    // The pages are lent to a window already on show, so the box, the label and the actions have
    // to change from their empty state.
    m_pPreview->show();
    LendPages(pages, start);
    if (!action.isEmpty())
        Click(qPrintable(action));
    QCOMPARE(m_pRender->getPageCurrent(), current);
    QCOMPARE(PageBox()->text(), QString::number(current));
    QCOMPARE(PageLabel()->text(), QString(" / %1").arg(pages));
    QString seen;
    // The names stand in the order of the digits in the "enabled" column; changing one means
    // changing the other.
    for (const char* pszName : {"actionFirstPage", "actionPreviousPage", "actionNextPage", "actionEndPage"})
        seen += Action(pszName)->isEnabled() ? '1' : '0';
    QCOMPARE(seen, enabled);
}

void TestPrintPreview::pageBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("current");

    QTest::newRow("page 4") << "4" << 4;
    QTest::newRow("last page") << "5" << 5;
    // With five pages the box accepts 1 to 5. Anything outside leaves the renderer on page 2,
    // where the case starts.
    QTest::newRow("above the count does nothing") << "9" << 2;
    QTest::newRow("zero does nothing") << "0" << 2;
}

void TestPrintPreview::pageBox()
{
    QFETCH(QString, typed);
    QFETCH(int, current);

    m_pPreview->show();
    LendPages(5, 2);
    // Without the selection the typed digit would join the "2" already there, and "4" could become
    // "24".
    PageBox()->selectAll();
    QTest::keyClicks(PageBox(), typed);
    QTest::keyClick(PageBox(), Qt::Key_Return);
    QCOMPARE(m_pRender->getPageCurrent(), current);
}

void TestPrintPreview::errorPageLeavesZoom()
{
    LendPages(3, 1);
    m_pPreview->DisableFromError();
    QStringList enabled;
    // The walk takes in separators and the actions behind embedded widgets too, so one of those
    // left enabled would add an entry and fail the comparison.
    for (QAction* pAction : ToolBar()->actions()) {
        if (pAction->isEnabled())
            enabled << pAction->objectName();
    }
    QCOMPARE(enabled, (QStringList{"actionZoomOut", "actionZoomIn"}));
    // The zoom buttons stay usable while the zoom box does not, so the box is checked apart from
    // them.
    QVERIFY(!ZoomBox()->isEnabled());
    QVERIFY(!PageBox()->isEnabled());
}

// A shown page records state 5; closing the window that holds the renderer records 0.
void TestPrintPreview::paintAndCloseWriteStates()
{
    const QString strTask = SeedTask();
    QVERIFY(!strTask.isEmpty());
    LendPages(2, 1);
    // The id is set before the window is shown, so that the first paint already has a task to
    // record its state for.
    m_pRender->setTaskID(strTask);
    // Opens the store anew at each call, so a later call sees what the window has written
    // meanwhile.
    auto readState = [&strTask]() {
        auto pInfo = std::make_shared<CRequestInfo>();
        VogDB db;
        if (db.Open())
            db.ReadRequestInfo(pInfo, "TaskUUID = ?", {strTask});
        return pInfo->getStatus();
    };
    m_pPreview->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pPreview.get()));
    // The paint comes through the event loop some time after show(), hence the repeated reading.
    // After the reset below a single reading is enough: the end state has to be stored by the time
    // the window's destructor returns.
    QTRY_COMPARE(readState(), int(CRequestInfo::Printed));
    m_pPreview.reset();
    QCOMPARE(readState(), int(CRequestInfo::Completed));
}

void TestPrintPreview::printThatCannotStart_data()
{
    QTest::addColumn<bool>("printerOffered");   // false: the system's list, empty here
    QTest::addColumn<bool>("schedulerAnswers");   // false: nothing listens where the scheduler should be
    QTest::addColumn<QStringList>("presses");   // one button of each window that shows, in turn
    QTest::addColumn<QString>("message");       // %1: the scheduler's socket
    // The folder "missing" is expected not to exist, so opening the file fails with ENOENT, whose
    // system text is part of the message. The test gives its printer catalog the same path; the
    // two must stay equal.
    const QString strUnopened = QDir::temp().filePath(QStringLiteral("missing/out.pdf"));
    // Told at once: no print dialog with an empty list.
    QTest::newRow("no printer") << false << true << QStringList{"确定"}
                                << QStringLiteral("错误|打印失败：没有可用的打印机，无法开始打印");
    // %1 stays open here, because the socket's path is not known until the test has made its
    // temporary folder.
    QTest::newRow("no scheduler") << false << false << QStringList{"确定"}
                                  << QStringLiteral("错误|打印失败：无法连接打印服务器 %1");
    QTest::newRow("a printer that does not open")
        << true << true << QStringList{"打印", "确定"}
        << QStringLiteral("错误|打印失败：无法在打印设备上开始绘制：%1（%2）")
               .arg(strUnopened, QString::fromLocal8Bit(std::strerror(ENOENT)));
}

// 打印 without a printer to print on: the user is told why, and the task stays
// a shown preview without a failure, so closing the window ends it done.
void TestPrintPreview::printThatCannotStart()
{
    QFETCH(bool, printerOffered);
    QFETCH(bool, schedulerAnswers);
    QFETCH(QStringList, presses);
    QFETCH(QString, message);

    // A new, empty folder, so no socket of that name exists and a connection to it has to fail.
    QTemporaryDir nowhere;
    const QByteArray noScheduler = QFile::encodeName(nowhere.filePath(QStringLiteral("cups.sock")));
    if (!schedulerAnswers)
        cupsSetServer(noScheduler.constData());
    // CUPS_SERVER's scheduler again, however the case ends.
    const auto schedulerBack = qScopeGuard([] { cupsSetServer(nullptr); });

    const QString strTask = SeedTask();
    QVERIFY(!strTask.isEmpty());
    LendPages(2, 1);
    m_pRender->setTaskID(strTask);
    if (printerOffered) {
        auto pCatalog = std::make_shared<DialogTest::PdfPrinterCatalog>();
        pCatalog->m_printers = {DialogTest::Printer(QStringLiteral("pdf1"), QStringLiteral("PDF Writer 1"))};
        pCatalog->m_strDefault = QStringLiteral("pdf1");
        pCatalog->m_strOutput = QDir::temp().filePath(QStringLiteral("missing/out.pdf"));
        m_pPreview->setPrinterCatalog(pCatalog);
    }
    m_pPreview->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pPreview.get()));
    // Waits for the paint's own write before the row is noted. Otherwise that late write could
    // look like a change made by the failed print.
    QTRY_COMPARE(ReadTask(strTask)->getStatus(), int(CRequestInfo::Printed));
    const auto readEnd = [&strTask]() {
        const auto pRow = ReadTask(strTask);
        return QStringList{QString::number(pRow->getStatus()), pRow->GetErrorId(), pRow->GetErrorDesc()};
    };
    const QStringList shown = readEnd();

    VogTest::ModalScript script;
    // The answers are queued before the click, since the click does not return while a modal
    // window waits for its button.
    for (const QString& strButton : presses)
        script.Add(script.Press(strButton));
    Click("actionPrint");
    QVERIFY(script.Done());
    // One entry is expected even where two buttons are pressed: the error message, not the print
    // dialog. QString(message) makes a copy because replace() changes its string in place; rows
    // without %1 pass through unchanged.
    QCOMPARE(script.Seen(), QStringList{QString(message).replace(QLatin1String("%1"), QFile::decodeName(noScheduler))});

    // State, failure code and text as the shown preview had them.
    QCOMPARE(readEnd(), shown);
    m_pPreview.reset();
    QStringList done = shown;
    // Entry 0 is the state. The failure id and text keep the values noted before the print, so
    // closing may change the state and nothing else.
    done[0] = QString::number(CRequestInfo::Completed);
    QCOMPARE(readEnd(), done);
    // Checked on its own, as the comparison above would also hold if a failure text had been there
    // from the start.
    QVERIFY(done[2].isEmpty());
}

// Shown as it is where no window manager maximises it (offscreen: 800 x 600;
// Xvfb: see tst_printpreview.smallscreen), the window and its toolbar's right
// end lie within the screen's free area.
void TestPrintPreview::firstSizeFitsTheScreen()
{
    // Editing adds one more action at the toolbar's end, which makes it the longest of the forms
    // listed in toolbarOrder_data().
    m_pPreview->SetEditable(true);
    m_pPreview->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pPreview.get()));
    const QRect available = m_pPreview->screen()->availableGeometry();
    // The frame counts as well: frameGeometry() includes the title bar and borders a window
    // manager adds, which geometry() leaves out.
    const QRect window = m_pPreview->frameGeometry();
    const auto text = [](const QRect& rect) {
        return QStringLiteral("%1,%2 %3 x %4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
    };
    QVERIFY2(available.contains(window), qPrintable(text(window) + " outside " + text(available)));
    const QRect toolBar(ToolBar()->mapToGlobal(QPoint(0, 0)), ToolBar()->size());
    QVERIFY2(available.contains(toolBar), qPrintable(text(toolBar) + " outside " + text(available)));
}

void TestPrintPreview::screenshot()
{
    m_pPreview->SetEditable(true);
    LendPages(3, 1);
    m_pPreview->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(m_pPreview.get()));
    // Page 2 of 3 has pages on both sides, so the picture shows all four navigation buttons
    // enabled.
    Click("actionNextPage");
    const QImage shot = m_pPreview->grab().toImage();
    QVERIFY(!shot.isNull());
    const QString strFolder = qEnvironmentVariable("VOG_SCREENSHOT_DIR", QDir::tempPath());
    QVERIFY(QDir().mkpath(strFolder));
    // The platform's name in the file name keeps pictures from different platforms, such as
    // offscreen and xcb, from overwriting each other.
    const QString strPath = QDir(strFolder).filePath("preview-" + QGuiApplication::platformName() + ".png");
    QVERIFY2(shot.save(strPath), qPrintable(strPath));
    // The toolbar's first button shows the print icon on a light background.
    QVERIFY(ToolBar()->widgetForAction(Action("actionPrint"))->isVisible());
}

// Makes the QApplication that widgets need and runs the private slots. The moc output is included
// after it because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestPrintPreview)
#include "tst_printpreview.moc"
