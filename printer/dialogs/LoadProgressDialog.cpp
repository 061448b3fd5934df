/*
 * Joins two ways of stopping into one signal: the button's click is forwarded directly, while a
 * close event raises it only when it came from outside the program.
 */
#include "dialogs/LoadProgressDialog.h"

#include <QCloseEvent>
#include <QPushButton>

LoadProgressDialog::LoadProgressDialog(QWidget* pParent) : QProgressDialog(pParent)
{
    auto* pCancel = new QPushButton(QStringLiteral("取消"), this);
    connect(pCancel, &QPushButton::clicked, this, &LoadProgressDialog::cancelRequested);
    setCancelButton(pCancel);
}

void LoadProgressDialog::closeEvent(QCloseEvent* pEvent)
{
    // A close from the program's own close() is not spontaneous.
    if (pEvent->spontaneous())
        emit cancelRequested();
    QProgressDialog::closeEvent(pEvent);
}
