#include "render/service/pdfpartpainters.h"

#include "PrintObject/Page.h"
#include "render/service/PrintRenderService.h"

#include <QBuffer>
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
};

}  // namespace

class PdfPartPainters::Worker
{
public:
    Worker(PdfPartPainters& owner, const PrintRenderService& source, PartSettings settings)
        : m_owner(owner), m_settings(std::move(settings))
    {
        m_renderer.PaintForWorkerOf(source);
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
    const QSet<QString>& missingFonts() const { return m_renderer.missingFonts(); }

private:
    void Run();

    PdfPartPainters& m_owner;
    const PartSettings m_settings;
    PrintRenderService m_renderer;
    std::thread m_thread;
    PdfPartJoiner::Part m_part;
};

// The writer, its buffer and the painter are made on the worker's thread, which
// they then belong to; a worker that gets no page writes no part.
void PdfPartPainters::Worker::Run()
{
    QBuffer buffer(&m_part.bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageLayout(m_settings.layout);
    writer.setResolution(m_settings.nResolution);
    writer.setTitle(m_settings.strTitle);
    writer.setCreator(m_settings.strCreator);
    QPainter painter;
    Job job;
    while (m_owner.TakeJob(job)) {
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
    if (painter.isActive() && !painter.end())
        m_owner.Fail(QStringLiteral("打印设备无法完成输出：%1").arg(m_settings.strFileName));
}

PdfPartPainters::PdfPartPainters(const PrintRenderService& source, const QPrinter& printer, int nWorkers)
    : m_nMaxWaiting(static_cast<size_t>(2 * qMax(1, nWorkers)))
{
    PartSettings settings;
    settings.layout = printer.pageLayout();
    settings.nResolution = printer.resolution();
    settings.strTitle = printer.docName();
    settings.strCreator = printer.creator();
    settings.strFileName = printer.outputFileName();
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
        m_strError = QStringLiteral("无法启动导出PDF的线程");
}

PdfPartPainters::~PdfPartPainters()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.clear();
        m_bNoMorePages = true;
    }
    StopAndJoin();
}

bool PdfPartPainters::Paint(std::shared_ptr<Page> pPage, int nPageNumber, const QPoint& margins, QString& strError)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this]() { return !m_strError.isEmpty() || m_jobs.size() < m_nMaxWaiting; });
    if (!m_strError.isEmpty()) {
        strError = m_strError;
        return false;
    }
    m_jobs.push_back({std::move(pPage), nPageNumber, margins, m_nHanded++});
    m_changed.notify_all();
    return true;
}

bool PdfPartPainters::Finish(std::vector<PdfPartJoiner::Part>& parts, QSet<QString>& missingFonts,
                             QString& strError)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bNoMorePages = true;
    }
    StopAndJoin();
    if (!m_strError.isEmpty()) {
        strError = m_strError;
        return false;
    }
    for (const auto& pWorker : m_workers) {
        missingFonts.unite(pWorker->missingFonts());
        if (!pWorker->part().pagePositions.empty())
            parts.push_back(std::move(pWorker->part()));
    }
    return true;
}

bool PdfPartPainters::TakeJob(Job& job)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this]() { return !m_strError.isEmpty() || m_bNoMorePages || !m_jobs.empty(); });
    if (!m_strError.isEmpty() || m_jobs.empty())
        return false;
    job = std::move(m_jobs.front());
    m_jobs.pop_front();
    m_changed.notify_all();
    return true;
}

void PdfPartPainters::Fail(const QString& strError)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_strError.isEmpty())
        m_strError = strError;
    m_jobs.clear();
    m_changed.notify_all();
}

void PdfPartPainters::StopAndJoin()
{
    m_changed.notify_all();
    for (const auto& pWorker : m_workers)
        pWorker->Join();
}
