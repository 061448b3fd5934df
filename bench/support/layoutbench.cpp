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

const int kRepeats = 3;
const int kSizes[] = {10000, 100000};
const int kMillion = 1000000;
const int kMillionBase = 100000;
const double kMillionTimeRatio = 11;   // at most, 1,000,000 against 100,000 rows
const long kMillionPeakMB = 2500;      // at most, at 1,000,000 rows
const double kMiBPerMB = 1e6 / (1024.0 * 1024.0);

struct Figures
{
    bool bOk = false;
    double dFirstPageSeconds = 0;
    double dTotalSeconds = 0;
    int nPages = 0;
    long lPeakResidentMiB = 0;
    qint64 nPdfBytes = 0;
};

bool WriteFile(const QString& strPath, const QByteArray& content)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

long PeakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Engine, transformer and renderer into a PDF file.
Figures RunToPdf(const LayoutBenchmark& benchmark, const QString& strTemplate, const QString& strData,
                 const QString& strPdf)
{
    Figures figures;
    ReportPdf::Figures pdf;
    QString strError;
    figures.bOk = ReportPdf::Run(strTemplate, strData, strPdf, pdf, strError);
    if (!figures.bOk)
        std::fprintf(stderr, "%s: %s\n", benchmark.szName, qPrintable(strError));
    figures.dFirstPageSeconds = pdf.dFirstPageSeconds;
    figures.dTotalSeconds = pdf.dTotalSeconds;
    figures.nPages = pdf.nPages;
    figures.nPdfBytes = pdf.nPdfBytes;
    figures.lPeakResidentMiB = PeakResidentMiB();
    return figures;
}

Figures RunOnce(QApplication& app, const LayoutBenchmark& benchmark, int nRows)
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
        return RunToPdf(benchmark, strTemplate, strData, dir.filePath(QStringLiteral("bench.pdf")));

    CVXRCache cache;
    CVXRJet jet;
    QElapsedTimer timer;
    int nEndCode = -1;
    VxEvents* pEvents = VxEvents::get();
    const auto pageConnection = QObject::connect(pEvents, &VxEvents::NewPageComplete, &app, [&](void*, int) {
        if (figures.dFirstPageSeconds == 0)
            figures.dFirstPageSeconds = timer.nsecsElapsed() / 1e9;
    }, Qt::QueuedConnection);
    const auto endConnection = QObject::connect(pEvents, &VxEvents::FirstPageComplete, &app,
                                                [&](void*, int nCode, QString strText) {
        figures.dTotalSeconds = timer.nsecsElapsed() / 1e9;
        nEndCode = nCode;
        if (nCode != 1)
            std::fprintf(stderr, "%s: run ended with %d %s\n", benchmark.szName, nCode, qPrintable(strText));
        app.quit();
    }, Qt::QueuedConnection);

    bool bOk = false;
    QTimer::singleShot(0, &app, [&] {
        timer.start();
        if (!jet.Run(&cache, FileSourceLocal, strTemplate, FileSourceLocal, strData, 0, 12000, 15000, QString(),
                     QString(), false, false, bOk)) {
            std::fprintf(stderr, "%s: the run did not start\n", benchmark.szName);
            app.quit();
        }
    });
    app.exec();
    QObject::disconnect(pageConnection);
    QObject::disconnect(endConnection);
    figures.nPages = static_cast<int>(cache.GetGuessPageNumbers());
    figures.lPeakResidentMiB = PeakResidentMiB();
    figures.bOk = nEndCode == 1;
    return figures;
}

void PrintHeading(bool bToPdf)
{
    std::printf("%10s %12s %10s %8s %10s %12s%s\n", "records", "first page", "total", "pages", "pages/s",
                "peak RSS", bToPdf ? "          PDF" : "");
}

void PrintRow(int nRows, const Figures& figures)
{
    std::printf("%10d %10.0f ms %7.0f ms %8d %10.0f %8ld MiB", nRows, figures.dFirstPageSeconds * 1000,
                figures.dTotalSeconds * 1000, figures.nPages,
                figures.dTotalSeconds > 0 ? figures.nPages / figures.dTotalSeconds : 0.0, figures.lPeakResidentMiB);
    if (figures.nPdfBytes > 0)
        std::printf(" %8.1f MiB", figures.nPdfBytes / (1024.0 * 1024.0));
    std::printf("\n");
    std::fflush(stdout);
}

// The machine-readable line a child process prints for its parent.
void PrintForParent(const Figures& figures)
{
    std::printf("%d %.6f %.6f %d %ld %lld\n", figures.bOk ? 1 : 0, figures.dFirstPageSeconds,
                figures.dTotalSeconds, figures.nPages, figures.lPeakResidentMiB,
                static_cast<long long>(figures.nPdfBytes));
}

bool RunChild(int nRows, Figures& figures)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QString::number(nRows), QStringLiteral("--for-parent")});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return false;
    const QStringList fields = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    if (fields.size() != 6)
        return false;
    figures.bOk = fields.at(0) == QLatin1String("1");
    figures.dFirstPageSeconds = fields.at(1).toDouble();
    figures.dTotalSeconds = fields.at(2).toDouble();
    figures.nPages = fields.at(3).toInt();
    figures.lPeakResidentMiB = fields.at(4).toLong();
    figures.nPdfBytes = fields.at(5).toLongLong();
    return figures.bOk;
}

template <typename T>
T Median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

Figures MedianOf(const std::vector<Figures>& runs)
{
    std::vector<double> firstPages;
    std::vector<double> totals;
    std::vector<long> peaks;
    for (const Figures& run : runs) {
        firstPages.push_back(run.dFirstPageSeconds);
        totals.push_back(run.dTotalSeconds);
        peaks.push_back(run.lPeakResidentMiB);
    }
    Figures median = runs.front();
    median.dFirstPageSeconds = Median(firstPages);
    median.dTotalSeconds = Median(totals);
    median.lPeakResidentMiB = Median(peaks);
    return median;
}

// What the page objects cost: the size of one text cell, and the peak memory
// per record of a run.
void PrintCellFigures(const LayoutBenchmark& benchmark, int nRows, const Figures& figures)
{
    std::printf("text cell: %zu bytes (at most 96 wanted); %d cells per record\n", sizeof(VXPObject),
                benchmark.nCellsPerRecord);
    if (nRows > 0)
        std::printf("peak per record at %d rows: %.0f bytes\n", nRows,
                    figures.lPeakResidentMiB * 1024.0 * 1024.0 / nRows);
}

void PrintAims(const LayoutBenchmark& benchmark, const Figures& figures)
{
    if (benchmark.dWantedSeconds > 0)
        std::printf("%d rows: %.2f s (under %.1f s wanted)\n", kSizes[1], figures.dTotalSeconds,
                    benchmark.dWantedSeconds);
    if (benchmark.lWantedMB > 0)
        std::printf("%d rows: peak %ld MiB (under %ld MB = %.0f MiB wanted)\n", kSizes[1],
                    figures.lPeakResidentMiB, benchmark.lWantedMB, benchmark.lWantedMB * kMiBPerMB);
}

// 100,000 rows three times (a single short run is too noisy a base) and
// 1,000,000 rows once: how time and memory grow.
int RunMillion(const LayoutBenchmark& benchmark)
{
    PrintHeading(benchmark.bToPdf);
    std::vector<Figures> baseRuns(kRepeats);
    for (Figures& run : baseRuns) {
        if (!RunChild(kMillionBase, run)) {
            std::fprintf(stderr, "%s: a run failed\n", benchmark.szName);
            return 1;
        }
        PrintRow(kMillionBase, run);
    }
    const Figures base = MedianOf(baseRuns);
    Figures million;
    if (!RunChild(kMillion, million)) {
        std::fprintf(stderr, "%s: a run failed\n", benchmark.szName);
        return 1;
    }
    PrintRow(kMillion, million);
    std::printf("median of %d runs at %d rows:\n", kRepeats, kMillionBase);
    PrintRow(kMillionBase, base);
    std::printf("time ratio %d / %d rows: %.1f (at most %.0f wanted)\n", kMillion, kMillionBase,
                million.dTotalSeconds / base.dTotalSeconds, kMillionTimeRatio);
    std::printf("%d rows: peak %ld MiB (under %ld MB = %.0f MiB wanted)\n", kMillion, million.lPeakResidentMiB,
                kMillionPeakMB, kMillionPeakMB * kMiBPerMB);
    std::printf("memory growth: %.0f bytes per record from %d to %d rows\n",
                (million.lPeakResidentMiB - base.lPeakResidentMiB) * 1024.0 * 1024.0 / (kMillion - kMillionBase),
                kMillionBase, kMillion);
    PrintCellFigures(benchmark, kMillion, million);
    return 0;
}

}  // namespace

int RunLayoutBenchmark(int argc, char* argv[], const LayoutBenchmark& benchmark)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The engine logs every query and page; the figures are what this program is for.
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false");
    BenchHome home;
    QApplication::setAttribute(Qt::AA_Use96Dpi);
    QApplication app(argc, argv);
    if (!home.MakeStore()) {
        std::fprintf(stderr, "%s: the task store in the temporary HOME cannot be made\n", benchmark.szName);
        return 1;
    }

    if (argc > 1 && qstrcmp(argv[1], "--million") == 0)
        return RunMillion(benchmark);
    if (argc > 1) {
        const Figures figures = RunOnce(app, benchmark, QString::fromLocal8Bit(argv[1]).toInt());
        if (argc > 2 && qstrcmp(argv[2], "--for-parent") == 0) {
            PrintForParent(figures);
        } else {
            PrintHeading(benchmark.bToPdf);
            PrintRow(QString::fromLocal8Bit(argv[1]).toInt(), figures);
        }
        return figures.bOk ? 0 : 1;
    }

    // Each run has a process of its own, so its peak memory is its own and the
    // engine starts cold; the median of three runs steadies the figures on a
    // busy machine.
    std::vector<Figures> medians;
    PrintHeading(benchmark.bToPdf);
    for (int nRows : kSizes) {
        std::vector<Figures> runs;
        for (int i = 0; i < kRepeats; ++i) {
            Figures figures;
            if (!RunChild(nRows, figures)) {
                std::fprintf(stderr, "%s: the run of %d rows failed\n", benchmark.szName, nRows);
                return 1;
            }
            PrintRow(nRows, figures);
            runs.push_back(figures);
        }
        medians.push_back(MedianOf(runs));
    }
    std::printf("median of %d runs:\n", kRepeats);
    for (std::size_t i = 0; i < medians.size(); ++i)
        PrintRow(kSizes[i], medians.at(i));
    std::printf("time ratio %d / %d rows: %.1f (at most 12 wanted)\n", kSizes[1], kSizes[0],
                medians.at(1).dTotalSeconds / medians.at(0).dTotalSeconds);
    PrintAims(benchmark, medians.at(1));
    PrintCellFigures(benchmark, kSizes[1], medians.at(1));
    return 0;
}
