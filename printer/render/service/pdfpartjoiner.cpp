#include "render/service/pdfpartjoiner.h"

#include "render/service/charactermap.h"
#include "render/service/pdfpartlayout.h"

#include <QHash>
#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

QString CannotJoin(const QString& strReason)
{
    return QStringLiteral("PDF分段无法合并：") + strReason;
}

// The joined document's own objects and its pages.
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

    // A file on a full disk takes part of a block and fails only on the next
    // write, which then tells the cause.
    bool Write(const char* pData, int nLength)
    {
        for (int nLeft = nLength; nLeft > 0;) {
            const qint64 nDone = m_out.write(pData + (nLength - nLeft), nLeft);
            if (nDone <= 0)
                return false;
            nLeft -= static_cast<int>(nDone);
        }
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
    // idValue: the first part's /ID, empty when it has none.
    bool WriteXrefAndTrailer(const Numbering& numbering, const QByteArray& idValue);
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

bool JoinedWriter::WriteXrefAndTrailer(const Numbering& numbering, const QByteArray& idValue)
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
    text += "/Root " + QByteArray::number(numbering.nCatalog) + " 0 R\n";
    if (!idValue.isEmpty())
        text += "/ID " + idValue + "\n";
    text += ">>\nstartxref\n";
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
        if (nPosition == PdfPartJoiner::kLeftOut)
            continue;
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

// The engine names a font subset "Q", five letters made of its descriptor's
// object number, and "+": equal fonts of two parts differ in that name alone.
// The name is compared without the five letters and written with letters of
// the descriptor's number in the joined document. Gives where the letters
// stand in the object's text, -1 when it names no subset.
int SubsetTagAt(const QByteArray& text)
{
    static const QByteArray kKey("/FontName /Q");
    const int nKey = text.indexOf(kKey);
    if (nKey < 0)
        return -1;
    const int nTag = nKey + kKey.size();
    if (nTag + 6 > text.size() || text[nTag + 5] != '+')
        return -1;
    for (int i = nTag; i < nTag + 5; ++i) {
        if (text[i] < 'A' || text[i] > 'Z')
            return -1;
    }
    return nTag;
}

void WriteSubsetTag(QByteArray& text, int nTag, int nNumber)
{
    for (int i = 0; i < 5; ++i) {
        text[nTag + i] = static_cast<char>('A' + nNumber % 26);
        nNumber /= 26;
    }
}

// A font of many glyphs gets from the engine a character map (/ToUnicode)
// with stray bytes in it, different in each part: a font is compared with its
// map's number left out and the map as the engine meant it in its place, and
// that map is written.

// Objects of the same bytes once their references are renumbered are written
// once: a picture on pages of several parts, its mask and their lengths, a
// font every part embeds the same. The
// bytes stay in the parts, which outlive the join.
class SharedObjects
{
public:
    // The number of an object written before with this text and data; 0
    // when there is none.
    int Find(const QByteArray& text, const char* pData, int nLength) const
    {
        const auto range = m_entries.equal_range(HashOf(text, pData, nLength));
        for (auto it = range.first; it != range.second; ++it) {
            const Entry& entry = it->second;
            if (entry.nLength == nLength && entry.text == text && std::memcmp(entry.pData, pData, nLength) == 0)
                return entry.nNumber;
        }
        return 0;
    }
    // Records an object written as nNumber.
    void Add(const QByteArray& text, const char* pData, int nLength, int nNumber)
    {
        m_entries.emplace(HashOf(text, pData, nLength), Entry{nNumber, text, pData, nLength});
    }

private:
    static std::size_t HashOf(const QByteArray& text, const char* pData, int nLength)
    {
        return qHashBits(pData, static_cast<std::size_t>(nLength), qHash(text));
    }

    struct Entry
    {
        int nNumber;
        QByteArray text;
        const char* pData;
        int nLength;
    };
    std::unordered_multimap<std::size_t, Entry> m_entries;
};

// Numbers and writes the objects of one part. An object is written after the
// objects it refers to, so that it can take the number of an equal object
// written before; the part's document objects stand for the joined
// document's, and its pages and first part's document objects are never
// shared. nPart counts from 1.
class PartWriter
{
public:
    PartWriter(const PdfPartJoiner::Part& part, const PdfPartLayout& layout, int nPart, const Numbering& numbering,
               SharedObjects& shared, JoinedWriter& writer, int& nNext)
        : m_bytes(part.bytes), m_positions(part.pagePositions), m_layout(layout), m_nPart(nPart), m_shared(shared),
          m_writer(writer), m_nNext(nNext),
          m_newNumbers(layout.nSize, 0), m_states(layout.nSize, State::New)
    {
        for (const int nPage : layout.pages)
            m_states[nPage] = State::Own;
        for (const int nAnnotation : layout.annotations)
            m_states[nAnnotation] = State::Own;
        Settle(layout.nPageTree, numbering.nPageTree);
        if (nPart == 1) {
            Own(layout.nCatalog, numbering.nCatalog);
            if (layout.nInfo != 0)
                Own(layout.nInfo, numbering.nInfo);
        } else {
            Settle(layout.nCatalog, numbering.nCatalog);
            if (layout.nInfo != 0)
                Settle(layout.nInfo, numbering.nInfo);
        }
    }

    // Writes what the document and the pages in it refer to; an object
    // nothing of them refers to is left out.
    bool Run(QString& strError)
    {
        std::vector<int> roots;
        for (std::size_t i = 0; i < m_layout.pages.size(); ++i) {
            if (m_positions[i] != PdfPartJoiner::kLeftOut)
                roots.push_back(m_layout.pages[i]);
        }
        if (m_nPart == 1) {
            roots.push_back(m_layout.nCatalog);
            if (m_layout.nInfo != 0)
                roots.push_back(m_layout.nInfo);
        }
        for (const int nRoot : roots) {
            if (NewNumberOf(nRoot, 0) == 0) {
                strError = m_strError;
                return false;
            }
        }
        return true;
    }
    int NewNumber(int nOld) const { return m_newNumbers[nOld]; }

private:
    enum class State { New, Own, Busy, Done };
    // Deeper than any chain of references the engine writes (page, resources,
    // font, descriptor, font file, length).
    static constexpr int kMaxDepth = 32;

    // Written as this part's with its own number, never shared.
    void Own(int nOld, int nNumber)
    {
        m_newNumbers[nOld] = nNumber;
        m_states[nOld] = State::Own;
    }
    // Stands for an object of the joined document, written elsewhere.
    void Settle(int nOld, int nNumber)
    {
        m_newNumbers[nOld] = nNumber;
        m_states[nOld] = State::Done;
    }

    // The object's number in the joined document, writing it first when it is
    // not written yet; 0 with m_strError set when it cannot be.
    int NewNumberOf(int nOld, int nDepth)
    {
        const PdfPartLayout::Object* pObject = m_layout.Find(nOld);
        if (pObject == nullptr || nDepth > kMaxDepth) {
            m_strError = CannotJoin(QStringLiteral("第%1段的对象%2有误").arg(m_nPart).arg(nOld));
            return 0;
        }
        if (m_states[nOld] == State::Done)
            return m_newNumbers[nOld];
        if (m_states[nOld] == State::Busy) {
            // A circle of references: the object keeps a number of its own.
            if (m_newNumbers[nOld] == 0)
                m_newNumbers[nOld] = m_nNext++;
            return m_newNumbers[nOld];
        }
        const bool bOwn = m_states[nOld] == State::Own;
        m_states[nOld] = State::Busy;
        QByteArray text;
        int nRest = 0;
        // A font's character map is written only once the font is known not
        // to be shared; it stands as kPending until then.
        const int nCMap = bOwn ? 0 : m_layout.CharacterMapOfFont(m_bytes, *pObject);
        const auto refer = [this, nDepth, nCMap](int nTarget) {
            return nTarget == nCMap ? kPending : NewNumberOf(nTarget, nDepth + 1);
        };
        if (!m_layout.AppendRenumbered(m_bytes, *pObject, refer, text, nRest)) {
            if (m_strError.isEmpty())
                m_strError = CannotJoin(QStringLiteral("第%1段的对象%2有误").arg(m_nPart).arg(nOld));
            return 0;
        }
        // The document information holds the task's title.
        if (nOld == m_layout.nInfo)
            text = PdfPartLayout::WithHexStrings(text);
        const char* pData = m_bytes.constData() + nRest;
        const int nLength = pObject->nEnd - nRest;
        m_states[nOld] = State::Done;
        const int nTag = SubsetTagAt(text);
        if (nTag >= 0)
            WriteSubsetTag(text, nTag, 0);
        QByteArray key = text;
        QByteArray map;   // the repaired map; empty: the map is written as it stands
        if (nCMap != 0) {
            const PdfPartLayout::Object* pMap = m_layout.Find(nCMap);
            int nData = 0;
            int nDataLength = 0;
            if (!m_layout.PlainStreamData(m_bytes, *pMap, nData, nDataLength)
                || !charactermap::Repair(m_bytes.constData() + nData, nDataLength, map))
                map.clear();
            key += "%character map\n";
            key += map.isEmpty() ? m_bytes.mid(pMap->nBody, pMap->nEnd - pMap->nBody) : map;
        }
        if (m_newNumbers[nOld] == 0) {
            const int nShared = bOwn ? 0 : m_shared.Find(key, pData, nLength);
            if (nShared != 0) {
                m_newNumbers[nOld] = nShared;
                return nShared;
            }
        }
        if (nCMap != 0 && !WriteCharacterMap(nCMap, nDepth, map, text))
            return 0;
        if (m_newNumbers[nOld] == 0) {
            m_newNumbers[nOld] = m_nNext++;
            if (!bOwn)
                m_shared.Add(key, pData, nLength, m_newNumbers[nOld]);
        }
        if (nTag >= 0)
            WriteSubsetTag(text, nTag, m_newNumbers[nOld]);
        // Stream data goes from the part to the output without a copy.
        m_writer.StartObject(m_newNumbers[nOld]);
        if (!m_writer.Write(QByteArray::number(m_newNumbers[nOld]) + " 0 obj") || !m_writer.Write(text)
            || !m_writer.Write(pData, nLength)) {
            m_strError = m_writer.Failed();
            return 0;
        }
        return m_newNumbers[nOld];
    }

    // Writes the font's character map, the repaired one where there is one,
    // and puts its number in the font's text.
    bool WriteCharacterMap(int nCMap, int nDepth, const QByteArray& repaired, QByteArray& text)
    {
        const int nNew = repaired.isEmpty() ? NewNumberOf(nCMap, nDepth + 1) : WriteStream(nCMap, repaired);
        if (nNew == 0)
            return false;
        text.replace(QByteArray::number(kPending) + " 0 R", QByteArray::number(nNew) + " 0 R");
        return true;
    }

    // Writes data of the joiner's own as a new stream standing for object nOld.
    int WriteStream(int nOld, const QByteArray& data)
    {
        const int nNew = m_nNext++;
        m_newNumbers[nOld] = nNew;
        m_states[nOld] = State::Done;
        m_writer.StartObject(nNew);
        if (!m_writer.Write(QByteArray::number(nNew) + " 0 obj\n<<\n/Length " + QByteArray::number(data.size())
                            + "\n>>\nstream\n")
            || !m_writer.Write(data) || !m_writer.Write("\nendstream\nendobj\n")) {
            m_strError = m_writer.Failed();
            return 0;
        }
        return nNew;
    }

    // Stands for a number not given yet; no part has that many objects.
    static constexpr int kPending = 999999999;

    const QByteArray& m_bytes;
    const std::vector<int>& m_positions;
    const PdfPartLayout& m_layout;
    const int m_nPart;
    SharedObjects& m_shared;
    JoinedWriter& m_writer;
    int& m_nNext;
    std::vector<int> m_newNumbers;   // by the part's numbers; 0 while unknown
    std::vector<State> m_states;
    QString m_strError;
};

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
        nPages += static_cast<int>(std::count_if(parts[i].pagePositions.begin(), parts[i].pagePositions.end(),
                                                 [](int nPosition) { return nPosition != kLeftOut; }));
    }
    std::vector<char> placed(nPages, 0);
    for (const Part& part : parts) {
        if (!PlacePages(part.pagePositions, nPages, placed, strError))
            return false;
    }

    // The joined document's own objects come first; the new page tree is
    // written last, when its pages have their numbers.
    Numbering numbering;
    numbering.pages.resize(nPages, 0);
    numbering.nPageTree = 1;
    numbering.nCatalog = 2;
    numbering.nInfo = layouts[0].nInfo != 0 ? 3 : 0;
    int nNext = numbering.nInfo != 0 ? 4 : 3;

    JoinedWriter writer(out);
    if (!writer.Write(parts[0].bytes.constData(), layouts[0].nHeaderEnd)) {
        strError = writer.Failed();
        return false;
    }
    SharedObjects shared;
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        PartWriter part(parts[i], layouts[i], static_cast<int>(i) + 1, numbering, shared, writer, nNext);
        if (!part.Run(strError))
            return false;
        for (std::size_t j = 0; j < layouts[i].pages.size(); ++j) {
            if (parts[i].pagePositions[j] != kLeftOut)
                numbering.pages[parts[i].pagePositions[j]] = part.NewNumber(layouts[i].pages[j]);
        }
    }
    writer.StartObject(numbering.nPageTree);
    const QByteArray id = parts[0].bytes.mid(layouts[0].nIdBegin, layouts[0].nIdEnd - layouts[0].nIdBegin).trimmed();
    if (!writer.Write(PageTreeText(numbering, layouts[0], parts[0].bytes))
        || !writer.WriteXrefAndTrailer(numbering, id)) {
        strError = writer.Failed();
        return false;
    }
    return true;
}
