#include "render/service/pdfpartjoiner.h"

#include "render/service/pdfpartlayout.h"

#include <QIODevice>

namespace {

QString CannotJoin(const QString& strReason)
{
    return QStringLiteral("PDF分段无法合并：") + strReason;
}

// Objects of the joined document: every kept object of every part, numbered
// in the order they are written, then the new page tree.
struct Numbering
{
    int nInfo = 0;      // 0: the first part has none
    int nCatalog = 0;
    int nPageTree = 0;
    std::vector<int> pages;   // by place in the document
};

// Writes the joined document, counting its bytes for the xref table.
class JoinedWriter
{
public:
    explicit JoinedWriter(QIODevice& out) : m_out(out) {}

    bool Write(const char* pData, int nLength)
    {
        if (m_out.write(pData, nLength) != nLength)
            return false;
        m_nWritten += nLength;
        return true;
    }
    bool Write(const QByteArray& bytes) { return Write(bytes.constData(), bytes.size()); }
    // The next bytes written are object nNumber.
    void StartObject(int nNumber)
    {
        if (static_cast<int>(m_offsets.size()) <= nNumber)
            m_offsets.resize(nNumber + 1, 0);
        m_offsets[nNumber] = m_nWritten;
    }
    bool WriteXrefAndTrailer(const Numbering& numbering);
    QString Failed() const;

private:
    QIODevice& m_out;
    qint64 m_nWritten = 0;
    std::vector<qint64> m_offsets;   // by object number
};

QString JoinedWriter::Failed() const
{
    return CannotJoin(QStringLiteral("写入失败：%1").arg(m_out.errorString()));
}

bool JoinedWriter::WriteXrefAndTrailer(const Numbering& numbering)
{
    const qint64 nXref = m_nWritten;
    QByteArray text;
    text.reserve(static_cast<int>(m_offsets.size()) * 20 + 200);
    text += "xref\n0 " + QByteArray::number(static_cast<int>(m_offsets.size())) + "\n";
    text += "0000000000 65535 f \n";
    char entry[32];
    for (std::size_t i = 1; i < m_offsets.size(); ++i) {
        // Each entry exactly 20 bytes, its end of line included.
        qsnprintf(entry, sizeof(entry), "%010lld 00000 n \n", static_cast<long long>(m_offsets[i]));
        text += entry;
    }
    text += "trailer\n<<\n/Size " + QByteArray::number(static_cast<int>(m_offsets.size())) + "\n";
    if (numbering.nInfo != 0)
        text += "/Info " + QByteArray::number(numbering.nInfo) + " 0 R\n";
    text += "/Root " + QByteArray::number(numbering.nCatalog) + " 0 R\n>>\nstartxref\n";
    text += QByteArray::number(nXref) + "\n%%EOF\n";
    return Write(text);
}

// The page tree of the joined document: every page in document order and the
// first part's /ProcSet.
QByteArray PageTreeText(const Numbering& numbering, const PdfPartLayout& first, const QByteArray& firstBytes)
{
    QByteArray text = QByteArray::number(numbering.nPageTree) + " 0 obj\n<<\n/Type /Pages\n/Kids \n[\n";
    for (const int nPage : numbering.pages)
        text += QByteArray::number(nPage) + " 0 R\n";
    text += "]\n/Count " + QByteArray::number(static_cast<int>(numbering.pages.size())) + "\n";
    if (first.nProcSetEnd > first.nProcSetBegin)
        text += "/ProcSet " + firstBytes.mid(first.nProcSetBegin, first.nProcSetEnd - first.nProcSetBegin) + "\n";
    text += ">>\nendobj\n";
    return text;
}


// The part's page positions are the places of a document of nPages pages,
// together with those marked in placed so far, each once.
bool PlacePages(const std::vector<int>& positions, int nPages, std::vector<char>& placed, QString& strError)
{
    for (const int nPosition : positions) {
        if (nPosition < 0 || nPosition >= nPages) {
            strError = CannotJoin(QStringLiteral("页位置%1不在0到%2之间").arg(nPosition).arg(nPages - 1));
            return false;
        }
        if (placed[nPosition]) {
            strError = CannotJoin(QStringLiteral("页位置%1出现了两次").arg(nPosition));
            return false;
        }
        placed[nPosition] = 1;
    }
    return true;
}

// The first part keeps its information and catalog for the joined document;
// the other parts' ones and every part's page tree give way to those.
bool IsKept(const PdfPartLayout& layout, bool bFirstPart, int nNumber)
{
    return nNumber != layout.nPageTree && (bFirstPart || !layout.IsDocumentObject(nNumber));
}

// Numbers the part's kept objects in file order from nNext on; the part's
// own document objects stand for those of the joined document.
void NumberPart(const PdfPartLayout& layout, bool bFirstPart, int& nNext, Numbering& numbering,
                std::vector<int>& newNumbers)
{
    newNumbers.assign(layout.nSize, 0);
    for (const PdfPartLayout::Object& object : layout.objects) {
        if (IsKept(layout, bFirstPart, object.nNumber))
            newNumbers[object.nNumber] = nNext++;
    }
    newNumbers[layout.nPageTree] = numbering.nPageTree;
    if (bFirstPart) {
        numbering.nCatalog = newNumbers[layout.nCatalog];
        numbering.nInfo = layout.nInfo != 0 ? newNumbers[layout.nInfo] : 0;
    } else {
        newNumbers[layout.nCatalog] = numbering.nCatalog;
        if (layout.nInfo != 0)
            newNumbers[layout.nInfo] = numbering.nInfo;
    }
}

// Writes the part's kept objects renumbered; nPart counts from 1.
bool WritePart(const QByteArray& bytes, const PdfPartLayout& layout, bool bFirstPart,
               const std::vector<int>& newNumbers, int nPart, JoinedWriter& writer, QString& strError)
{
    QByteArray text;
    for (const PdfPartLayout::Object& object : layout.objects) {
        if (!IsKept(layout, bFirstPart, object.nNumber))
            continue;
        const int nNew = newNumbers[object.nNumber];
        text = QByteArray::number(nNew) + " 0 obj";
        int nRest = 0;
        if (!layout.AppendRenumbered(bytes, object, newNumbers, text, nRest)) {
            strError = CannotJoin(QStringLiteral("第%1段的对象%2有误").arg(nPart).arg(object.nNumber));
            return false;
        }
        // Stream data goes from the part to the output without a copy.
        writer.StartObject(nNew);
        if (!writer.Write(text) || !writer.Write(bytes.constData() + nRest, object.nEnd - nRest)) {
            strError = writer.Failed();
            return false;
        }
    }
    return true;
}

}  // namespace

bool PdfPartJoiner::Join(const std::vector<Part>& parts, QIODevice& out, QString& strError)
{
    if (parts.empty()) {
        strError = CannotJoin(QStringLiteral("没有分段"));
        return false;
    }
    // Every part is read and checked before the first byte is written.
    std::vector<PdfPartLayout> layouts(parts.size());
    int nPages = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const QString strPart = QStringLiteral("第%1段").arg(i + 1);
        QString strReason;
        if (!layouts[i].Read(parts[i].bytes, strReason)) {
            strError = CannotJoin(strPart + strReason);
            return false;
        }
        if (layouts[i].pages.size() != parts[i].pagePositions.size()) {
            strError = CannotJoin(QStringLiteral("%1有%2页，却有%3个页位置")
                                      .arg(strPart)
                                      .arg(layouts[i].pages.size())
                                      .arg(parts[i].pagePositions.size()));
            return false;
        }
        nPages += static_cast<int>(layouts[i].pages.size());
    }
    std::vector<char> placed(nPages, 0);
    for (const Part& part : parts) {
        if (!PlacePages(part.pagePositions, nPages, placed, strError))
            return false;
    }

    // Objects are numbered in the order they are written, the new page
    // tree last.
    Numbering numbering;
    numbering.pages.resize(nPages, 0);
    int nKept = 0;
    for (std::size_t i = 0; i < layouts.size(); ++i)
        nKept += static_cast<int>(layouts[i].objects.size()) - (i == 0 ? 1 : layouts[i].DocumentObjectCount());
    numbering.nPageTree = nKept + 1;

    JoinedWriter writer(out);
    if (!writer.Write(parts[0].bytes.constData(), layouts[0].nHeaderEnd)) {
        strError = writer.Failed();
        return false;
    }
    int nNext = 1;
    std::vector<int> newNumbers;
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        NumberPart(layouts[i], i == 0, nNext, numbering, newNumbers);
        for (std::size_t j = 0; j < layouts[i].pages.size(); ++j)
            numbering.pages[parts[i].pagePositions[j]] = newNumbers[layouts[i].pages[j]];
        if (!WritePart(parts[i].bytes, layouts[i], i == 0, newNumbers, static_cast<int>(i) + 1, writer, strError))
            return false;
    }
    writer.StartObject(numbering.nPageTree);
    if (!writer.Write(PageTreeText(numbering, layouts[0], parts[0].bytes)) || !writer.WriteXrefAndTrailer(numbering)) {
        strError = writer.Failed();
        return false;
    }
    return true;
}
