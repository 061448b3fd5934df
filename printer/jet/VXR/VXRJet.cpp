#include "jet/VXR/VXRJet.h"

#include "SecretMask.h"
#include "VxEvents.h"
#include "db/memoryDB/CSqliteMemoryDB.h"
#include "jet/VXR/VXRJetWorkThread.h"
#include "jet/VXR/script/VXRScriptParser.h"
#include "model/VXReport/VXBok/CVXBok.h"
#include "model/VXReport/VXRReport/CVXRReport.h"
#include "model/VXReport/VXRReport/data/CVXRDatasource.h"
#include "model/pages/CVXRCache.h"
#include "model/pages/VXPPage.h"
#include "timerUtils.h"

#include <QMetaObject>
#include <QObject>
#include <QtDebug>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

const long kDefaultPageWidth = 11520;    // 8 inches
const long kDefaultPageHeight = 15000;   // about 10.4 inches

const QString kEmptyTemplate = QStringLiteral("template file request url is empty");
const QString kStartFailed = QStringLiteral("Start jet thread exception");
const QString kMainFailed = QStringLiteral("JET_Main exception");
const QString kEndedSilently = QStringLiteral("the report run ended without a result");
const int kHeapTopPad = 64 << 20;           // bytes
const int kHeapTrimThreshold = 256 << 20;   // bytes

// Set before the engine thread starts, so the whole run allocates this way.
// Every thread keeps a malloc arena of its own (the C library's default), so
// the engine, the GUI thread and the export workers never wait on one lock:
// with a single arena a threaded export was hardly faster than one thread.
// A layout also frees and allocates in waves (a record's values, a page's
// cells): by default a heap gives its top back to the system after every
// wave and faults it in again at the next, which cost a tenth of a long
// layout. The print client lays out its task and exits, so the heaps grow in
// larger steps and keep what they free.
void TuneMallocForRuns()
{
#ifdef __GLIBC__
    static const bool bDone = [] {
        // A refusal only costs speed, so the results are not checked.
        mallopt(M_TOP_PAD, kHeapTopPad);
        mallopt(M_TRIM_THRESHOLD, kHeapTrimThreshold);
        return true;
    }();
    Q_UNUSED(bDone);
#endif
}

}  // namespace

CVXRJet::CVXRJet() : m_strRunId(CTimeUtils::GetTickCountString()), m_pMemoryDB(new CSqliteMemoryDB) {}

CVXRJet::~CVXRJet()
{
    qDebug().noquote() << "~CVXRJet().";
    if (!m_pWorkThread) {
        DeleteRunObjects();   // no run ever started: nothing lives on another thread
        return;
    }
    // Let an active run end first: its download and scripts stop on the
    // cancel, and the worker must not be left inside a step when it quits.
    Cancel();
    while (m_bRunActive.load())
        QThread::msleep(5);
    m_pWorkThread->quit();
    m_pWorkThread->wait();   // the thread's cleanup deletes the run objects
    delete m_pWorkContext;   // its thread has ended, so no event can reach it any more
}

void CVXRJet::DeleteModels()
{
    delete m_pJetInfo;
    m_pJetInfo = nullptr;
    delete m_pVXRReport;
    m_pVXRReport = nullptr;
    delete m_pVXBok;
    m_pVXBok = nullptr;
    delete m_pDatasource;
    m_pDatasource = nullptr;
    delete m_pScriptParser;
    m_pScriptParser = nullptr;
}

void CVXRJet::DeleteRunObjects()
{
    DeleteModels();
    delete m_pMemoryDB;
    m_pMemoryDB = nullptr;
}

void CVXRJet::Init()
{
    // The in-memory database stays: a new load replaces its table.
    DeleteModels();
    m_pJetInfo = new CVXRJetInfo;
    m_pVXRReport = new CVXRReport;
    m_pVXBok = new CVXBok;
    m_pDatasource = new CVXRDatasource;
    m_pScriptParser = new CVXRScriptParser;
    m_pScriptParser->setCancelFlag(&m_bCancel);
    m_pScriptParser->setTimeLimit(m_nScriptTimeLimitMs.load());
    m_pScriptParser->InitLua();
    m_pScriptParser->setVXDb(m_pVXRReport->Db);
    m_bSilence = true;
    m_strRunId = CTimeUtils::GetTickCountString();
}

void CVXRJet::Init2()
{
    m_pJetInfo->Init();
    m_bSilence = true;
    m_strRunId = CTimeUtils::GetTickCountString();
}

bool CVXRJet::Run(CVXRCache* pCache, EM_FileSourceType eTemplateSource, const QString& strTemplateFile,
                  EM_FileSourceType eDataSource, const QString& strData, long lFormatType, long lPageWidth,
                  long lPageHeight, const QString& strCustomVariants, const QString& /*strExtra*/,
                  bool bTemplatePost, bool bDataPost, bool& bOk)
{
    qDebug().noquote() << QString::asprintf("pCache=%lld, strTemplateFile=%s, strData=%s, lPageWidth=%ld, lPageHeight=%ld",
                                            static_cast<long long>(reinterpret_cast<quintptr>(pCache)),
                                            strTemplateFile.toUtf8().constData(), strData.toUtf8().constData(),
                                            lPageWidth, lPageHeight);
    bOk = false;
    if (!pCache) {
        qDebug().noquote() << "pCache is null";
        return false;
    }
    // The run state, models and Lua state belong to the running worker until
    // its ending event; a second run would replace them under it.
    if (m_bRunActive.load()) {
        qCritical().noquote() << "\r\nCVXRJet::Run refused: a run is in progress";
        return false;
    }
    qDebug().noquote() << "CVXRJet::Run ...";

    RunRequest request;
    request.pCache = pCache;
    request.eTemplateSource = eTemplateSource;
    request.strTemplateFile = strTemplateFile;
    request.eDataSource = eDataSource;
    request.strData = strData;
    request.lFormatType = lFormatType;
    request.lPageWidth = lPageWidth;
    request.lPageHeight = lPageHeight;
    request.bTemplatePost = bTemplatePost;
    request.bDataPost = bDataPost;
    request.strCustomVariants = strCustomVariants;

    if (m_bRemake) {
        request.ePreparation = Preparation::Remake;
    } else if (m_bArbitrary) {
        request.ePreparation = Preparation::Continue;
    } else {
        request.ePreparation = Preparation::Fresh;
        if (lFormatType != 99 && (strTemplateFile.isEmpty() || strData.isEmpty())) {
            qDebug().noquote() << "\r\n" << "strTemplateFile.isEmpty() || strData.isEmpty()";
            if (strTemplateFile.isEmpty()) {
                ++m_nRunSerial;   // a run of its own, ended by this event
                Fire_FinishPage(pCache, 8, kEmptyTemplate);
                return false;
            }
        }
    }

    // Every FormatType goes to the worker, so that the pipeline answers an
    // unknown one with its error page and an ending event.
    if (lFormatType == 0 || lFormatType == 8 || lFormatType == 9)
        return RunXML(request, bOk);
    bOk = RunXML_adv(request);
    return bOk;
}

bool CVXRJet::RunXML(const RunRequest& request, bool& bOk)
{
    bOk = StartWorker(request);
    return bOk;
}

bool CVXRJet::RunXML_adv(const RunRequest& request)
{
    qInfo().noquote() << "CVXRJet::RunXML_adv ...";
    RunRequest adv = request;
    adv.bDefaultPageSize = false;
    adv.strCustomVariants.clear();
    return StartWorker(adv);
}

bool CVXRJet::StartWorker(const RunRequest& request)
{
    if (!m_pWorkThread) {
        TuneMallocForRuns();
        m_pWorkThread = std::make_unique<CVXRJetWorkThread>([this] { DeleteRunObjects(); });
        m_pWorkContext = new QObject;
        m_pWorkContext->moveToThread(m_pWorkThread.get());
        m_pWorkThread->start(QThread::InheritPriority);
    }
    m_bCancel = false;
    const unsigned nSerial = ++m_nRunSerial;
    m_bRunActive = true;
    const bool bQueued = QMetaObject::invokeMethod(
        m_pWorkContext, [this, request, nSerial] { ExecuteRun(request, nSerial); }, Qt::QueuedConnection);
    if (!bQueued) {
        m_bRunActive = false;
        qCritical().noquote() << "\r\nCVXRJet: the run could not be handed to the worker thread";
        Fire_FinishPage(request.pCache, 8, kStartFailed);
        return false;
    }
    return true;
}

void CVXRJet::FillRunState(const RunRequest& request)
{
    long lWidth = request.lPageWidth;
    long lHeight = request.lPageHeight;
    if (request.bDefaultPageSize) {
        if (lWidth == 0)
            lWidth = kDefaultPageWidth;
        if (lHeight == 0)
            lHeight = kDefaultPageHeight;
    }
    CVXRJetInfo* pInfo = m_pJetInfo;
    pInfo->m_pReport = m_pVXRReport;
    pInfo->m_pDb = m_pVXRReport ? m_pVXRReport->Db : nullptr;
    pInfo->m_pJet = this;
    pInfo->m_pCache = request.pCache;
    pInfo->m_lPageWidth = static_cast<int>(lWidth);
    pInfo->m_lPageHeight = static_cast<int>(lHeight);
    pInfo->m_strRemark.clear();
    pInfo->m_strRunId = m_strRunId;
    pInfo->m_pScriptParser = m_pScriptParser;
    // A second pass, a refresh or a relayout comes with empty places: the
    // places of the first pass stay.
    if (!m_bRemake && !m_bReloadData && !m_bArbitrary) {
        pInfo->m_eTemplateSource = request.eTemplateSource;
        pInfo->m_strTemplateFile = request.strTemplateFile;
        pInfo->m_eDataSource = request.eDataSource;
        pInfo->m_strData = request.strData;
        pInfo->m_lFormatType = request.lFormatType;
        pInfo->m_bTemplatePost = request.bTemplatePost;
        pInfo->m_bDataPost = request.bDataPost;
    }
    pInfo->m_strOnInit = m_pVXRReport ? m_pVXRReport->getOnInit() : QString();
}

void CVXRJet::ExecuteRun(const RunRequest& request, unsigned nSerial)
{
    ThreadParameters parameters;
    try {
        // A remake or a second pass on an engine that never ran starts afresh.
        if (request.ePreparation == Preparation::Fresh || !m_pJetInfo)
            Init();
        else if (request.ePreparation == Preparation::Remake)
            Init2();
        FillRunState(request);
        parameters.strCustomVariants = request.strCustomVariants;
        parameters.bSilence = m_bSilence;
        parameters.pJetInfo = m_pJetInfo;
        parameters.m_bFirstRun = true;
    } catch (...) {
        qCritical().noquote() << "\r\n" + kStartFailed;
        Fire_FinishPage(request.pCache, 8, kStartFailed);
        return;
    }

    makeReport(&parameters);

    if (m_nEndedSerial.load() < nSerial) {
        qCritical().noquote() << "\r\n" + kEndedSilently;
        Fire_FinishPage(request.pCache, 8, kEndedSilently);
    }
}

int CVXRJet::makeReport(ThreadParameters* pParameters)
{
    qDebug().noquote() << "Start Reporting ...";
    int nResult = 0;
    CVXRJetInfo* pJetInfo = pParameters->pJetInfo;
    try {
        const short nStatus = JET_Main(pJetInfo, pParameters->m_bFirstRun, pParameters->strSqlParas,
                                       pParameters->strCustomVariants, pParameters->strSql, pParameters->bSilence,
                                       pParameters->bReportErr, pParameters->strErrText);
        if (nStatus != 9) {
            qDebug().noquote() << "The report engine ends parsing";
            nResult = 1;
        }
    } catch (...) {
        qCritical().noquote() << "\r\n" + kMainFailed;
        Fire_FinishPage(pJetInfo ? pJetInfo->m_pCache : nullptr, 8, kMainFailed);
    }
    qDebug().noquote() << "delete jetinfo...";
    pParameters->pJetInfo = nullptr;   // the run state stays with the engine
    return nResult;
}

void CVXRJet::Cancel()
{
    if (m_bRunActive.load())
        m_bCancel = true;
}

bool CVXRJet::MarkRunEnded()
{
    // Only one thread ends a run: the worker, or Run itself before any worker
    // took the run.
    const unsigned nSerial = m_nRunSerial.load();
    if (m_nEndedSerial.load() >= nSerial)
        return false;
    m_nEndedSerial = nSerial;
    // Cleared before the event goes out, so that a Run made in the event's
    // slot is accepted; it queues behind whatever is left of this run.
    m_bRunActive = false;
    return true;
}

bool CVXRJet::Fire_FinishPage(CVXRCache* pCache, long lCode, const QString& strText)
{
    if (!MarkRunEnded()) {
        qCritical().noquote() << QStringLiteral("\r\nCVXRJet: a second ending event of one run was dropped: %1 %2")
                                     .arg(lCode)
                                     .arg(strText);
        return false;
    }
    // The one way a run's error text leaves the engine: a failed load names the
    // template or data address as the request gave it, credentials included.
    emit VxEvents::get()->FirstPageComplete(pCache, static_cast<int>(lCode), SecretMask::Text(strText));
    return true;
}

bool CVXRJet::Fire_NewPage(CVXRCache* pCache, long lPage)
{
    emit VxEvents::get()->NewPageComplete(pCache, static_cast<int>(lPage));
    return true;
}

bool CVXRJet::Fire_ReadyVXPaper(CVXRCache* pCache, EmPrintDataSourceType eFamily)
{
    if (!MarkRunEnded()) {
        qCritical().noquote() << "\r\nCVXRJet: a second ending event of one run was dropped: UpdatePageByVXPaper";
        return false;
    }
    emit VxEvents::get()->UpdatePageByVXPaper(pCache, static_cast<int>(eFamily));
    return true;
}

bool CVXRJet::CacheReportPage(CVXRJetInfo* pJetInfo, long lPageNo, VXPPage* pPage)
{
    if (!pJetInfo || !pJetInfo->m_pCache) {
        delete pPage;
        return false;
    }
    if (pJetInfo->m_pCache->CachePage(pJetInfo->m_strRunId, lPageNo, lPageNo + 1, pPage, 0) == 0) {
        delete pPage;   // a refused page stays with us
        qCritical().noquote() << QStringLiteral("\r\nCVXRJet: the page cache refused page %1").arg(lPageNo);
        return false;
    }
    Fire_NewPage(pJetInfo->m_pCache, CachedPages(pJetInfo));
    return true;
}

long CVXRJet::CachedPages(CVXRJetInfo* pJetInfo) const
{
    return pJetInfo && pJetInfo->m_pCache ? pJetInfo->m_pCache->GetGuessPageNumbers() : 0;
}
