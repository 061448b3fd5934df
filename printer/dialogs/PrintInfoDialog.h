#pragma once
// The small window shown while pages go to a printer: document, printer, a page
// progress line and a Cancel button.

#include <QDialog>

#include <memory>

class Ui_PrintInfoDialog;

// Printing runs on the GUI thread, so every setter lets the event loop run once:
// the window repaints and a click on Cancel arrives between two pages. Cancel
// only records the request; the renderer asks for it before each page.
class PrintInfoDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PrintInfoDialog(QWidget* pParent = nullptr);
    ~PrintInfoDialog() override;

    void SetFileName(const QString& strText);
    void SetPrintName(const QString& strText);
    void SetPort(const QString& strText);
    void SetPrintInfo(const QString& strText);
    bool getCancel() const { return m_bCancel; }

protected:
    // A cancel request belongs to the run in progress: showing the dialog for a
    // new run clears it.
    void showEvent(QShowEvent* pEvent) override;

private slots:
    void on_pushButtonCancel_clicked();

private:
    std::unique_ptr<Ui_PrintInfoDialog> m_pUi;
    bool m_bCancel = false;
};
