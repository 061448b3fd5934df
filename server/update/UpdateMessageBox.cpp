/*
 * Builds each box on the stack and blocks in exec until the user answers, replacing Qt's own
 * button texts beforehand.
 */
#include "UpdateMessageBox.h"

#include <QAbstractButton>

void UpdateMessageBox::Tell(QWidget* pParent, QMessageBox::Icon emIcon, const QString& strTitle,
                            const QString& strText)
{
    QMessageBox box(emIcon, strTitle, strText, QMessageBox::Ok, pParent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

bool UpdateMessageBox::Confirm(QWidget* pParent, const QString& strTitle, const QString& strText)
{
    QMessageBox box(QMessageBox::Warning, strTitle, strText, QMessageBox::Ok | QMessageBox::Cancel, pParent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    box.setDefaultButton(QMessageBox::Ok);
    // Escape or closing the window counts as the cancel button, so both give false.
    return box.exec() == QMessageBox::Ok;
}
