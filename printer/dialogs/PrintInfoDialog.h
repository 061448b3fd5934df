#pragma once
// The small window shown while pages go to a printer: document, printer, a page
// progress line and a Cancel button.

#include "render/service/printprogress.h"

#include <QDialog>

#include <memory>

class Ui_PrintInfoDialog;

// Printing runs on the GUI thread, so every setter lets the event loop run once:
// the window repaints and a click on Cancel arrives between two pages. The
// user's input reaches only this dialog then (OwnInputOnly), so nothing the
// user does elsewhere runs inside a paint. Cancel only records the request;
// the renderer asks for it before each page.
class PrintInfoDialog : public QDialog, public PrintProgress
{
    Q_OBJECT

public:
    explicit PrintInfoDialog(QWidget* pParent = nullptr);
    ~PrintInfoDialog() override;

    void SetFileName(const QString& strText);
    void SetPrintName(const QString& strText);
    void SetPort(const QString& strText);
    void SetPrintInfo(const QString& strText) override;
    // A run the dialog is not shown for (an export) starts uncancelled; one
    // it was shown for keeps a Cancel clicked since.
    void BeginRun() override;
    bool getCancel() const override { return m_bCancel; }
    void CloseProgress() override { close(); }

protected:
    // A cancel request belongs to the run in progress: showing the dialog for a
    // new run clears it.
    void showEvent(QShowEvent* pEvent) override;

private slots:
    void on_pushButtonCancel_clicked();

private:
    void ProcessPendingEvents();

    std::unique_ptr<Ui_PrintInfoDialog> m_pUi;
    bool m_bCancel = false;
};
