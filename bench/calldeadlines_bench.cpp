// When a call ends by its deadline: the HTTP client against the fixture report
// server trickling its answer a byte every 100 ms, for each kind of call, with
// the deadlines of a temporary HOME ([Network] callSeconds=2,
// downloadSeconds=3). A call ended by its deadline waits the whole of it (the
// tests once required that); a coarse timer would end it up to 5 % early.
//   build/bench/bench_calldeadlines   (or: bench_calldeadlines RUNS)

#include "FixtureServer.h"
#include "VogHttp.h"
#include "benchhome.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSettings>

#include <algorithm>
#include <cstdio>

namespace {

struct Kind
{
    const char* pszName;
    CallKind kind;
    int nSeconds;
};

}  // namespace

int main(int argc, char* argv[])
{
    BenchHome home;
    QCoreApplication app(argc, argv);
    // The client logs each failed call; the times are what matters here.
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    const int nRuns = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 3;
    const QVector<Kind> kinds{{"small call", CallKind::Small, 2}, {"download", CallKind::Download, 3},
                              {"update", CallKind::Update, 3}};
    QDir().mkpath(QDir::homePath() + QStringLiteral("/.vogprint"));
    QSettings ini(QDir::homePath() + QStringLiteral("/.vogprint/VogPrint.ini"), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Network/callSeconds"), 2);
    ini.setValue(QStringLiteral("Network/downloadSeconds"), 3);
    ini.sync();

    VogTest::FixtureServer server;
    QString strError;
    if (!server.Start(strError)
        || !server.SetAnswer(QStringLiteral("/trickle"), VogTest::FixtureAnswer::Trickle(100), strError)) {
        std::printf("the fixture server cannot serve: %s\n", qPrintable(strError));
        return 1;
    }
    std::printf("calls ended by their deadline (%d runs each)\n", nRuns);
    for (const Kind& kind : kinds) {
        qint64 nShortestMs = -1;
        qint64 nLongestMs = 0;
        for (int nRun = 0; nRun < nRuns; ++nRun) {
            VogHttp http;
            http.setCallKind(kind.kind);
            QByteArray answer;
            QElapsedTimer clock;
            clock.start();
            const bool bOk = http.Get(server.Url(QStringLiteral("trickle")), answer, strError, QString());
            const qint64 nMs = clock.elapsed();
            if (bOk || !strError.contains(QStringLiteral("秒内完成"))) {
                std::printf("  %s did not end by its deadline: %s\n", kind.pszName, qPrintable(strError));
                return 1;
            }
            nShortestMs = nShortestMs < 0 ? nMs : std::min(nShortestMs, nMs);
            nLongestMs = std::max(nLongestMs, nMs);
        }
        std::printf("  %-11s deadline %5d ms, ended after %5lld to %5lld ms%s\n", kind.pszName, kind.nSeconds * 1000,
                    static_cast<long long>(nShortestMs), static_cast<long long>(nLongestMs),
                    nShortestMs < kind.nSeconds * 1000 ? "  EARLY" : "");
    }
    return 0;
}
