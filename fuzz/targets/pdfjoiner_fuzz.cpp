// PdfPartJoiner::Join on one to three parts (PDFs as QPdfWriter writes them,
// mutated) with their page positions (framing: pdfjoinerinput.h). The joiner
// either refuses with a reason or writes a document; it never crashes, hangs
// or reads outside a part.
//
// With VOG_FUZZ_KEEP_OUTPUTS=DIR every joined document is kept as
// DIR/<SHA-1 of the input>.pdf (libFuzzer names corpus files by that digest),
// so that scripts/fuzz can check the outputs with qpdf outside the loop.

#include "fuzztarget.h"
#include "pdfjoinerinput.h"

#include "render/service/pdfpartjoiner.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace {

void KeepOutput(const uint8_t* data, size_t size, const QByteArray& output)
{
    const QString strFolder = qEnvironmentVariable("VOG_FUZZ_KEEP_OUTPUTS");
    if (strFolder.isEmpty())
        return;
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size)), QCryptographicHash::Sha1);
    QFile file(QDir(strFolder).filePath(QString::fromLatin1(digest.toHex()) + QStringLiteral(".pdf")));
    if (!file.open(QIODevice::WriteOnly) || file.write(output) != output.size()) {
        std::fprintf(stderr, "pdfjoiner: cannot keep the output in %s\n", qPrintable(strFolder));
        std::abort();
    }
}

}  // namespace

VOG_FUZZ_TARGET(pdfjoiner)(const uint8_t* data, size_t size)
{
    if (size > vog::fuzz::kMaxInputBytes)
        return 0;
    vog::fuzz::EnsureApplication();
    std::vector<vog::fuzz::JoinerPartInput> inputs;
    if (!vog::fuzz::ReadJoinerInput(data, size, inputs))
        return 0;
    std::vector<PdfPartJoiner::Part> parts;
    for (vog::fuzz::JoinerPartInput& input : inputs) {
        PdfPartJoiner::Part part;
        part.bytes = std::move(input.bytes);
        part.pagePositions = std::move(input.pagePositions);
        parts.push_back(std::move(part));
    }
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString strError;
    const bool bJoined = PdfPartJoiner::Join(parts, out, strError);
    if (bJoined ? out.data().isEmpty() : strError.isEmpty()) {
        std::fprintf(stderr, "pdfjoiner: %s\n", bJoined ? "joined into an empty document" : "refused without a reason");
        std::abort();
    }
    if (bJoined)
        KeepOutput(data, size, out.data());
    return 0;
}
