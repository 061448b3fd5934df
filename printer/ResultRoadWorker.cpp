#include "ResultRoadWorker.h"

#include "PrintObject/Paper.h"
#include "VxEvents.h"
#include "model/pages/CVXRCache.h"
#include "result/CExcelRptMeta.h"
#include "result/CExcelRptSheet.h"
#include "result/ReadXml.h"
#include "result/paging/VogMetaStructPaging.h"

#include <QThread>
#include <QtDebug>

ResultRoadWorker::ResultRoadWorker(Input input) : m_input(std::move(input))
{
}

ResultRoadWorker::~ResultRoadWorker()
{
    m_bStop = true;
    if (m_pThread)
        m_pThread->wait();
}

void ResultRoadWorker::Start()
{
    m_pThread.reset(QThread::create([this]() { Run(); }));
    m_pThread->start();
}

void ResultRoadWorker::Stop()
{
    m_bStop = true;
    // A download waits in an event loop of the worker's thread: quitting the
    // thread ends that loop now and keeps any later one from starting, so the
    // run fails fast instead of waiting for the server.
    if (m_pThread)
        m_pThread->quit();
}

bool ResultRoadWorker::IsRunning() const
{
    return m_pThread && m_pThread->isRunning();
}

void ResultRoadWorker::Run()
{
    qInfo() << "线程启动处理中间结果";
    CExcelRptMeta* pMeta = m_input.pRptMeta.get();
    ReadXml reader;
    // A failed download or read has sent the first-page event with its text.
    if (!reader.ReadXmlFromHttp(pMeta, &m_input.request) || m_bStop)
        return;

    CExcelRptResults* pResults = pMeta->GetReports();
    if (pResults->isEmpty() || !pResults->first()) {
        Fail(QStringLiteral("result为空"), QStringLiteral("中间结果中没有报表结果"));
        return;
    }
    CExcelRptSheets* pSheets = pResults->first()->GetSheets();
    if (pSheets->isEmpty()) {
        Fail(QStringLiteral("GetSheets为空"), QStringLiteral("中间结果中没有工作表"));
        return;
    }
    CExcelRptSheet* pSheet = pSheets->first();
    if (!pSheet) {
        Fail(QStringLiteral("sheet为空"), QStringLiteral("中间结果中没有第一个工作表"));
        return;
    }

    m_input.pPaper->setVXPaper(*pSheet->GetVXPaper());
    if (!m_input.strStoredPaper.isEmpty())
        m_input.pPaper->Read(m_input.strStoredPaper, true);
    if (m_bStop)
        return;

    m_input.pCache->UnRegister();
    VogMetaStructPaging pager;
    pager.reportPaging(pMeta, m_input.pCache.get(), m_input.pPaper.get(), false);
}

// Without an event the task would stay running and a waiting caller unanswered.
void ResultRoadWorker::Fail(const QString& strLog, const QString& strText)
{
    qCritical().noquote() << strLog;
    emit VxEvents::get()->FirstPageComplete(m_input.pCache.get(), 8, strText);
}
