/*
 * Measures the report engine by running its own executable again. RunLayoutBenchmark acts as
 * parent or child by its arguments: the parent starts one child per run through RunSize and
 * RunChild, the child does the run in RunOnce and prints one line of figures, and the parent
 * parses that line back. RunOnce goes through ReportPdf for a PDF, or drives CVXRJet and waits for
 * its events in the application loop. The parent keeps medians by size and then export mode; the
 * order of both matters, because the ratios and aims are picked out by position.
 */
#include "layoutbench.h"

#include "benchhome.h"
#include "VxEvents.h"
#include "jet/VXR/VXRJet.h"
#include "model/pages/VXPObject.h"
#include "model/pages/CVXRCache.h"
#include "reportpdf.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// An odd number, so that Median picks a true middle value.
const int kRepeats = 3;
// Smallest first: the time ratio divides the second size by the first, and PrintAims labels its
// lines with kSizes[1].
const int kSizes[] = {10000, 100000};
const int kMillion = 1000000;
const int kMillionBase = 100000;
const double kMillionTimeRatio = 11;   // at most, 1,000,000 against 100,000 rows
const long kMillionPeakMB = 2500;      // at most, at 1,000,000 rows
// Aims are given in MB but memory is measured in MiB: 2500 MB * 0.9537 prints as 2384 MiB.
const double kMiBPerMB = 1e6 / (1024.0 * 1024.0);

// The PDF export of a run to PDF: on one thread, and as the print client's
// export runs it, on the threads the renderer chooses.
const int kOneThread = 1;
const int kAsTheClient = 0;
// PrintExportComparisons takes front() as one thread and back() as the client, so this order must
// stay.
const int kExportModes[] = {kOneThread, kAsTheClient};

// The result of one run, filled in by the process that measured it and again by the parent that
// parses its line. In a layout run the export time and the PDF size stay 0.
struct Figures
{
    bool bOk = false;
    double dFirstPageSeconds = 0;
    double dTotalSeconds = 0;
    double dExportSeconds = 0;   // of a run to PDF
    int nPages = 0;
    long lPeakResidentMiB = 0;
    qint64 nPdfBytes = 0;
};

const char* ExportModeName(int nExportThreads)
{
    return nExportThreads == kOneThread ? "one thread" : "as client";
}

// A short write counts as a failure, so no run is measured on a cut-off template or data set.
bool WriteFile(const QString& strPath, const QByteArray& content)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The peak of the whole process since it started, which never falls again; a second run in the
// same process would inherit the first one's peak. Linux gives ru_maxrss in KiB, so 204800 becomes
// 200 MiB.
long PeakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Engine, transformer and renderer into a PDF file.
Figures RunToPdf(const LayoutBenchmark& benchmark, const QString& strTemplate, const QString& strData,
                 const QString& strPdf, int nExportThreads)
{
    Figures figures;
    ReportPdf::Figures pdf;
    QString strError;
    figures.bOk = ReportPdf::Run(strTemplate, strData, strPdf, pdf, strError, nExportThreads);
    // A failed run still gets its figures copied below; bOk alone tells whether they count.
    if (!figures.bOk)
        std::fprintf(stderr, "%s: %s\n", benchmark.szName, qPrintable(strError));
    figures.dFirstPageSeconds = pdf.dFirstPageSeconds;
    figures.dTotalSeconds = pdf.dTotalSeconds;
    figures.dExportSeconds = pdf.dExportSeconds;
    figures.nPages = pdf.nPages;
    figures.nPdfBytes = pdf.nPdfBytes;
    // Read after the export, so the peak covers both the layout and the painting.
    figures.lPeakResidentMiB = PeakResidentMiB();
    return figures;
}

// Does one run in this process. bOk stays false when the files cannot be written, the run does not
// start or it ends with a code other than 1. The temporary folder lives until the return, so the
// input files exist for the whole run.
Figures RunOnce(QApplication& app, const LayoutBenchmark& benchmark, int nRows, int nExportThreads)
{
    Figures figures;
    QTemporaryDir dir;
    const QString strTemplate = dir.filePath(QStringLiteral("bench.vxr"));
    const QString strData = dir.filePath(QStringLiteral("bench.json"));
    if (!dir.isValid() || !WriteFile(strTemplate, benchmark.templateXml) ||
        !WriteFile(strData, benchmark.makeData(nRows))) {
        std::fprintf(stderr, "%s: cannot write the template or the data\n", benchmark.szName);
        return figures;
    }
    if (benchmark.bToPdf)
        return RunToPdf(benchmark, strTemplate, strData, dir.filePath(QStringLiteral("bench.pdf")), nExportThreads);

    CVXRCache cache;
    CVXRJet jet;
    QElapsedTimer timer;
    int nEndCode = -1;
    VxEvents* pEvents = VxEvents::get();
    // Queued, so the handler runs from the event loop in the application's thread, whichever
    // thread sends the signal; the time includes the wait in the queue. A figure of 0 means no
    // page has come yet, so later pages leave the first time alone.
    const auto pageConnection = QObject::connect(pEvents, &VxEvents::NewPageComplete, &app, [&](void*, int) {
        if (figures.dFirstPageSeconds == 0)
            figures.dFirstPageSeconds = timer.nsecsElapsed() / 1e9;
    }, Qt::QueuedConnection);
    // Taken as the end of the whole run: it fixes the total time, keeps the end code for bOk and
    // leaves the event loop, which lets RunOnce go on.
    const auto endConnection = QObject::connect(pEvents, &VxEvents::FirstPageComplete, &app,
                                                [&](void*, int nCode, QString strText) {
        figures.dTotalSeconds = timer.nsecsElapsed() / 1e9;
        nEndCode = nCode;
        if (nCode != 1)
            std::fprintf(stderr, "%s: run ended with %d %s\n", benchmark.szName, nCode, qPrintable(strText));
        app.quit();
    }, Qt::QueuedConnection);

    bool bOk = false;
    // Starts the run from inside the event loop, because a quit() before exec() would have no
    // effect and a run that did not start would then hang here. The clock starts here too, so
    // writing the files and making the objects are not counted.
    QTimer::singleShot(0, &app, [&] {
        timer.start();
        if (!jet.Run(&cache, FileSourceLocal, strTemplate, FileSourceLocal, strData, 0, 12000, 15000, QString(),
                     QString(), false, false, bOk)) {
            std::fprintf(stderr, "%s: the run did not start\n", benchmark.szName);
            app.quit();
        }
    });
    app.exec();
    // The handlers refer to local variables of this function, while their context object, the
    // application, lives on; without the disconnect a late signal would reach variables that are
    // gone.
    QObject::disconnect(pageConnection);
    QObject::disconnect(endConnection);
    figures.nPages = static_cast<int>(cache.GetGuessPageNumbers());
    figures.lPeakResidentMiB = PeakResidentMiB();
    // nEndCode is still -1 when the run did not start, so that counts as a failure too.
    figures.bOk = nEndCode == 1;
    return figures;
}

double MiB(qint64 nBytes)
{
    return nBytes / (1024.0 * 1024.0);
}

// Of a run to PDF: what comes before the export (the engine's layout, page 1
// transformed), the total being the two together.
double LayoutSeconds(const Figures& figures)
{
    return figures.dTotalSeconds - figures.dExportSeconds;
}

void PrintHeading(bool bToPdf)
{
    std::printf("%10s %12s %10s %8s %10s %12s", "records", "first page", "total", "pages", "pages/s", "peak RSS");
    if (bToPdf)
        std::printf(" %12s %10s %10s %12s", "PDF", "layout", "export", "export on");
    std::printf("\n");
}

void PrintRow(int nRows, const Figures& figures, bool bToPdf, int nExportThreads)
{
    // Pages per second are taken over the total time, which in a run to PDF includes the export. A
    // total of 0, as after a run that failed early, prints 0 instead of dividing by zero.
    std::printf("%10d %10.0f ms %7.0f ms %8d %10.0f %8ld MiB", nRows, figures.dFirstPageSeconds * 1000,
                figures.dTotalSeconds * 1000, figures.nPages,
                figures.dTotalSeconds > 0 ? figures.nPages / figures.dTotalSeconds : 0.0, figures.lPeakResidentMiB);
    if (bToPdf)
        std::printf(" %8.1f MiB %7.0f ms %7.0f ms %12s", MiB(figures.nPdfBytes), LayoutSeconds(figures) * 1000,
                    figures.dExportSeconds * 1000, ExportModeName(nExportThreads));
    std::printf("\n");
    // Output to a pipe or a file is buffered in blocks; the flush shows each row as soon as its
    // run is over.
    std::fflush(stdout);
}

// The export of both modes side by side, at one number of records, and the
// client's total split into layout and export.
void PrintExportComparison(int nRows, const Figures& oneThread, const Figures& asTheClient)
{
    // The two ratios run in opposite directions: 8000 ms on one thread against 2000 ms as the
    // client prints 4.0 times as fast, while 11 MiB as the client against 10 MiB on one thread
    // prints 110 % of the size.
    std::printf("%d records, %d pages: export on one thread %.0f ms, PDF %.2f MiB, peak %ld MiB | as the client "
                "%.0f ms, PDF %.2f MiB, peak %ld MiB | %.1f times as fast, %.0f %% of the size\n",
                nRows, asTheClient.nPages, oneThread.dExportSeconds * 1000, MiB(oneThread.nPdfBytes),
                oneThread.lPeakResidentMiB, asTheClient.dExportSeconds * 1000, MiB(asTheClient.nPdfBytes),
                asTheClient.lPeakResidentMiB, oneThread.dExportSeconds / asTheClient.dExportSeconds,
                100.0 * asTheClient.nPdfBytes / oneThread.nPdfBytes);
    std::printf("%d records as the client: total %.0f ms = layout %.0f ms + export %.0f ms\n", nRows,
                asTheClient.dTotalSeconds * 1000, LayoutSeconds(asTheClient) * 1000,
                asTheClient.dExportSeconds * 1000);
}

// The machine-readable line a child process prints for its parent.
void PrintForParent(const Figures& figures)
{
    // Seven fields, one space apart, in the order RunChild reads them; change both together. A
    // layout run may print "1 0.120000 2.500000 0.000000 340 210 0".
    std::printf("%d %.6f %.6f %.6f %d %ld %lld\n", figures.bOk ? 1 : 0, figures.dFirstPageSeconds,
                figures.dTotalSeconds, figures.dExportSeconds, figures.nPages, figures.lPeakResidentMiB,
                static_cast<long long>(figures.nPdfBytes));
}

// Runs nRows rows in a new process of this same program and reads its figures back. It waits
// without a time limit. The child's error messages go straight to the parent's error output, so
// they cannot mix with the line of figures.
bool RunChild(int nRows, int nExportThreads, Figures& figures)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::number(nRows), QStringLiteral("--for-parent"), QString::number(nExportThreads)});
    // Also false when the child could not be started; a child whose run failed exits with 1.
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return false;
    const QStringList fields = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    // Any other text on the child's standard output changes the number of fields and makes the run
    // count as failed.
    if (fields.size() != 7)
        return false;
    figures.bOk = fields.at(0) == QLatin1String("1");
    figures.dFirstPageSeconds = fields.at(1).toDouble();
    figures.dTotalSeconds = fields.at(2).toDouble();
    figures.dExportSeconds = fields.at(3).toDouble();
    figures.nPages = fields.at(4).toInt();
    figures.lPeakResidentMiB = fields.at(5).toLong();
    figures.nPdfBytes = fields.at(6).toLongLong();
    return figures.bOk;
}

// Sorts its own copy, so the caller's values keep their order. {2.4, 9.0, 2.1} sorts to 2.1, 2.4,
// 9.0 and gives 2.4, so one slow run does not move the result. An even number of values gives the
// upper of the middle two, and an empty vector makes at() throw.
template <typename T>
T Median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Takes the median of each figure on its own, so the result can mix runs: the total may come from
// one and the export time from another. Needs at least one run.
Figures MedianOf(const std::vector<Figures>& runs)
{
    std::vector<double> firstPages;
    std::vector<double> totals;
    std::vector<double> exports;
    std::vector<long> peaks;
    for (const Figures& run : runs) {
        firstPages.push_back(run.dFirstPageSeconds);
        totals.push_back(run.dTotalSeconds);
        exports.push_back(run.dExportSeconds);
        peaks.push_back(run.lPeakResidentMiB);
    }
    // The page count, the PDF size and bOk are taken from the first run; the four measured figures
    // are replaced below.
    Figures median = runs.front();
    median.dFirstPageSeconds = Median(firstPages);
    median.dTotalSeconds = Median(totals);
    median.dExportSeconds = Median(exports);
    median.lPeakResidentMiB = Median(peaks);
    return median;
}

// What the page objects cost: the size of one text cell, and the peak memory
// per record of a run.
void PrintCellFigures(const LayoutBenchmark& benchmark, int nRows, const Figures& figures)
{
    std::printf("text cell: %zu bytes (at most 96 wanted); %d cells per record\n", sizeof(VXPObject),
                benchmark.nCellsPerRecord);
    // The whole process's peak is divided, its fixed part included: 200 MiB at 100,000 rows gives
    // 2097 bytes. Zero rows would divide by zero.
    if (nRows > 0)
        std::printf("peak per record at %d rows: %.0f bytes\n", nRows,
                    figures.lPeakResidentMiB * 1024.0 * 1024.0 / nRows);
}

// The figures must be those of kSizes[1] rows, since that number is printed as their label. An aim
// of 0 prints nothing.
void PrintAims(const LayoutBenchmark& benchmark, const Figures& figures)
{
    if (benchmark.dWantedSeconds > 0)
        std::printf("%d rows: %.2f s (under %.1f s wanted)\n", kSizes[1], figures.dTotalSeconds,
                    benchmark.dWantedSeconds);
    if (benchmark.lWantedMB > 0)
        std::printf("%d rows: peak %ld MiB (under %ld MB = %.0f MiB wanted)\n", kSizes[1],
                    figures.lPeakResidentMiB, benchmark.lWantedMB, benchmark.lWantedMB * kMiBPerMB);
}

// A run to PDF exports on one thread and as the client; a layout run has no
// export. The client's way comes last.
std::vector<int> ExportModes(const LayoutBenchmark& benchmark)
{
    if (benchmark.bToPdf)
        return {std::begin(kExportModes), std::end(kExportModes)};
    // One entry is enough for the loops over the modes, and RunOnce does not use the value without
    // a PDF. front() and back() are then the same figures.
    return {kAsTheClient};
}

// Runs nRows rows nRepeats times in each mode, each run in a process of its
// own, so its peak memory is its own and the engine starts cold; the medians
// in the order of ExportModes.
bool RunSize(const LayoutBenchmark& benchmark, int nRows, int nRepeats, std::vector<Figures>& medians)
{
    // The first run that fails ends the whole size, and medians may then hold the earlier mode
    // alone, so callers give up on false. nRepeats must be at least 1, because MedianOf reads the
    // first run.
    for (const int nExportThreads : ExportModes(benchmark)) {
        std::vector<Figures> runs;
        for (int i = 0; i < nRepeats; ++i) {
            Figures figures;
            if (!RunChild(nRows, nExportThreads, figures)) {
                std::fprintf(stderr, "%s: the run of %d rows failed\n", benchmark.szName, nRows);
                return false;
            }
            PrintRow(nRows, figures, benchmark.bToPdf, nExportThreads);
            runs.push_back(figures);
        }
        medians.push_back(MedianOf(runs));
    }
    return true;
}

// The medians of each size, in the order of ExportModes.
void PrintMedians(const LayoutBenchmark& benchmark, const std::vector<int>& sizes,
                  const std::vector<std::vector<Figures>>& medians)
{
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        // Index j means the same mode in the medians and in ExportModes, since RunSize filled them
        // in that order.
        for (std::size_t j = 0; j < medians.at(i).size(); ++j)
            PrintRow(sizes.at(i), medians.at(i).at(j), benchmark.bToPdf, ExportModes(benchmark).at(j));
    }
}

// A run to PDF: the modes compared at each size.
void PrintExportComparisons(const LayoutBenchmark& benchmark, const std::vector<int>& sizes,
                            const std::vector<std::vector<Figures>>& medians)
{
    // A layout run has no export time, so the comparison would divide zero by zero.
    if (!benchmark.bToPdf)
        return;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        PrintExportComparison(sizes.at(i), medians.at(i).front(), medians.at(i).back());
}

// 100,000 rows three times (a single short run is too noisy a base) and
// 1,000,000 rows once, in each mode: how time and memory grow.
int RunMillion(const LayoutBenchmark& benchmark)
{
    PrintHeading(benchmark.bToPdf);
    const std::vector<int> sizes = {kMillionBase, kMillion};
    std::vector<std::vector<Figures>> medians(2);   // by size, then by export mode
    // The slots match the order of sizes. A failure at the smaller size returns before the long
    // run starts, and the median of the single large run is that run itself.
    if (!RunSize(benchmark, kMillionBase, kRepeats, medians.at(0)) || !RunSize(benchmark, kMillion, 1, medians.at(1)))
        return 1;
    std::printf("median of %d runs at %d rows, the one run at %d rows:\n", kRepeats, kMillionBase, kMillion);
    PrintMedians(benchmark, sizes, medians);
    PrintExportComparisons(benchmark, sizes, medians);
    // The aims are of the client's way.
    const Figures& base = medians.at(0).back();
    const Figures& million = medians.at(1).back();
    // The aims are printed for the reader and do not change the exit code. Ten times the rows in
    // 11 times the time, say 2 s and 22 s, just meets this one.
    std::printf("time ratio %d / %d rows: %.1f (at most %.0f wanted)\n", kMillion, kMillionBase,
                million.dTotalSeconds / base.dTotalSeconds, kMillionTimeRatio);
    std::printf("%d rows: peak %ld MiB (under %ld MB = %.0f MiB wanted)\n", kMillion, million.lPeakResidentMiB,
                kMillionPeakMB, kMillionPeakMB * kMiBPerMB);
    // The difference of the two peaks cancels what the program needs whatever the number of rows:
    // 150 MiB growing to 1050 MiB over 900,000 more rows is 1049 bytes per record.
    std::printf("memory growth: %.0f bytes per record from %d to %d rows\n",
                (million.lPeakResidentMiB - base.lPeakResidentMiB) * 1024.0 * 1024.0 / (kMillion - kMillionBase),
                kMillionBase, kMillion);
    PrintCellFigures(benchmark, kMillion, million);
    return 0;
}

}  // namespace

// Each child process comes through here as well, so it makes a temporary HOME and store of its own
// and shares none with its parent. Returns 0 when the runs succeeded, whether or not the aims were
// met.
int RunLayoutBenchmark(int argc, char* argv[], const LayoutBenchmark& benchmark)
{
    // Has to be set before the application is made, which reads it. A platform the user chose is
    // kept; otherwise no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The engine logs every query and page; the figures are what this program is for.
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false");
    BenchHome home;
    // Also needed before the application is made. The fixed resolution keeps the screen's own from
    // changing the figures.
    QApplication::setAttribute(Qt::AA_Use96Dpi);
    QApplication app(argc, argv);
    if (!home.MakeStore()) {
        std::fprintf(stderr, "%s: the task store in the temporary HOME cannot be made\n", benchmark.szName);
        return 1;
    }

    if (argc > 1 && qstrcmp(argv[1], "--million") == 0)
        return RunMillion(benchmark);
    // The child's branch must come before the handling of a plain row count, because its first
    // argument is a row count too: a child of a run to PDF would otherwise go on to RunSize and
    // start children itself.
    if (argc > 2 && qstrcmp(argv[2], "--for-parent") == 0) {
        const int nExportThreads = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : kAsTheClient;
        const Figures figures = RunOnce(app, benchmark, QString::fromLocal8Bit(argv[1]).toInt(), nExportThreads);
        PrintForParent(figures);
        return figures.bOk ? 0 : 1;
    }
    // A run to PDF with a row count goes on below instead, since it compares two export modes and
    // needs a process for each.
    if (argc > 1 && !benchmark.bToPdf) {
        const Figures figures = RunOnce(app, benchmark, QString::fromLocal8Bit(argv[1]).toInt(), kAsTheClient);
        PrintHeading(benchmark.bToPdf);
        PrintRow(QString::fromLocal8Bit(argv[1]).toInt(), figures, benchmark.bToPdf, kAsTheClient);
        return figures.bOk ? 0 : 1;
    }

    // The median of three runs steadies the figures on a busy machine; one
    // run of the number of rows asked for.
    std::vector<int> sizes(std::begin(kSizes), std::end(kSizes));
    int nRepeats = kRepeats;
    if (argc > 1) {
        sizes = {QString::fromLocal8Bit(argv[1]).toInt()};
        nRepeats = 1;
    }
    std::vector<std::vector<Figures>> medians;   // by size, then by export mode
    PrintHeading(benchmark.bToPdf);
    for (const int nRows : sizes) {
        // RunSize appends to this new entry, so medians keeps the same order as sizes.
        medians.emplace_back();
        if (!RunSize(benchmark, nRows, nRepeats, medians.back()))
            return 1;
    }
    // With one run the median would only repeat the row already printed.
    if (nRepeats > 1) {
        std::printf("median of %d runs:\n", nRepeats);
        PrintMedians(benchmark, sizes, medians);
    }
    PrintExportComparisons(benchmark, sizes, medians);
    if (sizes.size() < 2)
        return 0;
    // The aims are of the client's way.
    const Figures& small = medians.at(0).back();
    const Figures& large = medians.at(1).back();
    // Ten times the rows at an even cost per row gives 10, so 12 leaves some room: 1.0 s growing
    // to 11.5 s prints 11.5.
    std::printf("time ratio %d / %d rows: %.1f (at most 12 wanted)\n", sizes.at(1), sizes.at(0),
                large.dTotalSeconds / small.dTotalSeconds);
    PrintAims(benchmark, large);
    PrintCellFigures(benchmark, sizes.at(1), large);
    return 0;
}
