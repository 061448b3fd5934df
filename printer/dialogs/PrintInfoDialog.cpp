#include "dialogs/PrintInfoDialog.h"

#include "ui_PrintInfoDialog.h"

#include <QApplication>

namespace {
void ProcessPendingEvents()
{
    QApplication::processEvents(QEventLoop::AllEvents);
}
}  // namespace

PrintInfoDialog::PrintInfoDialog(QWidget* pParent)
    : QDialog(pParent)
    , m_pUi(new Ui_PrintInfoDialog)
{
    m_pUi->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

// The generated form is complete only here.
PrintInfoDialog::~PrintInfoDialog() = default;

void PrintInfoDialog::SetFileName(const QString& strText)
{
    m_pUi->labelFileName->setText(strText);
    ProcessPendingEvents();
}

void PrintInfoDialog::SetPrintName(const QString& strText)
{
    m_pUi->labelPrint->setText(strText);
    ProcessPendingEvents();
}

void PrintInfoDialog::SetPort(const QString& strText)
{
    m_pUi->labelPort->setText(strText);
    ProcessPendingEvents();
}

void PrintInfoDialog::SetPrintInfo(const QString& strText)
{
    m_pUi->labelInfo->setText(strText);
    ProcessPendingEvents();
}

void PrintInfoDialog::showEvent(QShowEvent* pEvent)
{
    m_bCancel = false;
    QDialog::showEvent(pEvent);
}

void PrintInfoDialog::on_pushButtonCancel_clicked()
{
    m_bCancel = true;
}
