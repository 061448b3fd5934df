// The local file road of the preview window: a report or book template with
// its data, or a finished result, read from local files instead of from the
// report server. The window's constructor hides the action that starts it.

#include "PrintPreview.h"

#include "GlobalData.h"
#include "PrintObject/Paper.h"
#include "dialogs/CDebugImpTemplateDlg.h"
#include "jet/VXR/VXRJet.h"
#include "model/pages/CVXRCache.h"

#include <QProgressDialog>
#include <QtDebug>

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
    return false;
}
