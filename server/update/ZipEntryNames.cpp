/*
 * Collects the raw name bytes of a zip file's entries by walking its central directory, without
 * looking at the entries' data. The end record, searched for backwards from the file's end, gives
 * the directory's place, size and entry count; each record's length then leads to the next.
 */
#include "ZipEntryNames.h"

#include <QFile>
#include <QtEndian>

namespace {

const QByteArray kEndSignature("PK\x05\x06", 4);
const QByteArray kEntrySignature("PK\x01\x02", 4);
const int kEndRecordSize = 22;
const int kMaxCommentSize = 0xFFFF;
const int kEntryHeaderSize = 46;

quint16 Read16(const QByteArray& data, int nPos)
{
    return qFromLittleEndian<quint16>(data.constData() + nPos);
}

quint32 Read32(const QByteArray& data, int nPos)
{
    return qFromLittleEndian<quint32>(data.constData() + nPos);
}

}  // namespace

bool ZipEntryNames::Read(const QString& strZipFile, QVector<QByteArray>& names, QString& strError)
{
    // A directory damaged halfway leaves the names before the damage in the list, so it is
    // complete only when the result is true.
    names.clear();
    QFile file(strZipFile);
    if (!file.open(QIODevice::ReadOnly)) {
        strError = QStringLiteral("cannot open %1: %2").arg(strZipFile, file.errorString());
        return false;
    }
    const qint64 nFileSize = file.size();
    const qint64 nTailSize = qMin<qint64>(nFileSize, kEndRecordSize + kMaxCommentSize);
    file.seek(nFileSize - nTailSize);
    const QByteArray tail = file.read(nTailSize);
    const int nEnd = tail.lastIndexOf(kEndSignature);
    if (nEnd < 0 || nEnd + kEndRecordSize > tail.size()) {
        strError = QStringLiteral("no zip archive: the end of its directory is missing");
        return false;
    }
    const quint16 nEntries = Read16(tail, nEnd + 10);
    const quint32 nDirSize = Read32(tail, nEnd + 12);
    const quint32 nDirOffset = Read32(tail, nEnd + 16);
    // The count 0xFFFF is zip64's marker, so an archive of exactly 65535 entries is refused as
    // well.
    if (nEntries == 0xFFFF || nDirOffset == 0xFFFFFFFFu || qint64(nDirOffset) + nDirSize > nFileSize) {
        strError = QStringLiteral("unsupported or damaged zip directory");
        return false;
    }
    file.seek(nDirOffset);
    const QByteArray dir = file.read(nDirSize);
    int nPos = 0;
    for (int i = 0; i < nEntries; ++i) {
        // The size test comes first, so that the fixed fields read below lie within dir.
        if (nPos + kEntryHeaderSize > dir.size() || dir.mid(nPos, 4) != kEntrySignature) {
            strError = QStringLiteral("damaged zip directory at entry %1").arg(i);
            return false;
        }
        const int nNameSize = Read16(dir, nPos + 28);
        const int nRecordSize = kEntryHeaderSize + nNameSize + Read16(dir, nPos + 30) + Read16(dir, nPos + 32);
        if (nPos + nRecordSize > dir.size()) {
            strError = QStringLiteral("damaged zip directory at entry %1").arg(i);
            return false;
        }
        names.append(dir.mid(nPos + kEntryHeaderSize, nNameSize));
        // Steps over extra field and comment too: a 5-byte name with 4 extra bytes moves on by 46
        // + 5 + 4 = 55.
        nPos += nRecordSize;
    }
    return true;
}
