#pragma once
// The progress window of a load. The program closes it itself once the first
// page is there; only the user's own 取消 or a close asked for by the window
// manager means "stop the load", so those alone raise cancelRequested.

#include <QProgressDialog>

class LoadProgressDialog : public QProgressDialog
{
    Q_OBJECT

public:
    explicit LoadProgressDialog(QWidget* pParent = nullptr);

signals:
    void cancelRequested();

protected:
    void closeEvent(QCloseEvent* pEvent) override;
};
