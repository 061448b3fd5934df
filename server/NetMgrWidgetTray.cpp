// The tray half of the service window: the icon shows whether the endpoint
// listens and whether the last print client started; its menu opens the task
// viewer, the about box, or ends the service.

#include "NetMgrWidget.h"

#include "DetachedStart.h"
#include "SecretMask.h"
#include "about/CVOGPrinterAboutDlg.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QMap>
#include <QMenu>

#include <cstdlib>

namespace {

// The text cut after nChars characters (before a pair that would be cut in two), marked so.
QString Shortened(const QString& strText, int nChars)
{
    if (strText.size() <= nChars)
        return strText;
    const int nCut = strText.at(nChars - 1).isHighSurrogate() ? nChars - 1 : nChars;
    return strText.left(nCut) + QStringLiteral("…");
}

}  // namespace

void NetMgrWidget::InitSystemTrayIcon()
{
    m_pSysTrayIcon = new QSystemTrayIcon(this);
    const QIcon icon(QStringLiteral(":/image/connsuc.ico"));
    setWindowIcon(icon);
    m_pSysTrayIcon->setIcon(icon);
    connect(m_pSysTrayIcon, &QSystemTrayIcon::activated, this, &NetMgrWidget::on_activatedSysTrayIcon);

    m_pAboutAction = new QAction(tr("关于打印服务"), this);
    connect(m_pAboutAction, &QAction::triggered, this, &NetMgrWidget::on_aboutAction);
    m_pShowMainAction = new QAction(tr("打开主面板"), this);
    connect(m_pShowMainAction, &QAction::triggered, this, &NetMgrWidget::on_showMainAction);
    m_pExitAppAction = new QAction(tr("关闭打印服务"), this);
    connect(m_pExitAppAction, &QAction::triggered, this, &NetMgrWidget::on_exitAppAction);

    m_pTrayMenu = new QMenu(this);
    m_pTrayMenu->addAction(m_pAboutAction);
    m_pTrayMenu->addSeparator();
    m_pTrayMenu->addAction(m_pShowMainAction);
    m_pTrayMenu->addSeparator();
    m_pTrayMenu->addAction(m_pExitAppAction);
    m_pSysTrayIcon->setContextMenu(m_pTrayMenu);

    // Icon and tooltip: a port already taken shows from the first moment.
    ShowListenState();
    m_pSysTrayIcon->setVisible(true);
}

void NetMgrWidget::SyncWndIconByStatus(int nStatus)
{
    QString strPath;
    switch (nStatus) {
    case TrayListenFailed:
        strPath = QStringLiteral(":/image/connfail.ico");
        break;
    case TrayNormal:
        strPath = QStringLiteral(":/image/connsuc.ico");
        break;
    case TrayClientStartFailed:
        strPath = QStringLiteral(":/image/connerr.ico");
        break;
    default:
        return;
    }
    const QIcon icon(strPath);
    if (m_pSysTrayIcon)
        m_pSysTrayIcon->setIcon(icon);
    setWindowIcon(icon);
}

void NetMgrWidget::ShowStoreNotice(const StoreNotice& notice)
{
    switch (notice.kind) {
    case StoreNotice::MovedAside:
        ShowTrayWarning(tr("任务存储文件已损坏，已另存为 %1，并新建了任务存储。").arg(notice.strDetail));
        break;
    case StoreNotice::Refused:
        ShowTrayWarning(tr("打印服务拒绝使用任务存储：%1").arg(notice.strDetail));
        break;
    case StoreNotice::FolderSetAside: {
        const QMap<QString, QString> kinds{{QStringLiteral("vogPrinter.db"), tr("打印任务记录和页面设置")},
                                           {QStringLiteral("VogServer.ini"), tr("允许或拒绝过的网页")},
                                           {QStringLiteral("VogPrint.ini"), tr("打印机的选择")}};
        QStringList left;
        for (const QString& strName : notice.left)
            left << tr("%1（%2）").arg(kinds.value(strName), strName);
        const QString strLeft = left.isEmpty()
                                    ? tr("其中没有任务记录或设置。")
                                    : tr("留在那里的有：%1。需要时，请检查后从那里取回。").arg(left.join(tr("、")));
        QString strTasks;
        if (!notice.carried.isEmpty())
            strTasks = tr("进行中的任务已带到新的文件夹：%1。").arg(notice.carried.join(tr("、")));
        const QStringList lost = m_dispatch.TasksOfLiveClients();
        if (!notice.strNotCarried.isEmpty() && !lost.isEmpty())
            strTasks = tr("进行中的任务没能带到新的文件夹（%1），它们的结果无从得知：%2。")
                           .arg(notice.strNotCarried, lost.join(tr("、")));
        ShowTrayWarning(tr("打印服务的文件夹曾允许其他用户写入，其中的文件不再使用：整个文件夹已移到 %1，"
                           "并新建了只属于您的文件夹。%2%3")
                            .arg(notice.strDetail, strLeft, strTasks));
        break;
    }
    case StoreNotice::Unguarded:
        ShowTrayWarning(tr("系统的信号量集已用尽（/proc/sys/kernel/sem 的 SEMMNI 上限），任务存储暂时只靠 SQLite "
                           "自身的文件锁。请管理员提高该上限，或结束用尽信号量集的程序。"));
        break;
    }
}

// The log says it too: with no tray host the balloon shows nowhere.
void NetMgrWidget::ShowTrayWarning(const QString& strMessage)
{
    qWarning().noquote() << "Tray message:" << strMessage;
    if (m_pSysTrayIcon)
        m_pSysTrayIcon->showMessage(tr("打印服务"), strMessage, QSystemTrayIcon::Warning);
}

void NetMgrWidget::ReportFailedPrint(qint64 nClientPid)
{
    // A client that ended without writing its task's end (a crash, a kill)
    // left the task unfinished: it is settled now, whether or not a page waits
    // for it, and a direct print's failure is told below like any other.
    const QString strTask = m_dispatch.TaskOfClient(nClientPid);
    if (strTask.isEmpty())
        return;
    auto pTask = std::make_shared<CRequestInfo>();
    bool bAsking = false;
    if (m_dispatch.ReadTask(m_strServiceUUID, strTask, pTask) == CTaskDispatch::ReadOk) {
        // A task whose row went with its folder is told lost; one whose row
        // went otherwise (a removed store) may have ended before.
        if (pTask->getTaskUUID().isEmpty() && m_dispatch.WasLeftBehind(strTask))
            m_dispatch.StoreLostTask(m_strServiceUUID, strTask);
        else if (!pTask->getTaskUUID().isEmpty())
            bAsking = m_liveness.Settle(*pTask) == CTaskLiveness::Settled::Asking;
    }
    if (!m_dispatch.IsDirectPrintClient(nClientPid))
        return;
    if (bAsking)
        m_tasksToTell.insert(strTask);
    else
        TellPrintEnd(strTask);
}

void NetMgrWidget::JobAnswered(const QString& strTaskUUID)
{
    auto pTask = std::make_shared<CRequestInfo>();
    if (m_dispatch.ReadAnyTask(strTaskUUID, pTask))
        m_liveness.Settle(*pTask);
    if (strTaskUUID == m_strRunningTaskUUID)
        PollNow(SyncCause::ClientEnded);
    if (m_tasksToTell.remove(strTaskUUID))
        TellPrintEnd(strTaskUUID);
}

void NetMgrWidget::TellPrintEnd(const QString& strTaskUUID)
{
    CTaskDispatch::PrintEnd end;
    if (!m_dispatch.ReadPrintEnd(strTaskUUID, end))
        return;
    // The reason was masked when it was stored; a tray message holds a few lines.
    const QString strReason = Shortened(end.strReason, 300);
    // A print the queue may hold all the same is told as such: printing it
    // again might print it twice.
    QString strTold = tr("打印失败：%1").arg(strReason);
    if (!end.bFailed)
        strTold = tr("打印未取消：%1").arg(strReason);
    else if (end.strErrorId == CRequestInfo::UnconfirmedPrintId())
        strTold = tr("打印结果不明：%1").arg(strReason);
    // Several prints of one batch may end at once: each is named, by the
    // title its page gave it and by its task.
    const QString strTitle = Shortened(SecretMask::Text(end.strTitle), 80);
    ShowTrayWarning(strTold + QLatin1Char('\n')
                    + (strTitle.isEmpty() ? tr("打印任务 %1").arg(strTaskUUID)
                                          : tr("打印任务 %1：%2").arg(strTaskUUID, strTitle)));
}

void NetMgrWidget::on_activatedSysTrayIcon(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
        on_showMainAction();
}

void NetMgrWidget::on_showMainAction()
{
    const QString strProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/vogTaskViewer");
    QString strError;
    if (!StartDetachedProgram(strProgram, {m_strServiceUUID}, m_dispatch.Reaper(), nullptr, strError))
        qDebug().noquote() << "\r\nStart vogTaskViewer failed.\r\n" + strError;
}

void NetMgrWidget::on_aboutAction()
{
    CVOGPrinterAboutDlg dialog(this, 1, tr("Vog打印服务"));
    const int nResult = dialog.exec();
    qDebug().noquote() << "\r\nNetMgrWidget::on_aboutAction Return Value " + QString::number(nResult);
}

void NetMgrWidget::on_exitAppAction()
{
    m_pSysTrayIcon->hide();
    // At once, from inside the event loop: an open request is dropped unanswered.
    std::exit(0);
}

void NetMgrWidget::closeEvent(QCloseEvent* pEvent)
{
    pEvent->ignore();
}
