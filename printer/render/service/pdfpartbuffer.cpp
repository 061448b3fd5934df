#include "render/service/pdfpartbuffer.h"

#include "render/service/unnamedfile.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The memory a part takes from the run's limit at a time: the engine writes
// in small pieces, and the parts share one counter.
const qint64 kReservation = 1 << 20;

// Memory of the run's limit, given back when the part holding it is released.
class HeldMemory
{
public:
    HeldMemory(PartMemory& memory, qint64 nBytes) : m_memory(memory), m_nBytes(nBytes) {}
    ~HeldMemory() { m_memory.Give(m_nBytes); }
    HeldMemory(const HeldMemory&) = delete;
    HeldMemory& operator=(const HeldMemory&) = delete;

private:
    PartMemory& m_memory;
    const qint64 m_nBytes;
};

// A part's file mapped for the join; unmapped and closed when released.
class MappedFile
{
public:
    MappedFile(int nFile, void* pData, std::size_t nSize) : m_nFile(nFile), m_pData(pData), m_nSize(nSize) {}
    ~MappedFile()
    {
        if (m_nSize > 0)
            ::munmap(m_pData, m_nSize);
        ::close(m_nFile);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

private:
    const int m_nFile;
    void* const m_pData;
    const std::size_t m_nSize;
};

}  // namespace

bool PartMemory::Take(qint64 nBytes)
{
    qint64 nHeld = m_nHeld.load();
    do {
        if (nHeld + nBytes > m_nLimit)
            return false;
    } while (!m_nHeld.compare_exchange_weak(nHeld, nHeld + nBytes));
    return true;
}

PdfPartBuffer::PdfPartBuffer(PartMemory& memory, const QString& strSpillFolder)
    : m_memory(memory), m_strSpillFolder(strSpillFolder)
{
    open(QIODevice::WriteOnly);
}

PdfPartBuffer::~PdfPartBuffer()
{
    m_memory.Give(m_nReserved);
    if (m_nFile >= 0)
        ::close(m_nFile);
}

qint64 PdfPartBuffer::Fail(const QString& strCause)
{
    if (m_strFailure.isEmpty())
        m_strFailure = strCause;
    setErrorString(strCause);
    return -1;
}

qint64 PdfPartBuffer::writeData(const char* pData, qint64 nLength)
{
    if (!m_strFailure.isEmpty())
        return -1;   // the part is cut already
    if (m_nFile < 0 && m_bytes.size() + nLength > m_nReserved) {
        const qint64 nMore = qMax(kReservation, m_bytes.size() + nLength - m_nReserved);
        if (m_memory.Take(nMore))
            m_nReserved += nMore;
        else if (!Spill())
            return -1;
    }
    if (m_nFile >= 0)
        return WriteToFile(pData, nLength) ? nLength : -1;
    m_bytes.append(pData, static_cast<int>(nLength));
    return nLength;
}

bool PdfPartBuffer::WriteToFile(const char* pData, qint64 nLength)
{
    for (qint64 nDone = 0; nDone < nLength;) {
        const ssize_t nWritten = ::write(m_nFile, pData + nDone, static_cast<std::size_t>(nLength - nDone));
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten <= 0) {
            Fail(nWritten < 0 ? unnamedfile::LastCause() : QString::fromLocal8Bit(std::strerror(ENOSPC)));
            return false;
        }
        nDone += nWritten;
    }
    m_nFileSize += nLength;
    return true;
}

// The part so far goes to a new file, and so does the rest of it.
bool PdfPartBuffer::Spill()
{
    QString strError;
    m_nFile = unnamedfile::CreateInFolderOrTemp(m_strSpillFolder, strError);
    if (m_nFile < 0) {
        Fail(QStringLiteral("无法创建临时文件：%1").arg(strError));
        return false;
    }
    m_bSpilled = true;
    if (!WriteToFile(m_bytes.constData(), m_bytes.size()))
        return false;
    m_memory.Give(m_nReserved);
    m_nReserved = 0;
    m_bytes = QByteArray();
    return true;
}

bool PdfPartBuffer::Take(QByteArray& bytes, std::shared_ptr<void>& storage, QString& strError)
{
    if (!m_strFailure.isEmpty()) {
        strError = m_strFailure;
        return false;
    }
    if (m_nFile < 0) {
        bytes = m_bytes;
        storage = std::make_shared<HeldMemory>(m_memory, m_nReserved);
        m_nReserved = 0;
        return true;
    }
    // The joiner reads a part as one byte array.
    if (m_nFileSize > std::numeric_limits<int>::max()) {
        strError = QStringLiteral("PDF分段超过2 GiB");
        return false;
    }
    void* pMapped = ::mmap(nullptr, static_cast<std::size_t>(m_nFileSize), PROT_READ, MAP_SHARED, m_nFile, 0);
    if (pMapped == MAP_FAILED) {
        strError = unnamedfile::LastCause();
        return false;
    }
    bytes = QByteArray::fromRawData(static_cast<const char*>(pMapped), static_cast<int>(m_nFileSize));
    storage = std::make_shared<MappedFile>(m_nFile, pMapped, static_cast<std::size_t>(m_nFileSize));
    m_nFile = -1;   // the mapping owns it now
    return true;
}
