/*
 * Builds zip archives in memory for tests, byte by byte, so that an archive can also lie about its
 * contents. Small constructors make a ZipEntry, modifiers take one by value and return a changed
 * copy, so calls nest, as in Stating(File(name, data), 10). MakeZip then turns the list into local
 * records, a central directory and an end record. Two further helpers give a hash and a sorted
 * folder listing to compare results with.
 */
#include "updatetestutil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QtEndian>
#include <zlib.h>

namespace UpdateTest {

namespace {

const int kHostUnix = 3;
const quint32 kUnixFile = 0100644;
const quint32 kUnixDir = 0040755;
const quint32 kUnixLink = 0120777;
const quint16 kFlagUtf8Name = 0x0800;

void Put16(QByteArray& out, quint16 nValue)
{
    char bytes[2];
    qToLittleEndian(nValue, bytes);
    out.append(bytes, 2);
}

void Put32(QByteArray& out, quint32 nValue)
{
    char bytes[4];
    qToLittleEndian(nValue, bytes);
    out.append(bytes, 4);
}

// Raw deflate data (no zlib header), ended with the flush given: Z_FINISH
// ends the stream, Z_FULL_FLUSH leaves it open and refers to nothing before.
QByteArray Deflate(const QByteArray& data, int nFlush)
{
    z_stream stream{};
    // Negative window bits select raw deflate, the form zip entries hold.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // One deflate call has to take all the input, so the buffer is sized for the worst case, with
    // spare room for the flush marker.
    QByteArray out(int(deflateBound(&stream, data.size())) + 64, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, nFlush);
    out.truncate(int(stream.total_out));
    deflateEnd(&stream);
    return out;
}

ZipEntry Entry(const QString& strName, const QByteArray& data, ZipEntry::Kind emKind)
{
    ZipEntry entry;
    entry.strName = strName;
    entry.data = data;
    entry.emKind = emKind;
    return entry;
}

}  // namespace

ZipEntry File(const QString& strName, const QByteArray& data)
{
    return Entry(strName, data, ZipEntry::File);
}

ZipEntry Dir(const QString& strName)
{
    return Entry(strName, QByteArray(), ZipEntry::Dir);
}

ZipEntry Link(const QString& strName, const QString& strTarget)
{
    return Entry(strName, strTarget.toUtf8(), ZipEntry::Link);
}

ZipEntry Bomb(const QString& strName, qint64 nSize)
{
    // The block size is 16 MiB. nSize must be a multiple of it, or the loop would pack more zeros
    // than nTrueSize says.
    const int kBlock = 16 << 20;
    Q_ASSERT(nSize % kBlock == 0);
    // A full flush ends on a byte boundary and resets the history, so copies of the block can be
    // joined and each still decodes: 64 MiB takes four copies.
    const QByteArray block = Deflate(QByteArray(kBlock, '\0'), Z_FULL_FLUSH);
    ZipEntry entry = File(strName, QByteArray());
    for (qint64 n = 0; n < nSize; n += kBlock)
        entry.packed += block;
    // Adds the final block, without which the stream would never end.
    entry.packed += Deflate(QByteArray(), Z_FINISH);
    entry.nTrueSize = nSize;
    return entry;
}

ZipEntry Stating(ZipEntry entry, qint64 nStatedSize)
{
    entry.nStatedSize = nStatedSize;
    return entry;
}

ZipEntry Truncated(ZipEntry entry)
{
    const QByteArray packed = Deflate(entry.data, Z_FINISH);
    // Even empty data deflates to two bytes, so the half is not empty and MakeZip won't deflate
    // data afresh.
    entry.packed = packed.left(packed.size() / 2);
    entry.nTrueSize = entry.data.size();
    return entry;
}

ZipEntry BrokenData(const QString& strName)
{
    ZipEntry entry = File(strName, QByteArray());
    // A first block of the reserved type 3.
    entry.packed = QByteArray(4, '\xff');
    return entry;
}

ZipEntry Stored(ZipEntry entry)
{
    entry.bStored = true;
    return entry;
}

ZipEntry WrongChecksum(ZipEntry entry)
{
    entry.bWrongChecksum = true;
    return entry;
}

QByteArray MakeZip(const QList<ZipEntry>& entries)
{
    QByteArray zip;
    QByteArray directory;
    for (const ZipEntry& entry : entries) {
        QString strName = entry.strName;
        if (entry.emKind == ZipEntry::Dir && !strName.endsWith(QLatin1Char('/')))
            strName += QLatin1Char('/');
        const QByteArray name = strName.toUtf8();
        const bool bDeflated = entry.emKind == ZipEntry::File && !entry.bStored;
        // Packed bytes given by the entry win. Otherwise files are deflated, while stored files,
        // folders and link targets go in unchanged under method 0.
        const QByteArray packed =
            !entry.packed.isEmpty() ? entry.packed : bDeflated ? Deflate(entry.data, Z_FINISH) : entry.data;
        quint32 nCrc = quint32(crc32(0, reinterpret_cast<const Bytef*>(entry.data.constData()), uInt(entry.data.size())));
        if (entry.bWrongChecksum)
            nCrc ^= 1;
        const qint64 nTrueSize = entry.nTrueSize >= 0 ? entry.nTrueSize : entry.data.size();
        // The stated size goes into both headers. The fields have 32 bits, so 4294967296 would be
        // written as 0.
        const quint32 nSize = quint32(entry.nStatedSize >= 0 ? entry.nStatedSize : nTrueSize);
        const quint32 nMode = entry.emKind == ZipEntry::Dir ? kUnixDir : entry.emKind == ZipEntry::Link ? kUnixLink : kUnixFile;

        // Fields shared by the local header and the directory record, from
        // "version needed" to the name length.
        QByteArray common;
        Put16(common, 20);
        Put16(common, kFlagUtf8Name);
        Put16(common, bDeflated ? 8 : 0);
        Put32(common, 0);   // time and date
        Put32(common, nCrc);
        Put32(common, quint32(packed.size()));
        Put32(common, nSize);
        // Counts UTF-8 bytes, not characters.
        Put16(common, quint16(name.size()));
        Put16(common, 0);   // extra field

        // Must be read before the record is appended. A stored 3-byte file named "a" takes 30 + 1
        // + 3 bytes, so the next entry starts at 34.
        const quint32 nOffset = quint32(zip.size());
        zip += QByteArray("PK\x03\x04", 4) + common + name + packed;

        directory += QByteArray("PK\x01\x02", 4);
        Put16(directory, (kHostUnix << 8) | 20);
        directory += common;
        Put16(directory, 0);   // comment
        Put16(directory, 0);   // disk
        Put16(directory, 0);   // internal attributes
        // The Unix mode sits in the upper half of the external attributes: 0100644 is 0x81A4,
        // giving 0x81A40000. This is what marks an entry as a link.
        Put32(directory, nMode << 16);
        Put32(directory, nOffset);
        directory += name;
    }
    const quint32 nDirOffset = quint32(zip.size());
    zip += directory;
    // The end record closes the archive; for an empty list it is the whole output, 22 bytes.
    zip += QByteArray("PK\x05\x06", 4);
    Put16(zip, 0);
    Put16(zip, 0);
    Put16(zip, quint16(entries.size()));
    Put16(zip, quint16(entries.size()));
    Put32(zip, quint32(directory.size()));
    Put32(zip, nDirOffset);
    Put16(zip, 0);
    return zip;
}

QString Md5(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QStringList Tree(const QString& strFolder)
{
    QStringList paths;
    const QDir root(strFolder);
    // Hidden adds dot files, and System adds links whose target is missing, so neither escapes the
    // listing.
    QDirIterator it(strFolder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << root.relativeFilePath(it.next());
    // The iterator promises no order, so sorting makes lists comparable.
    paths.sort();
    return paths;
}

}  // namespace UpdateTest
