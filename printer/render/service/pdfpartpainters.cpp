#include "render/service/pdfpartpainters.h"

#include "PrintObject/Page.h"
#include "render/service/PrintRenderService.h"
#include "render/service/pdfwritersettings.h"
#include "render/service/storedlayout.h"

#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <exception>
#include <system_error>
#include <thread>

namespace {

// What a part's PDF writer takes over from the printer, and where its part goes.
struct PartSettings
{
    PdfWriterSettings writer;
    QString strFileName;   // for messages: the file the parts become
    QString strSpillFolder;   // where parts too large for memory go
};

}  // namespace

class PdfPartPainters::Worker
{
public:
    // Made on the GUI thread, which copies the layout for the worker.
    Worker(PdfPartPainters& owner, const PrintRenderService& source, PartSettings settings,
           const ParsedLayout& layout)
        : m_owner(owner), m_settings(std::move(settings)), m_layout(layout),
          m_painting(source.installedFonts(), owner.m_glyphOrder)
    {
        m_renderer.PaintForWorkerOf(source, m_painting);
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Throws std::system_error when no thread can be made.
    void Start() { m_thread = std::thread([this]() { Run(); }); }
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    PdfPartJoiner::Part& part() { return m_part; }
    bool onDisk() const { return m_bOnDisk; }
    const QSet<QString>& missingFonts() const { return m_painting.missingFonts(); }

private:
    void Run();
    void Paint();
    bool WaitForEveryPage() { return m_owner.WaitForEveryPage(m_bCountedDone); }

    PdfPartPainters& m_owner;
    const PartSettings m_settings;
    const ParsedLayout m_layout;   // the worker's own copy
    ExportWorkerPainting m_painting;
    PrintRenderService m_renderer;
    std::thread m_thread;
    PdfPartJoiner::Part m_part;
    bool m_bOnDisk = false;   // the part went to a file
    bool m_bCountedDone = false;   // among the workers past their last page
};

// The writer, its buffer and the painter are made on the worker's thread, which
// they then belong to; a worker that gets no page writes no part. Whatever a
// worker throws fails the run with a text; the program goes on.
void PdfPartPainters::Worker::Run()
{
    try {
        Paint();
    } catch (const std::exception& error) {
        m_owner.Fail(QStringLiteral("导出PDF的线程出错：%1").arg(QString::fromLocal8Bit(error.what())));
    } catch (...) {
        m_owner.Fail(QStringLiteral("导出PDF的线程出错"));
    }
    // A worker without pages, or one that failed, counts as past its last page too.
    m_owner.WorkerDone(m_bCountedDone);
}

void PdfPartPainters::Worker::Paint()
{
    PdfPartBuffer buffer(m_owner.m_partMemory, m_settings.strSpillFolder);
    QPdfWriter writer(&buffer);
    m_settings.writer.ApplyTo(writer);
    QPainter painter;
    // The next page of the part; false once the run failed.
    const auto startPage = [&](int nPosition) {
        if (painter.isActive() ? writer.newPage() : painter.begin(&writer)) {
            m_part.pagePositions.push_back(nPosition);
            return true;
        }
        m_owner.Fail((painter.isActive() ? QStringLiteral("打印设备无法开始新的一页：%1")
                                         : QStringLiteral("无法在打印设备上开始绘制：%1"))
                         .arg(m_settings.strFileName));
        return false;
    };
    // Texts are laid out on the writer's painter, so the part begins with a
    // page of its own; glyphs are handed only on such pages.
    bool bOnLeftOutPage = false;
    const auto toLeftOutPage = [&]() {
        bOnLeftOutPage = bOnLeftOutPage || startPage(PdfPartJoiner::kLeftOut);
        return bOnLeftOutPage;
    };
    Job job;
    while (m_owner.m_jobs.take(job)) {
        if (!painter.isActive() && !toLeftOutPage())
            return;
        const std::shared_ptr<Page> pPage = PrintRenderService::MadePage(job.page, m_layout);
        job.page = PageHandOver();
        const QPoint corner = m_renderer.PageCorner(m_settings.writer.marginsPixels(), *pPage);
        // Before the page begins, so that glyphs its writer lacks are handed first.
        m_renderer.LearnPreparedPage(painter, *pPage, job.nPageNumber, corner);
        if (m_painting.HasGlyphsToHand()) {
            if (!toLeftOutPage())
                return;
            m_painting.HandGlyphs(painter);
        }
        if (!startPage(job.nPosition))
            return;
        bOnLeftOutPage = false;
        m_renderer.PaintPreparedPage(painter, *pPage, job.nPageNumber, corner);
    }
    if (!painter.isActive())
        return;
    // Glyphs other workers met after this one's last page complete its fonts.
    if (!WaitForEveryPage() || !toLeftOutPage())
        return;
    m_painting.CompleteFonts(painter);
    QString strError;
    if (!painter.end() || !buffer.Take(m_part.bytes, m_part.storage, strError)) {
        m_owner.Fail(QStringLiteral("写入失败：%1：%2")
                         .arg(m_settings.strFileName, strError.isEmpty() ? buffer.errorString() : strError));
        return;
    }
    m_bOnDisk = buffer.onDisk();
}

PdfPartPainters::PdfPartPainters(const PrintRenderService& source, const QPrinter& printer,
                                 const ParsedLayout& layout, const QString& strTarget, int nWorkers,
                                 qint64 nMemoryLimit)
    : m_jobs(static_cast<size_t>(2 * qMax(1, nWorkers))), m_partMemory(nMemoryLimit)
{
    const PartSettings settings{PdfWriterSettings(printer), strTarget, QFileInfo(strTarget).absolutePath()};
    // Every worker is made before the first starts: the workers read how
    // many run only once all are started.
    for (int i = 0; i < nWorkers; ++i)
        m_workers.push_back(std::make_unique<Worker>(*this, source, settings, layout));
    std::size_t nStarted = 0;
    try {
        for (; nStarted < m_workers.size(); ++nStarted)
            m_workers[nStarted]->Start();
    } catch (const std::system_error&) {
        // The workers already running paint every page.
    }
    m_workers.resize(nStarted);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nWorkersRunning = static_cast<int>(nStarted);
    }
    m_workerDone.notify_all();
    if (m_workers.empty())
        m_jobs.fail(QStringLiteral("无法启动导出PDF的线程"));
}

PdfPartPainters::~PdfPartPainters()
{
    m_jobs.stop();
    Join();
}

bool PdfPartPainters::Paint(PageHandOver page, int nPageNumber, QString& strError)
{
    return m_jobs.push({std::move(page), nPageNumber, m_nHanded++}, strError);
}

bool PdfPartPainters::Finish(std::vector<PdfPartJoiner::Part>& parts, QSet<QString>& missingFonts,
                             int& nPartsOnDisk, QString& strError)
{
    m_jobs.close();
    Join();
    if (m_jobs.failed(strError))
        return false;
    for (const auto& pWorker : m_workers) {
        missingFonts.unite(pWorker->missingFonts());
        nPartsOnDisk += pWorker->onDisk() ? 1 : 0;
        if (!pWorker->part().pagePositions.empty())
            parts.push_back(std::move(pWorker->part()));
    }
    return true;
}

void PdfPartPainters::CountDone(bool& bCounted)
{
    if (bCounted)
        return;
    bCounted = true;
    ++m_nWorkersDone;
    m_workerDone.notify_all();
}

void PdfPartPainters::WorkerDone(bool& bCounted)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    CountDone(bCounted);
}

bool PdfPartPainters::WaitForEveryPage(bool& bCounted)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    CountDone(bCounted);
    QString strFailure;
    m_workerDone.wait(lock, [this, &strFailure]() {
        return m_jobs.failed(strFailure) || (m_nWorkersRunning > 0 && m_nWorkersDone == m_nWorkersRunning);
    });
    return !m_jobs.failed(strFailure);
}


void PdfPartPainters::Fail(const QString& strError)
{
    m_jobs.fail(strError);
    // Taken once, so that a worker between its check and its wait is woken.
    { std::lock_guard<std::mutex> lock(m_mutex); }
    m_workerDone.notify_all();
}

void PdfPartPainters::Join()
{
    for (const auto& pWorker : m_workers)
        pWorker->Join();
}
