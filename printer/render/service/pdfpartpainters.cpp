#include "render/service/pdfpartpainters.h"

#include "PrintObject/Page.h"
#include "render/service/PrintRenderService.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <system_error>
#include <thread>

namespace {

// What a part's PDF writer takes over from the printer.
struct PartSettings
{
    QPageLayout layout;
    int nResolution = 0;
    QString strTitle;
    QString strCreator;
    QString strFileName;   // for messages: the file the parts become
    QString strSpillFolder;   // where parts too large for memory go
};

}  // namespace

class PdfPartPainters::Worker
{
public:
    Worker(PdfPartPainters& owner, const PrintRenderService& source, PartSettings settings)
        : m_owner(owner), m_settings(std::move(settings)), m_painting(source.installedFonts(), owner.m_glyphOrder)
    {
        m_renderer.PaintForWorkerOf(source, m_painting);
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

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

    PdfPartPainters& m_owner;
    const PartSettings m_settings;
    ExportWorkerPainting m_painting;
    PrintRenderService m_renderer;
    std::thread m_thread;
    PdfPartJoiner::Part m_part;
    bool m_bOnDisk = false;   // the part went to a file
};

// The writer, its buffer and the painter are made on the worker's thread, which
// they then belong to; a worker that gets no page writes no part.
void PdfPartPainters::Worker::Run()
{
    PdfPartBuffer buffer(m_owner.m_partMemory, m_settings.strSpillFolder);
    QPdfWriter writer(&buffer);
    writer.setPageLayout(m_settings.layout);
    writer.setResolution(m_settings.nResolution);
    writer.setTitle(m_settings.strTitle);
    writer.setCreator(m_settings.strCreator);
    QPainter painter;
    Job job;
    while (m_owner.m_jobs.take(job)) {
        if (painter.isActive() ? !writer.newPage() : !painter.begin(&writer)) {
            m_owner.Fail((painter.isActive() ? QStringLiteral("打印设备无法开始新的一页：%1")
                                             : QStringLiteral("无法在打印设备上开始绘制：%1"))
                             .arg(m_settings.strFileName));
            break;
        }
        m_renderer.PaintPreparedPage(painter, *job.pPage, job.nPageNumber, job.margins);
        job.pPage.reset();
        m_part.pagePositions.push_back(job.nPosition);
    }
    // Glyphs other workers met after this one's last page complete its fonts.
    if (m_owner.WaitForEveryPage() && painter.isActive())
        m_painting.CompleteFonts(painter);
    if (!painter.isActive())
        return;
    QString strError;
    if (!painter.end() || !buffer.Take(m_part.bytes, m_part.storage, strError)) {
        m_owner.Fail(QStringLiteral("打印设备无法完成输出：%1（%2）")
                         .arg(m_settings.strFileName, strError.isEmpty() ? buffer.errorString() : strError));
        return;
    }
    m_bOnDisk = buffer.onDisk();
}

PdfPartPainters::PdfPartPainters(const PrintRenderService& source, const QPrinter& printer, int nWorkers,
                                 qint64 nMemoryLimit)
    : m_jobs(static_cast<size_t>(2 * qMax(1, nWorkers))), m_partMemory(nMemoryLimit)
{
    PartSettings settings;
    settings.layout = printer.pageLayout();
    settings.nResolution = printer.resolution();
    settings.strTitle = printer.docName();
    settings.strCreator = printer.creator();
    settings.strFileName = printer.outputFileName();
    settings.strSpillFolder = QFileInfo(settings.strFileName).absolutePath();
    for (int i = 0; i < nWorkers; ++i) {
        auto pWorker = std::make_unique<Worker>(*this, source, settings);
        try {
            pWorker->Start();
        } catch (const std::system_error&) {
            break;   // the workers already running paint every page
        }
        m_workers.push_back(std::move(pWorker));
    }
    if (m_workers.empty())
        m_jobs.fail(QStringLiteral("无法启动导出PDF的线程"));
}

PdfPartPainters::~PdfPartPainters()
{
    m_jobs.stop();
    Join();
}

bool PdfPartPainters::Paint(std::shared_ptr<Page> pPage, int nPageNumber, const QPoint& margins, QString& strError)
{
    return m_jobs.push({std::move(pPage), nPageNumber, margins, m_nHanded++}, strError);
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

bool PdfPartPainters::WaitForEveryPage()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_nWorkersDone;
    m_workerDone.notify_all();
    QString strFailure;
    m_workerDone.wait(lock, [this, &strFailure]() {
        return m_jobs.failed(strFailure) || m_nWorkersDone == static_cast<int>(m_workers.size());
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
