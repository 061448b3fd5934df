#pragma once
// The task viewer's window: the tasks one service instance stored, in one table
// grouped as waiting, running, done and failed, refreshed on request; a task's
// record can be saved from the table's context menu.

#include "CRequestInfo.h"

#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <QVector>
#include <memory>

class QAction;
class QMenu;
class QTableWidget;
namespace Ui {
class CTaskViewerWin;
}

using CReqInfoVector = QVector<std::shared_ptr<CRequestInfo>>;

class CTaskViewerWin : public QMainWindow
{
    Q_OBJECT
public:
    explicit CTaskViewerWin(QWidget* pParent = nullptr);
    ~CTaskViewerWin() override;

    void SetServiceUUID(const QString& strServiceUUID);
    // Refreshes the table unless a refresh is already running.
    void UpdateDisplay();

    // The saved record of one task; the defaults when it is not in the store.
    CRequestInfo ReadReqInfoByTaskID(const QString& strTaskUUID);
    // Writes the record file and tells the user how it went.
    void WritePrintInfo2LocalFileEx(const QString& strPath, CRequestInfo& info);

private slots:
    void on_manualRefresh_clicked();
    void on_autoRefresh_stateChanged(int nState);
    void on_customContextMenuRequested(QPoint pos);
    void on_saveAsToLocal();

private:
    void ProcViewEvent();
    void ProcViewEvent_Inner();
    bool ReadInfoFromSqlDB(const QString& strServiceUUID, CRequestInfo::EmPrintStatus emStatus);
    CReqInfoVector* ListOf(CRequestInfo::EmPrintStatus emStatus) const;
    void CreateTableWidget();
    void CreateContextMenu();
    void AddTaskRow(int nRow, const CRequestInfo& info);

    std::unique_ptr<Ui::CTaskViewerWin> m_pUi;
    std::unique_ptr<CReqInfoVector> m_pCompletedTasks;
    std::unique_ptr<CReqInfoVector> m_pFailedTasks;
    std::unique_ptr<CReqInfoVector> m_pRunningTasks;
    std::unique_ptr<CReqInfoVector> m_pWaitingTasks;
    bool m_bRefreshing = false;
    QString m_strServiceUUID;
    QMenu* m_pContextMenu = nullptr;     // child of the table
    QAction* m_pSaveAsAction = nullptr;  // child of the window
};
