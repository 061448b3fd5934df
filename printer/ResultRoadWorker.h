#pragma once
// The worker of the result road: downloads the finished result, reads it into
// the result root, takes the first sheet's paper and pages the result into the
// page cache, on a thread of its own.

#include "Service/remotereqconf.h"

#include <QString>

#include <atomic>
#include <memory>

class CExcelRptMeta;
class CVXRCache;
class Paper;
class QThread;

// Holds what it works on through shared pointers, so the controller's objects
// outlive the run whatever happens to the controller. Reports only through
// VxEvents: progress, the new-page event and the first-page event (code 0, or
// 8 with a text). The destructor asks the run to stop at its next step and
// waits for it; a download under way is waited for.
class ResultRoadWorker
{
public:
    struct Input
    {
        std::shared_ptr<CExcelRptMeta> pRptMeta;
        std::shared_ptr<CVXRCache> pCache;
        std::shared_ptr<Paper> pPaper;
        CRemoteReqConf::CReportRequest request;   // a copy: the request description stays the GUI thread's
        QString strStoredPaper;                   // paper XML with printer; empty: the sheet's paper applies
    };

    explicit ResultRoadWorker(Input input);
    ~ResultRoadWorker();
    ResultRoadWorker(const ResultRoadWorker&) = delete;
    ResultRoadWorker& operator=(const ResultRoadWorker&) = delete;

    void Start();
    // Asks the run to stop at its next step, and ends a download under way.
    void Stop();
    bool IsRunning() const;

private:
    void Run();
    void Fail(const QString& strLog, const QString& strText);

    Input m_input;
    std::atomic<bool> m_bStop{false};
    std::unique_ptr<QThread> m_pThread;
};
