#include "dialogs/PrintInfoDialog.h"

#include "ui_PrintInfoDialog.h"

#include <QApplication>
#include <QWindow>

namespace {

bool IsUserInput(QEvent::Type emType)
{
    switch (emType) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::Close:   // the window manager's close button
        return true;
    default:
        return false;
    }
}

// For its life, the user's input goes to one dialog only; input for any
// other window is dropped, as a modal dialog drops it. Repaints, timers and
// queued signals still run.
class OwnInputOnly : public QObject
{
public:
    explicit OwnInputOnly(QWidget& dialog) : m_dialog(dialog) { qApp->installEventFilter(this); }
    ~OwnInputOnly() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        // The program's own events (a close() of its own) are not spontaneous.
        if (!pEvent->spontaneous() || !IsUserInput(pEvent->type()))
            return false;
        // A window's input reaches its widgets next, and is judged there.
        if (qobject_cast<QWindow*>(pWatched))
            return false;
        const auto* pWidget = qobject_cast<QWidget*>(pWatched);
        if (pWidget && pWidget->window() == &m_dialog)
            return false;
        // Ignored, so a refused close leaves the window open.
        pEvent->ignore();
        return true;
    }

private:
    QWidget& m_dialog;
};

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

void PrintInfoDialog::BeginRun()
{
    if (!isVisible())
        m_bCancel = false;
}

void PrintInfoDialog::ProcessPendingEvents()
{
    const OwnInputOnly onlyHere(*this);
    QApplication::processEvents(QEventLoop::AllEvents);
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
