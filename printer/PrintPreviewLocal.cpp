// The local file road of the preview window: a report or book template with
// its data, or a finished result, read from local files instead of from the
// report server. The window's constructor hides the action that starts it.

#include "PrintPreview.h"

#include "GlobalData.h"
#include "PrintObject/Paper.h"
#include "PrintObject/PrintReport.h"
#include "dialogs/CDebugImpTemplateDlg.h"
#include "jet/VXR/VXRJet.h"
#include "model/pages/CVXRCache.h"
#include "result/CExcelRptMeta.h"
#include "result/CExcelRptSheet.h"
#include "result/ReadXml.h"
#include "result/paging/VogMetaStructPaging.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProgressDialog>
#include <QtDebug>
#include <system_error>
#include <thread>

namespace {

// Relative picture addresses of a local result are completed against a report
// server on this machine.
const char* const kLocalResultHost = "http://127.0.0.1:8081/PobbleServer/";

// What the result loader works on. Shared, so the objects outlive the window
// should it close while the loader runs.
struct ResultLoad
{
    QString strPath;
    std::shared_ptr<CExcelRptMeta> pMeta;
    std::shared_ptr<CVXRCache> pCache;
    std::shared_ptr<Paper> pPaper;
    QPointer<PrintPreview> pWindow;
    PrintReport* pReport = nullptr;   // the window's page map, lent like the window
};

// Runs on a detached thread: reads the result file and pages its results.
// The pages the GUI thread reads (cache, page map) and the paper it paints
// with are emptied and replaced on the GUI thread, which waits meanwhile.
void LoadResult(const ResultLoad& load)
{
    qInfo().noquote() << "开始加载xml" << load.strPath;
    const bool bRead = ReadXml().ReadXmlFromLocal(load.pMeta.get(), load.strPath);
    qInfo().noquote() << "结束加载xml" << (bRead ? "true" : "false");
    if (!bRead)
        return;
    CExcelRptResult* pResult = load.pMeta->GetReports()->value(0);
    if (!pResult || pResult->GetSheets()->isEmpty())
        return;
    CExcelRptSheet* pSheet = pResult->GetSheets()->value(0);
    if (!pSheet || !pSheet->GetVXPaper())
        return;

    bool bWindowOpen = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            if (!load.pWindow)
                return;
            bWindowOpen = true;
            load.pPaper->setVXPaper(*pSheet->GetVXPaper());
            load.pCache->UnRegister();
            if (load.pReport)
                load.pReport->clear();
        },
        Qt::BlockingQueuedConnection);
    if (!bWindowOpen)
        return;
    qInfo().noquote() << "开始分页";
    VogMetaStructPaging pager;
    pager.reportPaging(load.pMeta.get(), load.pCache.get(), load.pPaper.get(), false);
}

}  // namespace

void PrintPreview::on_actionImportLocalTemp_triggered()
{
    const bool bLoaded = LoadLocalTempData(QString(), QString());
    qDebug().noquote() << (bLoaded ? "\r\nLoadVXRTemplate Successfully" : "\r\nLoadVXRTemplate Failed");
}

bool PrintPreview::LoadLocalTempData(const QString& strTempName, const QString& strDataName)
{
    QString strTemplate = strTempName;
    QString strData = strDataName;
    EmPrintDataSourceType emKind = PrintDataSourceReport;
    if (strTemplate.isEmpty() || strData.isEmpty()) {
        CDebugImpTemplateDlg chooser(this);
        if (chooser.exec() != QDialog::Accepted)
            return false;
        emKind = chooser.getKind();
        strTemplate = chooser.getTemplatePath();
        strData = chooser.getDataPath();
    }
    setFileType(emKind);
    m_bLocalTemplate = true;

    if (emKind == PrintDataSourceReport || emKind == PrintDataSourceBook) {
        if (!m_pVXRJet || !m_pVXRCache || !m_pPaper)
            return false;
        setEnabled(false);
        if (m_pProgressDlg) {
            m_pProgressDlg->setLabelText(QStringLiteral("处理中，请稍候..."));
            m_pProgressDlg->show();
        }
        m_pVXRCache->UnRegister();
        m_pVXRJet->setArbitrary(false);
        m_pVXRJet->setRemake(false);
        m_pVXRJet->setReloadData(false);
        bool bOk = false;
        const bool bRun = m_pVXRJet->Run(
            m_pVXRCache.get(), FileSourceLocal, strTemplate, FileSourceLocal, strData,
            emKind == PrintDataSourceBook ? 9 : 0, static_cast<long>(TWIP * m_pPaper->availableWidth()),
            static_cast<long>(TWIP * m_pPaper->availableHeight()), QString(), QString(), false, false, bOk);
        qDebug().noquote() << (bOk ? "\r\nCVXRJet::Run Successfully" : "\r\nCVXRJet::Run Failed");
        return bRun;
    }
    if (emKind != PrintDataSourceResult || !m_pRptMeta || !m_pVXRCache || !m_pPaper)
        return false;

    m_pRptMeta->SetHostPath(kLocalResultHost);
    qInfo().noquote() << "开始线程" << strTemplate;
    const ResultLoad load{strTemplate, m_pRptMeta, m_pVXRCache, m_pPaper, this, m_pPrintReport};
    try {
        std::thread(LoadResult, load).detach();
    } catch (const std::system_error& error) {
        qCritical().noquote() << error.what();
    }
    return true;
}
