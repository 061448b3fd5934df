// The result road on the controller's side: shows the progress window and
// hands the finished result to its worker.

#include "VogPrint.h"

#include "PrintPreview.h"
#include "ResultRoadWorker.h"
#include "Service/remotereqconf.h"
#include "dialogs/LoadProgressDialog.h"
#include "dialogs/PaperSettingsStore.h"
#include "result/CExcelRptMeta.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtDebug>

bool VogPrint::LoadUrlRSXTemplate()
{
    m_bLoading = true;
    m_pPrintPreview->setEnabled(false);

    m_pProgressDlg->setLabelText(QStringLiteral("处理中，请稍候..."));
    m_pProgressDlg->setValue(10);
    const QRect desktop = QGuiApplication::primaryScreen()->geometry();
    m_pProgressDlg->move((desktop.width() - m_pProgressDlg->width()) / 2,
                         (desktop.height() - m_pProgressDlg->height()) / 2);
    m_pProgressDlg->show();

    m_pRptMeta->SetHostPath(m_pHttpUrlConf->reportRequest.server.GetHostPath().toUtf8().toStdString());

    // A store that cannot be read leaves the sheet's own paper in force.
    m_strResultPaper.clear();
    if (!PaperSettingsStore::Stored(m_strResultPaper))
        qWarning() << "stored result paper not read";

    m_pResultWorker = std::make_unique<ResultRoadWorker>(ResultRoadWorker::Input{
        m_pRptMeta, m_pVXRCache, m_pPaper, m_pHttpUrlConf->reportRequest, m_strResultPaper});
    m_pResultWorker->Start();
    return true;
}
