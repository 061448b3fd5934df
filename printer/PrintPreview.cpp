/*
 * Runs the preview window: builds its toolbar around a preview widget, turns paging and zoom input
 * into repaints, and starts a new layout on refresh. The lent renderer holds the current page and
 * the page count, and the toolbar is filled from it, so a page change goes to the renderer first
 * and then to the labels and the widget. A repaint travels from the widget's paintRequested signal
 * through paint() and PaintOn() to the renderer. The setters for lent objects only store them, so
 * UpdatePagingSomething() has to be called afterwards for the toolbar to show their state. Closing
 * the window ends in the destructor, which records the task as completed unless it failed.
 */
#include "PrintPreview.h"

#include "about/CVOGPrinterAboutDlg.h"
#include "DayLog.h"
#include "GlobalData.h"
#include "MPrintPreviewWidget.h"
#include "Manager/CMetaStructResMgr.h"
#include "PrintObject/Paper.h"
#include "PrintSteps.h"
#include "TaskRecord.h"
#include "dialogs/PrinterCatalog.h"
#include "jet/VXR/VXRJet.h"
#include "model/pages/CVXRCache.h"
#include "render/service/PrintRenderService.h"
#include "ui_PrintPreview.h"

#include <QComboBox>
#include <QDateTime>
#include <QIntValidator>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QProgressDialog>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QToolBar>
#include <QWindow>
#include <QtDebug>
#include <algorithm>

namespace {

// Limits for stepping with the toolbar. They equal the first and last entries of kZoomItems, so
// stepping and the list cover the same range.
const double kZoomMin = 0.1;
const double kZoomMax = 5.0;
const double kZoomStep = 0.25;
// The factors of the zoom box's fixed items, in item order.
const double kZoomItems[] = {0.1, 0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 5.0};

}  // namespace

PrintPreview::PrintPreview(QWidget* pParent) : QMainWindow(pParent)
{
    qDebug() << "Print Preview window start...";
    m_pUi = new Ui_PrintPreview;
    m_pUi->setupUi(this);
    setWindowFlags((windowFlags() | Qt::WindowStaysOnTopHint) & ~Qt::WindowContextHelpButtonHint);
    // The action itself lives on in the form; SetEditable(true) puts it back on the toolbar.
    m_pUi->toolBar->removeAction(m_pUi->actionEditable);
    m_pUi->menuBar->hide();
    // Keeps away QMainWindow's own right-click menu, through which the user could hide the
    // toolbar.
    setContextMenuPolicy(Qt::NoContextMenu);
    // Has to come before UpdatePagingSomething(), which writes to the page box, the page count
    // label and the validator created here.
    CreateToolBarSomething();
    UpdatePagingSomething();

    m_pPrinter = std::make_shared<QPrinter>(QPrinter::ScreenResolution);
    m_pPrinter->setPageSize(QPageSize(QPageSize::A4));
    PrintRenderService::PreparePrinter(*m_pPrinter);
    m_pPrinterCatalog = std::make_shared<PrinterCatalog>();

    m_pPreviewWidget = std::make_shared<MPrintPreviewWidget>(m_pPrinter.get(), this);
    m_pPreviewWidget->setZoomFactor(1.0);
    m_pPreviewWidget->setViewMode(QPrintPreviewWidget::AllPagesView);
    m_pUi->gridLayout->addWidget(m_pPreviewWidget.get(), 1, 0);
    // Direct, because the widget collects the painted pages as soon as the signal returns: paint()
    // must have finished by then.
    connect(m_pPreviewWidget.get(), &QPrintPreviewWidget::paintRequested, this, &PrintPreview::paint,
            Qt::DirectConnection);
    // Queued: the widget finishes the key press or drop that moved labels first.
    connect(m_pPreviewWidget.get(), &MPrintPreviewWidget::fireEditPosition, this, &PrintPreview::editPosition,
            Qt::QueuedConnection);

    // Brought to the front once, then an ordinary window again.
    raise();
    activateWindow();
    setWindowFlags(windowFlags() & ~Qt::WindowStaysOnTopHint);
    // Comes after the last change of window flags, so that the native window created in it already
    // has the final ones.
    FitIntoScreen();
}

// Writes the Completed status and the end time only when a renderer was lent; a window closed
// before that leaves the task record alone.
PrintPreview::~PrintPreview()
{
    // A failed task keeps its failure, also when its error page was shown.
    if (m_pPrintRender && !m_pPrintRender->isTaskFailed()) {
        QString strError;
        // A task that has ended (cancelled while its report was still loading)
        // keeps its end: the store refuses the write.
        const TaskRecord::Outcome outcome = TaskRecord::WriteEnd(
            m_pPrintRender->getTaskID(),
            [](CRequestInfo& info) {
                info.setStatus(CRequestInfo::Completed);
                info.setEndTime(QDateTime::currentDateTime());
            },
            strError);
        if (outcome != TaskRecord::Outcome::Written)
            qWarning().noquote() << strError;   // the window closes in any case
    }
    // The preview widget paints on the printer: it goes first.
    m_pPreviewWidget.reset();
    // Frees only the struct of pointers; the widgets it names are children of the window and go
    // with the base class.
    delete m_pUi;
}

// The form's size suits a large screen; on a smaller one the window starts
// within the screen's free area, frame included, so that its toolbar is whole
// on the screen also where no window manager maximises it. The native window
// is made first: the platform then tells the frame it adds (a window
// manager's decoration is not known before the window shows; the manager
// keeps the window on the screen itself).
void PrintPreview::FitIntoScreen()
{
    create();
    const QScreen* pScreen = screen();
    if (!pScreen)
        return;
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QRect available = pScreen->availableGeometry();
    // The frame is taken off the free area because resize() sets the size without it. With
    // 1280x720 free and a frame of 8 left, right and below and 31 above, the limit is 1264x681, so
    // a 1000x800 form becomes 1000x681.
    resize(size().boundedTo(available.marginsRemoved(frame).size()));
    // move() places the corner of the frame, not of the contents, so no margin is added here.
    move(available.topLeft());
}

// The report is held as a plain pointer and not owned: it must outlive its use by the window and
// the widget.
void PrintPreview::setPrintReport(PrintReport* pReport)
{
    m_pPrintReport = pReport;
    m_pPreviewWidget->setPrintReport(pReport);
}

void PrintPreview::SetEditable(const bool& bEditable)
{
    // False does not take off an action that an earlier call added.
    if (bEditable)
        m_pUi->toolBar->addAction(m_pUi->actionEditable);
}

void PrintPreview::hideRefresh()
{
    m_pUi->toolBar->removeAction(m_pUi->actionRefresh);
    // Without this the separator would stay behind at the zoom box with nothing to separate.
    m_pUi->toolBar->removeAction(m_pRefreshSeparator);
}

void PrintPreview::DisableFromError()
{
    // The list also holds the actions that wrap the page box and the zoom box, so these are
    // disabled too. A later UpdatePagingSomething() sets the four paging actions anew from the
    // page numbers.
    for (QAction* pAction : m_pUi->toolBar->actions())
        pAction->setEnabled(false);
    m_pUi->actionZoomIn->setEnabled(true);
    m_pUi->actionZoomOut->setEnabled(true);
}

void PrintPreview::updatePreview()
{
    m_pPreviewWidget->updatePreview();
}

void PrintPreview::closeEvent(QCloseEvent* pEvent)
{
    // Sent before the base class handles the event, so directly connected slots run while the
    // window is still open.
    emit closing();
    QMainWindow::closeEvent(pEvent);
}

void PrintPreview::wheelEvent(QWheelEvent*)
{
}

void PrintPreview::CreateToolBarSomething()
{
    QToolBar* pToolBar = m_pUi->toolBar;
    for (QAction* pAction : pToolBar->actions()) {
        if (pAction->objectName() == QLatin1String("actionImportLocalTemp"))
            pAction->setVisible(false);
    }
    m_pCurrentPage = new QLineEdit(this);
    m_pPageCount = new QLabel(this);
    pToolBar->layout()->setSpacing(0);
    pToolBar->insertSeparator(m_pUi->actionFirstPage);
    // Both widgets go in front of the same action, so the later one lands to the right: the page
    // box, then the count, as in "3 / 12".
    pToolBar->insertWidget(m_pUi->actionNextPage, m_pCurrentPage);
    pToolBar->insertWidget(m_pUi->actionNextPage, m_pPageCount);
    pToolBar->insertSeparator(m_pUi->actionZoomOut);
    // Kept in a member because the zoom box is inserted in front of it and hideRefresh() removes
    // it.
    m_pRefreshSeparator = pToolBar->insertSeparator(m_pUi->actionRefresh);

    m_pCurrentPage->setAlignment(Qt::AlignRight);
    m_pCurrentPage->setFixedSize(75, 20);
    // The range is a placeholder until UpdatePagingSomething() sets it from the page count.
    m_pPageValidator = new QIntValidator(1, 1, this);
    m_pCurrentPage->setValidator(m_pPageValidator);
    connect(m_pCurrentPage, &QLineEdit::returnPressed, this, &PrintPreview::OnReturnPressedCurrentPage);

    m_pPageCount->setText(GetPageInfo());
    m_pPageCount->setFixedSize(75, 20);
    m_pPageCount->setFrameShape(QFrame::NoFrame);
    m_pPageCount->show();

    m_pZoom = new QComboBox(this);
    pToolBar->insertWidget(m_pRefreshSeparator, m_pZoom);
    // The texts must match kZoomItems in number and order, since the slot looks the factor up by
    // index. Index 4 is 100%, the starting value of m_dZoomFactor.
    m_pZoom->addItems({"10%", "25%", "50%", "75%", "100%", "125%", "150%", "200%", "500%"});
    m_pZoom->setCurrentIndex(4);
    m_pZoom->setEditable(true);
    m_pZoom->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{1,3}%")), m_pZoom));
    // Connected only after the list is filled and the index chosen: both zoom slots use the
    // preview widget, which the constructor creates later.
    connect(m_pZoom, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PrintPreview::OnZoomCurrentIndexChanged);
    connect(m_pZoom, &QComboBox::editTextChanged, this, &PrintPreview::OnZoomEditTextChanged);
}

void PrintPreview::UpdatePagingSomething()
{
    const int nCount = m_pPrintRender ? m_pPrintRender->getPageCount() : 0;
    const int nCurrent = m_pPrintRender ? m_pPrintRender->getPageCurrent() : 0;
    UpdatePagingStatus();
    UpdatePageLabel();
    // With no pages the upper limit stays 1, as a range of 1 to 0 would be invalid. The box still
    // shows 0 then, because setText() is not held back by the validator.
    m_pPageValidator->setRange(1, std::max(nCount, 1));
    qCDebug(lcDetail).noquote() << QStringLiteral("\r\nCurrent Page Int Validator Range: [ %1, %2 ]\r\n").arg(nCurrent).arg(nCount);
    m_pCurrentPage->setText(QString::number(nCurrent));
    qCDebug(lcDetail).noquote() << QStringLiteral("\r\nCurrent Page Editor Text %1\r\n").arg(nCurrent);
}

// On page 1 of 3 only next and end are enabled, on page 3 only first and previous. With 0 of 0
// pages all four are off.
void PrintPreview::UpdatePagingStatus()
{
    const bool bRender = static_cast<bool>(m_pPrintRender);
    const int nCount = bRender ? m_pPrintRender->getPageCount() : 0;
    const int nCurrent = bRender ? m_pPrintRender->getPageCurrent() : 0;
    m_pUi->actionFirstPage->setEnabled(bRender && nCurrent > 1);
    m_pUi->actionPreviousPage->setEnabled(bRender && nCurrent > 1);
    m_pUi->actionNextPage->setEnabled(bRender && nCurrent != nCount);
    m_pUi->actionEndPage->setEnabled(bRender && nCurrent != nCount);
}

void PrintPreview::UpdatePageLabel()
{
    m_pPageCount->setText(GetPageInfo());
}

QString PrintPreview::GetPageInfo() const
{
    const int nCount = m_pPrintRender ? m_pPrintRender->getPageCount() : 0;
    qCDebug(lcDetail) << "m_nPageCount=" << nCount;
    return QStringLiteral(" / %1").arg(nCount);
}

// Needs a renderer and a page within range; the callers check both. The page is set first because
// the labels and the repaint read it back from the renderer.
void PrintPreview::GoToPage(int nPage)
{
    m_pPrintRender->setPageCurrent(nPage);
    UpdatePagingSomething();
    m_pPreviewWidget->updatePreview();
}

// The form's setupUi() connects slots of the pattern on_<object>_triggered by name, so renaming
// the slot or the action silently loses the connection.
void PrintPreview::on_actionFirstPage_triggered()
{
    if (m_pPrintRender && m_pPrintRender->getPageCount() > 0)
        GoToPage(1);
}

void PrintPreview::on_actionPreviousPage_triggered()
{
    if (m_pPrintRender && m_pPrintRender->getPageCurrent() > 1)
        GoToPage(m_pPrintRender->getPageCurrent() - 1);
}

void PrintPreview::on_actionNextPage_triggered()
{
    if (m_pPrintRender && m_pPrintRender->getPageCurrent() < m_pPrintRender->getPageCount())
        GoToPage(m_pPrintRender->getPageCurrent() + 1);
}

void PrintPreview::on_actionEndPage_triggered()
{
    if (m_pPrintRender && m_pPrintRender->getPageCount() > 0)
        GoToPage(m_pPrintRender->getPageCount());
}

void PrintPreview::OnReturnPressedCurrentPage()
{
    if (!m_pPrintRender)
        return;
    QString strText = m_pCurrentPage->text();
    const int nTyped = strText.toInt();
    // Enter on the page already shown causes no repaint.
    if (nTyped == m_pPrintRender->getPageCurrent())
        return;
    int nPos = 0;
    // Text the validator does not accept sends the preview to the bottom of the range.
    const bool bAccepted = m_pPageValidator->validate(strText, nPos) == QValidator::Acceptable;
    GoToPage(bAccepted ? nTyped : 1);
}

void PrintPreview::on_actionZoomOut_triggered()
{
    ZoomInInner();
}

void PrintPreview::on_actionZoomIn_triggered()
{
    ZoomOutInner();
}

// Adds one step up to the maximum: 1.0 becomes 1.25, and 4.9 becomes 5.0. The exact comparison
// with the minimum works because the list holds the same literal and a typed 10% gives 10 / 100.0,
// the same double.
void PrintPreview::ZoomInInner()
{
    // From the smallest factor the first step goes to a round 25%.
    if (m_dZoomFactor == kZoomMin)
        m_dZoomFactor = kZoomStep;
    else
        m_dZoomFactor = std::min(m_dZoomFactor + kZoomStep, kZoomMax);
    ApplyZoom();
}

void PrintPreview::ZoomOutInner()
{
    // From 0.25 a full step would give 0, so the result is raised to 0.1.
    m_dZoomFactor = std::max(m_dZoomFactor - kZoomStep, kZoomMin);
    ApplyZoom();
}

void PrintPreview::ApplyZoom()
{
    m_pPreviewWidget->setZoomFactor(m_dZoomFactor);
    // Changing the text calls OnZoomEditTextChanged(), which reads the factor back from it. Six
    // significant digits drop the rounding rest of the multiplication, so 0.58 shows as 58%.
    m_pZoom->setEditText(QString::number(m_dZoomFactor * 100, 'g', 6) + QLatin1Char('%'));
}

void PrintPreview::OnZoomCurrentIndexChanged(int index)
{
    // An index of -1, meaning no item is selected, keeps the current factor.
    if (index >= 0 && index < int(std::size(kZoomItems)))
        m_dZoomFactor = kZoomItems[index];
    m_pPreviewWidget->setZoomFactor(m_dZoomFactor);
}

void PrintPreview::OnZoomEditTextChanged(const QString& val)
{
    // While the user edits, text without its closing percent sign changes nothing; "150%" gives
    // 1.5.
    if (!val.endsWith(QLatin1Char('%')))
        return;
    m_dZoomFactor = double(val.chopped(1).toFloat()) / 100.0;
    m_pPreviewWidget->setZoomFactor(m_dZoomFactor);
}

void PrintPreview::paint(QPrinter* printer)
{
    qDebug().noquote() << QString::asprintf("printer=%lld, dpi=%d", static_cast<long long>(reinterpret_cast<quintptr>(printer)),
                                            printer->resolution());
    if (!m_pPrintRender || m_bEditMode || !m_pPaper) {
        // A painter opened and closed without drawing leaves a blank page in the preview.
        QPainter painter(printer);
        return;
    }
    if (!PaintOn(*printer))
        qWarning().noquote() << m_pPrintRender->getLastError();
}

// Shared by the preview and by printing; the caller sets print mode and grid lines beforehand.
// Paper and renderer must be set, as neither is checked here.
bool PrintPreview::PaintOn(QPrinter& printer)
{
    // A paper margin never lies inside the printer's unprintable edge.
    PrintSteps::RaiseMargins(*m_pPaper, printer);
    m_pPrintRender->setFileType(m_emFileType);
    return m_pPrintRender->paint(&printer, true);
}

void PrintPreview::on_actionRefresh_triggered()
{
    // A finished result has no engine run to repeat, and without a first page there is nothing to
    // refresh yet.
    if (m_emFileType == PrintDataSourceResult || !m_pVXRJet || !m_pPrintRender || m_pPrintRender->getPageCount() < 1)
        return;
    setEnabled(false);
    if (m_pProgressDlg) {
        m_pProgressDlg->setLabelText(QStringLiteral("正在处理中，请稍候..."));
        m_pProgressDlg->show();
    }
    // Done for reports and books alike, whereas page setup leaves a book's cache registered.
    if (m_pVXRCache)
        m_pVXRCache->UnRegister();
    // The controller enables the window again when the new run's first page
    // arrives; a run that never starts sends no page, so the window is given back here.
    if (!RunEngineAgain(true))
        EndRelayout();
}

// Needs the engine to be set, which both callers check. Refresh passes true to load the data
// again; page setup passes false and reuses what was loaded. The old pages are cleared before the
// run, so they are gone even when false is returned.
bool PrintPreview::RunEngineAgain(bool bReloadData)
{
    if (m_pPrintRender)
        m_pPrintRender->clearPages();
    // The new layout asks again for pictures that failed in the last one.
    if (m_pVXRCache)
        m_pVXRCache->getResMgr()->ForgetFailures();
    m_pVXRJet->setRemake(true);
    m_pVXRJet->setReloadData(bReloadData);
    const long lFormat = m_emFileType == PrintDataSourceBook ? 9 : 0;
    // The paper's available size is scaled by TWIP and cut to a whole number; without a paper the
    // engine gets 0 for both sides.
    const long lWidth = m_pPaper ? static_cast<long>(TWIP * m_pPaper->availableWidth()) : 0;
    const long lHeight = m_pPaper ? static_cast<long>(TWIP * m_pPaper->availableHeight()) : 0;
    bool bStarted = false;
    if (!m_pVXRJet->Run(m_pVXRCache.get(), FileSourceLocal, QString(), FileSourceLocal, QString(), lFormat, lWidth,
                        lHeight, QString(), QString(), false, false, bStarted)) {
        qWarning() << "engine run not started";
        return false;
    }
    return true;
}

// Undoes what refresh and page setup do before a run; it also works when no progress dialog was
// lent.
void PrintPreview::EndRelayout()
{
    if (m_pProgressDlg)
        m_pProgressDlg->close();
    setEnabled(true);
}

void PrintPreview::on_action_Help_vogPrinter_About_triggered()
{
    CVOGPrinterAboutDlg about(this, 0, QStringLiteral("vogPrinter"));
    about.exec();
}
