#pragma once
// Shared by the task viewer tests: seeding the store and answering the window's
// menus and dialogs as a user would.

#include "CRequestInfo.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

class QWidget;

namespace ViewerTest {

struct SeedTask
{
    QString strTask;
    QString strService;
    CRequestInfo::EmPrintStatus emStatus;
    int nMode;
    QDateTime startTime;
};

// Creates the task table and inserts the tasks, in order, through VogDB.
bool SeedStore(const QVector<SeedTask>& tasks, const QVector<CRequestInfo>& records = {});

// Answers every popup menu and modal dialog that opens while it lives:
// triggers the menu action of the given text, answers the save dialog with
// the given path (empty: cancels it), confirms replacing a file, and presses
// the button of a message box. Records what each showed.
class DialogAnswerer : public QObject
{
    Q_OBJECT
public:
    explicit DialogAnswerer(const QString& strMenuAction, const QString& strSavePath);

    QStringList m_menusShown;        // the actions of each menu
    QStringList m_proposedNames;     // the file name each save dialog proposed
    QStringList m_proposedFolders;   // the folder each save dialog opened in
    QStringList m_dialogCaptions;
    QStringList m_replaceQuestions;  // texts of overwrite confirmations
    QStringList m_messages;          // "<title>|<text>|<button text>" of each message box

private:
    void Poll();
    void Answer(QWidget* pWidget);

    QString m_strMenuAction;
    QString m_strSavePath;
    QTimer m_timer;
    QSet<QWidget*> m_seen;
};

}  // namespace ViewerTest
