#include "render/service/pdfpartbuffer.h"

#include <QDir>
#include <QTemporaryFile>

#include <limits>

namespace {

// The memory a part takes from the run's limit at a time: the engine writes
// in small pieces, and the parts share one counter.
const qint64 kReservation = 1 << 20;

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
}

qint64 PdfPartBuffer::writeData(const char* pData, qint64 nLength)
{
    if (!m_pFile && m_bytes.size() + nLength > m_nReserved) {
        const qint64 nMore = qMax(kReservation, m_bytes.size() + nLength - m_nReserved);
        if (m_memory.Take(nMore))
            m_nReserved += nMore;
        else if (!Spill())
            return -1;
    }
    if (m_pFile) {
        const qint64 nWritten = m_pFile->write(pData, nLength);
        if (nWritten != nLength)
            setErrorString(m_pFile->errorString());
        return nWritten;
    }
    m_bytes.append(pData, static_cast<int>(nLength));
    return nLength;
}

// The part so far goes to a new file, and so does the rest of it.
bool PdfPartBuffer::Spill()
{
    const QString strTemplate = QStringLiteral("/.vogexport-part-XXXXXX");
    auto pFile = std::make_shared<QTemporaryFile>(m_strSpillFolder + strTemplate);
    if (!pFile->open()) {
        pFile = std::make_shared<QTemporaryFile>(QDir::tempPath() + strTemplate);
        if (!pFile->open()) {
            setErrorString(QStringLiteral("无法创建临时文件：%1").arg(pFile->errorString()));
            return false;
        }
    }
    if (pFile->write(m_bytes) != m_bytes.size()) {
        setErrorString(pFile->errorString());
        return false;
    }
    m_memory.Give(m_nReserved);
    m_nReserved = 0;
    m_bytes = QByteArray();
    m_pFile = std::move(pFile);
    return true;
}

bool PdfPartBuffer::Take(QByteArray& bytes, std::shared_ptr<void>& storage, QString& strError)
{
    if (!m_pFile) {
        bytes = m_bytes;
        return true;
    }
    if (!m_pFile->flush()) {
        strError = m_pFile->errorString();
        return false;
    }
    const qint64 nSize = m_pFile->size();
    // The joiner reads a part as one byte array.
    if (nSize > std::numeric_limits<int>::max()) {
        strError = QStringLiteral("PDF分段超过2 GiB");
        return false;
    }
    uchar* pMapped = m_pFile->map(0, nSize);
    if (pMapped == nullptr) {
        strError = m_pFile->errorString();
        return false;
    }
    bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(pMapped), static_cast<int>(nSize));
    storage = m_pFile;
    return true;
}
