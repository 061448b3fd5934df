// The task viewer window: which tasks it lists, in which order and with which
// texts, read back from the table widget; and the program's single instance,
// which follows the service of a later start and comes forward for it.

#include "CTaskViewerWin.h"
#include "VogDB.h"
#include "clientwindows.h"
#include "testsupport.h"
#include "traydisplay.h"
#include "viewertestutil.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QHeaderView>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <signal.h>

using ViewerTest::SeedTask;

namespace {

const QString kServiceA = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const QString kServiceB = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
constexpr int kWaitMs = 15000;

QDateTime At(int nSecond, int nMs = 0)
{
    return QDateTime(QDate(2024, 3, 5), QTime(14, 7, nSecond, nMs));
}

// Every row as "number|type|status|start time".
QStringList TableRows(const QTableWidget& table)
{
    QStringList rows;
    for (int nRow = 0; nRow < table.rowCount(); ++nRow) {
        QStringList cells;
        for (int nColumn = 0; nColumn < table.columnCount(); ++nColumn)
            cells << (table.item(nRow, nColumn) ? table.item(nRow, nColumn)->text() : QStringLiteral("<none>"));
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// A vogTaskViewer process, ended when it goes, and what it logged.
class ViewerProcess
{
public:
    explicit ViewerProcess(const QStringList& arguments,
                           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(VOG_TASKVIEWER_PROGRAM), arguments);
    }
    ~ViewerProcess()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
        m_process.waitForFinished(kWaitMs);
    }
    QProcess& Process() { return m_process; }
    QByteArray Log() const { return m_log; }

    // Waits until the viewer has logged the line (nTimes times); false when
    // it ended or the wait ran out.
    bool WaitForLog(const QByteArray& line, int nTimes = 1)
    {
        QDeadlineTimer deadline(kWaitMs);
        while (m_log.count(line) < nTimes && m_process.state() == QProcess::Running && !deadline.hasExpired()) {
            m_process.waitForReadyRead(100);
            m_log += m_process.readAllStandardError();
        }
        return m_log.count(line) >= nTimes;
    }

private:
    QProcess m_process;
    QByteArray m_log;
};

// Where the window stands among those on the screen, the lowest 0; -1 when it is not there.
int StackingPlace(const QString& strWindow)
{
    return ClientTest::StackedWindows().indexOf(strWindow);
}

}  // namespace

class TestTaskViewerWin : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void listsOwnServiceInGroupOrder();
    void windowAndHeader();
    void noServiceShowsHeaderOnly();
    void refreshButtonShowsNewTasks();
    void freshStoreShowsNothing();
    void laterStartShowsItsService();
    void laterStartBringsWindowForward();
};

void TestTaskViewerWin::init()
{
    QDir(VogDB::DefaultFolder()).removeRecursively();
}

void TestTaskViewerWin::listsOwnServiceInGroupOrder()
{
    QVERIFY(ViewerTest::SeedStore({
        {"w1", kServiceA, CRequestInfo::Waiting, 0, At(1)},
        {"b1", kServiceB, CRequestInfo::Waiting, 0, At(2)},
        {"d1", kServiceA, CRequestInfo::Completed, 1, At(3)},
        {"w2", kServiceA, CRequestInfo::Waiting, 1, At(9, 123)},
        {"", kServiceA, CRequestInfo::Waiting, 0, At(4)},   // no task identifier: neither shown nor counted
        {"f1", kServiceA, CRequestInfo::Failed, 0, At(5)},
        {"c1", kServiceA, CRequestInfo::Cancelled, 0, At(6)},
        {"p1", kServiceA, CRequestInfo::Printed, 1, At(7)},
        {"r1", kServiceA, CRequestInfo::Running, 1, At(8)},
        {"w3", kServiceA, CRequestInfo::Waiting, 2, QDateTime()},
        {"d2", kServiceA, CRequestInfo::Completed, 0, At(10)},
        {"b2", kServiceB, CRequestInfo::Completed, 0, At(11)},
    }));

    CTaskViewerWin window;
    window.SetServiceUUID(kServiceA);
    window.showNormal();
    window.UpdateDisplay();
    auto* pTable = window.findChild<QTableWidget*>(QStringLiteral("tableWidget"));
    QVERIFY(pTable);

    // Waiting, running, done, failed; newest first within a group.
    QCOMPARE(TableRows(*pTable), (QStringList{
                                     "1|打印预览|等待中|",
                                     "2|打印预览|等待中|2024-03-05 14:07:09.123",
                                     "3|打印|等待中|2024-03-05 14:07:01.000",
                                     "4|打印预览|正在进行|2024-03-05 14:07:08.000",
                                     "5|打印|已完成|2024-03-05 14:07:10.000",
                                     "6|打印预览|已完成|2024-03-05 14:07:03.000",
                                     "7|打印|失败|2024-03-05 14:07:05.000",
                                 }));
    const QStringList tasksByRow{"w3", "w2", "w1", "r1", "d2", "d1", "f1"};
    for (int nRow = 0; nRow < pTable->rowCount(); ++nRow) {
        for (int nColumn = 0; nColumn < pTable->columnCount(); ++nColumn) {
            const QTableWidgetItem* pItem = pTable->item(nRow, nColumn);
            QCOMPARE(pItem->data(Qt::UserRole).toString(), tasksByRow[nRow]);
            QCOMPARE(pItem->textAlignment(), 33);
        }
    }
    QVERIFY(window.grab().save(QDir::current().filePath(QStringLiteral("taskviewer-window.png"))));
}

void TestTaskViewerWin::windowAndHeader()
{
    CTaskViewerWin window;
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("打印服务"));
    QCOMPARE(window.size(), QSize(480, 640));
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QVERIFY(!window.windowIcon().isNull());
    QVERIFY(window.findChild<QCheckBox*>(QStringLiteral("autoRefresh"))->isHidden());
    QCOMPARE(window.findChild<QPushButton*>(QStringLiteral("manualRefresh"))->text(), QStringLiteral("刷新"));

    auto* pTable = window.findChild<QTableWidget*>(QStringLiteral("tableWidget"));
    QStringList labels;
    for (int nColumn = 0; nColumn < pTable->columnCount(); ++nColumn) {
        const QTableWidgetItem* pHeader = pTable->horizontalHeaderItem(nColumn);
        labels << pHeader->text();
        QVERIFY(pHeader->font().bold());
        QCOMPARE(pHeader->font().pointSize(), 10);
        QCOMPARE(pHeader->foreground().color(), QColor(Qt::blue));
    }
    QCOMPARE(labels, (QStringList{"序号", "任务类型", "任务状态", "开始时间"}));
    QVERIFY(pTable->verticalHeader()->isHidden());
    QVERIFY(pTable->horizontalHeader()->stretchLastSection());
    QCOMPARE(pTable->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(pTable->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(pTable->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!pTable->isSortingEnabled());
    QVERIFY(pTable->alternatingRowColors());
}

void TestTaskViewerWin::noServiceShowsHeaderOnly()
{
    QVERIFY(ViewerTest::SeedStore({{"w1", kServiceA, CRequestInfo::Waiting, 0, At(1)}}));
    CTaskViewerWin window;
    window.show();
    window.UpdateDisplay();
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("manualRefresh")), Qt::LeftButton);
    auto* pTable = window.findChild<QTableWidget*>(QStringLiteral("tableWidget"));
    QCOMPARE(pTable->rowCount(), 0);
    QCOMPARE(pTable->columnCount(), 4);
}

void TestTaskViewerWin::refreshButtonShowsNewTasks()
{
    QVERIFY(ViewerTest::SeedStore({{"w1", kServiceA, CRequestInfo::Waiting, 0, At(1)}}));
    CTaskViewerWin window;
    window.SetServiceUUID(kServiceA);
    window.show();
    window.UpdateDisplay();
    auto* pTable = window.findChild<QTableWidget*>(QStringLiteral("tableWidget"));
    QCOMPARE(TableRows(*pTable), QStringList{"1|打印|等待中|2024-03-05 14:07:01.000"});

    // The task started meanwhile, and another arrived; nothing refreshes by itself.
    {
        VogDB db;
        QVERIFY(db.Open());
        CRequestInfo info;
        info.setTaskUUID(QStringLiteral("w1"));
        info.SetReqPrintStatus(CRequestInfo::Running);
        info.SetStartTime(At(20));
        QVERIFY(db.UpdateRequestInfo(info));
    }
    QVERIFY(ViewerTest::SeedStore({{"w2", kServiceA, CRequestInfo::Waiting, 1, At(21)}}));
    QCOMPARE(pTable->rowCount(), 1);

    auto* pButton = window.findChild<QPushButton*>(QStringLiteral("manualRefresh"));
    QTest::mouseClick(pButton, Qt::LeftButton);
    QCOMPARE(TableRows(*pTable), (QStringList{"1|打印预览|等待中|2024-03-05 14:07:21.000",
                                              "2|打印|正在进行|2024-03-05 14:07:20.000"}));
    QVERIFY(pButton->isEnabled());
}

void TestTaskViewerWin::freshStoreShowsNothing()
{
    // The service never ran: the viewer makes the store, empty, and says nothing of it.
    CTaskViewerWin window;
    window.SetServiceUUID(kServiceA);
    VogTest::MessageCapture capture;
    window.UpdateDisplay();
    QCOMPARE(window.findChild<QTableWidget*>(QStringLiteral("tableWidget"))->rowCount(), 0);
    QVERIFY2(!capture.Contains(QStringLiteral("no such table")), qPrintable(capture.Messages().join('\n')));
}

// A click on the tray icon of a service started since the viewer opened
// starts the viewer with that service: the one viewer that runs shows it. A
// later start that names no service leaves the one shown.
void TestTaskViewerWin::laterStartShowsItsService()
{
    QVERIFY(ViewerTest::SeedStore({{"w1", kServiceA, CRequestInfo::Waiting, 0, At(1)},
                                   {"b1", kServiceB, CRequestInfo::Waiting, 0, At(2)},
                                   {"b2", kServiceB, CRequestInfo::Completed, 0, At(3)}}));
    ViewerProcess first({kServiceA});
    QVERIFY(first.Process().waitForStarted(kWaitMs));
    QVERIFY2(first.WaitForLog("The task viewer shows 1 tasks of service " + kServiceA.toUtf8() + '.'), first.Log().constData());

    QProcess second;
    second.start(QStringLiteral(VOG_TASKVIEWER_PROGRAM), {kServiceB});
    QVERIFY(second.waitForFinished(kWaitMs));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(second.readAllStandardError().contains("already running."));
    const QByteArray shownB = "The task viewer shows 2 tasks of service " + kServiceB.toUtf8() + '.';
    QVERIFY2(first.WaitForLog(shownB), first.Log().constData());
    QCOMPARE(first.Process().state(), QProcess::Running);

    QProcess namingNone;
    namingNone.start(QStringLiteral(VOG_TASKVIEWER_PROGRAM), QStringList());
    QVERIFY(namingNone.waitForFinished(kWaitMs));
    QCOMPARE(namingNone.exitCode(), 0);
    QVERIFY2(first.WaitForLog(shownB, 2), first.Log().constData());
}

// The viewer started while no service runs shows no task. A click on the
// tray icon of a service started since (a later start with its identifier)
// hands it that service, and its window comes forward over the window that
// covered it (on an X server of the test's own, where no window manager
// stacks the windows but the programs themselves).
void TestTaskViewerWin::laterStartBringsWindowForward()
{
    QVERIFY(ViewerTest::SeedStore({{"b1", kServiceB, CRequestInfo::Waiting, 0, At(2)},
                                   {"b2", kServiceB, CRequestInfo::Completed, 0, At(3)}}));
    VogTest::TrayDisplay display;
    QString strError;
    QVERIFY2(display.Start(strError), qPrintable(strError));
    QProcessEnvironment onDisplay = QProcessEnvironment::systemEnvironment();
    onDisplay.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    ViewerProcess first({}, onDisplay);
    QVERIFY(first.Process().waitForStarted(kWaitMs));
    QStringList windows;
    QTRY_VERIFY_WITH_TIMEOUT(!(windows = ClientTest::VisibleWindows(first.Process().processId())).isEmpty(), kWaitMs);
    const QString strViewer = windows.first();
    // The empty print preview covers it.
    QProcess cover;
    cover.setProcessEnvironment(onDisplay);
    cover.start(QStringLiteral(VOG_PRINTER_PROGRAM), QStringList());
    const auto endCover = qScopeGuard([&cover] {
        cover.kill();
        cover.waitForFinished(kWaitMs);
    });
    QTRY_VERIFY_WITH_TIMEOUT(!(windows = ClientTest::VisibleWindows(cover.processId())).isEmpty(), kWaitMs);
    const QString strCover = windows.first();
    QTRY_VERIFY_WITH_TIMEOUT(StackingPlace(strCover) > StackingPlace(strViewer), kWaitMs);
    QVERIFY(!first.Log().contains("The task viewer shows"));

    QProcess second;
    second.setProcessEnvironment(onDisplay);
    second.start(QStringLiteral(VOG_TASKVIEWER_PROGRAM), {kServiceB});
    QVERIFY(second.waitForFinished(kWaitMs));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(first.WaitForLog("The task viewer shows 2 tasks of service " + kServiceB.toUtf8() + '.'), first.Log().constData());
    QTRY_VERIFY_WITH_TIMEOUT(StackingPlace(strViewer) > StackingPlace(strCover), kWaitMs);
}

QTEST_MAIN(TestTaskViewerWin)
#include "tst_taskviewerwin.moc"
