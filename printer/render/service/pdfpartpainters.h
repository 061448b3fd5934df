#pragma once
// The pages of a PDF export painted on worker threads, each worker into a PDF
// of its own in memory; PdfPartJoiner makes one document of the parts.

#include "BoundedWorkQueue.h"
#include "render/service/glyphorder.h"
#include "render/service/pagehandover.h"
#include "render/service/pdfpartbuffer.h"
#include "render/service/pdfpartjoiner.h"

#include <QSet>
#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class ParsedLayout;
class PrintRenderService;
class QPrinter;

// Pages are handed over by the GUI thread in the document's order; a worker
// takes the next one when it is free, makes it when it comes from the page
// cache, and paints it, so a part holds whichever pages its worker painted,
// with their places in the document.
class PdfPartPainters
{
public:
    // Starts nWorkers threads painting like `source`, on PDFs with the
    // printer's page layout, resolution, title and creator, for the file
    // strTarget; each worker applies a copy of the layout to the pages it
    // transforms. Parts hold at most nMemoryLimit bytes in memory together,
    // until they are released after the join; the rest go to files in the
    // target's folder.
    PdfPartPainters(const PrintRenderService& source, const QPrinter& printer, const ParsedLayout& layout,
                    const QString& strTarget, int nWorkers, qint64 nMemoryLimit);
    // Stops the workers: pages handed over and not painted yet are dropped.
    ~PdfPartPainters();
    PdfPartPainters(const PdfPartPainters&) = delete;
    PdfPartPainters& operator=(const PdfPartPainters&) = delete;

    // Hands over the next page; waits while every worker has pages waiting.
    // False with the reason once a worker failed.
    bool Paint(PageHandOver page, int nPageNumber, QString& strError);
    // Waits until every page handed over is painted and ends the parts: the
    // parts that hold pages, the font names the workers did not find and how
    // many parts went to files.
    bool Finish(std::vector<PdfPartJoiner::Part>& parts, QSet<QString>& missingFonts, int& nPartsOnDisk,
                QString& strError);
    // The worker threads that started.
    int WorkerCount() const { return static_cast<int>(m_workers.size()); }

private:
    struct Job
    {
        PageHandOver page;
        int nPageNumber = 0;
        int nPosition = 0;   // 0-based place in the document
    };
    class Worker;

    // Counts the calling worker past its last page (once; bCounted tells) and
    // waits until every worker is; false once the run failed.
    bool WaitForEveryPage(bool& bCounted);
    // Counts the calling worker past its last page, when it has not counted yet.
    void WorkerDone(bool& bCounted);
    void CountDone(bool& bCounted);   // under m_mutex
    // Keeps the first failure and stops every worker.
    void Fail(const QString& strError);
    void Join();

    BoundedWorkQueue<Job> m_jobs;   // its first failure stops the run
    int m_nHanded = 0;
    std::mutex m_mutex;   // of the workers' count below
    std::condition_variable m_workerDone;
    int m_nWorkersDone = 0;   // workers past their last page
    int m_nWorkersRunning = 0;   // set once every worker is started
    SharedGlyphOrder m_glyphOrder;
    PartMemory m_partMemory;
    std::vector<std::unique_ptr<Worker>> m_workers;
};
