// PdfPartJoiner::Join on one to three parts (PDFs as QPdfWriter writes them,
// mutated) with their page positions (framing: pdfjoinerinput.h). The joiner
// either refuses with a reason or writes a document; it never crashes, hangs
// or reads outside a part. A document it writes has every page of the parts
// but those left out, each once and at its place, with the page's own text
// and content stream (PageOf tells what is compared).
//
// With VOG_FUZZ_KEEP_OUTPUTS=DIR every joined document is kept as
// DIR/<SHA-1 of the input>.pdf (libFuzzer names corpus files by that digest)
// and its parts as DIR/<SHA-1>.part<i>.pdf, so that scripts/fuzz can check
// them with qpdf outside the loop.

#include "fuzztarget.h"
#include "pdfjoinerinput.h"

#include "render/service/pdfpartjoiner.h"
#include "render/service/pdfpartlayout.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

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

[[noreturn]] void Finding(const char* pszWhat, int nPage)
{
    std::fprintf(stderr, "pdfjoiner: %s (page %d of the joined document)\n", pszWhat, nPage);
    std::abort();
}

// What of a page the join keeps: its object's text with the object numbers
// of its references left out (they are renumbered), and the data of its
// content stream ("stream" to the object's end, copied byte for byte).
QByteArray PageOf(const QByteArray& bytes, const PdfPartLayout& layout, int nPage)
{
    static const QRegularExpression kReference(QStringLiteral("\\d+ 0 R"));
    static const QRegularExpression kContents(QStringLiteral("/Contents (\\d+) 0 R"));
    const PdfPartLayout::Object* pPage = layout.Find(nPage);
    QString strText = QString::fromLatin1(bytes.mid(pPage->nBody, pPage->nEnd - pPage->nBody));
    const QRegularExpressionMatch contents = kContents.match(strText);
    strText.replace(kReference, QStringLiteral("R"));
    QByteArray page = strText.toLatin1();
    const PdfPartLayout::Object* pContents = contents.hasMatch() ? layout.Find(contents.captured(1).toInt()) : nullptr;
    if (pContents != nullptr) {
        const int nStream = bytes.indexOf("stream", pContents->nBody);
        if (nStream >= 0 && nStream < pContents->nEnd)
            page += bytes.mid(nStream, pContents->nEnd - nStream);
    }
    return page;
}

// The joined document read back: as many pages as the parts give it, each
// the part's page of its place.
void CheckPages(const std::vector<PdfPartJoiner::Part>& parts, const QByteArray& output)
{
    std::vector<std::pair<std::size_t, std::size_t>> placed;   // by place: the part and its page
    std::vector<PdfPartLayout> layouts(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        QString strReason;
        if (!layouts[i].Read(parts[i].bytes, strReason))
            Finding("a part the joiner took is unreadable", 0);
        for (std::size_t j = 0; j < parts[i].pagePositions.size(); ++j) {
            const int nPosition = parts[i].pagePositions[j];
            if (nPosition == PdfPartJoiner::kLeftOut)
                continue;
            if (nPosition >= static_cast<int>(placed.size()))
                placed.resize(static_cast<std::size_t>(nPosition) + 1);
            placed[static_cast<std::size_t>(nPosition)] = {i, j};
        }
    }
    PdfPartLayout joined;
    QString strReason;
    if (!joined.Read(output, strReason))
        Finding("the joined document is unreadable", 0);
    if (joined.pages.size() != placed.size())
        Finding("the joined document has another number of pages", static_cast<int>(joined.pages.size()));
    for (std::size_t k = 0; k < placed.size(); ++k) {
        const auto [nPart, nIndex] = placed[k];
        const int nPage = layouts[nPart].pages[nIndex];
        if (PageOf(output, joined, joined.pages[k]) != PageOf(parts[nPart].bytes, layouts[nPart], nPage))
            Finding("a page differs from the part's page of its place", static_cast<int>(k) + 1);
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
    out.open(QIODevice::WriteOnly);   // a buffer in memory always opens
    QString strError;
    const bool bJoined = PdfPartJoiner::Join(parts, out, strError);
    if (bJoined ? out.data().isEmpty() : strError.isEmpty()) {
        std::fprintf(stderr, "pdfjoiner: %s\n", bJoined ? "joined into an empty document" : "refused without a reason");
        std::abort();
    }
    if (bJoined) {
        KeepOutput(data, size, parts, out.data());
        CheckPages(parts, out.data());
    }
    return 0;
}
