/*
 * Reads the rows of a result's "Data" contents on worker threads while the calling thread scans
 * the text for them. Prepare runs the scan, which hands over pieces to a queue; workers turn each
 * piece into rows and measure its line breaks, and Assemble then joins the pieces by region and
 * files each region under its character offset. After that, BlankedText feeds the main reader the
 * text with blanks in place of the regions, and RowsAt gives the rows for an offset. The queue,
 * the unread count and the end flag are shared under m_mutex, so both later steps need a Prepare
 * that returned true.
 */
#include "ResultDataPieces.h"

#include "ReadXml.h"
#include "ResultRowReader.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <limits>
#include <system_error>

namespace {

// A piece inside a "Data" element of its own, read without copying it.
class PieceDevice : public QIODevice
{
public:
    // A piece is a run of sibling elements, while an XML document needs a single root, so the two
    // tags around it supply one.
    explicit PieceDevice(const QByteArray& piece)
        : m_parts{QByteArrayLiteral("<Data>"), piece, QByteArrayLiteral("</Data>")}
    {
    }
    bool isSequential() const override { return true; }

protected:
    // Fills the buffer across part boundaries: asked for 8 bytes first, it gives the 6 of "<Data>"
    // and 2 of the piece, leaving m_nPart at 1 and m_nAt at 2. An empty piece is stepped over, and
    // 0 comes back once the three parts are used up.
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

ResultDataPieces::ResultDataPieces(std::string strHostPath, int nThreads, int nPieceBytes)
    : m_strHostPath(std::move(strHostPath)), m_nThreads(qMax(0, nThreads)), m_nPieceBytes(nPieceBytes)
{
}

ResultDataPieces::~ResultDataPieces()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Releases workers still waiting when Prepare was left early; they empty the queue and
        // return. Destroying a std::thread that was not joined would end the program.
        m_bScanEnded = true;
    }
    m_changed.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

bool ResultDataPieces::Prepare(QIODevice& text)
{
    // Where no more threads can be made, the scan reads the pieces itself.
    try {
        for (int i = 0; i < m_nThreads; ++i)
            m_workers.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
    }
    ResultDataScan scan([this](QByteArray piece) { AddPiece(std::move(piece)); }, m_nPieceBytes);
    const bool bScanned = scan.Scan(text);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bScanEnded = true;
    }
    m_changed.notify_all();
    // The calling thread helps to empty the queue and does not wait for more, since the scan adds
    // nothing now.
    ReadQueued(false);
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // An empty queue is not enough: a worker may still be reading the piece it took, and
        // m_nUnread counts that one too.
        m_changed.wait(lock, [this] { return m_nUnread == 0; });
    }
    for (std::thread& worker : m_workers)
        worker.join();
    m_workers.clear();
    // With the workers joined, Assemble can use the pieces without the lock.
    return bScanned && Assemble(scan);
}

void ResultDataPieces::AddPiece(QByteArray text)
{
    Piece* pOwnTurn = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Each piece has its own allocation, so the pointers in m_queue stay valid when m_pieces
        // grows.
        m_pieces.push_back(std::make_unique<Piece>());
        m_pieces.back()->text = std::move(text);
        m_queue.push_back(m_pieces.back().get());
        ++m_nUnread;
        // The scan reads a piece itself when the workers fall behind, so that
        // the text waiting to be read stays a few pieces long.
        if (m_queue.size() > static_cast<size_t>(2 * m_nThreads)) {
            // With 4 threads the ninth waiting piece triggers this: the oldest is taken and 8 stay
            // queued. With 0 threads each piece is read at once.
            pOwnTurn = m_queue.front();
            m_queue.pop_front();
        }
    }
    m_changed.notify_one();
    if (!pOwnTurn)
        return;
    ReadPiece(*pOwnTurn);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_nUnread;
    }
    m_changed.notify_all();
}

void ResultDataPieces::Work()
{
    ReadQueued(true);
}

void ResultDataPieces::ReadQueued(bool bWait)
{
    for (;;) {
        Piece* pPiece = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The end of the scan alone does not stop a worker: it goes on until the queue is
            // empty as well.
            if (bWait)
                m_changed.wait(lock, [this] { return !m_queue.empty() || m_bScanEnded; });
            if (m_queue.empty())
                return;
            pPiece = m_queue.front();
            m_queue.pop_front();
        }
        ReadPiece(*pPiece);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_nUnread;
        }
        m_changed.notify_all();
    }
}

void ResultDataPieces::ReadPiece(Piece& piece) const
{
    // A row reader per piece keeps its table of shared style ids out of reach of other threads.
    ResultRowReader rowReader(m_strHostPath);
    // Read through a device: given the bytes whole, the stream reader decodes
    // them whole first, which costs more than the reading.
    PieceDevice device(piece.text);
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QXmlStreamReader reader(&device);
    reader.readNextStartElement();
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("Row")) {
            reader.skipCurrentElement();
            continue;
        }
        ResultPieceRow row;
        row.nIndex = ReadXml::ReadAttributteFormLong(reader, QStringLiteral("Index"), 0);
        row.pRow = std::make_unique<CExcelRptRow>();
        rowReader.ReadRow(reader, row.nIndex, row.pRow.get());
        piece.rows.push_back(std::move(row));
    }
    // The loop above stops at the end of the wrapping element or at an error. Reading on turns
    // anything left after an early "</Data>" into an error too, so bOk covers the whole piece.
    while (!reader.atEnd())
        reader.readNext();
    piece.bOk = !reader.hasError();
    for (const char c : piece.text) {
        if (c == '\n' || c == '\r') {
            piece.breaks += c;
            piece.nUnitsAfterBreak = 0;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            // Bytes of the form 10xxxxxx continue a character and add nothing; a lead byte from
            // 0xF0 adds 2, for a surrogate pair. So "aé" followed by an emoji is 7 bytes and 1 + 1
            // + 2 = 4 units.
            piece.nUnitsAfterBreak += ((byte & 0xC0) != 0x80) + (byte >= 0xF0);
        }
    }
    piece.text = QByteArray();
    piece.bRead = true;
}

bool ResultDataPieces::Assemble(const ResultDataScan& scan)
{
    for (const std::unique_ptr<Piece>& pPiece : m_pieces) {
        if (!pPiece->bRead || !pPiece->bOk)
            return false;
    }
    // Sized once, before m_byOffset takes addresses of its elements.
    m_regions.resize(scan.Regions().size());
    // QXmlStreamReader does not count a byte order mark as a character.
    qint64 nOffset = scan.StartsWithByteOrderMark() ? -1 : 0;
    for (size_t i = 0; i < m_regions.size(); ++i) {
        Region& region = m_regions[i];
        region.place = scan.Regions()[i];
        std::vector<long long> indexes;
        qint64 nLastLine = 0;
        for (int n = region.place.nFirstPiece; n < region.place.nFirstPiece + region.place.nPieces; ++n) {
            Piece& piece = *m_pieces[static_cast<size_t>(n)];
            for (ResultPieceRow& row : piece.rows) {
                indexes.push_back(row.nIndex);
                region.rows.push_back(std::move(row));
            }
            region.blank += piece.breaks;
            // A piece without a break lengthens the line the previous one ended on, a piece with
            // one starts it anew: "ab\ncd" then "efg" gives 2 + 3 = 5, so the blank is "\n" and 5
            // spaces.
            nLastLine = piece.breaks.isEmpty() ? nLastLine + piece.nUnitsAfterBreak : piece.nUnitsAfterBreak;
        }
        // A row given twice is read into the same row: only the whole text
        // read in order does that right.
        std::sort(indexes.begin(), indexes.end());
        if (std::adjacent_find(indexes.begin(), indexes.end()) != indexes.end())
            return false;
        // A last line longer than a text can hold is left to the reader in order.
        if (nLastLine > std::numeric_limits<int>::max() - region.blank.size())
            return false;
        region.blank += QByteArray(static_cast<int>(nLastLine), ' ');
        // Offsets are those of the blanked text. With 100 units before the first region, a blank
        // of 6 and 20 units between, the keys are 100 and 126.
        nOffset += region.place.nUnitsBefore;
        m_byOffset[nOffset] = &region;
        nOffset += region.blank.size();
    }
    m_pieces.clear();
    return true;
}

std::vector<ResultPieceRow>* ResultDataPieces::RowsAt(qint64 nOffset)
{
    const auto it = m_byOffset.find(nOffset);
    return it == m_byOffset.end() ? nullptr : &it->second->rows;
}

qint64 ResultDataPieces::BlankedText::readData(char* pData, qint64 nMax)
{
    const std::vector<Region>& regions = m_pieces.m_regions;
    qint64 nGiven = 0;
    while (nGiven < nMax) {
        const Region* pRegion = m_nRegion < regions.size() ? &regions[m_nRegion] : nullptr;
        // m_nPos counts bytes of the source, not of the blank, and must start at 0 with m_text at
        // its beginning for this comparison to hold.
        if (pRegion && m_nPos == pRegion->place.nStart) {
            m_nBlankAt = qMax(m_nBlankAt, 0);
            const qint64 nCount = qMin<qint64>(nMax - nGiven, pRegion->blank.size() - m_nBlankAt);
            std::memcpy(pData + nGiven, pRegion->blank.constData() + m_nBlankAt, static_cast<size_t>(nCount));
            m_nBlankAt += static_cast<int>(nCount);
            nGiven += nCount;
            // The buffer is full; m_nBlankAt remembers where the next call goes on.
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
        // Never reads past the start of the next region, so that m_nPos meets nStart exactly.
        const qint64 nRead = m_text.read(pData + nGiven, nWant);
        if (nRead <= 0)
            break;
        m_nPos += nRead;
        nGiven += nRead;
    }
    return nGiven;
}
