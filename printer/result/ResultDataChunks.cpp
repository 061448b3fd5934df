#include "ResultDataChunks.h"

#include "ReadXml.h"
#include "ResultRowReader.h"
#include "Utf16Units.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <system_error>

namespace {

// A chunk inside a "Data" element of its own, read without copying it.
class ChunkDevice : public QIODevice
{
public:
    explicit ChunkDevice(const QByteArray& chunk)
        : m_parts{QByteArrayLiteral("<Data>"), chunk, QByteArrayLiteral("</Data>")}
    {
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* pData, qint64 nMax) override
    {
        qint64 nGiven = 0;
        while (nGiven < nMax && m_nPart < 3) {
            const QByteArray& part = m_parts[m_nPart];
            const qint64 nCount = qMin<qint64>(nMax - nGiven, part.size() - m_nAt);
            std::memcpy(pData + nGiven, part.constData() + m_nAt, static_cast<size_t>(nCount));
            nGiven += nCount;
            m_nAt += nCount;
            if (m_nAt == part.size()) {
                ++m_nPart;
                m_nAt = 0;
            }
        }
        return nGiven;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray m_parts[3];
    int m_nPart = 0;
    qint64 m_nAt = 0;
};

}  // namespace

ResultDataChunks::ResultDataChunks(std::string strHostPath, int nThreads, int nChunkBytes, long long nMaxRows)
    : m_strHostPath(std::move(strHostPath)), m_nThreads(qMax(0, nThreads)), m_nChunkBytes(nChunkBytes),
      m_nMaxRows(nMaxRows), m_queue(static_cast<size_t>(m_nThreads))
{
}

ResultDataChunks::~ResultDataChunks()
{
    // Prepare joins the workers once its scan ends; any left here were
    // stopped halfway by an exception, and their chunks are not wanted.
    m_queue.stop();
    for (std::thread& worker : m_workers)
        worker.join();
}

bool ResultDataChunks::Prepare(QIODevice& text)
{
    ResultDataScan scan(
        [this](QByteArray chunk, const ResultDataRegion& region) { AddChunk(std::move(chunk), region.nLastRow); },
        m_nChunkBytes, m_nMaxRows);
    const bool bScanned = scan.Scan(text);
    m_queue.close();
    // The scan's thread reads the chunks still queued; the workers end with
    // the ones they are reading.
    ReadQueued();
    for (std::thread& worker : m_workers)
        worker.join();
    m_workers.clear();
    return m_strThreadError.isEmpty() && bScanned && Assemble(scan);
}

void ResultDataChunks::AddChunk(QByteArray text, long long nLastRow)
{
    m_chunks.push_back(std::make_unique<Chunk>());
    Chunk* pChunk = m_chunks.back().get();
    pChunk->text = std::move(text);
    pChunk->nLastRow = nLastRow;
    StartWorker();
    // The scan reads a chunk itself when the workers fall behind, so that
    // the text waiting to be read stays one chunk per thread.
    if (!m_queue.tryPush(pChunk))
        ReadChunk(*pChunk);
}

// A worker for each of the first chunks, so that a text of few chunks starts
// as few threads, not one for every core. Where no more threads can be made,
// the scan reads the chunks itself.
void ResultDataChunks::StartWorker()
{
    if (m_nThreadsStarted >= m_nThreads)
        return;
    try {
        m_workers.emplace_back([this] { ReadQueuedOnWorker(); });
        ++m_nThreadsStarted;
    } catch (const std::system_error&) {
    }
}

// What a worker throws (a failed allocation) ends that worker; the scan's
// thread reads the chunks still queued, and the read fails with the text.
void ResultDataChunks::ReadQueuedOnWorker()
{
    try {
        ReadQueued();
    } catch (const std::exception& error) {
        NoteThreadError(QStringLiteral("读取结果的线程出错：%1").arg(QString::fromLocal8Bit(error.what())));
    } catch (...) {
        NoteThreadError(QStringLiteral("读取结果的线程出错"));
    }
}

void ResultDataChunks::NoteThreadError(const QString& strError)
{
    const std::lock_guard<std::mutex> lock(m_threadErrorMutex);
    if (m_strThreadError.isEmpty())
        m_strThreadError = strError;
}

void ResultDataChunks::ReadQueued()
{
    Chunk* pChunk = nullptr;
    while (m_queue.take(pChunk))
        ReadChunk(*pChunk);
}

void ResultDataChunks::ReadChunk(Chunk& chunk)
{
    ResultRowReader rowReader(m_strHostPath);
    // Read through a device: given the bytes whole, the stream reader decodes
    // them whole first, which costs more than the reading.
    ChunkDevice device(chunk.text);
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QXmlStreamReader reader(&device);
    reader.readNextStartElement();
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("Row")) {
            reader.skipCurrentElement();
            continue;
        }
        ResultChunkRow row;
        row.nIndex = ReadXml::ReadAttributteFormLong(reader, QStringLiteral("Index"), 0);
        // The reader passes over these rows: none is made for them.
        if (row.nIndex < 1 || row.nIndex > chunk.nLastRow) {
            reader.skipCurrentElement();
            continue;
        }
        row.pRow = std::make_unique<CExcelRptRow>();
        ++m_nRowsMade;
        rowReader.ReadRow(reader, row.nIndex, row.pRow.get());
        chunk.rows.push_back(std::move(row));
    }
    while (!reader.atEnd())
        reader.readNext();
    chunk.bOk = !reader.hasError();
    for (const char c : chunk.text) {
        if (c == '\n' || c == '\r') {
            chunk.breaks += c;
            chunk.nUnitsAfterBreak = 0;
        } else {
            chunk.nUnitsAfterBreak += Utf16UnitsOf(static_cast<unsigned char>(c));
        }
    }
    chunk.text = QByteArray();
    chunk.bRead = true;
}

bool ResultDataChunks::Assemble(const ResultDataScan& scan)
{
    for (const std::unique_ptr<Chunk>& pChunk : m_chunks) {
        if (!pChunk->bRead || !pChunk->bOk)
            return false;
    }
    m_regions.resize(scan.Regions().size());
    // QXmlStreamReader does not count a byte order mark as a character.
    qint64 nOffset = scan.StartsWithByteOrderMark() ? -1 : 0;
    // The row numbers of the section of the region before.
    std::vector<long long> indexes;
    for (size_t i = 0; i < m_regions.size(); ++i) {
        Region& region = m_regions[i];
        region.place = scan.Regions()[i];
        if (i == 0 || region.place.nSection != m_regions[i - 1].place.nSection)
            indexes.clear();
        qint64 nLastLine = 0;
        for (int n = region.place.nFirstChunk; n < region.place.nFirstChunk + region.place.nChunks; ++n) {
            Chunk& chunk = *m_chunks[static_cast<size_t>(n)];
            for (ResultChunkRow& row : chunk.rows) {
                indexes.push_back(row.nIndex);
                region.rows.push_back(std::move(row));
            }
            region.blank += chunk.breaks;
            nLastLine = chunk.breaks.isEmpty() ? nLastLine + chunk.nUnitsAfterBreak : chunk.nUnitsAfterBreak;
        }
        // A row given twice in a section, in one data element or two, is read
        // into the same row: only the whole text read in order does that right.
        std::sort(indexes.begin(), indexes.end());
        if (std::adjacent_find(indexes.begin(), indexes.end()) != indexes.end())
            return false;
        // A last line longer than a text can hold is left to the reader in order.
        if (nLastLine > std::numeric_limits<int>::max() - region.blank.size())
            return false;
        region.blank += QByteArray(static_cast<int>(nLastLine), ' ');
        nOffset += region.place.nUnitsBefore;
        region.nOffset = nOffset;
        m_byOffset[nOffset] = &region;
        nOffset += region.blank.size();
    }
    m_chunks.clear();
    return true;
}

bool ResultDataChunks::TakeRowsAt(qint64 nOffset, long long nSectionRows, std::vector<ResultChunkRow>*& pRows)
{
    pRows = nullptr;
    const auto it = m_byOffset.find(nOffset);
    if (it == m_byOffset.end())
        return true;
    Region& region = *it->second;
    if (region.bTaken || region.place.nLastRow != nSectionRows)
        return false;
    region.bTaken = true;
    pRows = &region.rows;
    return true;
}

bool ResultDataChunks::AllTakenBefore(qint64 nOffset) const
{
    return std::all_of(m_regions.begin(), m_regions.end(),
                       [nOffset](const Region& region) { return region.bTaken || region.nOffset >= nOffset; });
}

qint64 ResultDataChunks::BlankedText::readData(char* pData, qint64 nMax)
{
    const std::vector<Region>& regions = m_chunks.m_regions;
    qint64 nGiven = 0;
    while (nGiven < nMax) {
        const Region* pRegion = m_nRegion < regions.size() ? &regions[m_nRegion] : nullptr;
        if (pRegion && m_nPos == pRegion->place.nStart) {
            m_nBlankAt = qMax(m_nBlankAt, 0);
            const qint64 nCount = qMin<qint64>(nMax - nGiven, pRegion->blank.size() - m_nBlankAt);
            std::memcpy(pData + nGiven, pRegion->blank.constData() + m_nBlankAt, static_cast<size_t>(nCount));
            m_nBlankAt += static_cast<int>(nCount);
            nGiven += nCount;
            if (m_nBlankAt < pRegion->blank.size())
                continue;
            // The region's own bytes are passed over.
            char skip[65536];
            while (m_nPos < pRegion->place.nEnd) {
                const qint64 nSkipped = m_text.read(skip, qMin<qint64>(sizeof skip, pRegion->place.nEnd - m_nPos));
                if (nSkipped <= 0)
                    return nGiven;
                m_nPos += nSkipped;
            }
            ++m_nRegion;
            m_nBlankAt = -1;
            continue;
        }
        qint64 nWant = nMax - nGiven;
        if (pRegion)
            nWant = qMin(nWant, pRegion->place.nStart - m_nPos);
        const qint64 nRead = m_text.read(pData + nGiven, nWant);
        if (nRead <= 0)
            break;
        m_nPos += nRead;
        nGiven += nRead;
    }
    return nGiven;
}
