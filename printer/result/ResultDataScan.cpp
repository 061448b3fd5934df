/*
 * Walks UTF-8 text block by block with a state machine, cuts the content of row-holding "Data"
 * elements into chunks for a sink, and counts the UTF-16 units of the text between them. Scan
 * supplies the blocks and Feed moves through their bytes; at the end of a tag, StartTagEnded and
 * EndTagEnded consult m_path outside a region and track nesting depth inside one. Positions are
 * absolute byte positions, so a tag or chunk may span blocks, but m_pBlock is good only during its
 * Feed call, which must copy or count what is needed later. The state is not reset, so an object
 * serves one scan.
 */
#include "ResultDataScan.h"

#include "Utf16Units.h"

#include <QIODevice>

#include <cstring>

namespace {

const int kBlockBytes = 256 * 1024;
// Must not be larger than m_name, which Feed fills up to this many bytes.
const int kNameBytes = 16;   // enough to tell the names the reader looks for from others
// A row count is a number: longer text is left to the reader.
const int kCountBytes = 64;
// Room beyond a chunk's size for the element it ends on; a longer one moves
// the chunk once.
const int kChunkSlack = 16 * 1024;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Adds up a value per byte, so a character split between two blocks gives the same total as one in
// a single block.
qint64 Utf16Units(const char* pFrom, const char* pTo)
{
    qint64 nUnits = 0;
    for (const char* p = pFrom; p < pTo; ++p)
        nUnits += Utf16UnitsOf(static_cast<unsigned char>(*p));
    return nUnits;
}

}  // namespace

ResultDataScan::ResultDataScan(std::function<void(QByteArray, const ResultDataRegion&)> chunkSink, int nChunkBytes,
                               long long nMaxRows)
    : m_chunkSink(std::move(chunkSink)), m_nChunkBytes(nChunkBytes), m_path(nMaxRows)
{
}

bool ResultDataScan::Scan(QIODevice& text)
{
    QByteArray block;
    while (!m_bFailed) {
        block = text.read(kBlockBytes);
        if (block.isEmpty())
            break;
        // m_nBase is 0 only for the first block, the one place a byte order mark can stand.
        if (m_nBase == 0)
            m_bByteOrderMark = block.startsWith("\xEF\xBB\xBF");
        if (!Feed(block.constData(), block.size()))
            return false;
        // Moved on only after Feed, which works out positions from the block's first byte.
        m_nBase += block.size();
    }
    return !m_bFailed && m_state == State::Text && !m_bInRegion;
}

// More than two closing characters also count: in "]]]>" the count reaches 3 and '>' still ends
// the section, while "]] >" sets it back to 0 at the space.
void ResultDataScan::EndAfterTwo(char cClosing, char c)
{
    // m_nMatched counts the closing characters just seen.
    if (c == cClosing)
        ++m_nMatched;
    else if (c == '>' && m_nMatched >= 2)
        m_state = State::Text;
    else
        m_nMatched = 0;
}

bool ResultDataScan::Feed(const char* pBlock, int nSize)
{
    m_pBlock = pBlock;
    const char* p = pBlock;
    const char* const pEnd = pBlock + nSize;
    const auto pos = [&](const char* q) { return m_nBase + (q - pBlock); };
    // Each state can be left at the end of a block and taken up at the next block's first byte, so
    // what it needs to remember is in members, not locals.
    while (p < pEnd && !m_bFailed) {
        switch (m_state) {
        case State::Text: {
            const auto* pLess = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(pEnd - p)));
            // The count's text may arrive in several blocks; each part is appended as it passes.
            if (m_bInCount)
                CaptureCount(p, pLess ? pLess : pEnd);
            if (!pLess) {
                p = pEnd;
                break;
            }
            m_nTagStart = pos(pLess);
            p = pLess + 1;
            m_state = State::Open;
            break;
        }
        // A state of its own, because '<' may be the last byte of a block and the byte that
        // decides the kind of markup comes with the next.
        case State::Open:
            m_nNameLength = 0;
            m_bNameTooLong = false;
            m_bNamePrefixed = false;
            m_nMatched = 0;
            // The reader reads a row count's text only up to its end tag.
            if (m_bInCount && *p != '/') {
                m_bFailed = true;
            } else if (*p == '/') {
                m_state = State::EndName;
                ++p;
            } else if (*p == '!') {
                m_state = State::Bang;
                ++p;
            } else if (*p == '?') {
                m_state = State::Pi;
                ++p;
            } else {
                // p stays where it is: this byte is the first of the name.
                m_state = State::StartName;
                m_bSlashLast = false;
            }
            break;
        case State::Bang: {
            // "<!--" opens a comment and "<![CDATA[" a section; anything else
            // declares a document type, whose entities this scan cannot follow.
            static const char kCData[] = "[CDATA[";
            // m_nMatched is -1 after the first '-' and otherwise the number of bytes of "[CDATA["
            // seen. It returns to 0 on entering a comment, so the dashes of "<!--" do not count
            // towards its end.
            if (m_nMatched == 0 && *p == '-') {
                m_nMatched = -1;
            } else if (m_nMatched == -1 && *p == '-') {
                m_state = State::Comment;
                m_nMatched = 0;
            } else if (m_nMatched >= 0 && *p == kCData[m_nMatched]) {
                if (++m_nMatched == 7) {
                    m_state = State::CData;
                    m_nMatched = 0;
                }
            } else {
                m_bFailed = true;
            }
            ++p;
            break;
        }
        case State::Comment:
            EndAfterTwo('-', *p);   // "-->"
            ++p;
            break;
        case State::CData:
            EndAfterTwo(']', *p);   // "]]>"
            ++p;
            break;
        case State::Pi:
            // m_nMatched is 1 just after a '?', so only "?>" ends the instruction.
            if (*p == '>' && m_nMatched == 1)
                m_state = State::Text;
            else
                m_nMatched = *p == '?' ? 1 : 0;
            ++p;
            break;
        case State::StartName:
        case State::EndName:
            while (p < pEnd && !IsSpace(*p) && *p != '/' && *p != '>') {
                m_bNamePrefixed = m_bNamePrefixed || *p == ':';
                if (m_nNameLength < kNameBytes)
                    m_name[m_nNameLength++] = *p;
                else
                    m_bNameTooLong = true;
                ++p;
            }
            // The byte that ended the name is not consumed: it may be the '/' or '>' the next
            // state has to see.
            if (p < pEnd)
                m_state = m_state == State::StartName ? State::Tag : State::EndTag;
            break;
        case State::Tag:
            while (p < pEnd && *p != '>' && *p != '"' && *p != '\'') {
                if (!IsSpace(*p))
                    m_bSlashLast = *p == '/';
                ++p;
            }
            if (p == pEnd)
                break;
            if (*p == '>') {
                m_state = State::Text;
                ++p;
                StartTagEnded(m_bSlashLast, pos(p));
                break;
            }
            // Inside the value only the same quote character counts, so a '>', a '/' or the other
            // quote in it cannot end the tag.
            m_quote = *p;
            m_state = State::Quote;
            m_bSlashLast = false;
            ++p;
            break;
        case State::Quote: {
            const auto* pQuote = static_cast<const char*>(std::memchr(p, m_quote, static_cast<size_t>(pEnd - p)));
            if (!pQuote) {
                p = pEnd;
                break;
            }
            p = pQuote + 1;
            m_state = State::Tag;
            break;
        }
        case State::EndTag: {
            const auto* pClose = static_cast<const char*>(std::memchr(p, '>', static_cast<size_t>(pEnd - p)));
            if (!pClose) {
                p = pEnd;
                break;
            }
            p = pClose + 1;
            m_state = State::Text;
            if (!EndTagEnded(pos(p)))
                m_bFailed = true;
            break;
        }
        }
    }
    // The block is replaced after this call, so its remaining bytes go to the chunk or into the
    // unit count now.
    if (m_bInRegion)
        CopyRegionBytes(pos(pEnd));
    else
        CountOutside(pos(pEnd));
    return !m_bFailed;
}

void ResultDataScan::StartTagEnded(bool bSelfClosing, qint64 nAfter)
{
    if (!m_bInRegion) {
        switch (m_path.StartTag(TagName(), bSelfClosing)) {
        case ResultDataPath::Start::Other:
            return;
        case ResultDataPath::Start::CountText:
            m_bInCount = true;
            m_count.clear();
            return;
        case ResultDataPath::Start::NotUnderstood:
            m_bFailed = true;
            return;
        case ResultDataPath::Start::SectionData:
            break;
        }
        // Counts the start tag as well, so that nUnitsBefore reaches exactly to the first byte of
        // the content.
        CountOutside(nAfter);
        m_bInRegion = true;
        m_nDepth = 0;
        ResultDataRegion region;
        region.nStart = nAfter;
        region.nUnitsBefore = m_nUnitsBefore;
        m_nUnitsBefore = 0;
        region.nFirstChunk = m_nChunks;
        region.nSection = m_path.Section();
        region.nLastRow = m_path.LastRow();
        m_regions.push_back(region);
        m_nChunkStart = nAfter;
        m_nCopied = nAfter;
        m_chunk.clear();
        m_chunk.reserve(m_nChunkBytes + kChunkSlack);
        return;
    }
    // Cuts only before a direct child, once the chunk is large enough. With chunks of 500 bytes
    // and a start at 1000, a child at 1480 stays in the chunk and the next, at 1510, opens a new
    // one. The copy comes first because CutChunk expects the bytes up to the cut in m_chunk.
    if (m_nDepth == 0 && m_nTagStart - m_nChunkStart >= m_nChunkBytes) {
        CopyRegionBytes(nAfter);
        CutChunk(m_nTagStart);
    }
    if (!bSelfClosing)
        ++m_nDepth;
}

bool ResultDataScan::EndTagEnded(qint64 nAfter)
{
    if (!m_bInRegion) {
        // The path gets the count's text before the end tag, while the count is still its current
        // element.
        if (m_bInCount && !m_path.CountText(m_count.constData(), m_count.size()))
            return false;
        m_bInCount = false;
        m_path.EndTag();
        return true;
    }
    if (m_nDepth > 0) {
        --m_nDepth;
        return true;
    }
    // At depth 0 the end tag must close the region itself.
    if (!TagName().Is("Data"))
        return false;
    CopyRegionBytes(nAfter);
    // Runs for an empty element too, so a region has at least one chunk, possibly of 0 bytes. What
    // was copied past the cut is the end tag, dropped by the clear below.
    CutChunk(m_nTagStart);
    ResultDataRegion& region = m_regions.back();
    region.nEnd = m_nTagStart;
    region.nChunks = m_nChunks - region.nFirstChunk;
    m_bInRegion = false;
    m_chunk.clear();
    // The end tag is text outside the regions, all of it ASCII, and it may
    // have begun in the block before.
    m_nUnitsBefore += m_nCopied - m_nTagStart;
    // Keeps CountOutside from counting the region and its end tag again when the block ends.
    m_nOutsideFrom = m_nCopied;
    return true;
}

ResultTagName ResultDataScan::TagName() const
{
    // Points into m_name, so the result holds only until the next tag's name is read.
    ResultTagName name;
    name.pBytes = m_name;
    name.nLength = m_nNameLength;
    name.bLonger = m_bNameTooLong;
    name.bPrefixed = m_bNamePrefixed;
    return name;
}

void ResultDataScan::CaptureCount(const char* pFrom, const char* pTo)
{
    m_count.append(pFrom, static_cast<int>(pTo - pFrom));
    if (m_count.size() > kCountBytes)
        m_bFailed = true;
}

void ResultDataScan::CopyRegionBytes(qint64 nPos)
{
    if (!m_bInRegion || nPos <= m_nCopied)
        return;
    // Bytes before this block were copied when the block before it ended.
    const qint64 nFrom = qMax(m_nCopied, m_nBase);
    m_chunk.append(m_pBlock + (nFrom - m_nBase), static_cast<int>(nPos - nFrom));
    m_nCopied = nPos;
}

void ResultDataScan::CountOutside(qint64 nPos)
{
    const qint64 nFrom = qMax(m_nOutsideFrom, m_nBase);
    if (nFrom < nPos)
        m_nUnitsBefore += Utf16Units(m_pBlock + (nFrom - m_nBase), m_pBlock + (nPos - m_nBase));
    m_nOutsideFrom = qMax(m_nOutsideFrom, nPos);
}

void ResultDataScan::CutChunk(qint64 nAt)
{
    // Bytes copied past the cut open the next chunk: with a start at 1000, a copy up to 1530 and a
    // cut at 1510, the sink gets 510 bytes and 20 are carried over.
    const int nLength = static_cast<int>(nAt - m_nChunkStart);
    QByteArray rest = m_chunk.mid(nLength);
    m_chunk.truncate(nLength);
    // The region's nEnd and nChunks are not set yet when the sink sees it; EndTagEnded fills them
    // in after the last cut.
    m_chunkSink(std::move(m_chunk), m_regions.back());
    ++m_nChunks;
    // Room for a whole chunk, so that the bytes are not moved as it grows.
    m_chunk = QByteArray();
    m_chunk.reserve(m_nChunkBytes + kChunkSlack);
    m_chunk.append(rest);
    m_nChunkStart = nAt;
}
