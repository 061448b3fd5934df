// PDF export of Chinese text, on one thread and as the renderer chooses (the
// print client's way): pages of 30 lines of 40 ideographs in WenQuanYi Micro
// Hei, in two kinds of text:
// - a report's: characters in no order from a set the size of everyday
//   Chinese (3,500), each page drawing its own, so pages share most glyphs;
// - the same after a Latin label ("Line 7 ") with every other line bold: the
//   font has no bold, so the engine emboldens the regular face, which a PDF
//   writer embeds once for both (threaded at most 105 % of one thread's size
//   is wanted);
// - every ideograph in turn: each page goes on through the CJK Unified
//   Ideographs where the page before stopped, so a document of 512 pages
//   uses all 20,902 of them. Each part of a threaded export hands its writer
//   every glyph of the run, so this is the threaded file's largest overhead.
// Prints per number of pages the size of both PDFs, their ratio, the fonts
// pdffonts lists in each and both export times.
//   build/bench/bench_cjkexport          (64, 128, 256, 512 and 2,000 pages)
//   build/bench/bench_cjkexport 1000     (one run of N pages)
//   build/bench/bench_cjkexport 64 DIR   (keeps both PDFs of the last run in DIR, made when missing)

#include "benchhome.h"
#include "pdfexport.h"
#include "rendertestutil.h"
#include "textpages.h"

#include "PrintObject/PrintReport.h"
#include "render/service/PrintRenderService.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

namespace {

const QString kFontFamily = QStringLiteral("WenQuanYi Micro Hei");
const int kLinesPerPage = 30;
const int kCharactersPerLine = 40;
const int kLinePitch = 30;   // pixels: a 10 pt ideograph is about 14 high
// U+4E00 to U+9FA5, the ideographs of Unicode 1.1, which the font holds every one of.
const char16_t kFirstIdeograph = 0x4E00;
const int kIdeographs = 0x9FA5 - 0x4E00 + 1;
const int kEverydayCharacters = 3500;

enum class Text { Report, ReportWithBold, EveryIdeograph };
const int kMostBoldSizePercent = 105;

std::shared_ptr<Page> ChinesePage(int nPage, Text emText)
{
    const int nPageStart = nPage * kLinesPerPage * kCharactersPerLine;
    QRandomGenerator random(static_cast<quint32>(nPage));
    QStringList lines;
    for (int nLine = 0; nLine < kLinesPerPage; ++nLine) {
        QString strLine = emText == Text::ReportWithBold ? QStringLiteral("Line %1 ").arg(nLine + 1) : QString();
        for (int nColumn = 0; nColumn < kCharactersPerLine; ++nColumn) {
            const int nIndex = emText == Text::EveryIdeograph
                                   ? (nPageStart + nLine * kCharactersPerLine + nColumn) % kIdeographs
                                   : static_cast<int>(random.bounded(kEverydayCharacters));
            strLine += QChar(static_cast<char16_t>(kFirstIdeograph + nIndex));
        }
        lines << strLine;
    }
    return BenchPages::TextPage(lines, kFontFamily, kLinePitch, emText == Text::ReportWithBold);
}

bool Export(const std::shared_ptr<PrintReport>& pReport, int nPages, int nThreads, const QString& strPath,
            BenchExport::Figures& figures)
{
    PrintRenderService renderer;
    RenderTest::SetUpRenderer(renderer, pReport, nPages);
    QString strError;
    if (BenchExport::ExportPdf(renderer, nThreads, strPath, figures, strError))
        return true;
    std::printf("%d pages on %s: the export failed: %s\n", nPages, nThreads == 1 ? "one thread" : "threads",
                qPrintable(strError));
    return false;
}

void Run(int nPages, Text emText, const QString& strKeepFolder = QString())
{
    QVector<std::shared_ptr<Page>> pages;
    for (int i = 0; i < nPages; ++i)
        pages << ChinesePage(i, emText);
    const std::shared_ptr<PrintReport> pReport = RenderTest::ReportOf(pages);
    QTemporaryDir dir;
    const QDir folder(strKeepFolder.isEmpty() ? dir.path() : strKeepFolder);
    BenchExport::Figures single;
    BenchExport::Figures threaded;
    if (!Export(pReport, nPages, 1, folder.filePath(QStringLiteral("one-thread.pdf")), single)
        || !Export(pReport, nPages, 0, folder.filePath(QStringLiteral("as-client.pdf")), threaded))
        return;
    const double dPercent = 100.0 * threaded.nBytes / single.nBytes;
    const QString strWanted = emText != Text::ReportWithBold ? QString()
                              : dPercent <= kMostBoldSizePercent
                                  ? QStringLiteral(" (at most %1 % wanted)").arg(kMostBoldSizePercent)
                                  : QStringLiteral(" (more than the %1 % wanted)").arg(kMostBoldSizePercent);
    std::printf("%5d pages: one thread %7.2f MiB, %s, %6.2f s | as client %7.2f MiB, %s, %6.2f s | size %5.0f %%%s\n",
                nPages, single.nBytes / 1048576.0, qPrintable(BenchExport::FontsText(single.nFonts)),
                single.dSeconds, threaded.nBytes / 1048576.0, qPrintable(BenchExport::FontsText(threaded.nFonts)),
                threaded.dSeconds, dPercent, qPrintable(strWanted));
}

}  // namespace

int main(int argc, char* argv[])
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchHome home;
    QApplication::setAttribute(Qt::AA_Use96Dpi);
    QApplication app(argc, argv);
    // The store traces every statement at debug level; the figures are what this program is for.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    if (!home.MakeStore()) {
        std::printf("the task store in the temporary HOME cannot be made\n");
        return 1;
    }
    if (!QFontDatabase().families().contains(kFontFamily)) {
        std::printf("the font %s is not installed (Debian package fonts-wqy-microhei, in scripts/packages.txt)\n",
                    qPrintable(kFontFamily));
        return 1;
    }
    const QList<int> sizes = argc > 1 ? QList<int>{QString::fromLocal8Bit(argv[1]).toInt()}
                                      : QList<int>{64, 128, 256, 512, 2000};
    const QString strKeepFolder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (!strKeepFolder.isEmpty() && !MakeOutputFolder(strKeepFolder))
        return 1;
    for (const Text emText : {Text::Report, Text::ReportWithBold, Text::EveryIdeograph}) {
        std::printf(emText == Text::Report           ? "A report's text:\n"
                    : emText == Text::ReportWithBold ? "A report's text, every other line bold (emboldened):\n"
                                                     : "Every ideograph in turn:\n");
        for (const int nPages : sizes)
            Run(nPages, emText, strKeepFolder);
    }
    return 0;
}
