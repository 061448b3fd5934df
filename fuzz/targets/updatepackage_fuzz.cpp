// Fuzz target "updatepackage": an update package (a zip archive) unpacked by
// the update client's checks into a fresh folder.
//
// The input is the archive itself. It is written as pkg.zip into a fresh
// folder "update" below a fresh root, and unpacked into that folder, as the
// update client does; then the same again with every name of its directory
// stretched, each part of a name repeated 85 times (a part of three bytes
// becomes 255 bytes long, the most a file system takes, one of four 340), as
// mutations rarely make a name of hundreds of bytes. After each unpack:
//   - the root holds nothing but the folder: no entry went beside it;
//   - the process's current folder holds what it held before;
//   - no place outside the folder that an entry name points at (an absolute
//     name, a name with ".." steps) has come into being;
//   - a refused package wrote nothing: the folder holds the archive alone;
//   - an unpacked package wrote every file entry with its stated size.
// Any of these failing aborts.

#include "fuzztarget.h"

#include "UpdatePackage.h"
#include "ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtEndian>

#include <cstdio>
#include <cstdlib>

namespace {

const size_t kMaxPackageInputBytes = 256 * 1024;
const QString kFolderName = QStringLiteral("update");
const QString kPackageName = QStringLiteral("pkg.zip");
const int kStretch = 85;
// A larger directory is not stretched: what matters is a name at the file
// system's limits, not how many there are, and a stretched directory is 85
// times as large.
const qint64 kMaxStretchedDirBytes = 16 * 1024;
// The zip records the stretching reads and writes.
const QByteArray kEndSignature("PK\x05\x06", 4);
const QByteArray kEntrySignature("PK\x01\x02", 4);
const int kEndRecordSize = 22;
const int kEntryHeaderSize = 46;

// Small limits: a few kilobytes of input can state or inflate to gigabytes,
// and the checks are the same at any size.
UpdatePackage::Limits SmallLimits()
{
    UpdatePackage::Limits limits;
    limits.nMaxEntryBytes = 1 << 20;
    limits.nMaxTotalBytes = 4 << 20;
    return limits;
}

[[noreturn]] void Fail(const char* szWhat, const QString& strDetail = QString())
{
    std::fprintf(stderr, "updatepackage: %s %s\n", szWhat, qPrintable(strDetail));
    std::abort();
}

// Places outside the folder that entry names point at, each with whether it
// exists now.
QList<QPair<QString, bool>> OutsidePlaces(const QVector<ZipArchive::Entry>& entries, const QString& strFolder)
{
    QList<QPair<QString, bool>> places;
    for (const ZipArchive::Entry& entry : entries) {
        const QString strPath = QDir::cleanPath(QDir::isAbsolutePath(entry.strName)
                                                    ? entry.strName
                                                    : strFolder + QLatin1Char('/') + entry.strName);
        if (strPath != strFolder && !strPath.startsWith(strFolder + QLatin1Char('/')))
            places.append({strPath, QFileInfo::exists(strPath)});
    }
    return places;
}

QStringList Listing(const QString& strFolder)
{
    return QDir(strFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

void CheckWritten(const QVector<ZipArchive::Entry>& entries, const QString& strFolder)
{
    for (const ZipArchive::Entry& entry : entries) {
        if (entry.bDir)
            continue;
        const QFileInfo written(strFolder + QLatin1Char('/') + QDir::cleanPath(entry.strName));
        if (!written.isFile() || written.size() != entry.nSize)
            Fail("an unpacked package lacks a file entry or holds it at another size:", entry.strName);
    }
}

// Little-endian fields of the zip records, written in place.
void Set16(QByteArray& bytes, int nPos, quint16 nValue)
{
    bytes[nPos] = static_cast<char>(nValue & 0xFF);
    bytes[nPos + 1] = static_cast<char>(nValue >> 8);
}

void Set32(QByteArray& bytes, int nPos, quint32 nValue)
{
    Set16(bytes, nPos, static_cast<quint16>(nValue & 0xFFFF));
    Set16(bytes, nPos + 2, static_cast<quint16>(nValue >> 16));
}

// Every part of the name repeated kStretch times; "." and ".." stay, so names
// that step out of the folder still do.
QByteArray StretchedName(const QByteArray& name)
{
    QList<QByteArray> parts = name.split('/');
    for (QByteArray& part : parts) {
        if (part != "." && part != "..")
            part = part.repeated(kStretch);
    }
    return parts.join('/');
}

// The archive with the names of its directory stretched; the entries' own
// headers and data stay where they were, which is all the client reads of
// them besides the directory. Empty when there is no directory to stretch.
QByteArray WithStretchedNames(const QByteArray& zip)
{
    const int nEnd = zip.lastIndexOf(kEndSignature);
    if (nEnd < 0 || nEnd + kEndRecordSize > zip.size())
        return QByteArray();
    const int nEntries = qFromLittleEndian<quint16>(zip.constData() + nEnd + 10);
    const qint64 nDirSize = qFromLittleEndian<quint32>(zip.constData() + nEnd + 12);
    const qint64 nDirOffset = qFromLittleEndian<quint32>(zip.constData() + nEnd + 16);
    if (nEntries == 0 || nDirSize > kMaxStretchedDirBytes || nDirOffset + nDirSize > nEnd)
        return QByteArray();
    QByteArray dir;
    int nPos = static_cast<int>(nDirOffset);
    for (int i = 0; i < nEntries; ++i) {
        if (nPos + kEntryHeaderSize > nDirOffset + nDirSize || zip.mid(nPos, 4) != kEntrySignature)
            return QByteArray();
        const int nNameSize = qFromLittleEndian<quint16>(zip.constData() + nPos + 28);
        const int nMoreSize = qFromLittleEndian<quint16>(zip.constData() + nPos + 30)
                              + qFromLittleEndian<quint16>(zip.constData() + nPos + 32);
        if (nPos + kEntryHeaderSize + nNameSize + nMoreSize > nDirOffset + nDirSize)
            return QByteArray();
        const QByteArray name = StretchedName(zip.mid(nPos + kEntryHeaderSize, nNameSize));
        if (name.size() > 0xFFFF)
            return QByteArray();
        QByteArray header = zip.mid(nPos, kEntryHeaderSize);
        Set16(header, 28, static_cast<quint16>(name.size()));
        dir += header + name + zip.mid(nPos + kEntryHeaderSize + nNameSize, nMoreSize);
        nPos += kEntryHeaderSize + nNameSize + nMoreSize;
    }
    QByteArray end = zip.mid(nEnd, kEndRecordSize);
    Set32(end, 12, static_cast<quint32>(dir.size()));
    Set16(end, 20, 0);   // the archive's comment is left out
    return zip.left(static_cast<int>(nDirOffset)) + dir + end;
}

// Unpacks the package as the update client does and checks what it left.
void UnpackAndCheck(const QByteArray& package)
{
    const QString strRoot = vog::fuzz::TempDir() + QStringLiteral("/updatepackage");
    QDir(strRoot).removeRecursively();
    const QString strFolder = strRoot + QLatin1Char('/') + kFolderName;
    const QString strPackage = strFolder + QLatin1Char('/') + kPackageName;
    if (!QDir().mkpath(strFolder))
        Fail("cannot make the folder", strFolder);
    QFile file(strPackage);
    if (!file.open(QIODevice::WriteOnly) || file.write(package) != package.size())
        Fail("cannot write the package", strPackage);
    file.close();

    ZipArchive archive;
    QString strError;
    const QVector<ZipArchive::Entry> entries = archive.Open(strPackage, strError) ? archive.Entries()
                                                                                  : QVector<ZipArchive::Entry>();
    const QList<QPair<QString, bool>> outside = OutsidePlaces(entries, strFolder);

    const QStringList current = Listing(QDir::currentPath());
    const bool bUnpacked = UpdatePackage(SmallLimits()).Unpack(strPackage, strFolder, strError);
    if (Listing(QDir::currentPath()) != current)
        Fail("something was written into the current folder:", Listing(QDir::currentPath()).join(QLatin1Char(' ')));

    if (Listing(strRoot) != QStringList{kFolderName})
        Fail("something was written beside the folder:", Listing(strRoot).join(QLatin1Char(' ')));
    for (const auto& place : outside) {
        if (!place.second && QFileInfo::exists(place.first))
            Fail("an entry was written outside the folder:", place.first);
    }
    if (!bUnpacked && Listing(strFolder) != QStringList{kPackageName})
        Fail("a refused package wrote entries:", strError);
    if (bUnpacked)
        CheckWritten(entries, strFolder);
    QDir(strRoot).removeRecursively();
}

}  // namespace

VOG_FUZZ_TARGET(updatepackage)(const uint8_t* data, size_t size)
{
    if (size > kMaxPackageInputBytes)
        return 0;
    vog::fuzz::EnsureApplication();
    const QByteArray package(reinterpret_cast<const char*>(data), static_cast<int>(size));
    UnpackAndCheck(package);
    const QByteArray stretched = WithStretchedNames(package);
    if (!stretched.isEmpty())
        UnpackAndCheck(stretched);
    return 0;
}
