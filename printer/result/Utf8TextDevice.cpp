#include "Utf8TextDevice.h"

#include <cstdint>
#include <cstring>

namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";
const int kByteOrderMarkBytes = 3;

// Where a chunk of UTF-8 may be cut so that each part decodes as the whole
// would: before the last byte that starts a character (an ASCII byte ends one
// as well). Decoding restarts at such a byte even after a faulty sequence.
int CharacterBoundary(const char* pData, int nSize)
{
    for (int i = nSize - 1; i >= qMax(0, nSize - 4); --i) {
        const auto byte = static_cast<unsigned char>(pData[i]);
        if (byte < 0x80)
            return i + 1;
        if (byte >= 0xC0)
            return i;
    }
    return nSize;
}

// Decoding drops a byte order mark at the start of what it decodes, but the
// text decoded whole loses only the one at the start of the file: a block's
// leading marks are passed on as they are (the file's first one excepted),
// and decoding begins after them.
QByteArray Reencoded(const char* pData, int nSize, bool bTextStart)
{
    int nMarks = 0;
    while (nSize - nMarks >= kByteOrderMarkBytes
           && std::memcmp(pData + nMarks, kByteOrderMark, kByteOrderMarkBytes) == 0)
        nMarks += kByteOrderMarkBytes;
    const int nDropped = bTextStart ? qMin(nMarks, kByteOrderMarkBytes) : 0;
    return QByteArray(pData + nDropped, nMarks - nDropped)
        + QString::fromUtf8(pData + nMarks, nSize - nMarks).toUtf8();
}

}  // namespace

bool Utf8TextDevice::ReencodesUnchanged(const char* pData, int nSize)
{
    const auto* p = reinterpret_cast<const unsigned char*>(pData);
    const unsigned char* pEnd = p + nSize;
    // Decoding drops a byte order mark at the start of what it decodes.
    if (nSize >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return false;
    while (p < pEnd) {
        while (pEnd - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        if (p >= pEnd)
            break;
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int nLength = 0;
        if (c >= 0xC2 && c <= 0xDF)
            nLength = 2;
        else if (c >= 0xE0 && c <= 0xEF)
            nLength = 3;
        else if (c >= 0xF0 && c <= 0xF4)
            nLength = 4;
        else
            return false;
        if (pEnd - p < nLength)
            return false;
        for (int i = 1; i < nLength; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
        }
        // Overlong forms, surrogates and code points beyond U+10FFFF.
        if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0) || (c == 0xF0 && p[1] < 0x90)
            || (c == 0xF4 && p[1] >= 0x90))
            return false;
        p += nLength;
    }
    return true;
}

qint64 Utf8TextDevice::readData(char* pData, qint64 nMax)
{
    while (m_nPendingAt >= m_nPendingEnd && !m_bEnded)
        Refill();
    const qint64 nCount = qMin<qint64>(nMax, m_nPendingEnd - m_nPendingAt);
    std::memcpy(pData, m_pending.constData() + m_nPendingAt, static_cast<size_t>(nCount));
    m_nPendingAt += static_cast<int>(nCount);
    return nCount;
}

void Utf8TextDevice::Refill()
{
    // The start of a character cut off the last block goes first; the buffer
    // is reused, so that a large file costs no allocation per block.
    const int nCarry = m_pending.size() - m_nPendingEnd;
    if (nCarry > 0)
        std::memmove(m_pending.data(), m_pending.constData() + m_nPendingEnd, static_cast<size_t>(nCarry));
    m_pending.resize(nCarry + m_nBlockBytes);
    const qint64 nRead = m_file.read(m_pending.data() + nCarry, m_nBlockBytes);
    int nSize = nCarry + static_cast<int>(qMax<qint64>(nRead, 0));
    m_nPendingAt = 0;
    const char* pZero = static_cast<const char*>(std::memchr(m_pending.constData(), '\0', static_cast<size_t>(nSize)));
    if (pZero)
        nSize = static_cast<int>(pZero - m_pending.constData());
    int nCut = nSize;
    if (pZero || nRead <= 0 || m_file.atEnd())
        m_bEnded = true;
    else
        nCut = CharacterBoundary(m_pending.constData(), nSize);
    m_pending.resize(nSize);
    m_nPendingEnd = nCut;
    const bool bTextStart = m_bAtTextStart;
    if (nCut > 0)
        m_bAtTextStart = false;
    if (ReencodesUnchanged(m_pending.constData(), nCut))
        return;
    const QByteArray carry = m_pending.mid(nCut);
    m_pending = Reencoded(m_pending.constData(), nCut, bTextStart);
    m_nPendingEnd = m_pending.size();
    m_pending += carry;
}
