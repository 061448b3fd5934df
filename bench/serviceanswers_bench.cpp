// How soon the print service answers while its store is slow to reach: the
// built service with the stand-in print client, in a temporary HOME and TMPDIR
// of its own (so the store's semaphore is the benchmark's alone).
//   held store        a stopped program holds the store's semaphore: the
//                     connection test sent behind a status query, then each
//                     request that needs the store, which the service answers
//                     failed after its own wait (1 s)
//   long error texts  two running tasks whose error texts are 1 MiB long, of
//                     the shape that once kept the masking busy: rounds of a
//                     batch request and their status queries, the connection
//                     test sent behind them
// Each time is printed beside what the tests once required of it.
//   build/bench/bench_serviceanswers [ROUNDS]   (10 rounds of the long texts)
// Binds 127.0.0.1:20200: run it while no other print service runs.

#include "benchhome.h"
#include "heldstore.h"
#include "maskingtexts.h"
#include "servicetestutil.h"
#include "storedtask.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const int kAnswerWaitMs = 60000;

QByteArray StatusQuery(const QString& strTaskId)
{
    return VogTest::GetRequest(QStringLiteral(R"({"mode": 99, "taskId": "%1"})").arg(strTaskId).toUtf8());
}

const QByteArray kConnectionTest = VogTest::GetRequest(R"({"mode": 9999})");

// The milliseconds from sending the request to the whole answer; -1 after
// saying why when none came.
qint64 TimeAnswer(const QByteArray& request)
{
    QElapsedTimer clock;
    clock.start();
    QByteArray answer;
    QString strError;
    if (!VogTest::Exchange(request, answer, strError, kAnswerWaitMs)) {
        std::printf("  no answer: %s\n", qPrintable(strError));
        return -1;
    }
    return clock.elapsed();
}

bool HeldStore()
{
    VogTest::ServiceProcess service;
    VogTest::HeldStore holder;
    QString strError;
    if (!service.Start(true, strError) || !holder.HoldSemaphoreStopped(strError)) {
        std::printf("held store: %s\n", qPrintable(strError));
        return false;
    }
    std::printf("held store (a stopped program holds the semaphore)\n");
    QElapsedTimer clock;
    clock.start();
    const auto pQuery = VogTest::SendRequest(StatusQuery(CreateUUID()), strError);
    const auto pTest = VogTest::SendRequest(kConnectionTest, strError);
    QByteArray answer;
    if (!pQuery || !pTest || !VogTest::ReadAnswer(*pTest, answer, strError, kAnswerWaitMs)) {
        std::printf("  no answer: %s\n", qPrintable(strError));
        return false;
    }
    std::printf("  connection test behind a status query  %6lld ms  (once required below 2,000)\n",
                static_cast<long long>(clock.elapsed()));
    VogTest::ReadAnswer(*pQuery, answer, strError, kAnswerWaitMs);
    const QVector<QPair<const char*, QByteArray>> requests{
        {"print, asynchronous", R"({"mode": 0, "async": true, "fileTypeName": "vxr", "templateUrl": {"url": "http://127.0.0.1:1/t.vxr"}})"},
        {"preview, synchronous", R"({"mode": 1, "async": false, "fileTypeName": "vxr", "templateUrl": {"url": "http://127.0.0.1:1/t.vxr"}})"},
        {"status query", QStringLiteral(R"({"mode": 99, "taskId": "%1"})").arg(CreateUUID()).toUtf8()},
    };
    for (const auto& request : requests) {
        std::printf("  %-38s %6lld ms  (once required 900 to 3,000)\n", request.first,
                    static_cast<long long>(TimeAnswer(VogTest::GetRequest(request.second))));
    }
    return true;
}

bool LongErrorTexts(int nRounds)
{
    const int nTasks = 2;
    const int nTextLength = 1 << 20;
    VogTest::ServiceProcess service;
    QString strError;
    if (!service.Start(true, strError)) {
        std::printf("long error texts: %s\n", qPrintable(strError));
        return false;
    }
    const QString strText = MaskingTexts::Shape(QStringLiteral("加载模板文件失败 authId=S1secret "), QStringLiteral("a,"),
                                                QStringLiteral("@"), QStringLiteral("h"))
                                .Made(nTextLength);
    QStringList taskIds;
    for (int i = 0; i < nTasks; ++i) {
        QString strTaskId;
        if (VogTest::StartHoldingTask(CRequestInfo::Running, strTaskId) <= 0
            || !VogTest::StoreRawErrorDesc(strTaskId, strText, strError)) {
            std::printf("long error texts: a running task cannot be made %s\n", qPrintable(strError));
            return false;
        }
        taskIds << strTaskId;
    }
    qint64 nSlowestMs = 0;
    for (int nRound = 0; nRound < nRounds; ++nRound) {
        std::vector<std::unique_ptr<QTcpSocket>> readers;
        readers.push_back(VogTest::SendRequest(VogTest::GetRequest(R"({"mode": 100})"), strError));
        for (const QString& strTaskId : qAsConst(taskIds))
            readers.push_back(VogTest::SendRequest(StatusQuery(strTaskId), strError));
        nSlowestMs = std::max(nSlowestMs, TimeAnswer(kConnectionTest));
        QByteArray answer;
        for (const auto& pReader : readers) {
            if (pReader)
                VogTest::ReadAnswer(*pReader, answer, strError, kAnswerWaitMs);
        }
    }
    std::printf("long error texts (%d rows of %d characters, %d rounds)\n", nTasks, nTextLength, nRounds);
    std::printf("  slowest connection test                 %6lld ms  (once required at most 1,000)\n",
                static_cast<long long>(nSlowestMs));
    service.Stop();
    VogTest::EndRunningClients();
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    BenchHome home;
    QTemporaryDir tmp;
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    // The store logs every statement at debug level; the times are what matters here.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    const int nRounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 10;
    if (!home.MakeStore()) {
        std::printf("the task store cannot be made\n");
        return 1;
    }
    return HeldStore() && LongErrorTexts(nRounds) ? 0 : 1;
}
