// PdfPartJoiner::Join on one to three parts (PDFs as QPdfWriter writes them,
// mutated) with their page positions (framing: pdfjoinerinput.h). The joiner
// either refuses with a reason or writes a document; it never crashes, hangs
// or reads outside a part.
//
// With VOG_FUZZ_KEEP_OUTPUTS=DIR every joined document is kept as
// DIR/<SHA-1 of the input>.pdf (libFuzzer names corpus files by that digest)
// and its parts as DIR/<SHA-1>.part<i>.pdf, so that scripts/fuzz can check
// them with qpdf outside the loop.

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

void WriteKept(const QString& strPath, const QByteArray& bytes)
{
    QFile file(strPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "pdfjoiner: cannot keep %s\n", qPrintable(strPath));
        std::abort();
    }
}

// The joined document and its parts, so that a check can tell a fault the
// joiner made from one a part brought along.
void KeepOutput(const uint8_t* data, size_t size, const std::vector<PdfPartJoiner::Part>& parts,
                const QByteArray& output)
{
    const QString strFolder = qEnvironmentVariable("VOG_FUZZ_KEEP_OUTPUTS");
    if (strFolder.isEmpty())
        return;
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size)), QCryptographicHash::Sha1);
    const QString strStem = QDir(strFolder).filePath(QString::fromLatin1(digest.toHex()));
    WriteKept(strStem + QStringLiteral(".pdf"), output);
    for (size_t i = 0; i < parts.size(); ++i)
        WriteKept(strStem + QStringLiteral(".part%1.pdf").arg(i), parts[i].bytes);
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
    out.open(QIODevice::WriteOnly);   // a buffer in memory always opens
    QString strError;
    const bool bJoined = PdfPartJoiner::Join(parts, out, strError);
    if (bJoined ? out.data().isEmpty() : strError.isEmpty()) {
        std::fprintf(stderr, "pdfjoiner: %s\n", bJoined ? "joined into an empty document" : "refused without a reason");
        std::abort();
    }
    if (bJoined)
        KeepOutput(data, size, parts, out.data());
    return 0;
}
