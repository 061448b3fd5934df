/*
 * Rebuilds a character map whose range blocks, from the second on, begin with stray bytes. Repair
 * copies the header, then walks the blocks with a MapReader, skips the stray bytes and lets
 * TakeRange check and collect the ranges. It writes these out in new blocks with correct counts
 * and appends the rest of the map from "endcmap" on. Input that departs from the expected form
 * makes it return false and leaves the output untouched.
 */
#include "render/service/charactermap.h"

#include <cstring>
#include <vector>

namespace {

const char kBlockBegin[] = " beginbfrange\n";
const char kBlockEnd[] = "endbfrange\n";
// The CMap format allows at most 100 entries in a block.
const int kRangesPerBlock = 100;

// Reads the text of a map a few bytes at a time; never outside it.
class MapReader
{
public:
    MapReader(const char* pData, int nLength) : m_p(pData), m_nLength(nLength) {}

    int Pos() const { return m_nPos; }
    // Unchecked: the caller must first make sure of the bytes, by Fits or by a position from Find.
    void Skip(int nBytes) { m_nPos += nBytes; }
    // Comparing with what is left avoids a sum that could overflow.
    bool Fits(int nBytes) const { return nBytes >= 0 && nBytes <= m_nLength - m_nPos; }
    bool Take(const char* pszText)
    {
        const int nText = static_cast<int>(std::strlen(pszText));
        if (!Fits(nText) || std::memcmp(m_p + m_nPos, pszText, nText) != 0)
            return false;
        // The position moves only on a full match, so after a failure the caller can try another
        // text at the same place.
        m_nPos += nText;
        return true;
    }
    bool TakeDigits()
    {
        const int nStart = m_nPos;
        while (m_nPos < m_nLength && m_p[m_nPos] >= '0' && m_p[m_nPos] <= '9')
            ++m_nPos;
        return m_nPos > nStart;
    }
    // "<XXXX>", four upper-case hexadecimal digits, as the engine writes codes.
    bool TakeCode(int& nCode)
    {
        // On failure the position stays, but nCode may already be changed. "<00A3>" gives 10 * 16
        // + 3 = 163.
        if (!Fits(6) || m_p[m_nPos] != '<' || m_p[m_nPos + 5] != '>')
            return false;
        nCode = 0;
        for (int i = 1; i <= 4; ++i) {
            const char c = m_p[m_nPos + i];
            const int nDigit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (nDigit < 0)
                return false;
            nCode = nCode * 16 + nDigit;
        }
        m_nPos += 6;
        return true;
    }
    // Where pszText next begins from here on; -1 when nowhere.
    int Find(const char* pszText) const
    {
        const int nText = static_cast<int>(std::strlen(pszText));
        for (int i = m_nPos; i + nText <= m_nLength; ++i) {
            if (std::memcmp(m_p + i, pszText, nText) == 0)
                return i;
        }
        return -1;
    }
    const char* At(int nPos) const { return m_p + nPos; }

private:
    const char* m_p;
    int m_nLength;
    int m_nPos = 0;
};

// One range "<first> <last> <code>\n" or "<first> <last> [<code> ...]\n",
// appended to `ranges` as it stands; its first code must follow nLastCode.
bool TakeRange(MapReader& reader, int& nLastCode, QByteArray& ranges)
{
    const int nStart = reader.Pos();
    int nFirst = 0;
    int nLast = 0;
    int nCode = 0;
    // Ranges must ascend without overlap: after one that ends at 7, the next starts at 8 or later.
    if (!reader.TakeCode(nFirst) || !reader.Take(" ") || !reader.TakeCode(nLast) || !reader.Take(" ")
        || nFirst <= nLastCode || nLast < nFirst)
        return false;
    // The list needs one code for each value from first to last, each followed by a space, even
    // before the closing bracket: "[<0041> <0042> ]".
    if (reader.Take("[")) {
        for (int i = nFirst; i <= nLast; ++i) {
            if (!reader.TakeCode(nCode) || !reader.Take(" "))
                return false;
        }
        if (!reader.Take("]"))
            return false;
    } else if (!reader.TakeCode(nCode)) {
        return false;
    }
    if (!reader.Take("\n"))
        return false;
    ranges.append(reader.At(nStart), reader.Pos() - nStart);
    nLastCode = nLast;
    return true;
}

}  // namespace

bool charactermap::Repair(const char* pData, int nLength, QByteArray& repaired)
{
    MapReader reader(pData, nLength);
    const int nHeaderEnd = reader.Find("endcodespacerange\n");
    if (nHeaderEnd < 0)
        return false;
    reader.Skip(nHeaderEnd + static_cast<int>(std::strlen("endcodespacerange\n")));
    const int nHeaderLength = reader.Pos();

    std::vector<QByteArray> ranges;
    int nLastCode = -1;
    int nStray = 0;   // the first block has none; each later one as many as the block before held
    int nTrailer = 0;
    for (;;) {
        nTrailer = reader.Pos();
        if (reader.Take("endcmap"))
            break;
        // The count's value is ignored, since the new blocks are counted afresh.
        if (!reader.TakeDigits() || !reader.Take(kBlockBegin) || !reader.Fits(nStray))
            return false;
        const int nBlockStart = reader.Pos();
        // Skipped before the search, so that an end marker among the stray bytes is not taken for
        // this block's.
        reader.Skip(nStray);
        const int nBlockEnd = reader.Find(kBlockEnd);
        if (nBlockEnd < 0)
            return false;
        while (reader.Pos() < nBlockEnd) {
            QByteArray range;
            if (!TakeRange(reader, nLastCode, range))
                return false;
            ranges.push_back(std::move(range));
        }
        // Stray bytes count too: if the first block holds 1400 bytes and the second adds 1000 of
        // ranges, the third starts with 2400.
        nStray = nBlockEnd - nBlockStart;
        reader.Skip(static_cast<int>(std::strlen(kBlockEnd)));
    }
    repaired = QByteArray(pData, nHeaderLength);
    // 250 ranges make blocks of 100, 100 and 50; none make no block.
    for (std::size_t i = 0; i < ranges.size(); i += kRangesPerBlock) {
        const std::size_t nBlock = qMin<std::size_t>(kRangesPerBlock, ranges.size() - i);
        repaired += QByteArray::number(static_cast<int>(nBlock)) + kBlockBegin;
        for (std::size_t j = i; j < i + nBlock; ++j)
            repaired += ranges[j];
        repaired += kBlockEnd;
    }
    repaired.append(pData + nTrailer, nLength - nTrailer);
    return true;
}
