// Grouped layout benchmark: a template with two group levels (10 regions of
// 100 cities each, about 1,000 groups), four aggregates in the group footers
// and two in the page footer, over N rows of 10 fields. Runs the engine to its
// ending event and prints the time to the first page, the total time, the
// pages made, pages per second and the peak resident memory.
//
//   build/bench/bench_groups          (N = 10,000 and 100,000, each in its own
//                                      process, and the ratio of their times)
//   build/bench/bench_groups 50000    (one run of N rows)

#include "VxEvents.h"
#include "jet/VXR/VXRJet.h"
#include "model/pages/CVXRCache.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

const char* const kTemplate = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<Report PageStart="1">
  <VXPaper PaperSize="9" Orientation="1" MarginLeft="1" MarginRight="1" MarginTop="1" MarginBottom="1"/>
  <Sections>
    <Detail Name="Detail" Height="300">
      <Os>
        <O Left="0" Top="0" Width="1000" Height="300" Calculated="1" Text="id" Name="d1"/>
        <O Left="1000" Top="0" Width="1000" Height="300" Calculated="1" Text="Region" Name="d2"/>
        <O Left="2000" Top="0" Width="1000" Height="300" Calculated="1" Text="City" Name="d3"/>
        <O Left="3000" Top="0" Width="1000" Height="300" Calculated="1" Text="amount" Name="d4"/>
        <O Left="4000" Top="0" Width="1000" Height="300" Calculated="1" Text="qty" Name="d5"/>
        <O Left="5000" Top="0" Width="1000" Height="300" Calculated="1" Text="price * qty" Name="d6"/>
      </Os>
    </Detail>
    <ReportHeader Name="ReportHeader" Height="0"/>
    <ReportFooter Name="ReportFooter" Height="0"/>
    <PageHeader Name="PageHeader" Height="0"/>
    <PageFooter Name="PageFooter" Height="300">
      <Os>
        <O Left="0" Top="0" Width="3000" Height="300" Calculated="1" Text="Sum(amount)" Name="p1"/>
        <O Left="3000" Top="0" Width="3000" Height="300" Calculated="1" Text="Max(qty)" Name="p2"/>
      </Os>
    </PageFooter>
  </Sections>
  <Groups>
    <Group GroupBy="Region" Sort="1">
      <SectionHeader Name="RegionHeader" Height="300">
        <Os><O Left="0" Top="0" Width="3000" Height="300" Calculated="1" Text="Region" Name="h1"/></Os>
      </SectionHeader>
      <SectionFooter Name="RegionFooter" Height="300">
        <Os>
          <O Left="0" Top="0" Width="3000" Height="300" Calculated="1" Text="Sum(amount)" Name="f1"/>
          <O Left="3000" Top="0" Width="3000" Height="300" Calculated="1" Text="Count(id)" Name="f2"/>
        </Os>
      </SectionFooter>
    </Group>
    <Group GroupBy="City" Sort="1">
      <SectionHeader Name="CityHeader" Height="300">
        <Os><O Left="0" Top="0" Width="3000" Height="300" Calculated="1" Text="City" Name="h2"/></Os>
      </SectionHeader>
      <SectionFooter Name="CityFooter" Height="300">
        <Os>
          <O Left="0" Top="0" Width="3000" Height="300" Calculated="1" Text="Sum(amount)" Name="f3"/>
          <O Left="3000" Top="0" Width="3000" Height="300" Calculated="1" Text="Avg(price)" Name="f4"/>
        </Os>
      </SectionFooter>
    </Group>
  </Groups>
</Report>
)XML";

bool WriteFile(const QString& strPath, const QByteArray& content)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray DataSet(int nRows)
{
    QByteArray data = R"({"fields":[{"name":"id","type":3},{"name":"Region","type":0},{"name":"City","type":0},)"
                      R"({"name":"amount","type":1},{"name":"qty","type":3},{"name":"price","type":1},)"
                      R"({"name":"f6","type":0},{"name":"f7","type":0},{"name":"f8","type":0},)"
                      R"({"name":"f9","type":0}],"datas":[)";
    for (int i = 0; i < nRows; ++i) {
        if (i > 0)
            data += ',';
        data += QStringLiteral(R"([%1,"R%2","C%3",%4.5,%5,%6.25,"text %1","more %2","x","y"])")
                    .arg(i)
                    .arg(i % 10, 2, 10, QLatin1Char('0'))
                    .arg((i / 10) % 100, 3, 10, QLatin1Char('0'))
                    .arg(i % 997)
                    .arg(i % 13)
                    .arg(i % 7)
                    .toUtf8();
    }
    data += "]}";
    return data;
}

long PeakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Figures
{
    bool bOk = false;
    double dFirstPageSeconds = 0;
    double dTotalSeconds = 0;
    int nPages = 0;
};

Figures RunOnce(QGuiApplication& app, int nRows)
{
    Figures figures;
    QTemporaryDir dir;
    const QString strTemplate = dir.filePath(QStringLiteral("grouped.vxr"));
    const QString strData = dir.filePath(QStringLiteral("data.json"));
    if (!dir.isValid() || !WriteFile(strTemplate, kTemplate) || !WriteFile(strData, DataSet(nRows))) {
        std::fprintf(stderr, "bench_groups: cannot write the template or the data\n");
        return figures;
    }

    CVXRCache cache;
    CVXRJet jet;
    QElapsedTimer timer;
    int nEndCode = -1;
    VxEvents* pEvents = VxEvents::get();
    const auto pageConnection = QObject::connect(pEvents, &VxEvents::NewPageComplete, &app, [&](void*, int nPages) {
        if (nPages == 1)
            figures.dFirstPageSeconds = timer.nsecsElapsed() / 1e9;
    }, Qt::QueuedConnection);
    const auto endConnection = QObject::connect(pEvents, &VxEvents::FirstPageComplete, &app,
                                                [&](void*, int nCode, QString strText) {
        figures.dTotalSeconds = timer.nsecsElapsed() / 1e9;
        nEndCode = nCode;
        if (nCode != 1)
            std::fprintf(stderr, "bench_groups: run ended with %d %s\n", nCode, qPrintable(strText));
        app.quit();
    }, Qt::QueuedConnection);

    bool bOk = false;
    QTimer::singleShot(0, &app, [&] {
        timer.start();
        if (!jet.Run(&cache, FileSourceLocal, strTemplate, FileSourceLocal, strData, 0, 12000, 15000, QString(),
                     QString(), false, false, bOk)) {
            std::fprintf(stderr, "bench_groups: the run did not start\n");
            app.quit();
        }
    });
    app.exec();
    QObject::disconnect(pageConnection);
    QObject::disconnect(endConnection);
    figures.nPages = static_cast<int>(cache.GetGuessPageNumbers());
    figures.bOk = nEndCode == 1;
    return figures;
}

void Print(int nRows, const Figures& figures)
{
    std::printf("N=%d groups=%d first page %.3f s, total %.3f s, %d pages, %.0f pages/s, peak RSS %ld MiB%s\n",
                nRows, 1000 + 10, figures.dFirstPageSeconds, figures.dTotalSeconds, figures.nPages,
                figures.dTotalSeconds > 0 ? figures.nPages / figures.dTotalSeconds : 0.0, PeakResidentKiB() / 1024,
                figures.bOk ? "" : " (FAILED)");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The engine logs every query; the figures are what this program is for.
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false");
    QGuiApplication app(argc, argv);

    if (argc > 1) {
        const int nRows = QString::fromLocal8Bit(argv[1]).toInt();
        const Figures figures = RunOnce(app, nRows);
        Print(nRows, figures);
        return figures.bOk ? 0 : 1;
    }
    // Each size runs in a process of its own: the peak resident memory is
    // then that run's, and the in-memory database starts fresh.
    double dSeconds[2] = {0, 0};
    bool bOk = true;
    const int sizes[2] = {10000, 100000};
    for (int i = 0; i < 2; ++i) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QString::number(sizes[i])});
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            bOk = false;
        const QString strOutput = QString::fromUtf8(child.readAllStandardOutput());
        std::fputs(qPrintable(strOutput), stdout);
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("total ([0-9.]+) s")).match(strOutput);
        dSeconds[i] = match.hasMatch() ? match.captured(1).toDouble() : 0;
    }
    if (dSeconds[0] > 0)
        std::printf("ratio 100,000 / 10,000: %.2f (at most 12 wanted)\n", dSeconds[1] / dSeconds[0]);
    return bOk ? 0 : 1;
}
