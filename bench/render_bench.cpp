// PDF export speed of the renderer on text-heavy pages: each page holds 60
// lines of text with page-number placeholders, a rule under each line and a
// filled band. Prints pages per second.
//   build/bench/bench_render          (100 and 500 pages)
//   build/bench/bench_render 1000     (one run of N pages)
//   build/bench/bench_render 3 a.pdf  (keeps the PDF of the run, to look at)

#include "benchhome.h"
#include "PrintObject/Page.h"
#include "PrintObject/PrintReport.h"
#include "render/service/PrintRenderService.h"
#include "rendertestutil.h"
#include "textpages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <cstdio>

namespace {

std::shared_ptr<Page> TextHeavyPage(int nPage)
{
    QStringList lines;
    for (int nLine = 0; nLine < 60; ++nLine)
        lines << QStringLiteral("Row %1 of page %2: quantity 1,234.50 amount 98,765.43 [@Page]/[@Pages]")
                     .arg(nLine + 1)
                     .arg(nPage);
    return BenchPages::TextPage(lines, QStringLiteral("DejaVu Sans"), 17);
}

void Run(int nPages, const QString& strKeepPath = QString())
{
    QVector<std::shared_ptr<Page>> pages;
    for (int i = 1; i <= nPages; ++i)
        pages << TextHeavyPage(i);
    PrintRenderService renderer;
    RenderTest::SetUpRenderer(renderer, RenderTest::ReportOf(pages), nPages);

    QTemporaryDir dir;
    const QString strPath = strKeepPath.isEmpty() ? dir.filePath(QStringLiteral("bench.pdf")) : strKeepPath;
    QPrinter printer;
    RenderTest::SetUpPdfPrinter(printer, strPath);
    QElapsedTimer timer;
    timer.start();
    const bool bPainted = renderer.paint(&printer, false);
    const double dSeconds = timer.nsecsElapsed() / 1e9;
    if (!bPainted) {
        std::printf("%d pages: paint failed: %s\n", nPages, qPrintable(renderer.getLastError()));
        return;
    }
    std::printf("%5d text-heavy pages: %.2f s, %.1f pages/s, PDF %lld bytes\n", nPages, dSeconds,
                nPages / dSeconds, static_cast<long long>(QFileInfo(strPath).size()));
}

}  // namespace

int main(int argc, char* argv[])
{
    BenchHome home;
    QApplication::setAttribute(Qt::AA_Use96Dpi);
    QApplication app(argc, argv);
    if (!home.MakeStore()) {
        std::printf("the task store in the temporary HOME cannot be made\n");
        return 1;
    }
    if (argc > 1) {
        const QString strKeepPath = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
        if (!strKeepPath.isEmpty() && !MakeOutputFolder(QFileInfo(strKeepPath).absolutePath()))
            return 1;
        Run(QString::fromLocal8Bit(argv[1]).toInt(), strKeepPath);
        return 0;
    }
    for (int nPages : {100, 500})
        Run(nPages);
    return 0;
}
