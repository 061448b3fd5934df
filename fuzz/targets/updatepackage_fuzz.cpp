// Fuzz target "updatepackage": an update package (a zip archive) unpacked by
// the update client's checks into a fresh folder.
//
// The input is the archive itself. It is written as pkg.zip into a fresh
// folder "update" below a fresh root, and unpacked into that folder, as the
// update client does. Afterwards:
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

#include <cstdio>
#include <cstdlib>

namespace {

const size_t kMaxPackageInputBytes = 256 * 1024;
const QString kFolderName = QStringLiteral("update");
const QString kPackageName = QStringLiteral("pkg.zip");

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

}  // namespace

VOG_FUZZ_TARGET(updatepackage)(const uint8_t* data, size_t size)
{
    if (size > kMaxPackageInputBytes)
        return 0;
    vog::fuzz::EnsureApplication();
    const QString strRoot = vog::fuzz::TempDir() + QStringLiteral("/updatepackage");
    QDir(strRoot).removeRecursively();
    const QString strFolder = strRoot + QLatin1Char('/') + kFolderName;
    const QString strPackage = strFolder + QLatin1Char('/') + kPackageName;
    if (!QDir().mkpath(strFolder))
        Fail("cannot make the folder", strFolder);
    QFile package(strPackage);
    if (!package.open(QIODevice::WriteOnly)
        || package.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
        Fail("cannot write the package", strPackage);
    package.close();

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
    return 0;
}
