#pragma once
// The modal message boxes of the update client, with Chinese button texts.

#include <QMessageBox>
#include <QString>

class UpdateMessageBox
{
public:
    // One button "确定"; returns when the user closed the box.
    static void Tell(QWidget* pParent, QMessageBox::Icon emIcon, const QString& strTitle, const QString& strText);
    // Buttons "确定" (the default) and "取消"; true only for "确定".
    static bool Confirm(QWidget* pParent, const QString& strTitle, const QString& strText);
};
