/*
 * Fills the task store for a test and then plays the user for the menus and dialogs that open. A
 * repeating timer looks for the active popup and modal widget and hands each newly seen one to
 * Answer through a queued call. What was on show goes into the public string lists, which a test
 * reads once the action under test has returned.
 */
#include "viewertestutil.h"

#include "VogDB.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace ViewerTest {

// Stops at the first failed write, so false can leave the store partly filled. The SeedTask rows
// go in before the ready-made records.
bool SeedStore(const QVector<SeedTask>& tasks, const QVector<CRequestInfo>& records)
{
    VogDB db;
    if (!db.Open() || !db.InitRequestInfoTable())
        return false;
    for (const SeedTask& task : tasks) {
        CRequestInfo info;
        info.setTaskUUID(task.strTask);
        info.setServiceUUID(task.strService);
        info.SetReqParams(QStringLiteral("{}"));
        info.SetReqPrintStatus(task.emStatus);
        info.SetTaskMode(task.nMode);
        info.SetStartTime(task.startTime);
        if (!db.WriteRequestInfo(info))
            return false;
    }
    for (const CRequestInfo& info : records) {
        if (!db.WriteRequestInfo(info))
            return false;
    }
    return true;
}

DialogAnswerer::DialogAnswerer(const QString& strMenuAction, const QString& strSavePath)
    : m_strMenuAction(strMenuAction)
    , m_strSavePath(strSavePath)
{
    // The timer also fires inside the nested event loop of a menu's or dialog's exec(), which is
    // where the answers are needed.
    connect(&m_timer, &QTimer::timeout, this, &DialogAnswerer::Poll);
    m_timer.start(20);
}

void DialogAnswerer::Poll()
{
    for (QWidget* pWidget : {QApplication::activePopupWidget(), QApplication::activeModalWidget()}) {
        if (!pWidget || m_seen.contains(pWidget) || !pWidget->isVisible())
            continue;
        // Marked before the answer is queued, so a tick that comes while the widget is still open
        // does not answer it twice.
        m_seen.insert(pWidget);
        // Answered from a fresh event: the answer may open the next dialog,
        // whose loop must leave this poll running.
        QPointer<QWidget> pTarget(pWidget);
        QTimer::singleShot(0, this, [this, pTarget] {
            if (pTarget)
                Answer(pTarget);
        });
    }
}

void DialogAnswerer::Answer(QWidget* pWidget)
{
    if (auto* pMenu = qobject_cast<QMenu*>(pWidget)) {
        QStringList actions;
        QAction* pChosen = nullptr;
        for (QAction* pAction : pMenu->actions()) {
            actions << pAction->text();
            if (pAction->text() == m_strMenuAction)
                pChosen = pAction;
        }
        // A separator has an empty text, so Open, separator, Delete is recorded as "Open,,Delete".
        m_menusShown << actions.join(QLatin1Char(','));
        if (!pChosen) {
            pMenu->close();
            return;
        }
        // Return triggers the active action, so the action has to be made active first.
        pMenu->setActiveAction(pChosen);
        QTest::keyClick(pMenu, Qt::Key_Return);
        return;
    }
    if (auto* pDialog = qobject_cast<QFileDialog*>(pWidget)) {
        m_dialogCaptions << pDialog->windowTitle();
        const QStringList selected = pDialog->selectedFiles();
        // An empty entry is added when nothing is selected, which keeps the name, folder and
        // caption lists in step by index.
        m_proposedNames << (selected.isEmpty() ? QString() : QFileInfo(selected.first()).fileName());
        m_proposedFolders << pDialog->directory().absolutePath();
        if (m_strSavePath.isEmpty()) {
            pDialog->reject();
            return;
        }
        // Typed into the file name field and confirmed, as a person would.
        auto* pNameEdit = pDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!pNameEdit) {
            pDialog->reject();
            return;
        }
        pNameEdit->setText(m_strSavePath);
        QTest::keyClick(pNameEdit, Qt::Key_Return);
        return;
    }
    if (auto* pBox = qobject_cast<QMessageBox*>(pWidget)) {
        if (pBox->standardButtons() & QMessageBox::Yes) {
            m_replaceQuestions << pBox->text();
            pBox->button(QMessageBox::Yes)->click();
            return;
        }
        QAbstractButton* pDefault = pBox->defaultButton();
        // One arg() call with three strings substitutes in a single pass, so a "%1" within the box
        // text stays as it is. Without a default button the third part is empty and the box is
        // closed instead.
        m_messages << QStringLiteral("%1|%2|%3").arg(pBox->windowTitle(), pBox->text(),
                                                     pDefault ? pDefault->text() : QString());
        if (pDefault)
            pDefault->click();
        else
            pBox->close();
    }
}

}  // namespace ViewerTest
