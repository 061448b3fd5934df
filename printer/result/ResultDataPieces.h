#pragma once
// The rows of a result's "Data" elements read on several threads ahead of the
// main reader, which reads the rest of the text with those contents blanked.

#include "CExcelRptSheet.h"
#include "ResultDataScan.h"

#include <QIODevice>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A row read from a piece: its number as the text gives it, and the row.
struct ResultPieceRow
{
    long long nIndex = 0;
    std::unique_ptr<CExcelRptRow> pRow;
};

// One per read. Every piece is read on its own by a row reader, the results are
// kept in the order of the text, so the model does not depend on the threads.
// Where the scan or a piece fails, or a region gives a row number twice,
// Prepare says so and the caller reads the text whole, as if this did not exist:
// its faults are then reported where the text has them.
class ResultDataPieces
{
public:
    ResultDataPieces(std::string strHostPath, int nThreads, int nPieceBytes);
    ~ResultDataPieces();
    ResultDataPieces(const ResultDataPieces&) = delete;
    ResultDataPieces& operator=(const ResultDataPieces&) = delete;

    bool Prepare(QIODevice& text);
    // The rows of the region whose content starts at this character offset of
    // the blanked text (QXmlStreamReader::characterOffset after its start tag),
    // in the order of the text; null where no region starts.
    std::vector<ResultPieceRow>* RowsAt(qint64 nOffset);

    // The text with each region's content replaced by its line breaks, then
    // spaces as wide as its last line, so that lines and columns after it stay.
    class BlankedText;

private:
    struct Piece
    {
        QByteArray text;
        bool bRead = false;
        bool bOk = false;
        std::vector<ResultPieceRow> rows;
        QByteArray breaks;          // its '\r' and '\n' bytes in order
        qint64 nUnitsAfterBreak = 0;   // UTF-16 units after the last of them
    };
    struct Region
    {
        ResultDataRegion place;
        QByteArray blank;
        std::vector<ResultPieceRow> rows;
    };

    void AddPiece(QByteArray text);
    void ReadPiece(Piece& piece) const;
    void Work();
    // Takes and reads queued pieces until none is left; with bWait, waits for more.
    void ReadQueued(bool bWait);
    bool Assemble(const ResultDataScan& scan);

    std::string m_strHostPath;
    int m_nThreads;
    int m_nPieceBytes;
    std::vector<std::unique_ptr<Piece>> m_pieces;   // in the order of the text
    std::deque<Piece*> m_queue;
    int m_nUnread = 0;            // pieces queued or being read
    bool m_bScanEnded = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::thread> m_workers;
    std::vector<Region> m_regions;
    std::map<qint64, Region*> m_byOffset;
};

class ResultDataPieces::BlankedText : public QIODevice
{
public:
    BlankedText(QIODevice& text, const ResultDataPieces& pieces) : m_text(text), m_pieces(pieces) {}
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* pData, qint64 nMax) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice& m_text;
    const ResultDataPieces& m_pieces;
    qint64 m_nPos = 0;          // bytes of m_text passed
    size_t m_nRegion = 0;       // next region
    int m_nBlankAt = -1;        // bytes of the region's blank given, -1 before it starts
};
