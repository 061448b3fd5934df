#pragma once
// The pages of a PDF export painted on worker threads, each worker into a PDF
// of its own in memory; PdfPartJoiner makes one document of the parts.

#include "render/service/pdfpartjoiner.h"

#include <QPoint>
#include <QSet>
#include <QString>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class Page;
class PrintRenderService;
class QPrinter;

// Pages are made on the GUI thread and handed over in the document's order; a
// worker takes the next one when it is free, so a part holds whichever pages
// its worker painted, with their places in the document.
class PdfPartPainters
{
public:
    // Starts nWorkers threads painting like `source`, on PDFs with the
    // printer's page layout, resolution, title and creator.
    PdfPartPainters(const PrintRenderService& source, const QPrinter& printer, int nWorkers);
    // Stops the workers: pages handed over and not painted yet are dropped.
    ~PdfPartPainters();
    PdfPartPainters(const PdfPartPainters&) = delete;
    PdfPartPainters& operator=(const PdfPartPainters&) = delete;

    // Hands over the next page, drawn with its corner at `margins`; waits
    // while every worker has pages waiting. False with the reason once a
    // worker failed.
    bool Paint(std::shared_ptr<Page> pPage, int nPageNumber, const QPoint& margins, QString& strError);
    // Waits until every page handed over is painted and ends the parts: the
    // parts that hold pages and the font names the workers did not find.
    bool Finish(std::vector<PdfPartJoiner::Part>& parts, QSet<QString>& missingFonts, QString& strError);

private:
    struct Job
    {
        std::shared_ptr<Page> pPage;
        int nPageNumber = 0;
        QPoint margins;
        int nPosition = 0;   // 0-based place in the document
    };
    class Worker;

    // The next page for a worker; false when no more will come.
    bool TakeJob(Job& job);
    // Keeps the first failure and stops every worker.
    void Fail(const QString& strError);
    void StopAndJoin();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    size_t m_nMaxWaiting;
    int m_nHanded = 0;
    bool m_bNoMorePages = false;
    QString m_strError;   // the first worker's failure; set, it stops the run
    std::vector<std::unique_ptr<Worker>> m_workers;
};
