// Prints how long the masking of secrets takes: on 1 MiB of each hard shape
// of text against 1 MiB of ordinary log text (the linear time test counts
// their reads; time is a figure for here); on 1 MiB of ordinary log text with
// the known secrets of ever larger requests, thousands of values; and on
// request texts of a few sizes as a request (SecretMask::Request), as free text
// (SecretMask::Text), their ratio, and what reading the text into a
// QJsonDocument and writing it anew costs alone, the way the request masking
// once went. Figures only: nothing is asserted on time (tst_maskinglinear
// checks the request's ratio).

#include "maskingtexts.h"

#include "SecretMask.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTextStream>

namespace {

const int kRuns = 5;

QString JsonRoundTrip(const QString& strText)
{
    return QString::fromUtf8(QJsonDocument::fromJson(strText.toUtf8()).toJson(QJsonDocument::Compact));
}

// 1 MiB of each hard shape against 1 MiB of ordinary log text.
void PrintHardShapes(QTextStream& out)
{
    const int nLength = 1 << 20;
    const QString strOrdinary = MaskingTexts::OrdinaryText(nLength);
    out << QStringLiteral("%1 %2 %3\n").arg("shape of 1 MiB", -45).arg("ms", 8).arg("ratio", 6);
    for (const auto& shape : MaskingTexts::HardShapes()) {
        double dMs = 0;
        double dOrdinaryMs = 0;
        const double dRatio = MaskingTexts::TimeRatio(SecretMask::Text, shape.second.Made(nLength), SecretMask::Text,
                                                      strOrdinary, kRuns, dMs, dOrdinaryMs);
        out << QStringLiteral("%1 %2 %3\n").arg(shape.first, -45).arg(dMs, 8, 'f', 1).arg(dRatio, 6, 'f', 2);
    }
    out << "(ordinary text as the ratio's base)\n\n";
}

// 1 MiB of ordinary log text masked with the known secrets of requests ever
// larger, against none: the one automaton's time does not grow with their number.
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
            const double dRunMs = MaskingTexts::MaskingMs(SecretMask::Text, strOrdinary);
            dMs = i == 0 ? dRunMs : std::min(dMs, dRunMs);
        }
        out << QStringLiteral("%1 %2\n").arg(QStringLiteral("%1 characters").arg(nLength), -45).arg(dMs, 8, 'f', 1);
    }
    SecretMask::KnownSecrets::SetOfProgram(nullptr);
    out << "\n";
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out << "processor time, the fastest of " << kRuns << " runs\n";
    PrintHardShapes(out);
    PrintKnownValues(out);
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
        const double dRatio = MaskingTexts::TimeRatio(SecretMask::Request, strRequest, SecretMask::Text, strRequest,
                                                      kRuns, dRequestMs, dTextMs);
        double dTreeMs = 0;
        MaskingTexts::TimeRatio(JsonRoundTrip, strRequest, SecretMask::Text, strRequest, kRuns, dTreeMs, dTextMs);
        out << QStringLiteral("%1 %2 %3 %4 %5\n")
                   .arg(strRequest.size(), 10)
                   .arg(dRequestMs, 11, 'f', 1)
                   .arg(dTextMs, 8, 'f', 1)
                   .arg(dRatio, 6, 'f', 2)
                   .arg(dTreeMs, 17, 'f', 1);
    }
    return 0;
}
