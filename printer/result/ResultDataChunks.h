#pragma once
// The rows of a result's "Data" elements read on several threads ahead of the
// main reader, which reads the rest of the text with those contents blanked.

#include "BoundedWorkQueue.h"
#include "CExcelRptSheet.h"
#include "ResultDataScan.h"

#include <QIODevice>
#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A row read from a chunk: its number as the text gives it, and the row.
struct ResultChunkRow
{
    long long nIndex = 0;
    std::unique_ptr<CExcelRptRow> pRow;
};

// One per read. Every chunk is read on its own by a row reader, the results are
// kept in the order of the text, so the model does not depend on the threads.
// Rows the reader would pass over (outside the section's rows made so far, or
// past the row limit) are passed over unread. Where the scan or a chunk fails,
// or a section gives a row number twice, Prepare says so and the caller reads
// the text whole, as if this did not exist: its faults are then reported where
// the text has them. A thread that throws fails the read instead (ThreadError).
class ResultDataChunks
{
public:
    // nMaxRows: the result's row limit, as the reader holds it.
    ResultDataChunks(std::string strHostPath, int nThreads, int nChunkBytes, long long nMaxRows);
    ~ResultDataChunks();
    ResultDataChunks(const ResultDataChunks&) = delete;
    ResultDataChunks& operator=(const ResultDataChunks&) = delete;

    bool Prepare(QIODevice& text);
    // Why a reading thread ended early; empty when none did. Read after Prepare.
    const QString& ThreadError() const { return m_strThreadError; }
    // The rows of the region whose content starts at this character offset of
    // the blanked text (QXmlStreamReader::characterOffset after its start tag),
    // in the order of the text, into pRows, and the region marked as taken;
    // null where no region starts. False where the region's rows were kept
    // for another number of section rows than the reader made (nSectionRows).
    bool TakeRowsAt(qint64 nOffset, long long nSectionRows, std::vector<ResultChunkRow>*& pRows);
    // Whether every region whose content starts before this character offset
    // was taken: one that was not lies where the reader did not look for rows.
    bool AllTakenBefore(qint64 nOffset) const;
    // How many rows the chunks made: only rows the reader keeps are made.
    long long RowsMade() const { return m_nRowsMade; }
    // How many reading threads Prepare started: one a chunk, up to the threads given.
    int ThreadsStarted() const { return m_nThreadsStarted; }

    // The text with each region's content replaced by its line breaks, then
    // spaces as wide as its last line, so that lines and columns after it stay.
    class BlankedText;

private:
    struct Chunk
    {
        QByteArray text;
        long long nLastRow = 0;     // of its region
        bool bRead = false;
        bool bOk = false;
        std::vector<ResultChunkRow> rows;
        QByteArray breaks;          // its '\r' and '\n' bytes in order
        qint64 nUnitsAfterBreak = 0;   // UTF-16 units after the last of them
    };
    struct Region
    {
        ResultDataRegion place;
        QByteArray blank;
        std::vector<ResultChunkRow> rows;
        qint64 nOffset = 0;         // of its content in the blanked text
        bool bTaken = false;
    };

    void AddChunk(QByteArray text, long long nLastRow);
    void StartWorker();
    void ReadChunk(Chunk& chunk);
    // Takes and reads queued chunks until no more will come.
    void ReadQueued();
    // A worker thread's body: ReadQueued, with what it throws kept.
    void ReadQueuedOnWorker();
    void NoteThreadError(const QString& strError);
    bool Assemble(const ResultDataScan& scan);

    std::string m_strHostPath;
    int m_nThreads;
    int m_nChunkBytes;
    long long m_nMaxRows;
    std::vector<std::unique_ptr<Chunk>> m_chunks;   // in the order of the text; made by the scan's thread only
    BoundedWorkQueue<Chunk*> m_queue;               // chunks for the workers, one waiting per thread
    std::vector<std::thread> m_workers;
    int m_nThreadsStarted = 0;
    std::mutex m_threadErrorMutex;
    QString m_strThreadError;   // of the first worker that threw; read once the workers are joined
    std::vector<Region> m_regions;
    std::map<qint64, Region*> m_byOffset;
    std::atomic<long long> m_nRowsMade{0};   // by every thread reading chunks
};

class ResultDataChunks::BlankedText : public QIODevice
{
public:
    BlankedText(QIODevice& text, const ResultDataChunks& chunks) : m_text(text), m_chunks(chunks) {}
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* pData, qint64 nMax) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice& m_text;
    const ResultDataChunks& m_chunks;
    qint64 m_nPos = 0;          // bytes of m_text passed
    size_t m_nRegion = 0;       // next region
    int m_nBlankAt = -1;        // bytes of the region's blank given, -1 before it starts
};
