// The preview window's edit mode: the user moves and resizes the current
// page's texts and pictures on the preview widget's overlay, and Save keeps
// the result as the template's layout, sends it to the report server and
// lays the report out again.

#include "GlobalData.h"
#include "LayoutStore.h"
#include "LayoutUpload.h"
#include "MPrintPreviewWidget.h"
#include "PrintObject/Page.h"
#include "PrintObject/Paper.h"
#include "PrintObject/PrintReport.h"
#include "PrintPreview.h"
#include "model/pages/CVXRCache.h"
#include "render/service/PrintRenderService.h"
#include "ui_PrintPreview.h"

#include <QMessageBox>
#include <QPushButton>
#include <QToolBar>
#include <QtDebug>

namespace {

// A paper margin as whole pixels between the page's corner and its printed
// area: the product with 10 in single precision, the rest in double.
int MarginPixels(float fCentimetres)
{
    const float fMillimetres = fCentimetres * 10.0f;
    return static_cast<int>(static_cast<double>(fMillimetres) / 25.4 * PRINT_DPI);
}

}  // namespace

int PrintPreview::EditPage() const
{
    return m_pPrintRender ? m_pPrintRender->getPageCurrent() : 0;
}

void PrintPreview::on_actionEditable_triggered(bool)
{
    if (!m_pPrintRender)
        return;
    if (m_pPaper) {
        m_pPreviewWidget->setPageTopMargins(MarginPixels(m_pPaper->getMarginTop()));
        m_pPreviewWidget->setPageLeftMargins(MarginPixels(m_pPaper->getMarginLeft()));
    }
    m_bEditMode = m_pPreviewWidget->edit(true, EditPage());
    // Labels have the objects' own size: the page is shown at 100% while
    // editing, whatever the zoom box says.
    m_pPreviewWidget->setZoomFactor(1.0);
    m_pPreviewWidget->updatePreview();
    // The labels were placed at the zoom before; they follow the page.
    m_pPreviewWidget->resizedAndMove();

    QToolBar* pToolBar = m_pUi->toolBar;
    for (QAction* pAction : pToolBar->actions())
        pAction->setEnabled(false);
    pToolBar->addActions({m_pUi->actionEditableSave, m_pUi->actionEditableCancel, m_pUi->actionEditableReset,
                          m_pUi->actionEditableUndo, m_pUi->actionEditableRedo});
    m_pUi->actionEditableSave->setEnabled(true);
    m_pUi->actionEditableCancel->setEnabled(true);
    m_pUi->actionEditableReset->setEnabled(true);
    m_pUi->actionEditableUndo->setEnabled(false);
    m_pUi->actionEditableRedo->setEnabled(false);
}

void PrintPreview::LeaveEditToolbar()
{
    QToolBar* pToolBar = m_pUi->toolBar;
    for (QAction* pAction : pToolBar->actions())
        pAction->setEnabled(true);
    for (QAction* pAction : {m_pUi->actionEditableSave, m_pUi->actionEditableCancel, m_pUi->actionEditableReset,
                             m_pUi->actionEditableUndo, m_pUi->actionEditableRedo})
        pToolBar->removeAction(pAction);
}

void PrintPreview::editPosition()
{
    m_pUi->actionEditableUndo->setEnabled(true);
    m_pUi->actionEditableRedo->setEnabled(false);
}

void PrintPreview::on_actionEditableUndo_triggered()
{
    if (m_pPreviewWidget->undo() == 0)
        m_pUi->actionEditableUndo->setEnabled(false);
    m_pUi->actionEditableRedo->setEnabled(true);
}

void PrintPreview::on_actionEditableRedo_triggered()
{
    if (m_pPreviewWidget->redo() == 0)
        m_pUi->actionEditableRedo->setEnabled(false);
    m_pUi->actionEditableUndo->setEnabled(true);
}

void PrintPreview::on_actionEditableReset_triggered()
{
    const std::shared_ptr<Page> pPage = m_pPrintReport ? m_pPrintReport->getPage(EditPage()) : nullptr;
    if (!pPage)
        return;
    pPage->SetObjectXml(rawXml, false);
    // New labels from the reset objects.
    m_bEditMode = m_pPreviewWidget->edit(false, EditPage());
    m_bEditMode = m_pPreviewWidget->edit(true, EditPage());
}

void PrintPreview::on_actionEditableCancel_triggered()
{
    m_bEditMode = m_pPreviewWidget->edit(false, EditPage());
    m_pPreviewWidget->updatePreview();
    LeaveEditToolbar();
}

void PrintPreview::on_actionEditableSave_triggered()
{
    if (!LayoutStore::SaveColumn(QStringLiteral("rawPrintObjInfo"), rawXml))
        qWarning() << "the unedited layout was not stored";   // the edited one still is
    QString strLayout;
    const bool bSaved = m_pPreviewWidget->save(EditPage(), strLayout);
    const bool bUnnamed = m_pPreviewWidget->hasUnnamedObjects(EditPage());
    m_bEditMode = m_pPreviewWidget->edit(false, EditPage());
    // The saved layout is the one every page painted from now on follows: the
    // open preview, the next print or export and a new layout after page setup.
    // Otherwise an older layout in memory would move the objects back.
    if (bSaved)
        globalData.positionXml = strLayout;
    if (bUnnamed)
        TellUnnamedObjectsOnce();
    // The toolbar keeps the edit actions, so the user can cancel or save again;
    // the page shows the saved layout meanwhile.
    if (!m_strCustConfUpdateUrl.isEmpty() && !UploadLayout(strLayout)) {
        m_pPreviewWidget->updatePreview();
        return;
    }
    RelayoutAfterSave();
    LeaveEditToolbar();
}

bool PrintPreview::UploadLayout(const QString& strLayout)
{
    QString strPaper;
    if (m_pPaper)
        m_pPaper->Write(strPaper, false);
    qInfo().noquote() << QStringLiteral("上传配置，位置大小:") << strLayout << QStringLiteral(" 页面配置:") << strPaper;
    const QString strValue = LayoutUpload::ContentValue(strPaper, strLayout);
    qInfo().noquote() << QStringLiteral("上传配置：base64:") << strValue;

    QString strError;
    switch (LayoutUpload::Send(m_strCustConfUpdateUrl, strValue, strError)) {
    case LayoutUpload::Outcome::Failed:
        qCritical().noquote() << strError;
        ShowError(strError);
        return false;
    case LayoutUpload::Outcome::Refused:
        qCritical().noquote() << strError;
        ShowError(strError);
        break;
    case LayoutUpload::Outcome::Accepted:
    case LayoutUpload::Outcome::NotJson:
        break;
    }
    return true;
}

void PrintPreview::TellUnnamedObjectsOnce()
{
    if (m_bToldUnnamed)
        return;
    m_bToldUnnamed = true;
    QMessageBox box(QMessageBox::Information, QStringLiteral("提示"),
                    QStringLiteral("本页有没有名称的对象，它们调整后的位置无法保存！"), QMessageBox::Ok, this);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}

void PrintPreview::ShowError(const QString& strText)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("错误"), strText, QMessageBox::Ok, this);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}

void PrintPreview::RelayoutAfterSave()
{
    switch (m_emFileType) {
    case PrintDataSourceReport:
        if (!m_pVXRJet || !m_pPrintRender || m_pPrintRender->getPageCount() < 1) {
            m_pPreviewWidget->updatePreview();   // the page without the overlay
            return;
        }
        if (m_pVXRCache)
            m_pVXRCache->UnRegister();
        m_pPrintRender->clearPages();
        if (!RunEngineAgain(false))
            qWarning() << "layout run after saving not started";
        return;
    case PrintDataSourceBook:
        if (m_pPrintRender)
            m_pPrintRender->clearPages();
        m_pPreviewWidget->updatePreview();
        on_actionRefresh_triggered();
        return;
    default:
        // A finished result cannot be laid out again: its page keeps the
        // edited objects and is shown without the overlay.
        m_pPreviewWidget->updatePreview();
        return;
    }
}
