// The task viewer window: which tasks it lists, in which order and with which
// texts, read back from the table widget; and the program's single instance,
// which follows the service of a later start.

#include "CTaskViewerWin.h"
#include "VogDB.h"
#include "testsupport.h"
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
// starts the viewer with that service: the one viewer that runs shows it.
void TestTaskViewerWin::laterStartShowsItsService()
{
    QVERIFY(ViewerTest::SeedStore({{"w1", kServiceA, CRequestInfo::Waiting, 0, At(1)},
                                   {"b1", kServiceB, CRequestInfo::Waiting, 0, At(2)},
                                   {"b2", kServiceB, CRequestInfo::Completed, 0, At(3)}}));
    QProcess first;
    first.start(QStringLiteral(VOG_TASKVIEWER_PROGRAM), {kServiceA});
    QVERIFY(first.waitForStarted(kWaitMs));
    QByteArray firstLog;
    auto waitForLog = [&first, &firstLog](const QByteArray& line) {
        QDeadlineTimer deadline(kWaitMs);
        while (!firstLog.contains(line) && first.state() == QProcess::Running && !deadline.hasExpired()) {
            first.waitForReadyRead(100);
            firstLog += first.readAllStandardError();
        }
        return firstLog.contains(line);
    };
    QVERIFY2(waitForLog("The task viewer shows 1 tasks of service " + kServiceA.toUtf8() + '.'), firstLog.constData());

    QProcess second;
    second.start(QStringLiteral(VOG_TASKVIEWER_PROGRAM), {kServiceB});
    QVERIFY(second.waitForFinished(kWaitMs));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(second.readAllStandardError().contains("already running."));
    QVERIFY2(waitForLog("The task viewer shows 2 tasks of service " + kServiceB.toUtf8() + '.'), firstLog.constData());
    QCOMPARE(first.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    QVERIFY(first.waitForFinished(kWaitMs));
}

QTEST_MAIN(TestTaskViewerWin)
#include "tst_taskviewerwin.moc"
