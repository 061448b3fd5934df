#pragma once
// Finds the content of every "Data" element that holds a section's rows in a
// result's UTF-8 text and cuts it into chunks at the starts of its child elements.

#include "ResultDataPath.h"

#include <QByteArray>

#include <functional>
#include <vector>

class QIODevice;

// Where a "Data" element's content lies in the text, and its chunks.
struct ResultDataRegion
{
    qint64 nStart = 0;          // first byte of the content
    qint64 nEnd = 0;            // the '<' of the end tag
    qint64 nUnitsBefore = 0;    // UTF-16 units of the text between the last region (or the start) and this one
    int nFirstChunk = 0;        // number of its first chunk, counted over the whole text
    int nChunks = 0;
    int nSection = 0;           // its section's number, counted over the whole text
    long long nLastRow = 0;     // rows 1 to this are kept by the reader, the others passed over
};

// Follows the text's markup as an XML reader would (comments, CDATA sections,
// processing instructions and quoted attribute values hide what looks like a
// tag), without checking it: a fault in it is left to the reader. Which
// "Data" element holds rows is the path's to say (ResultDataPath). A chunk
// starts at a child element's '<' and holds whole child elements.
class ResultDataScan
{
public:
    // chunkSink gets each chunk as soon as it is cut, in the order of the
    // text, with the region it is part of. nMaxRows: the result's row limit.
    ResultDataScan(std::function<void(QByteArray, const ResultDataRegion&)> chunkSink, int nChunkBytes,
                   long long nMaxRows);

    // False when the text has what this scan does not follow (a document type
    // declaration, an end tag closing a "Data" element under another name, a
    // "Data" element that does not hold a section's rows, a row count with
    // markup in it) or ends inside markup or a "Data" element.
    bool Scan(QIODevice& text);
    const std::vector<ResultDataRegion>& Regions() const { return m_regions; }
    bool StartsWithByteOrderMark() const { return m_bByteOrderMark; }

private:
    enum class State { Text, Open, Bang, Comment, CData, Pi, StartName, EndName, Tag, Quote, EndTag };

    // Returns false to stop the scan.
    bool Feed(const char* pBlock, int nSize);
    // A comment or CDATA section ends at two cClosing and '>'.
    void EndAfterTwo(char cClosing, char c);
    void StartTagEnded(bool bSelfClosing, qint64 nAfter);
    bool EndTagEnded(qint64 nAfter);
    // Moves the region's bytes up to nPos, which lies in the current block,
    // into the chunk being cut.
    void CopyRegionBytes(qint64 nPos);
    // Counts the UTF-16 units of the text outside the regions up to nPos,
    // which lies in the current block.
    void CountOutside(qint64 nPos);
    void CutChunk(qint64 nAt);
    ResultTagName TagName() const;
    // Keeps the text of a row count up to nPos, which lies in the current block.
    void CaptureCount(const char* pFrom, const char* pTo);

    std::function<void(QByteArray, const ResultDataRegion&)> m_chunkSink;
    int m_nChunkBytes;
    ResultDataPath m_path;
    std::vector<ResultDataRegion> m_regions;
    State m_state = State::Text;
    const char* m_pBlock = nullptr;   // the block being scanned
    qint64 m_nBase = 0;          // position of the current block's first byte
    qint64 m_nTagStart = 0;      // position of the current tag's '<'
    char m_name[16] = {};        // the start of the current tag's name
    int m_nNameLength = 0;
    bool m_bNameTooLong = false;
    bool m_bNamePrefixed = false;
    bool m_bSlashLast = false;   // the tag's last byte before '>' is '/'
    char m_quote = 0;
    int m_nMatched = 0;          // bytes of the markup's opening or closing matched so far
    bool m_bInRegion = false;
    bool m_bInCount = false;     // in the text of a section's row count
    QByteArray m_count;          // that text
    int m_nDepth = 0;            // elements open inside the region
    qint64 m_nOutsideFrom = 0;   // first byte not yet counted outside the regions
    qint64 m_nUnitsBefore = 0;
    qint64 m_nChunkStart = 0;    // position of m_chunk's first byte
    qint64 m_nCopied = 0;        // region bytes up to here are in m_chunk
    QByteArray m_chunk;
    int m_nChunks = 0;
    bool m_bFailed = false;
    bool m_bByteOrderMark = false;
};
