// The finished-result pipeline on generated results (rows x 20 columns,
// merged regions, progress bars, a diagonal header and pictures from the
// fixture server, three sheets): read time, paging time to FirstPageComplete,
// pages per second, peak memory, PDF export time, size and the fonts pdffonts
// lists, on one thread and as the print client exports (on the threads the
// renderer chooses), side by side; then the same result paged five more times,
// with the peak memory of each run. Each figure is followed by its target for
// 100,000 rows on an 8-core machine.
//   build/bench/bench_resultpipeline            (10,000 and 100,000 rows, and their ratio)
//   build/bench/bench_resultpipeline 50000      (one run of N rows)
//   build/bench/bench_resultpipeline 2000 a.pdf (keeps the PDF of the client's export)

#include "benchhome.h"
#include "FixtureServer.h"
#include "PrintObject/Paper.h"
#include "PrintObject/PrintReport.h"
#include "VxEvents.h"
#include "model/pages/CVXRCache.h"
#include "pdfexport.h"
#include "render/service/PrintRenderService.h"
#include "rendertestutil.h"
#include "result/ReadXml.h"
#include "result/paging/VogMetaStructPaging.h"
#include "support/processmemory.h"
#include "support/resultgenerator.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using ProcessMemory::ResetPeak;
using ProcessMemory::StatusMiB;

// One paging run into an emptied cache; the seconds until FirstPageComplete.
double PageOnce(CExcelRptMeta& meta, CVXRCache& cache, Paper& paper, int& pages)
{
    cache.UnRegister();
    QElapsedTimer timer;
    double seconds = -1;
    const auto first = QObject::connect(VxEvents::get(), &VxEvents::FirstPageComplete,
                                        [&](void*, int, const QString&) { seconds = timer.nsecsElapsed() / 1e9; });
    const auto count = QObject::connect(VxEvents::get(), &VxEvents::NewPageComplete,
                                        [&pages](void*, int n) { pages = n; });
    timer.start();
    {
        VogMetaStructPaging pager;
        pager.reportPaging(&meta, &cache, &paper, false);
    }
    QObject::disconnect(first);
    QObject::disconnect(count);
    return seconds;
}

struct RunTimes
{
    double paging = -1;
    double exportingOnOneThread = -1;
    double exporting = -1;   // as the client
};

// One export of every page with its own peak memory; false after printing why not.
bool ExportOnce(PrintRenderService& renderer, int threads, const QString& pdf, int pages,
                BenchExport::Figures& figures)
{
    ResetPeak();
    QString error;
    if (!BenchExport::ExportPdf(renderer, threads, pdf, figures, error)) {
        std::printf("  export failed: %s\n", qPrintable(error));
        return false;
    }
    std::printf("  export %-13s %.2f s, %.0f pages/s, PDF %.1f MiB, %s, peak memory %.0f MiB%s\n",
                threads == 1 ? "on 1 thread:" : "as client:", figures.dSeconds, pages / figures.dSeconds,
                figures.nBytes / 1048576.0, qPrintable(BenchExport::FontsText(figures.nFonts)), StatusMiB("VmHWM"),
                threads == 1 ? "" : " (target: under 9 s, over 250 pages/s)");
    return true;
}

// Runs the pipeline for a result of `rows` rows.
RunTimes Run(const QString& host, int rows, const QString& keepPdf)
{
    RunTimes times;
    ResultBench::ResultShape shape;
    shape.rows = rows;
    shape.imagePath = QStringLiteral("blue.png");
    QTemporaryDir dir;
    const QString xmlPath = dir.filePath(QStringLiteral("result.xml"));
    QFile xml(xmlPath);
    if (!xml.open(QIODevice::WriteOnly) || xml.write(ResultBench::GenerateResult(shape).toUtf8()) < 0) {
        std::printf("the result file cannot be written\n");
        return times;
    }
    xml.close();
    std::printf("%d rows x %d columns, %d sheets, XML %.1f MiB\n", rows, shape.columns, shape.sheets,
                QFileInfo(xmlPath).size() / 1048576.0);

    CExcelRptMeta meta;
    meta.SetHostPath(host.toStdString());
    ReadXml reader;
    QElapsedTimer timer;
    // The peak of the read, not of making the result text above.
    ResetPeak();
    timer.start();
    if (!reader.ReadXmlFromLocal(&meta, xmlPath)) {
        std::printf("  read failed: %s\n", qPrintable(reader.GetLastError()));
        return times;
    }
    std::printf("  read:   %.2f s, peak memory %.0f MiB (target: under 2.5 s and 1024 MiB)\n",
                timer.nsecsElapsed() / 1e9, StatusMiB("VmHWM"));

    CVXRCache cache;
    const std::shared_ptr<Paper> paper = RenderTest::A4Paper();
    int pages = 0;
    ResetPeak();
    times.paging = PageOnce(meta, cache, *paper, pages);
    std::printf("  paging: %.2f s to FirstPageComplete, %d pages, %.0f pages/s, peak memory %.0f MiB "
                "(target: under 1.5 s)\n",
                times.paging, pages, pages / times.paging, StatusMiB("VmHWM"));

    // The renderer as the preview hands it to the export dialog: page 1 on
    // screen, the pages made from the cache as they are painted.
    PrintRenderService renderer;
    RenderTest::SetUpRenderer(renderer, std::make_shared<PrintReport>(), pages);
    renderer.setPaper(paper);
    renderer.setVXRCache(&cache);
    const QString pdf = keepPdf.isEmpty() ? dir.filePath(QStringLiteral("result.pdf")) : keepPdf;
    BenchExport::Figures oneThread;
    BenchExport::Figures asClient;
    if (!ExportOnce(renderer, 1, dir.filePath(QStringLiteral("one-thread.pdf")), pages, oneThread)
        || !ExportOnce(renderer, 0, pdf, pages, asClient))
        return times;
    times.exportingOnOneThread = oneThread.dSeconds;
    times.exporting = asClient.dSeconds;
    std::printf("  export as client against on 1 thread: %.1f times as fast, %.0f %% of the size\n",
                oneThread.dSeconds / asClient.dSeconds, 100.0 * asClient.nBytes / oneThread.nBytes);

    // The preview pages the same model again: the pages and the images drawn
    // for them go with the emptied cache, so the peak stays where it was.
    for (int run = 1; run <= 5; ++run) {
        ResetPeak();
        const double again = PageOnce(meta, cache, *paper, pages);
        std::printf("  re-paging %d: %.2f s, %d pages, peak memory %.0f MiB, now %.0f MiB (target: under 1 s)\n", run,
                    again, pages, StatusMiB("VmHWM"), StatusMiB("VmRSS"));
    }
    return times;
}

}  // namespace

int main(int argc, char* argv[])
{
    // Figures appear as they come, also when the output goes to a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    BenchHome home;
    QApplication::setAttribute(Qt::AA_Use96Dpi);
    QApplication app(argc, argv);
    // The reader and the resource manager trace every node and address at
    // debug and info level; the figures are of the pipeline, not of stderr.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    if (!home.MakeStore()) {
        std::printf("the task store in the temporary HOME cannot be made\n");
        return 1;
    }
    VogTest::FixtureServer server(VogTest::FixturePath(QStringLiteral("assembly")));
    QString error;
    if (!server.Start(error)) {
        std::printf("the fixture server serving the pictures cannot start: %s\n", qPrintable(error));
        return 1;
    }
    const QString host = server.Url(QString());
    if (argc > 1) {
        const QString keepPdf = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
        if (!keepPdf.isEmpty() && !MakeOutputFolder(QFileInfo(keepPdf).absolutePath()))
            return 1;
        Run(host, QString::fromLocal8Bit(argv[1]).toInt(), keepPdf);
        return 0;
    }
    const RunTimes small = Run(host, 10000, QString());
    const RunTimes large = Run(host, 100000, QString());
    if (small.paging > 0 && large.paging > 0)
        std::printf("paging 100,000 rows took %.1f times as long as 10,000 rows\n", large.paging / small.paging);
    if (small.exportingOnOneThread > 0 && large.exportingOnOneThread > 0)
        std::printf("export on one thread of 100,000 rows took %.1f times as long as 10,000 rows\n",
                    large.exportingOnOneThread / small.exportingOnOneThread);
    if (small.exporting > 0 && large.exporting > 0)
        std::printf("export as client of 100,000 rows took %.1f times as long as 10,000 rows (target: at most 11)\n",
                    large.exporting / small.exporting);
    return 0;
}
