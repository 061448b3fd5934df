// Layout benchmark: a detail-only report of eight objects per record (seven
// fields and one calculated expression) over N rows of 10 fields, run through
// the engine to its ending event. Prints the time to the first page, the
// total time, the pages made, pages per second and the peak resident memory.
//
//   bench_layout              N = 10,000 and 100,000
//   bench_layout 50000        one run of N rows

#include "VxEvents.h"
#include "jet/VXR/VXRJet.h"
#include "model/pages/CVXRCache.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

const int kFields = 10;

bool WriteFile(const QString& strPath, const QByteArray& content)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray Template()
{
    QString strObjects;
    for (int i = 0; i < 7; ++i)
        strObjects += QStringLiteral("<O Left=\"%1\" Top=\"0\" Width=\"1400\" Height=\"300\" Calculated=\"1\" "
                                     "Text=\"f%2\" Name=\"o%2\"/>\n")
                          .arg(i * 1400)
                          .arg(i);
    strObjects += QStringLiteral("<O Left=\"9800\" Top=\"0\" Width=\"1400\" Height=\"300\" Calculated=\"1\" "
                                 "Text=\"f7 * 2 + f8\" Name=\"calc\"/>\n");
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Report><Sections><Detail Height=\"300\">"
                          "<Os>%1</Os></Detail></Sections></Report>\n")
        .arg(strObjects)
        .toUtf8();
}

QByteArray Data(int nRows)
{
    QJsonArray fields;
    for (int f = 0; f < kFields; ++f)
        fields.append(QJsonObject{{"name", QStringLiteral("f%1").arg(f)}, {"type", f < 7 ? 0 : 3}});
    QJsonArray rows;
    for (int r = 0; r < nRows; ++r) {
        QJsonArray row;
        for (int f = 0; f < kFields; ++f) {
            if (f < 7)
                row.append(QStringLiteral("r%1c%2").arg(r).arg(f));
            else
                row.append(r + f);
        }
        rows.append(row);
    }
    return QJsonDocument(QJsonObject{{"fields", fields}, {"datas", rows}}).toJson(QJsonDocument::Compact);
}

long PeakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

struct Figures
{
    qint64 lFirstPageMs = -1;
    qint64 lTotalMs = -1;
    long lPages = 0;
    int nCode = -1;
};

bool RunOnce(QGuiApplication& app, int nRows, Figures& figures)
{
    QTemporaryDir dir;
    const QString strTemplate = dir.filePath(QStringLiteral("bench.vxr"));
    const QString strData = dir.filePath(QStringLiteral("bench.json"));
    if (!dir.isValid() || !WriteFile(strTemplate, Template()) || !WriteFile(strData, Data(nRows))) {
        std::fprintf(stderr, "bench_layout: cannot write the bench files\n");
        return false;
    }

    CVXRCache cache;
    CVXRJet jet;
    QElapsedTimer timer;
    QObject context;
    QObject::connect(VxEvents::get(), &VxEvents::NewPageComplete, &context, [&](void*, int) {
        if (figures.lFirstPageMs < 0)
            figures.lFirstPageMs = timer.elapsed();
    }, Qt::QueuedConnection);
    QObject::connect(VxEvents::get(), &VxEvents::FirstPageComplete, &context, [&](void*, int nCode, QString) {
        figures.lTotalMs = timer.elapsed();
        figures.nCode = nCode;
        app.quit();
    }, Qt::QueuedConnection);

    bool bOk = false;
    timer.start();
    if (!jet.Run(&cache, FileSourceLocal, strTemplate, FileSourceLocal, strData, 0, 12000, 15000, QString(),
                 QString(), false, false, bOk)) {
        std::fprintf(stderr, "bench_layout: the run did not start\n");
        return false;
    }
    app.exec();
    figures.lPages = cache.GetGuessPageNumbers();
    return figures.nCode == 1;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The engine's debug lines would dominate the figures.
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false");
    QGuiApplication app(argc, argv);

    QList<int> sizes{10000, 100000};
    if (argc > 1)
        sizes = {QString::fromLocal8Bit(argv[1]).toInt()};

    std::printf("%10s %12s %10s %8s %10s %12s\n", "records", "first page", "total", "pages", "pages/s",
                "peak RSS");
    qint64 lFirstTotal = 0;
    for (int nRows : sizes) {
        Figures figures;
        if (!RunOnce(app, nRows, figures)) {
            std::fprintf(stderr, "bench_layout: the run for %d records failed (code %d)\n", nRows, figures.nCode);
            return 1;
        }
        const double dPagesPerSecond =
            figures.lTotalMs > 0 ? figures.lPages * 1000.0 / static_cast<double>(figures.lTotalMs) : 0;
        std::printf("%10d %10lld ms %7lld ms %8ld %10.0f %9ld MB\n", nRows,
                    static_cast<long long>(figures.lFirstPageMs), static_cast<long long>(figures.lTotalMs),
                    figures.lPages, dPagesPerSecond, PeakResidentKb() / 1024);
        if (lFirstTotal == 0)
            lFirstTotal = figures.lTotalMs;
        else if (lFirstTotal > 0)
            std::printf("time ratio %d / %d records: %.1f\n", nRows, sizes.first(),
                        static_cast<double>(figures.lTotalMs) / static_cast<double>(lFirstTotal));
    }
    return 0;
}
