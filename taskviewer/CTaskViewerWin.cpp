/*
 * Shows the stored tasks of one service in a table and saves a chosen task's record to a file.
 * SetServiceUUID has to come before a refresh, which does nothing while the id is empty. A refresh
 * reads the tasks of each status from the database into a list of its own and then fills the table
 * from these lists, group after group. The cells carry their task's id, and saving uses it to read
 * the record from the database again instead of taking it from the lists.
 */
#include "CTaskViewerWin.h"

#include "TaskRecordFile.h"
#include "VogDB.h"
#include "ui_CTaskViewerWin.h"

#include <QAction>
#include <QBrush>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFont>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

namespace {

// The order has to match the texts that AddTaskRow puts together.
const QStringList kHeaderLabels{QStringLiteral("序号"), QStringLiteral("任务类型"), QStringLiteral("任务状态"),
                                QStringLiteral("开始时间")};
constexpr int kFixedWidth = 480;
constexpr int kFixedHeight = 640;
constexpr int kHeaderFontWeight = 75;
constexpr int kHeaderFontPoints = 10;

// The groups of the table, top to bottom.
const CRequestInfo::EmPrintStatus kGroupOrder[] = {CRequestInfo::Waiting, CRequestInfo::Running,
                                                   CRequestInfo::Completed, CRequestInfo::Failed};

// Decides both the row count and which rows are filled; if the two used different tests, blank
// rows would appear or tasks would be lost. A record without a task id could not be saved from the
// menu either.
bool IsListed(const CRequestInfo& info)
{
    return !info.getServiceUUID().isEmpty() && !info.getTaskUUID().isEmpty();
}

}  // namespace

CTaskViewerWin::CTaskViewerWin(QWidget* pParent)
    : QMainWindow(pParent)
    , m_pUi(std::make_unique<Ui::CTaskViewerWin>())
    , m_pCompletedTasks(std::make_unique<CReqInfoVector>())
    , m_pFailedTasks(std::make_unique<CReqInfoVector>())
    , m_pRunningTasks(std::make_unique<CReqInfoVector>())
    , m_pWaitingTasks(std::make_unique<CReqInfoVector>())
{
    m_pUi->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    CreateTableWidget();
    setFixedSize(kFixedWidth, kFixedHeight);
    m_pUi->autoRefresh->hide();
    CreateContextMenu();
}

// Defaulted here, where the ui header makes Ui::CTaskViewerWin a complete type; unique_ptr cannot
// delete it where it is only forward-declared.
CTaskViewerWin::~CTaskViewerWin() = default;

void CTaskViewerWin::SetServiceUUID(const QString& strServiceUUID)
{
    m_strServiceUUID = strServiceUUID;
}

void CTaskViewerWin::UpdateDisplay()
{
    ProcViewEvent();
}

void CTaskViewerWin::CreateTableWidget()
{
    QTableWidget* pTable = m_pUi->tableWidget;
    if (!pTable)
        return;
    pTable->setColumnCount(kHeaderLabels.size());
    pTable->setHorizontalHeaderLabels(kHeaderLabels);
    for (int nColumn = 0; nColumn < pTable->columnCount(); ++nColumn) {
        QTableWidgetItem* pHeader = pTable->horizontalHeaderItem(nColumn);
        QFont font = pHeader->font();
        font.setBold(true);
        font.setWeight(kHeaderFontWeight);
        font.setPointSize(kHeaderFontPoints);
        pHeader->setFont(font);
        pHeader->setForeground(QBrush(Qt::blue));
    }
    QHeaderView* pHorizontal = pTable->horizontalHeader();
    pHorizontal->setSectionResizeMode(QHeaderView::ResizeToContents);
    pHorizontal->setStretchLastSection(true);
    pHorizontal->setStyleSheet(QStringLiteral(
        "QHeaderView::section {background-color:lightblue;color: black;padding-left: 4px;border: 1px solid #6c6c6c;}"));
    pTable->setAlternatingRowColors(true);
    QHeaderView* pVertical = pTable->verticalHeader();
    pVertical->setHidden(true);
    pVertical->setSectionResizeMode(QHeaderView::ResizeToContents);
    pVertical->setStyleSheet(QStringLiteral(
        "QHeaderView::section {  background-color:skyblue;color: black;padding-left: 4px;border: 1px solid #6c6c6c}"));
    // With one whole row selected at a time, all selected cells belong to the same task, so
    // on_saveAsToLocal may take the first one.
    pTable->setSelectionMode(QAbstractItemView::SingleSelection);
    pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pTable->setShowGrid(true);
}

void CTaskViewerWin::CreateContextMenu()
{
    QTableWidget* pTable = m_pUi->tableWidget;
    // The table emits customContextMenuRequested only under this policy.
    pTable->setContextMenuPolicy(Qt::CustomContextMenu);
    m_pContextMenu = new QMenu(pTable);
    m_pSaveAsAction = new QAction(QStringLiteral("另存为..."), this);
    m_pContextMenu->addAction(m_pSaveAsAction);
    // The action is created after setupUi has linked slots by name, so it needs a connection of
    // its own.
    connect(m_pSaveAsAction, &QAction::triggered, this, &CTaskViewerWin::on_saveAsToLocal);
    connect(pTable, &QTableWidget::customContextMenuRequested, this,
            &CTaskViewerWin::on_customContextMenuRequested);
}

void CTaskViewerWin::ProcViewEvent()
{
    // Drops a call that arrives while a refresh is under way on the same thread; a plain bool is
    // no lock between threads.
    if (m_bRefreshing)
        return;
    m_bRefreshing = true;
    ProcViewEvent_Inner();
    m_bRefreshing = false;
}

void CTaskViewerWin::on_manualRefresh_clicked()
{
    m_pUi->manualRefresh->setEnabled(false);
    ProcViewEvent_Inner();
    m_pUi->manualRefresh->setEnabled(true);
}

void CTaskViewerWin::on_autoRefresh_stateChanged(int nState)
{
    if (nState == Qt::Checked)
        m_pUi->manualRefresh->setEnabled(false);
    else if (nState == Qt::Unchecked)
        m_pUi->manualRefresh->setEnabled(true);
}

// The list stays owned by the window. Null means a status that has no group in the table.
CReqInfoVector* CTaskViewerWin::ListOf(CRequestInfo::EmPrintStatus emStatus) const
{
    switch (emStatus) {
    case CRequestInfo::Waiting:
        return m_pWaitingTasks.get();
    case CRequestInfo::Running:
        return m_pRunningTasks.get();
    case CRequestInfo::Completed:
        return m_pCompletedTasks.get();
    case CRequestInfo::Failed:
        return m_pFailedTasks.get();
    default:
        return nullptr;
    }
}

bool CTaskViewerWin::ReadInfoFromSqlDB(const QString& strServiceUUID, CRequestInfo::EmPrintStatus emStatus)
{
    if (strServiceUUID.isEmpty())
        return false;
    VogDB db;
    if (!db.Open())
        return false;   // the store has logged why
    bool bOk = true;
    if (CReqInfoVector* pList = ListOf(emStatus)) {
        // Cleared only once the store is open: when Open fails, the list still holds the previous
        // refresh's tasks, so callers have to go by the result and not by the list.
        pList->clear();
        bOk = db.ReadRequestInfoByPrintStatus(*pList, strServiceUUID, emStatus);
    }
    db.Close();
    return bOk;
}

void CTaskViewerWin::ProcViewEvent_Inner()
{
    if (m_strServiceUUID.isEmpty())
        return;
    QTableWidget* pTable = m_pUi->tableWidget;
    // Going from the last row up keeps the indexes of the rows still to be removed valid.
    for (int nRow = pTable->rowCount() - 1; nRow >= 0; --nRow)
        pTable->removeRow(nRow);

    // Holds pointers, not copies; they stay valid because the lists live as long as the window and
    // are refilled, not replaced.
    QVector<const CReqInfoVector*> groups;
    int nRows = 0;
    for (const CRequestInfo::EmPrintStatus emStatus : kGroupOrder) {
        if (!ReadInfoFromSqlDB(m_strServiceUUID, emStatus))
            continue;   // a group whose read failed shows no rows
        // Not null, as ListOf has a case for each of the four statuses in kGroupOrder.
        const CReqInfoVector* pList = ListOf(emStatus);
        groups << pList;
        nRows += std::count_if(pList->cbegin(), pList->cend(),
                               [](const std::shared_ptr<CRequestInfo>& pInfo) { return IsListed(*pInfo); });
    }
    // The rows must exist before setItem can place cells in them, hence the count ahead of the
    // fill. Two waiting and three completed tasks, one of these without a task id, make 4 rows.
    pTable->setRowCount(nRows);
    pTable->setColumnCount(kHeaderLabels.size());
    pTable->resizeRowsToContents();

    int nRow = 0;
    for (const CReqInfoVector* pList : groups) {
        for (const std::shared_ptr<CRequestInfo>& pInfo : *pList) {
            if (!IsListed(*pInfo))
                continue;
            // nRow advances only for listed tasks and runs on across the groups, so the numbers
            // shown have no gaps and do not restart with a new group.
            AddTaskRow(nRow++, *pInfo);
        }
    }
    // Tells which service's tasks a person sees; tests read it too.
    qInfo().noquote() << QStringLiteral("The task viewer shows %1 tasks of service %2.").arg(nRows).arg(m_strServiceUUID);
}

void CTaskViewerWin::AddTaskRow(int nRow, const CRequestInfo& info)
{
    // One text for each column. Mode 0 reads as printing, any other value as print preview.
    const QStringList texts{
        QString::number(nRow + 1),
        info.GetTaskMode() == 0 ? QStringLiteral("打印") : QStringLiteral("打印预览"),
        info.GetStatusString(),
        TaskRecordFile::ShownTime(info.GetStartTime()),
    };
    for (int nColumn = 0; nColumn < texts.size(); ++nColumn) {
        auto* pItem = new QTableWidgetItem(texts[nColumn]);
        pItem->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Stored in all cells of the row, so that whichever selected cell comes first leads to the
        // task.
        pItem->setData(Qt::UserRole, info.getTaskUUID());
        // The table takes ownership of the item and deletes it with the row.
        m_pUi->tableWidget->setItem(nRow, nColumn, pItem);
    }
}

// Opens nothing without a selected row, as saving needs one to know the task.
void CTaskViewerWin::on_customContextMenuRequested(QPoint)
{
    // The menu opens where the mouse is, not at the point the signal carries.
    if (m_pContextMenu && m_pSaveAsAction && !m_pUi->tableWidget->selectedItems().isEmpty())
        m_pContextMenu->exec(QCursor::pos());
}

void CTaskViewerWin::on_saveAsToLocal()
{
    const QList<QTableWidgetItem*> selected = m_pUi->tableWidget->selectedItems();
    if (selected.isEmpty())
        return;
    const QVariant taskData = selected.first()->data(Qt::UserRole);
    const QString strTaskUUID = taskData.isValid() ? taskData.toString() : QString();
    if (strTaskUUID.isEmpty())
        return;
    // Read afresh, because the task may have changed its status since the table was filled and the
    // file is to show the present state.
    CRequestInfo info = ReadReqInfoByTaskID(strTaskUUID);
    if (info.getTaskUUID().isEmpty())
        return;   // gone from the store since the refresh, or the store failed
    const QString strPath = QFileDialog::getSaveFileName(
        this, QStringLiteral("另存为本地文件"),
        QDir(TaskRecordFile::ProposedFolder()).filePath(TaskRecordFile::ProposedName(info)));
    // An empty path means that the user cancelled the dialog.
    if (strPath.isEmpty())
        return;
    WritePrintInfo2LocalFileEx(strPath, info);
}

CRequestInfo CTaskViewerWin::ReadReqInfoByTaskID(const QString& strTaskUUID)
{
    CRequestInfo info;
    if (strTaskUUID.isEmpty())
        return info;
    VogDB db;
    if (!db.Open())
        return info;
    // A record of its own takes the read and is copied only on success, so whatever a failed read
    // left in it does not reach the caller, who gets the defaults.
    auto pRead = std::make_shared<CRequestInfo>();
    if (db.ReadRequestInfo(pRead, QStringLiteral("TaskUUID = ?"), {strTaskUUID}))
        info = *pRead;
    db.Close();
    return info;
}

void CTaskViewerWin::WritePrintInfo2LocalFileEx(const QString& strPath, CRequestInfo& info)
{
    // The record is written before the box opens, so the text can report the outcome; the path
    // replaces %1 in either text.
    const bool bWritten = TaskRecordFile::Write(strPath, info);
    const QString strText = bWritten ? QStringLiteral("另存为本地文件【%1】成功！") : QStringLiteral("另存为本地文件【%1】失败！");
    QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), strText.arg(strPath), QMessageBox::Ok, this);
    box.setDefaultButton(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    // Blocks until the user closes the box, so the caller gets control back only then.
    box.exec();
}
