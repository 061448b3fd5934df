// Prints what the masking of secrets costs, in processor time (the fastest of
// a few runs) and, for the largest requests, in wall time and peak memory.
// The tests count reads and bytes (tst_maskinglinear); the times are here:
//   - 1 MiB of each hard shape of text against 1 MiB of ordinary log text;
//   - 1 MiB of ordinary log text with the known secrets of ever larger requests;
//   - request texts of a few sizes as a request (SecretMask::Request) and as
//     free text (SecretMask::Text), their ratio (the test's bound on reads is
//     2), and reading the text into a QJsonDocument and writing it anew alone,
//     the way the request masking once went;
//   - a request of one long value against one as long of many parameters (the
//     test's bound on their bytes; a ratio of 4 was the bound on their times);
//   - the largest requests: of report data (a data set of pictures in Base64
//     under "signature") of 16 MiB and of 64 MiB, the service's request limit,
//     and one of a single secret of 16 MiB. For each, what the print client
//     does with the request before it runs it (its known secrets and its
//     reading, CRemoteReqConf) and what the service's log of it costs
//     (SecretMask::Request), beside the figures of the two builds before.
//
//   build/bench/bench_masking              everything
//   build/bench/bench_masking --requests   the largest requests alone

#include "maskingtexts.h"

#include "SecretMask.h"
#include "Service/remotereqconf.h"
#include "support/processmemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTextStream>

#include <algorithm>
#include <ctime>

namespace {

const int kRuns = 5;

using Masking = QString (*)(const QString&);

// The processor time of this thread: what the masking itself took, not the
// time other work on the machine held the processor.
double ThreadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double MaskingMs(Masking mask, const QString& strText)
{
    const double dStart = ThreadMs();
    const QString strMasked = mask(strText);
    return strMasked.isEmpty() ? 0 : ThreadMs() - dStart;
}

// The fastest of nRuns runs of each, taken in turn, so that what slows the
// processor (its clock, its caches shared with other work) slows both alike:
// the ratio of the first masking's time to the second's.
double TimeRatio(Masking first, const QString& strFirst, Masking second, const QString& strSecond, double& dFirstMs,
                 double& dSecondMs)
{
    for (int i = 0; i < kRuns; ++i) {
        const double dSecond = MaskingMs(second, strSecond);
        const double dFirst = MaskingMs(first, strFirst);
        dSecondMs = i == 0 ? dSecond : std::min(dSecondMs, dSecond);
        dFirstMs = i == 0 ? dFirst : std::min(dFirstMs, dFirst);
    }
    return dFirstMs / dSecondMs;
}

QString JsonRoundTrip(const QString& strText)
{
    return QString::fromUtf8(QJsonDocument::fromJson(strText.toUtf8()).toJson(QJsonDocument::Compact));
}

QString MaskedText(const QString& strText) { return SecretMask::Text(strText); }
QString MaskedRequest(const QString& strText) { return SecretMask::Request(strText); }

// 1 MiB of each hard shape against 1 MiB of ordinary log text.
void PrintHardShapes(QTextStream& out)
{
    const int nLength = 1 << 20;
    const QString strOrdinary = MaskingTexts::OrdinaryText(nLength);
    out << QStringLiteral("%1 %2 %3\n").arg("shape of 1 MiB", -45).arg("ms", 8).arg("ratio", 6);
    for (const auto& shape : MaskingTexts::HardShapes()) {
        double dMs = 0;
        double dOrdinaryMs = 0;
        const double dRatio = TimeRatio(MaskedText, shape.second.Made(nLength), MaskedText, strOrdinary, dMs, dOrdinaryMs);
        out << QStringLiteral("%1 %2 %3\n").arg(shape.first, -45).arg(dMs, 8, 'f', 1).arg(dRatio, 6, 'f', 2);
    }
    out << "(ordinary text as the ratio's base)\n\n";
}

// 1 MiB of ordinary log text masked with the known secrets of requests ever
// larger, against none: the automaton's time does not grow with their number.
void PrintKnownValues(QTextStream& out)
{
    const QString strOrdinary = MaskingTexts::OrdinaryText(1 << 20);
    out << QStringLiteral("%1 %2\n").arg("known secrets of a request of", -45).arg("ms", 8);
    for (const int nLength : {0, 64 << 10, 1 << 20}) {
        const auto pKnown = std::make_shared<const SecretMask::KnownSecrets>(
            SecretMask::KnownOfRequest(MaskingTexts::LargeRequest(nLength)));
        SecretMask::KnownSecrets::SetOfProgram(nLength > 0 ? pKnown : nullptr);
        double dMs = 0;
        for (int i = 0; i < kRuns; ++i) {
            const double dRunMs = MaskingMs(MaskedText, strOrdinary);
            dMs = i == 0 ? dRunMs : std::min(dMs, dRunMs);
        }
        out << QStringLiteral("%1 %2\n").arg(QStringLiteral("%1 characters").arg(nLength), -45).arg(dMs, 8, 'f', 1);
    }
    SecretMask::KnownSecrets::SetOfProgram(nullptr);
    out << "\n";
}

// Requests of a few sizes as a request and as free text, and as QJsonDocument
// reads and writes them; then one long value against many parameters.
void PrintRequests(QTextStream& out)
{
    out << QStringLiteral("%1 %2 %3 %4 %5\n")
               .arg("characters", 10)
               .arg("Request ms", 11)
               .arg("Text ms", 8)
               .arg("ratio", 6)
               .arg("QJsonDocument ms", 17);
    for (const int nLength : {64 << 10, 1 << 20, 8 << 20}) {
        const QString strRequest = MaskingTexts::LargeRequest(nLength);
        double dRequestMs = 0;
        double dTextMs = 0;
        const double dRatio = TimeRatio(MaskedRequest, strRequest, MaskedText, strRequest, dRequestMs, dTextMs);
        double dTreeMs = 0;
        TimeRatio(JsonRoundTrip, strRequest, MaskedText, strRequest, dTreeMs, dTextMs);
        out << QStringLiteral("%1 %2 %3 %4 %5\n")
                   .arg(strRequest.size(), 10)
                   .arg(dRequestMs, 11, 'f', 1)
                   .arg(dTextMs, 8, 'f', 1)
                   .arg(dRatio, 6, 'f', 2)
                   .arg(dTreeMs, 17, 'f', 1);
    }
    const int nLength = 1 << 20;
    double dLongMs = 0;
    double dParamsMs = 0;
    const double dRatio = TimeRatio(MaskedRequest, MaskingTexts::LongValueRequest(nLength), MaskedRequest,
                                    MaskingTexts::LargeRequest(nLength), dLongMs, dParamsMs);
    out << QStringLiteral("\na request of one value of 1 MiB in %1 ms, one of many parameters in %2 ms: %3 times\n\n")
               .arg(dLongMs, 0, 'f', 1)
               .arg(dParamsMs, 0, 'f', 1)
               .arg(dRatio, 0, 'f', 2);
}

// What one step with a request costs: wall time and the memory it took beyond
// what the process held before (the request text itself not counted).
struct Cost
{
    double dSeconds = 0;
    double dPeakMiB = 0;
};

template <typename Step>
Cost Measure(Step step)
{
    ProcessMemory::ResetPeak();
    const double dBeforeMiB = ProcessMemory::StatusMiB("VmRSS");
    QElapsedTimer timer;
    timer.start();
    step();
    return Cost{timer.nsecsElapsed() / 1e9, ProcessMemory::StatusMiB("VmHWM") - dBeforeMiB};
}

// The largest requests, each measured here and beside it the figures of the
// two builds before, measured the same way (this source's steps against their
// libraries) on an 8-core machine that other builds kept busy, where times
// move by half from run to run and memory stays: the build before, whose
// print client knew every value under a secret's name whatever its length,
// and the one before that, whose print client knew no values.
struct LargeRequest
{
    const char* pszName;
    QString (*made)(int);
    int nLength;
    Cost previousClient, previousLog, earlierClient, earlierLog;
};

void PrintLargeRequests(QTextStream& out)
{
    const LargeRequest requests[] = {
        {"report data, 16 MiB", MaskingTexts::PictureRequest, 16 << 20, {28.7, 980}, {14.0, 516}, {1.70, 67},
         {0.16, 0}},
        {"report data, 64 MiB", MaskingTexts::PictureRequest, 64 << 20, {356.0, 4934}, {284.6, 3084}, {5.61, 263},
         {0.45, 0}},
        {"one secret of 16 MiB", MaskingTexts::LongValueRequest, 16 << 20, {28.3, 1041}, {10.4, 576}, {0.51, 32},
         {0.07, 0}},
    };
    const auto cell = [](const Cost& cost) {
        return QStringLiteral("%1 s %2 MiB").arg(cost.dSeconds, 6, 'f', 2).arg(cost.dPeakMiB, 6, 'f', 0);
    };
    out << "the print client reading a request (its known secrets, CRemoteReqConf), then the service's log of it\n"
        << QStringLiteral("%1 %2 %3 %4\n").arg("request", -22).arg("this build", -22).arg("the build before", -22).arg("the one before that", -22);
    for (const LargeRequest& request : requests) {
        const QString strRequest = request.made(request.nLength);
        const Cost client = Measure([&strRequest] {
            SecretMask::KnownSecrets::SetOfProgram(
                std::make_shared<const SecretMask::KnownSecrets>(SecretMask::KnownOfRequest(strRequest)));
            CRemoteReqConf conf;
            QString strError;
            conf.ReadReqContentJSON(strRequest, strError);
        });
        SecretMask::KnownSecrets::SetOfProgram(nullptr);
        const Cost log = Measure([&strRequest] { SecretMask::Request(strRequest); });
        out << QStringLiteral("%1 %2 %3 %4  client\n")
                   .arg(request.pszName, -22)
                   .arg(cell(client), -22)
                   .arg(cell(request.previousClient), -22)
                   .arg(cell(request.earlierClient), -22)
            << QStringLiteral("%1 %2 %3 %4  log\n")
                   .arg(QString(), -22)
                   .arg(cell(log), -22)
                   .arg(cell(request.previousLog), -22)
                   .arg(cell(request.earlierLog), -22);
        out.flush();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The print client logs an excerpt of each request it reads: still masked
    // and cut, only not among the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("vog.request.json.info=false"));
    QTextStream out(stdout);
    if (!app.arguments().contains(QStringLiteral("--requests"))) {
        out << "processor time, the fastest of " << kRuns << " runs\n";
        PrintHardShapes(out);
        PrintKnownValues(out);
        PrintRequests(out);
        out.flush();
    }
    PrintLargeRequests(out);
    return 0;
}
