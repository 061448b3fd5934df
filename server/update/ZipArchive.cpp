/*
 * Reads a zip file's central directory into a list of entries and unpacks single entries, block by
 * block, into a callback. Open has to succeed first; it leaves the file open, and Extract moves
 * the position of that same file, so a sink must not start another extraction on the same object.
 * Method, sizes and checksum come from the directory, while the local header serves only to find
 * where the data begins.
 */
#include "ZipArchive.h"

#include <QtEndian>
#include <memory>
#include <zlib.h>

namespace {

const QByteArray kEndSignature("PK\x05\x06", 4);
const QByteArray kEntrySignature("PK\x01\x02", 4);
const QByteArray kLocalSignature("PK\x03\x04", 4);
const int kEndRecordSize = 22;
// The comment's length is a 16-bit field, which bounds how far before the file's end the end
// record can start.
const int kMaxCommentSize = 0xFFFF;
const int kEntryHeaderSize = 46;
const int kLocalHeaderSize = 30;
const qint64 kBlockBytes = 64 * 1024;

const int kMethodStored = 0;
const int kMethodDeflated = 8;
const quint16 kFlagEncrypted = 0x0001;
const quint16 kFlagUtf8Name = 0x0800;
const int kHostUnix = 3;
// Octal file type bits of a Unix mode, as in st_mode.
const quint32 kUnixTypeMask = 0170000;
const quint32 kUnixDir = 0040000;
const quint32 kUnixFile = 0100000;
const quint32 kDosDir = 0x10;

// Zip numbers are little-endian. The caller makes sure that the bytes read lie within data.
quint16 Read16(const QByteArray& data, int nPos)
{
    return qFromLittleEndian<quint16>(data.constData() + nPos);
}

quint32 Read32(const QByteArray& data, int nPos)
{
    return qFromLittleEndian<quint32>(data.constData() + nPos);
}

QString DamagedEntry(int nIndex)
{
    return QStringLiteral("damaged zip directory at entry %1").arg(nIndex);
}

}  // namespace

bool ZipArchive::Open(const QString& strZipFile, QString& strError)
{
    // The object can be reused: old entries and the old file go first, as QFile takes a new name
    // only while closed.
    m_entries.clear();
    m_file.close();
    m_file.setFileName(strZipFile);
    if (!m_file.open(QIODevice::ReadOnly)) {
        strError = QStringLiteral("cannot open %1: %2").arg(strZipFile, m_file.errorString());
        return false;
    }
    return ReadDirectory(strError);
}

bool ZipArchive::ReadDirectory(QString& strError)
{
    const qint64 nFileSize = m_file.size();
    // 22 bytes plus a comment of at most 65535 make 65557, so that much of the tail is enough to
    // find the record; a smaller file is read whole.
    const qint64 nTailSize = qMin<qint64>(nFileSize, kEndRecordSize + kMaxCommentSize);
    m_file.seek(nFileSize - nTailSize);
    const QByteArray tail = m_file.read(nTailSize);
    const int nEnd = tail.lastIndexOf(kEndSignature);
    if (nEnd < 0 || nEnd + kEndRecordSize > tail.size()) {
        strError = QStringLiteral("no zip archive: the end of its directory is missing");
        return false;
    }
    const quint16 nEntries = Read16(tail, nEnd + 10);
    const quint32 nDirSize = Read32(tail, nEnd + 12);
    const quint32 nDirOffset = Read32(tail, nEnd + 16);
    // All ones is how zip64 marks a value kept elsewhere. The sum is made in 64 bits because in 32
    // bits 0xFFFFFFF0 + 0x20 would wrap to 0x10 and pass the check.
    if (nEntries == 0xFFFF || nDirOffset == 0xFFFFFFFFu || qint64(nDirOffset) + nDirSize > nFileSize) {
        strError = QStringLiteral("unsupported or damaged zip directory");
        return false;
    }
    m_file.seek(nDirOffset);
    const QByteArray dir = m_file.read(nDirSize);
    int nPos = 0;
    for (int i = 0; i < nEntries; ++i) {
        if (nPos + kEntryHeaderSize > dir.size() || dir.mid(nPos, 4) != kEntrySignature) {
            strError = DamagedEntry(i);
            return false;
        }
        const int nNameSize = Read16(dir, nPos + 28);
        // Name, extra field and comment follow the fixed part: a 5-byte name, 9 extra bytes and no
        // comment make 46 + 5 + 9 = 60, the step to the next record.
        const int nRecordSize = kEntryHeaderSize + nNameSize + Read16(dir, nPos + 30) + Read16(dir, nPos + 32);
        if (nPos + nRecordSize > dir.size()) {
            strError = DamagedEntry(i);
            return false;
        }
        Entry entry;
        const quint16 nFlags = Read16(dir, nPos + 8);
        const QByteArray name = dir.mid(nPos + kEntryHeaderSize, nNameSize);
        // Without the flag the archive does not say UTF-8, so the system's local encoding is
        // assumed.
        entry.strName = (nFlags & kFlagUtf8Name) ? QString::fromUtf8(name) : QString::fromLocal8Bit(name);
        entry.nNameBytes = nNameSize;
        entry.bEncrypted = nFlags & kFlagEncrypted;
        entry.nMethod = Read16(dir, nPos + 10);
        entry.nCrc = Read32(dir, nPos + 16);
        entry.nPackedSize = Read32(dir, nPos + 20);
        entry.nSize = Read32(dir, nPos + 24);
        entry.nLocalOffset = Read32(dir, nPos + 42);
        const quint32 nAttributes = Read32(dir, nPos + 38);
        // The upper byte at offset 4 is the host system. For a Unix host the attributes' upper
        // half is a file mode: 0100644 masks to 0100000, a regular file, and 0120777 to 0120000, a
        // link. For other hosts the type stays 0, meaning unknown.
        const quint32 nUnixType = (Read16(dir, nPos + 4) >> 8) == kHostUnix ? (nAttributes >> 16) & kUnixTypeMask : 0;
        // One of the three signs is enough, since archivers differ in which they set.
        entry.bDir = name.endsWith('/') || nUnixType == kUnixDir || (nAttributes & kDosDir);
        // Directories and entries of unknown type pass as plain too.
        entry.bPlainFile = nUnixType == 0 || nUnixType == kUnixFile || nUnixType == kUnixDir;
        if (entry.nPackedSize == 0xFFFFFFFFu || entry.nSize == 0xFFFFFFFFu) {
            strError = QStringLiteral("unsupported or damaged zip directory");
            return false;
        }
        m_entries.append(entry);
        nPos += nRecordSize;
    }
    return true;
}

bool ZipArchive::SeekData(const Entry& entry, QString& strError)
{
    QByteArray header;
    if (m_file.seek(entry.nLocalOffset))
        header = m_file.read(kLocalHeaderSize);
    if (header.size() != kLocalHeaderSize || !header.startsWith(kLocalSignature)) {
        strError = QStringLiteral("entry \"%1\" is damaged: its header is missing").arg(entry.strName);
        return false;
    }
    // The lengths are taken from the local header, as its extra field may differ in size from the
    // directory's. With the header at 100, a 5-byte name and no extra field, the data starts at
    // 135.
    const qint64 nData = entry.nLocalOffset + kLocalHeaderSize + Read16(header, 26) + Read16(header, 28);
    if (nData + entry.nPackedSize > m_file.size() || !m_file.seek(nData)) {
        strError = QStringLiteral("entry \"%1\" is damaged: its data lies past the end of the archive")
                       .arg(entry.strName);
        return false;
    }
    return true;
}

bool ZipArchive::Extract(const Entry& entry, qint64 nMaxBytes, const Sink& sink, QString& strError)
{
    if (entry.bEncrypted) {
        strError = QStringLiteral("entry \"%1\" is encrypted").arg(entry.strName);
        return false;
    }
    if (entry.nMethod != kMethodStored && entry.nMethod != kMethodDeflated) {
        strError = QStringLiteral("entry \"%1\" uses compression method %2, which cannot be unpacked")
                       .arg(entry.strName)
                       .arg(entry.nMethod);
        return false;
    }
    if (!SeekData(entry, strError))
        return false;

    z_stream stream{};
    // Negative window bits make zlib expect raw deflate data without its own header and trailer,
    // which is how zip holds it.
    if (entry.nMethod == kMethodDeflated && inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        strError = QStringLiteral("cannot inflate entry \"%1\"").arg(entry.strName);
        return false;
    }
    // Runs inflateEnd on every return below. A stored entry gets a null pointer, for which
    // unique_ptr calls no deleter.
    const std::unique_ptr<z_stream, void (*)(z_stream*)> streamEnd(
        entry.nMethod == kMethodDeflated ? &stream : nullptr, [](z_stream* pStream) { inflateEnd(pStream); });

    QByteArray packed;
    QByteArray block(kBlockBytes, Qt::Uninitialized);
    qint64 nPackedLeft = entry.nPackedSize;
    qint64 nProduced = 0;
    uLong nCrc = crc32(0, nullptr, 0);
    bool bEnded = false;
    bool bBlockFull = false;   // inflate may hold more output before it needs input
    while (!bEnded) {
        if (stream.avail_in == 0 && !bBlockFull) {
            // A stored entry is done when its packed bytes run out, but a deflated one has to
            // reach its own end mark first.
            if (nPackedLeft == 0) {
                if (entry.nMethod == kMethodStored)
                    break;
                strError = QStringLiteral("entry \"%1\" is damaged: its data ends early").arg(entry.strName);
                return false;
            }
            packed = m_file.read(qMin(kBlockBytes, nPackedLeft));
            if (packed.isEmpty()) {
                strError = QStringLiteral("cannot read entry \"%1\": %2").arg(entry.strName, m_file.errorString());
                return false;
            }
            nPackedLeft -= packed.size();
            stream.next_in = reinterpret_cast<Bytef*>(packed.data());
            stream.avail_in = static_cast<uInt>(packed.size());
        }
        const char* pOut = packed.constData();
        qint64 nOut = stream.avail_in;
        if (entry.nMethod == kMethodStored) {
            // The whole read buffer goes to the sink as it is; marking it used makes the next turn
            // read again.
            stream.avail_in = 0;
        } else {
            stream.next_out = reinterpret_cast<Bytef*>(block.data());
            stream.avail_out = static_cast<uInt>(block.size());
            const int nResult = inflate(&stream, Z_NO_FLUSH);
            // Z_BUF_ERROR is no damage: it comes when the previous block was filled exactly and
            // nothing was pending. The output block then stays empty, bBlockFull turns false and
            // the next turn reads input.
            if (nResult != Z_OK && nResult != Z_STREAM_END && nResult != Z_BUF_ERROR) {
                strError = QStringLiteral("entry \"%1\" is damaged: %2")
                               .arg(entry.strName, QString::fromLatin1(stream.msg ? stream.msg : "bad data"));
                return false;
            }
            bEnded = nResult == Z_STREAM_END;
            bBlockFull = stream.avail_out == 0;
            pOut = block.constData();
            nOut = block.size() - stream.avail_out;
        }
        nProduced += nOut;
        // Tested before the sink gets the block: with a limit of 100000 a first block of 65536
        // bytes passes, and a second full one, at 131072, is refused whole.
        if (nProduced > nMaxBytes) {
            strError = nProduced > entry.nSize
                ? QStringLiteral("entry \"%1\" holds more than its stated %2 bytes").arg(entry.strName).arg(entry.nSize)
                : QStringLiteral("entry \"%1\" is too large (more than %2 bytes)").arg(entry.strName).arg(nMaxBytes);
            return false;
        }
        nCrc = crc32(nCrc, reinterpret_cast<const Bytef*>(pOut), static_cast<uInt>(nOut));
        if (nOut > 0 && !sink(pOut, nOut, strError))
            return false;
    }
    // Size and checksum are known only after the last block went out, so the caller must discard
    // what its sink collected when the result is false.
    if (nProduced != entry.nSize) {
        strError = QStringLiteral("entry \"%1\" holds %2 bytes, not its stated %3")
                       .arg(entry.strName)
                       .arg(nProduced)
                       .arg(entry.nSize);
        return false;
    }
    if (nCrc != entry.nCrc) {
        strError = QStringLiteral("entry \"%1\" is damaged: its checksum differs").arg(entry.strName);
        return false;
    }
    return true;
}
