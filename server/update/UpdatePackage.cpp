#include "UpdatePackage.h"

#include "ZipArchive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QVector>
#include <QtDebug>

#include <climits>

namespace {

// One entry that passed the checks, and where it goes below the folder.
struct Entry
{
    ZipArchive::Entry zip;
    QString strRelative;
};

// A refusal names at most this many characters of an entry name.
const int kNamedCharacters = 60;
// What the file systems take: a name in a folder, and a whole path as the
// file calls take it (its closing NUL byte included).
const int kMaxPartBytes = NAME_MAX;
const int kMaxPathBytes = PATH_MAX - 1;

QString ShortName(const QString& strName)
{
    return strName.size() <= kNamedCharacters ? strName : strName.left(kNamedCharacters) + QStringLiteral("…");
}

// The folders an entry makes below the root, itself counted when it is a
// folder: "a/b/f" and "a/b/" are two deep. Empty and "." steps make none.
int FolderDepth(const ZipArchive::Entry& zip)
{
    int nSteps = 0;
    for (const QStringRef& step : zip.strName.splitRef(QLatin1Char('/'), Qt::SkipEmptyParts))
        nSteps += step != QLatin1String(".");
    return zip.bDir ? nSteps : qMax(0, nSteps - 1);
}

// Every name is bounded before anything else is done with it: the later
// checks walk a name's folders, so that their cost grows with its length
// times its depth.
bool CheckNameBounds(const QVector<ZipArchive::Entry>& zips, const UpdatePackage::Limits& limits,
                     QString& strError)
{
    for (const ZipArchive::Entry& zip : zips) {
        if (zip.nNameBytes > limits.nMaxNameBytes) {
            strError = QStringLiteral("entry name \"%1\" is %2 bytes long, more than %3")
                           .arg(ShortName(zip.strName))
                           .arg(zip.nNameBytes)
                           .arg(limits.nMaxNameBytes);
            return false;
        }
        const int nDepth = FolderDepth(zip);
        if (nDepth > limits.nMaxNameDepth) {
            strError = QStringLiteral("entry name \"%1\" is %2 folders deep, more than %3")
                           .arg(ShortName(zip.strName))
                           .arg(nDepth)
                           .arg(limits.nMaxNameDepth);
            return false;
        }
    }
    return true;
}

// The folder a cleaned relative path lies in; empty for the root.
QString ParentOf(const QString& strRelative)
{
    const int nSlash = strRelative.lastIndexOf(QLatin1Char('/'));
    return nSlash < 0 ? QString() : strRelative.left(nSlash);
}

// The reason an entry name cannot be written below the folder, or empty.
QString NameProblem(const QString& strName)
{
    if (strName.isEmpty())
        return QStringLiteral("an entry without a name");
    if (strName.startsWith(QLatin1Char('/')))
        return QStringLiteral("absolute entry name \"%1\"").arg(strName);
    if (strName.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return QStringLiteral("entry name \"%1\" leaves its folder").arg(strName);
    return QString();
}

// Where a cleaned relative name goes below the root. Not QDir::filePath: it
// takes a name beginning with ":" for one of Qt's resources and gives it back
// as it is, which the file functions then place in the current folder.
QString PlaceBelow(const QDir& root, const QString& strRelative)
{
    return root.path() + QLatin1Char('/') + strRelative;
}

// The reason the file system cannot hold a cleaned relative name below the
// root, or empty. Found while checking: a name that failed only when its turn
// to be written came would leave the entries before it on the disk.
QString FileSystemProblem(const QString& strName, const QString& strRelative, const QDir& root)
{
    for (const QStringRef& part : strRelative.splitRef(QLatin1Char('/'))) {
        const int nBytes = QFile::encodeName(part.toString()).size();
        if (nBytes > kMaxPartBytes) {
            return QStringLiteral("entry name \"%1\" has a part of %2 bytes, more than %3")
                .arg(ShortName(strName))
                .arg(nBytes)
                .arg(kMaxPartBytes);
        }
    }
    const int nPathBytes = QFile::encodeName(PlaceBelow(root, strRelative)).size();
    if (nPathBytes > kMaxPathBytes) {
        return QStringLiteral("entry name \"%1\" makes a path of %2 bytes, more than %3")
            .arg(ShortName(strName))
            .arg(nPathBytes)
            .arg(kMaxPathBytes);
    }
    return QString();
}

// Every look at a path on the disk during an unpack, counted: a folder is
// looked at once, however many entries lie below it, so the looks grow with
// the entries, not with the entries times their depth.
class DiskLooks
{
public:
    QFileInfo At(const QString& strPath)
    {
        ++m_nCount;
        return QFileInfo(strPath);
    }
    bool InsideFolder(const QString& strPath, const QString& strFolder)
    {
        const QString strCanonical = At(strPath).canonicalFilePath();
        return !strCanonical.isEmpty()
               && (strCanonical == strFolder || strCanonical.startsWith(strFolder + QLatin1Char('/')));
    }
    int Count() const { return m_nCount; }

private:
    int m_nCount = 0;
};

// Whether entries can be written where they go: a file that exists is never
// replaced, and the nearest folder that exists on the way must be a folder
// inside the root. Nothing is written while entries are checked, so a folder
// found fine is remembered: each is looked at on the disk once, however many
// entries lie below it.
class PlaceCheck
{
public:
    PlaceCheck(const QDir& root, DiskLooks& looks) : m_root(root), m_looks(looks) {}

    // The reason the entry cannot be written where it goes, or empty.
    QString Problem(const Entry& entry)
    {
        const QFileInfo target = m_looks.At(PlaceBelow(m_root, entry.strRelative));
        if (!entry.zip.bDir && (target.exists() || target.isSymLink()))
            return QStringLiteral("cannot write entry \"%1\": File exists").arg(entry.zip.strName);
        QStringList missing;   // folders on the way that do not exist yet
        QString strFolder = entry.zip.bDir ? entry.strRelative : ParentOf(entry.strRelative);
        while (!strFolder.isEmpty() && !m_fine.contains(strFolder)) {
            const QFileInfo folder = m_looks.At(PlaceBelow(m_root, strFolder));
            if (folder.exists() || folder.isSymLink()) {
                if (!folder.isDir() || !m_looks.InsideFolder(folder.filePath(), m_root.path()))
                    return QStringLiteral("cannot make the folder of entry \"%1\"").arg(entry.zip.strName);
                m_fine.insert(strFolder);
                break;
            }
            missing.append(strFolder);
            strFolder = ParentOf(strFolder);
        }
        for (const QString& strMissing : missing)
            m_fine.insert(strMissing);
        return QString();
    }

private:
    const QDir& m_root;
    DiskLooks& m_looks;
    QSet<QString> m_fine;   // relative to the root
};

bool CheckEntries(const ZipArchive& archive, const QDir& root, const UpdatePackage::Limits& limits,
                  DiskLooks& looks, QVector<Entry>& entries, QString& strError)
{
    PlaceCheck places(root, looks);
    QSet<QString> files;
    QSet<QString> folders;   // each with the folders it lies in
    qint64 nTotal = 0;
    for (const ZipArchive::Entry& zip : archive.Entries()) {
        const QString strProblem = NameProblem(zip.strName);
        if (!strProblem.isEmpty()) {
            strError = strProblem;
            return false;
        }
        if (!zip.bPlainFile) {
            strError = QStringLiteral("entry \"%1\" is no plain file or folder").arg(zip.strName);
            return false;
        }
        const Entry entry{zip, QDir::cleanPath(zip.strName)};
        const QString strFileSystem = FileSystemProblem(zip.strName, entry.strRelative, root);
        if (!strFileSystem.isEmpty()) {
            strError = strFileSystem;
            return false;
        }
        // The stated sizes refuse a package early; the inflated bytes are counted again.
        nTotal += zip.nSize;
        if (zip.nSize > limits.nMaxEntryBytes || nTotal > limits.nMaxTotalBytes) {
            strError = QStringLiteral("entry \"%1\" is too large (%2 bytes)").arg(zip.strName).arg(zip.nSize);
            return false;
        }
        if (files.contains(entry.strRelative) || (zip.bDir && folders.contains(entry.strRelative))) {
            strError = QStringLiteral("entry name \"%1\" appears twice").arg(zip.strName);
            return false;
        }
        (zip.bDir ? folders : files).insert(entry.strRelative);
        // The walk up ends at a folder already known, whose own folders are known as well.
        for (QString strParent = ParentOf(entry.strRelative); !strParent.isEmpty() && !folders.contains(strParent);
             strParent = ParentOf(strParent))
            folders.insert(strParent);
        const QString strPlace = places.Problem(entry);
        if (!strPlace.isEmpty()) {
            strError = strPlace;
            return false;
        }
        entries.append(entry);
    }
    for (const QString& strFile : files) {
        if (folders.contains(strFile)) {
            strError = QStringLiteral("entry \"%1\" is both a file and a folder").arg(strFile);
            return false;
        }
    }
    return true;
}

bool CheckContents(ZipArchive& archive, const UpdatePackage::Limits& limits, const QVector<Entry>& entries,
                   QString& strError)
{
    qint64 nTotal = 0;
    const ZipArchive::Sink count = [&nTotal](const char*, qint64 nSize, QString&) {
        nTotal += nSize;
        return true;
    };
    for (const Entry& entry : entries) {
        const qint64 nMax = qMin(entry.zip.nSize, qMin(limits.nMaxEntryBytes, limits.nMaxTotalBytes - nTotal));
        if (!archive.Extract(entry.zip, nMax, count, strError))
            return false;
    }
    return true;
}

// What an unpack has made, taken away again unless it is kept: a write that
// fails after others (a full disk) leaves nothing of the package behind.
class MadeEntries
{
public:
    MadeEntries(const QDir& root, DiskLooks& looks) : m_root(root), m_looks(looks) {}
    MadeEntries(const MadeEntries&) = delete;
    MadeEntries& operator=(const MadeEntries&) = delete;
    ~MadeEntries()
    {
        if (m_bKept)
            return;
        for (auto it = m_made.crbegin(); it != m_made.crend(); ++it) {
            // What cannot be removed is left: the unpack fails with its own reason either way.
            if (!(m_looks.At(*it).isDir() ? QDir().rmdir(*it) : QFile::remove(*it)))
                qWarning().noquote() << "cannot remove" << *it << "of a package that failed to unpack";
        }
    }

    // The folder below the root, with the folders it lies in; each is looked
    // at on the disk once.
    bool MakeFolder(const QString& strRelative)
    {
        if (strRelative.isEmpty() || m_folders.contains(strRelative))
            return true;
        if (!MakeFolder(ParentOf(strRelative)))
            return false;
        const QString strPath = PlaceBelow(m_root, strRelative);
        if (!m_looks.At(strPath).isDir()) {
            if (!QDir().mkdir(strPath))
                return false;
            m_made.append(strPath);
        }
        m_folders.insert(strRelative);
        return true;
    }
    void AddFile(const QString& strPath) { m_made.append(strPath); }
    void Keep() { m_bKept = true; }

private:
    const QDir& m_root;
    DiskLooks& m_looks;
    QStringList m_made;     // in the order they were made
    QSet<QString> m_folders;   // relative to the root, there already or made
    bool m_bKept = false;
};

bool WriteEntries(ZipArchive& archive, const QDir& root, const QVector<Entry>& entries, DiskLooks& looks,
                  QString& strError)
{
    MadeEntries made(root, looks);
    for (const Entry& entry : entries) {
        const QString strFolder = entry.zip.bDir ? entry.strRelative : ParentOf(entry.strRelative);
        if (!made.MakeFolder(strFolder) || !looks.InsideFolder(PlaceBelow(root, strFolder), root.path())) {
            strError = QStringLiteral("cannot make the folder of entry \"%1\"").arg(entry.zip.strName);
            return false;
        }
        if (entry.zip.bDir)
            continue;
        const QString strTarget = PlaceBelow(root, entry.strRelative);
        QFile file(strTarget);
        const auto cannotWrite = [&file, &entry] {
            return QStringLiteral("cannot write entry \"%1\": %2").arg(entry.zip.strName, file.errorString());
        };
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            strError = cannotWrite();
            return false;
        }
        made.AddFile(strTarget);
        const ZipArchive::Sink write = [&file, &cannotWrite](const char* pData, qint64 nSize, QString& strWriteError) {
            if (file.write(pData, nSize) == nSize)
                return true;
            strWriteError = cannotWrite();
            return false;
        };
        if (!archive.Extract(entry.zip, entry.zip.nSize, write, strError))
            return false;
        file.close();   // what the file still held back is written here, and may fail
        if (file.error() != QFileDevice::NoError) {
            strError = cannotWrite();
            return false;
        }
    }
    made.Keep();
    return true;
}

}  // namespace

bool UpdatePackage::MatchesChecksum(const QByteArray& package, const QString& strMd5, QString& strError)
{
    const QString strActual = QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Md5).toHex());
    if (!strMd5.isEmpty() && strActual.compare(strMd5.trimmed(), Qt::CaseInsensitive) == 0)
        return true;
    strError = QStringLiteral("更新包校验失败：MD5为%1，更新记录为%2。").arg(strActual, strMd5);
    return false;
}

bool UpdatePackage::IsPlainFileName(const QString& strName)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]+$"));
    return plain.match(strName).hasMatch() && strName != QLatin1String(".") && strName != QLatin1String("..");
}

bool UpdatePackage::Unpack(const QString& strZipFile, const QString& strFolder, QString& strError)
{
    m_nPathLooks = 0;
    ZipArchive archive;
    if (!archive.Open(strZipFile, strError) || !CheckNameBounds(archive.Entries(), m_limits, strError))
        return false;
    const QString strRoot = QFileInfo(strFolder).canonicalFilePath();
    if (strRoot.isEmpty()) {
        strError = QStringLiteral("the folder %1 does not exist").arg(strFolder);
        return false;
    }
    const QDir root(strRoot);
    QVector<Entry> entries;
    DiskLooks looks;
    // Every refusal is found before the first write: the names, the kinds and
    // the places first, then every entry inflated and counted, then written.
    const bool bUnpacked = CheckEntries(archive, root, m_limits, looks, entries, strError)
                           && CheckContents(archive, m_limits, entries, strError)
                           && WriteEntries(archive, root, entries, looks, strError);
    m_nPathLooks = looks.Count();
    return bUnpacked;
}

