// The controller's side of the workers' page events: the first page (or the
// failure) of a run, each new page, and the progress of the result pipeline.

#include "VogPrint.h"
#include "DayLog.h"

#include "CRequestInfo.h"
#include "GlobalData.h"
#include "PrintObject/Page.h"
#include "PrintObject/Paper.h"
#include "PrintObject/PrintReport.h"
#include "PrintObject/TextObject.h"
#include "PrintPreview.h"
#include "Service/remotereqconf.h"
#include "dialogs/LoadProgressDialog.h"
#include "model/pages/CVXRCache.h"
#include "model/pages/VXPPage.h"
#include "render/service/PrintRenderService.h"
#include "render/service/printdatatransservice.h"

#include <QStringList>
#include <QtDebug>
#include <memory>

namespace {

const int kNewPageProgressLimit = 700;   // page numbers from here on show 99

bool IsFailureCode(int nCode)
{
    return nCode == 8 || nCode == 9 || nCode == 16;
}

TextObject* NewErrorText(const QString& strText, const QRect& rect, int nFontSize)
{
    auto* pText = new TextObject;
    pText->setText(strText);
    pText->setValue(strText);
    pText->setLeft(rect.left());
    pText->setTop(rect.top());
    pText->setWidth(rect.width());
    pText->setHeight(rect.height());
    pText->setFontSize(nFontSize);
    pText->setMultiRow(true);
    return pText;
}

EmPrintDataSourceType DataSourceKind(const CRemoteReqConf& conf)
{
    if (conf.IsVOGReportFileType())
        return PrintDataSourceResult;
    return conf.IsBOKRptFileType() ? PrintDataSourceBook : PrintDataSourceReport;
}

}  // namespace

void VogPrint::EventFirstPageComplete(void* p, int err, QString info)
{
    qInfo().noquote() << QStringLiteral("第一页分页完成，开始绘制， p=%1, err=%2, info=%3")
                             .arg(reinterpret_cast<quintptr>(p))
                             .arg(err)
                             .arg(info);
    m_bLoading = false;
    if (m_bCancelled)
        return;   // the task already ended cancelled
    const bool bFailed = IsFailureCode(err);
    if (bFailed) {
        WriteFailure(info);
        m_pPrintPreview->setEnabled(true);
        qCritical().noquote() << QStringLiteral("err=%1, info=%2").arg(err).arg(info);
        if (m_pHttpUrlConf->m_nMode == 0) {
            // A direct print shows no window but its progress: the service's
            // tray tells the stored reason once this process has ended.
            m_pProgressDlg->close();
            QuitWhenLoopRuns();
            return;
        }
        PutErrorPage(info);
    } else {
        if (!p) {
            qWarning() << "p == nullptr";
            return;
        }
        m_pProgressDlg->setValue(80);
        m_pCurVXRCache = static_cast<CVXRCache*>(p);
        if (!TakeFirstPage())
            return;
    }

    m_pProgressDlg->setValue(100);
    m_pProgressDlg->close();
    m_pPrintPreview->setEnabled(true);
    m_pPrintPreview->UpdatePagingSomething();

    m_pPrintRender->setPageCurrent(1);
    m_pPrintRender->setPaper(m_pPaper);
    m_pPrintRender->setPrintReport(m_pPrintReport);
    if (m_pCurVXRCache)
        m_pPrintRender->setVXRCache(m_pCurVXRCache);
    // A failed run shows its one error page, whatever an earlier run left.
    if (bFailed)
        m_pPrintRender->setPageCount(1);
    else if (m_pCurVXRCache)
        m_pPrintRender->setPageCount(static_cast<int>(m_pCurVXRCache->GetGuessPageNumbers()));
    m_pPrintRender->setTaskFailed(bFailed);

    const EmPrintDataSourceType emKind = DataSourceKind(*m_pHttpUrlConf);
    switch (m_pHttpUrlConf->m_nMode) {
    case 1:
        m_pPrintPreview->setPrintRender(m_pPrintRender);
        m_pPrintPreview->UpdatePagingSomething();
        if (bFailed)
            m_pPrintPreview->DisableFromError();
        m_pPrintPreview->updatePreview();
        break;
    case 0:
        // The preview picked in the print dialog carries the task on.
        if (!DirectPrint(emKind))
            return;
        break;
    default:
        break;
    }

    if (!globalData.missingFonts.isEmpty())
        qInfo().noquote() << QStringLiteral("没有找到字体：") + QStringList(globalData.missingFonts.values()).join(",");

    // Load only: the task is paged, and the service waiting for it learns so.
    if (m_pHttpUrlConf->m_nMode == 2) {
        if (!bFailed)
            WriteState(CRequestInfo::Completed);
        QuitWhenLoopRuns();
    }
}

bool VogPrint::TakeFirstPage()
{
    CVXRCache* pCache = m_pCurVXRCache;
    const CVXP* pRecord = pCache->GetCachePage(1);
    if (!pRecord || !pRecord->CurPage) {
        qWarning() << "curPage == nullptr";
        m_pProgressDlg->close();
        return false;
    }
    // The worker may still append to the cache: page 1 is transformed from a copy.
    const std::unique_ptr<VXPPage> pClone(pRecord->CurPage->clone());
    auto pPage = std::make_shared<Page>();
    PrintDataTransService transformer;
    transformer.setVXRCache(pCache);
    transformer.TransformVXP(pPage.get(), pClone.get());
    rawXml = pPage->GetObjectXml(true);
    m_pPrintReport->setPage(1, pPage);
    return true;
}

void VogPrint::PutErrorPage(const QString& strError)
{
    auto pPage = std::make_shared<Page>();
    pPage->AddObject(NewErrorText(strError, QRect(20, 100, 700, 1000), 10));
    TextObject* pTitle = NewErrorText(QStringLiteral("执行错误"), QRect(0, 10, 700, 90), 24);
    pTitle->setFontBold(true);
    pTitle->setAlign(2);
    pTitle->setBackColor(255);
    pPage->AddObject(pTitle);
    m_pPrintReport->setPage(1, pPage);
}

void VogPrint::EventNewPageComplete(void* p, int i)
{
    qCDebug(lcDetail).noquote() << QStringLiteral("分页完成， p=%1, i=%2").arg(reinterpret_cast<quintptr>(p)).arg(i);
    if (m_bCancelled)
        return;
    m_pProgressDlg->setValue(i < kNewPageProgressLimit ? i / 10 + 30 : 99);
    auto* pCache = static_cast<CVXRCache*>(p);
    m_pPrintRender->setVXRCache(pCache);
    if (pCache)
        m_pPrintRender->setPageCount(static_cast<int>(pCache->GetGuessPageNumbers()));
    m_pPrintPreview->UpdatePagingSomething();
}

void VogPrint::EventCompletePace(QString label, int value, int kind)
{
    Q_UNUSED(kind);   // the pipeline's step kind changes nothing on screen
    if (m_bCancelled)
        return;
    if (!label.isEmpty())
        m_pProgressDlg->setLabelText(label);
    m_pProgressDlg->setValue(value);
}
