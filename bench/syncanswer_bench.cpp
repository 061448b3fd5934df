// How soon a synchronous request is answered once its task has ended: the
// built service and the real print client, a small report from a local report
// server, 20 requests of each mode the machine can run. For each mode prints
// the median and the highest time from the task's end write (the row's end
// time, which the client writes) to the page's whole answer, and the same for
// the whole request.
//   load only       always
//   direct print    to the private PDF queue, when run through
//                   tests/support/run-cups.sh (a batch whose printer is stored,
//                   so no dialog asks)
//   preview         its first page shown, on the X server of DISPLAY (run
//                   through tests/client/run-xvfb.sh), else offscreen
//
//   tests/support/run-cups.sh tests/client/run-xvfb.sh build/bench/bench_syncanswer [REQUESTS]
// Binds 127.0.0.1:20200: run it while no other print service runs.

#include "CRequestInfo.h"
#include "FixtureServer.h"
#include "PrintSettingsFile.h"
#include "VogDB.h"
#include "benchhome.h"
#include "enginetestutil.h"
#include "servicetestutil.h"
#include "storedtask.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cstdio>

namespace {

// A direct print comes out of the queue within seconds; a loaded machine may take longer.
const int kAnswerWaitMs = 120000;

struct Mode
{
    const char* pszName;
    int nMode;
    QString strBatch;   // empty: no batch
};

struct Timings
{
    QVector<qint64> pastEnd;   // ms from the end write to the answer
    QVector<qint64> whole;     // ms from the request to the answer
};

QByteArray Request(const Mode& mode, const VogTest::FixtureServer& reports)
{
    QJsonObject request = QJsonDocument::fromJson(VogTest::TemplateRequest(mode.nMode, false, reports.Url("plain.vxr"),
                                                                           reports.Url("data.json")))
                              .object();
    request.insert("title", QStringLiteral("sync answer"));
    if (!mode.strBatch.isEmpty())
        request.insert("batchId", mode.strBatch);
    return VogTest::GetRequest(QJsonDocument(request).toJson(QJsonDocument::Compact));
}

QSet<QString> TaskIds()
{
    QVector<std::shared_ptr<CRequestInfo>> tasks;
    VogDB db;
    if (db.Open())
        db.ReadRequestInfo(tasks, QString(), {});
    db.Close();
    QSet<QString> ids;
    for (const auto& pTask : tasks)
        ids.insert(pTask->getTaskUUID());
    return ids;
}

// One request; false, after saying why, when it got no answer or its task no end time.
bool TimeOne(const Mode& mode, const VogTest::FixtureServer& reports, Timings& timings)
{
    const QSet<QString> before = TaskIds();
    QElapsedTimer whole;
    whole.start();
    QByteArray answer;
    QString strError;
    const bool bAnswered = VogTest::Exchange(Request(mode, reports), answer, strError, kAnswerWaitMs);
    const QDateTime answeredAt = QDateTime::currentDateTime();
    const qint64 nWholeMs = whole.elapsed();
    // Previews stay open for the user.
    VogTest::EndRunningClients();
    if (!bAnswered) {
        std::fprintf(stderr, "%s: no answer: %s\n", mode.pszName, qPrintable(strError));
        return false;
    }
    const QSet<QString> added = TaskIds() - before;
    const auto pTask = added.size() == 1 ? VogTest::ReadTask(*added.begin()) : nullptr;
    if (!pTask || !pTask->getEndTime().isValid()) {
        std::fprintf(stderr, "%s: the task has no end time; answer: %s\n", mode.pszName,
                     VogTest::BodyOf(answer).constData());
        return false;
    }
    timings.pastEnd << pTask->getEndTime().msecsTo(answeredAt);
    timings.whole << nWholeMs;
    return true;
}

qint64 Median(QVector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void PrintTimings(const char* pszName, const Timings& timings)
{
    const auto maxOf = [](const QVector<qint64>& values) { return *std::max_element(values.begin(), values.end()); };
    std::printf("%-14s %3d requests   past the end write: median %5lld ms, highest %5lld ms   "
                "whole request: median %5lld ms, highest %5lld ms\n",
                pszName, timings.pastEnd.size(), Median(timings.pastEnd), maxOf(timings.pastEnd),
                Median(timings.whole), maxOf(timings.whole));
}

}  // namespace

int main(int argc, char* argv[])
{
    BenchHome home;
    QApplication app(argc, argv);
    const int nRequests = argc > 1 ? QString(argv[1]).toInt() : 20;
    if (nRequests <= 0 || !home.MakeStore()) {
        std::fprintf(stderr, "usage: bench_syncanswer [REQUESTS]; the task store must be writable\n");
        return 1;
    }

    VogTest::FixtureServer reports;
    QString strError;
    if (!EngineTest::ServePlainReport(reports, strError)) {
        std::fprintf(stderr, "report server: %s\n", qPrintable(strError));
        return 1;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const bool bDisplay = !environment.value("DISPLAY").isEmpty();
    if (bDisplay)
        environment.remove("QT_QPA_PLATFORM");
    else
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    VogTest::ServiceProcess service;
    if (!service.StartBuilt(strError, environment)) {
        std::fprintf(stderr, "vogServer: %s\n", qPrintable(strError));
        return 1;
    }

    QVector<Mode> modes{{"load only", 2, QString()}};
    const QString strQueue = environment.value("VOG_CUPS_QUEUE");
    if (!strQueue.isEmpty()) {
        // A batch with a task done and its printer stored prints without asking.
        const Mode batchStart{"batch start", 2, QStringLiteral("bench-sync-answer")};
        Timings ignored;
        if (!TimeOne(batchStart, reports, ignored))
            return 1;
        PrintSettingsFile::Write({batchStart.strBatch, strQueue, false});
        modes.append({"direct print", 0, batchStart.strBatch});
    } else {
        std::printf("direct print: not run (no private PDF queue: run through tests/support/run-cups.sh)\n");
    }
    modes.append({bDisplay ? "preview" : "preview (offscreen)", 1, QString()});

    bool bAllAnswered = true;
    for (const Mode& mode : modes) {
        Timings timings;
        for (int i = 0; i < nRequests; ++i)
            bAllAnswered = TimeOne(mode, reports, timings) && bAllAnswered;
        if (!timings.pastEnd.isEmpty())
            PrintTimings(mode.pszName, timings);
    }
    service.Stop();
    return bAllAnswered ? 0 : 1;
}
