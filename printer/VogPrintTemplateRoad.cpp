// The template road: a report or book template with its data, laid out by the
// report engine on its worker. The first run reads template and data; when the
// template's paper must be chosen first, the engine stops with the paper event,
// the page settings that apply are chosen here and a second run lays the report
// out at the printable size. Pages and the end of the run reach
// EventFirstPageComplete.

#include "VogPrint.h"

#include "CRequestInfo.h"
#include "GlobalData.h"
#include "PrintObject/Paper.h"
#include "PrintPreview.h"
#include "Service/remotereqconf.h"
#include "VxEvents.h"
#include "dialogs/LoadProgressDialog.h"
#include "dialogs/PaperSettingsStore.h"
#include "jet/VXR/VXRJet.h"
#include "model/pages/CVXRCache.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtDebug>

namespace {

const long kFirstRunWidthPixels = 800;
const long kFirstRunHeightPixels = 1000;
const long kBookFormatType = 9;
const long kReportFormatType = 0;

// A task from the store comes from a web page: it may name only addresses on
// the network, never a file of the user's disk.
bool RefuseLocalSource(const CRemoteReqConf& conf, QString& strError)
{
    const auto refuse = [&strError](const QString& strWhat, const CRemoteReqConf::CReqUrl& url) {
        strError = QStringLiteral("网页打印任务只能从 http 或 https 地址读取%1，不能读取本地文件（urlType=%2）：%3")
                       .arg(strWhat)
                       .arg(url.urlType)
                       .arg(url.url);
        return true;
    };
    if (conf.templateUrl.urlType != 0)
        return refuse(QStringLiteral("模板"), conf.templateUrl);
    if (conf.dataset.isEmpty() && conf.dataUrl.urlType != 0)
        return refuse(QStringLiteral("数据"), conf.dataUrl);
    return false;
}

// The stored page settings of the current template, read with its printer;
// false when the store cannot be read or holds no page settings for the template.
bool ReadStoredPaper(Paper& paper)
{
    QString strPaperInfo;
    if (!PaperSettingsStore::Stored(strPaperInfo) || strPaperInfo.isEmpty())
        return false;
    paper.Read(strPaperInfo, true);
    return true;
}

}  // namespace

long VogPrint::FormatType() const
{
    return m_pPrintPreview->getFileType() != PrintDataSourceReport ? kBookFormatType : kReportFormatType;
}

bool VogPrint::LoadUrlVXRTemplate()
{
    const CRemoteReqConf& conf = *m_pHttpUrlConf;
    const EM_FileSourceType eTemplateSource = conf.templateUrl.urlType != 0 ? FileSourceLocal : FileSourceUrl;
    EM_FileSourceType eDataSource = conf.dataUrl.urlType != 0 ? FileSourceLocal : FileSourceUrl;
    if (!conf.dataset.isEmpty())
        eDataSource = FileSourceDataSet;
    const bool bTemplatePost = conf.templateUrl.requestMethod == 1;
    const bool bDataPost = conf.dataUrl.requestMethod == 1;

    QString strError;
    m_bLoading = true;

    m_pPrintPreview->setEnabled(false);
    m_pProgressDlg->setLabelText(QStringLiteral("处理中，请稍候..."));
    m_pProgressDlg->setValue(10);
    if (const QScreen* pScreen = QGuiApplication::primaryScreen()) {
        const QSize desktop = pScreen->virtualSize();
        m_pProgressDlg->move((desktop.width() - m_pProgressDlg->width()) / 2,
                             (desktop.height() - m_pProgressDlg->height()) / 2);
    }
    // A direct print has no window around the progress: it stays in front.
    if (!m_pProgressDlg->parent())
        m_pProgressDlg->setWindowFlags(m_pProgressDlg->windowFlags() | Qt::WindowStaysOnTopHint);
    m_pProgressDlg->show();

    // Refused like any failed run, so every mode ends the task as it ends a failure.
    if (RefuseLocalSource(conf, strError)) {
        emit VxEvents::get()->FirstPageComplete(nullptr, 8, strError);
        return false;
    }

    m_pVXRCache->UnRegister();
    m_pVXRJet->setArbitrary(false);
    m_pVXRJet->setRemake(false);
    m_pVXRJet->setReloadData(false);
    m_pVXRJet->setDataSet(conf.dataset);

    bool bOk = false;
    const bool bRun = m_pVXRJet->Run(m_pVXRCache.get(), eTemplateSource, conf.templateUrl.url, eDataSource,
                                     conf.dataUrl.url, FormatType(), TWIP * kFirstRunWidthPixels,
                                     TWIP * kFirstRunHeightPixels, QString(), QString(), bTemplatePost, bDataPost,
                                     bOk);
    if (bOk)
        qDebug() << "CVXRJet::Run Successfully";
    else
        qWarning() << "CVXRJet::Run Failed";
    return bRun;
}

void VogPrint::EventUpdatePageByVXPaper(void* p, int i)
{
    qDebug().noquote() << QStringLiteral("p=%1, i=%2").arg(reinterpret_cast<quintptr>(p)).arg(i);
    if (i == PrintDataSourceReport || i == PrintDataSourceBook)
        EventUpdatePageByVXPaper_VXR(p, i);
}

void VogPrint::EventUpdatePageByVXPaper_VXR(void* p, int i)
{
    qDebug().noquote() << QStringLiteral("p=%1, i=%2").arg(reinterpret_cast<quintptr>(p)).arg(i);
    if (!p || m_bCancelled)
        return;
    m_pCurVXRCache = static_cast<CVXRCache*>(p);
    m_pPaper->setVXPaper(m_pCurVXRCache->m_VXPaper);

    if (!m_pPrintPreview->isLocalTemplate()) {
        if (!pageConfig.isEmpty()) {
            // The customised configuration decides the page, the user's stored
            // choice only the printer.
            m_pPaper->Read(pageConfig, false);
            Paper stored;
            if (ReadStoredPaper(stored) && !stored.getPrinterName().isEmpty()) {
                m_pPaper->setPrinterName(stored.getPrinterName());
                m_pPaper->setDisplayPrinterName(stored.getDisplayPrinterName());
            }
        } else {
            ReadStoredPaper(*m_pPaper);   // no row: the template's own paper stays
        }
    }
    PagingForPaper();
}

bool VogPrint::PagingForPaper()
{
    if (!m_pVXRJet)
        return false;
    m_pProgressDlg->setValue(30);
    const auto lWidth = static_cast<long>(static_cast<float>(TWIP) * m_pPaper->availableWidth());
    const auto lHeight = static_cast<long>(static_cast<float>(TWIP) * m_pPaper->availableHeight());
    bool bOk = false;
    return m_pVXRJet->Run(m_pVXRCache.get(), FileSourceLocal, QString(), FileSourceLocal, QString(), FormatType(),
                          lWidth, lHeight, QString(), QString(), false, false, bOk);
}
