#include "PrivateFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFiles {

namespace {

constexpr mode_t kOthersBits = S_IRWXG | S_IRWXO;
constexpr mode_t kOthersWriteBits = S_IWGRP | S_IWOTH;
// How often a folder set aside may be found made again by another program
// before the use gives up.
constexpr int kFolderTries = 3;
constexpr int kCopyChunkBytes = 64 * 1024;

// What this process learnt of the file systems it met, and the folders it set aside.
struct Memory {
    QMutex mutex;
    QSet<dev_t> judged;        // devices whose modes were tried
    QSet<dev_t> modeless;      // ... and of those, the ones that keep none
    QStringList setAside;      // folders set aside, not yet taken
};

Memory& Remembered()
{
    static Memory memory;
    return memory;
}

QByteArray PathBytes(const QString& strPath)
{
    return QFile::encodeName(strPath);
}


bool KeepsModes(dev_t device)
{
    QMutexLocker lock(&Remembered().mutex);
    return !Remembered().modeless.contains(device);
}

// Whether a file made 0600 in the folder shows as made: a disk that shows
// every file open to all whatever chmod does (a share mounted with
// file_mode=0777, a FAT disk with umask=000) does not. Tried once per device
// and process; a folder that takes no new file counts as keeping modes.
void JudgeModesOf(const QString& strFolder, dev_t device)
{
    {
        QMutexLocker lock(&Remembered().mutex);
        if (Remembered().judged.contains(device))
            return;
    }
    const QString strProbe = QStringLiteral("%1/.mode-probe-%2-%3")
                                 .arg(strFolder)
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    const int fd = CreateFile(strProbe);
    if (fd < 0)
        return;
    struct stat info {};
    const bool bModeless = ::fchmod(fd, 0600) == 0 && ::fstat(fd, &info) == 0 && (info.st_mode & kOthersBits) != 0;
    ::close(fd);
    ::unlink(PathBytes(strProbe).constData());
    {
        QMutexLocker lock(&Remembered().mutex);
        Remembered().judged.insert(device);
        if (bModeless)
            Remembered().modeless.insert(device);
    }
    if (bModeless)
        qWarning().noquote() << QStringLiteral("The file system of %1 cannot keep files private (a file made 0600 "
                                               "shows mode %2): only their owner is checked there.")
                                    .arg(strFolder, ModeText(info.st_mode));
}

// Why what was found is not the user's to use; empty when it is.
QString RefusalOf(const QString& strPath, const struct stat& info, bool bFolder)
{
    if (bFolder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode))
        return QStringLiteral("%1 is not a %2").arg(strPath, bFolder ? QStringLiteral("folder") : QStringLiteral("regular file"));
    if (info.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to another user (uid %2)").arg(strPath).arg(info.st_uid);
    return QString();
}

// Makes the data written to the folder's names last over a crash.
void SyncFolderOf(const QString& strPath)
{
    const int fd = ::open(PathBytes(QFileInfo(strPath).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;   // the name is in place; only its lasting over a power cut is left to the file system
    ::fsync(fd);
    ::close(fd);
}

// Renames without replacing what is at the new name: false with EEXIST then.
// Where the file system cannot rename so, what is there is looked for first.
bool RenameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    struct stat info {};
    if (::lstat(to.constData(), &info) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

// Moves a folder others could write in aside, whole, so that a fresh one is
// made in its place; false with why.
bool SetAsideOpenFolder(const QString& strFolder, mode_t mode, QString& strError)
{
    QString strKeptAs;
    if (!SetAside(strFolder, QStringLiteral("open"), strKeptAs, strError))
        return false;
    qWarning().noquote() << QStringLiteral("The folder %1 was open to other users (mode %2): what they may have left "
                                           "in it is not used. It is kept as %3, and a new folder is made.")
                                .arg(strFolder, ModeText(mode), strKeptAs);
    QMutexLocker lock(&Remembered().mutex);
    Remembered().setAside << strKeptAs;   // taken by the service, which tells the user
    return true;
}

// Whether the opened folder is the user's to use, as UseFolder says.
enum class Folder { Usable, SetAside, Refused };
Folder JudgeFolder(int fd, const QString& strFolder, QString& strError)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        strError = SystemErrorText(QStringLiteral("cannot read %1").arg(strFolder));
        return Folder::Refused;
    }
    strError = RefusalOf(strFolder, info, true);
    if (!strError.isEmpty())
        return Folder::Refused;
    // Tried whatever the folder's mode: a disk may keep folders' modes and
    // show every file open to all.
    JudgeModesOf(strFolder, info.st_dev);
    if ((info.st_mode & kOthersBits) == 0 || !KeepsModes(info.st_dev))
        return Folder::Usable;
    if ((info.st_mode & kOthersWriteBits) != 0)
        return SetAsideOpenFolder(strFolder, info.st_mode, strError) ? Folder::SetAside : Folder::Refused;
    // Others could look in, never put anything in: taking their rights off is enough.
    if (::fchmod(fd, 0700) != 0) {
        strError = SystemErrorText(QStringLiteral("cannot take other users' rights off %1").arg(strFolder));
        return Folder::Refused;
    }
    qWarning().noquote() << QStringLiteral("%1 was open to other users' reading (mode %2); it is now the user's alone")
                                .arg(strFolder, ModeText(info.st_mode));
    return Folder::Usable;
}

}  // namespace

QString SystemErrorText(const QString& strWhat)
{
    return QStringLiteral("%1: %2").arg(strWhat, QString::fromLocal8Bit(std::strerror(errno)));
}

QString ModeText(mode_t mode)
{
    return QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0'));
}

bool UseFolder(const QString& strFolder, QString& strError)
{
    const QString strParent = QFileInfo(strFolder).absolutePath();
    if (!QDir().mkpath(strParent)) {
        strError = QStringLiteral("cannot create the folder %1").arg(strParent);
        return false;
    }
    const QByteArray path = PathBytes(strFolder);
    for (int nTry = 0; nTry < kFolderTries; ++nTry) {
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
            strError = SystemErrorText(QStringLiteral("cannot create the folder %1").arg(strFolder));
            return false;
        }
        // A link is followed: the folder it leads to is what is judged and used.
        const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            strError = SystemErrorText(QStringLiteral("cannot open the folder %1").arg(strFolder));
            return false;
        }
        const Folder folder = JudgeFolder(fd, strFolder, strError);
        ::close(fd);
        // A folder set aside is made anew at the next turn.
        if (folder != Folder::SetAside)
            return folder == Folder::Usable;
    }
    strError = QStringLiteral("the folder %1 keeps being made open to other users").arg(strFolder);
    return false;
}

QStringList TakeFoldersSetAside()
{
    QMutexLocker lock(&Remembered().mutex);
    QStringList taken;
    taken.swap(Remembered().setAside);
    return taken;
}

int OpenForReading(const QString& strPath)
{
    return ::open(PathBytes(strPath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

bool IsOwnRegularFile(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && IsOwnRegularFile(info);
}

bool IsOwnRegularFile(const struct stat& info)
{
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
           && ((info.st_mode & kOthersWriteBits) == 0 || !KeepsModes(info.st_dev));
}

bool OthersMayUse(const struct stat& info)
{
    return (info.st_mode & kOthersBits) != 0 && KeepsModes(info.st_dev);
}

bool CheckOwnFile(const QString& strPath, QString& strError)
{
    const int fd = OpenForReading(strPath);
    if (fd < 0) {
        if (errno == ENOENT)
            return true;
        strError = errno == ELOOP ? QStringLiteral("%1 is a symbolic link").arg(strPath)
                                  : SystemErrorText(QStringLiteral("cannot open %1").arg(strPath));
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        strError = SystemErrorText(QStringLiteral("cannot read %1").arg(strPath));
    else
        strError = RefusalOf(strPath, info, false);
    ::close(fd);
    return strError.isEmpty();
}

namespace {

// Whether open's error nError comes from something at the path that a new
// file in its place would mend, rather than from the folder (one that takes
// no new file, say). errno stays nError.
bool SomethingInTheWay(const QByteArray& path, int nError)
{
    struct stat info {};
    const bool bInTheWay = (nError == ELOOP || nError == ENXIO || nError == EACCES || nError == EISDIR)
                           && ::lstat(path.constData(), &info) == 0;
    errno = nError;
    return bInTheWay;
}

}  // namespace

int OpenPrivateFile(const QString& strPath, int nFlags, const QString& strTag, QString& strError)
{
    const QByteArray path = PathBytes(strPath);
    const int nOpenFlags = nFlags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(path.constData(), nOpenFlags | O_CREAT, 0600);
    struct stat info {};
    if (fd >= 0 && ::fstat(fd, &info) == 0 && IsOwnRegularFile(info) && !OthersMayUse(info) && info.st_nlink == 1)
        return fd;
    if (fd >= 0) {
        ::close(fd);
    } else if (!SomethingInTheWay(path, errno)) {
        strError = SystemErrorText(QStringLiteral("cannot open %1").arg(strPath));
        return -1;
    }
    QString strKeptAs;
    if (!SetAside(strPath, strTag, strKeptAs, strError))
        return -1;
    qWarning().noquote() << QStringLiteral("%1 was not a file of this user alone; it is kept as %2 and a new one made.")
                                .arg(strPath, strKeptAs);
    fd = ::open(path.constData(), nOpenFlags | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        strError = SystemErrorText(QStringLiteral("cannot make %1").arg(strPath));
    return fd;
}

int CreateFile(const QString& strPath)
{
    return ::open(PathBytes(strPath).constData(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, 0600);
}

namespace {

// A new file beside the path, of the user's alone, for a content that is then
// put in the path's place: its name and descriptor, -1 with errno set.
int CreateDraft(const QString& strPath, QString& strDraft)
{
    strDraft = QStringLiteral("%1.%2-%3")
                   .arg(strPath)
                   .arg(QCoreApplication::applicationPid())
                   .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    return CreateFile(strDraft);
}

// Flushes and closes the draft and gives it the path's name: replacing what
// is there, or (bReplace false) only when nothing is. The draft's name goes
// either way.
bool PlaceDraft(int fd, bool bWritten, const QString& strDraft, const QString& strPath, bool bReplace,
                QString& strError)
{
    bWritten = bWritten && ::fsync(fd) == 0;
    ::close(fd);
    const QByteArray draft = PathBytes(strDraft);
    const QByteArray path = PathBytes(strPath);
    bool bPlaced = false;
    if (bWritten && bReplace)
        bPlaced = ::rename(draft.constData(), path.constData()) == 0;
    else if (bWritten)
        bPlaced = ::link(draft.constData(), path.constData()) == 0 || errno == EEXIST;
    if (!bPlaced)
        strError = SystemErrorText(QStringLiteral("cannot write %1").arg(strPath));
    ::unlink(draft.constData());   // after a rename the draft's name is gone already
    if (bPlaced)
        SyncFolderOf(strPath);
    return bPlaced;
}

}  // namespace

bool PublishFile(const QString& strPath, const QByteArray& content, bool bReplace, QString& strError)
{
    QString strDraft;
    const int fd = CreateDraft(strPath, strDraft);
    if (fd < 0) {
        strError = SystemErrorText(QStringLiteral("cannot make %1").arg(strDraft));
        return false;
    }
    const bool bWritten = ::write(fd, content.constData(), static_cast<size_t>(content.size())) == content.size();
    return PlaceDraft(fd, bWritten, strDraft, strPath, bReplace, strError);
}

bool ReplaceWithCopy(int fdFrom, const QString& strPath, QString& strError)
{
    QString strDraft;
    const int fd = CreateDraft(strPath, strDraft);
    if (fd < 0) {
        strError = SystemErrorText(QStringLiteral("cannot make %1").arg(strDraft));
        return false;
    }
    QByteArray chunk(kCopyChunkBytes, Qt::Uninitialized);
    bool bWritten = ::lseek(fdFrom, 0, SEEK_SET) == 0;
    for (ssize_t nRead = 1; bWritten && nRead > 0;) {
        nRead = ::read(fdFrom, chunk.data(), static_cast<size_t>(chunk.size()));
        bWritten = nRead >= 0 && ::write(fd, chunk.constData(), static_cast<size_t>(nRead)) == nRead;
    }
    return PlaceDraft(fd, bWritten, strDraft, strPath, true, strError);
}

bool SetAside(const QString& strPath, const QString& strTag, QString& strKeptAs, QString& strError)
{
    const QString strMoment = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    const QString strBase = QStringLiteral("%1.%2-%3").arg(strPath, strTag, strMoment);
    const QByteArray path = PathBytes(strPath);
    QString strName = strBase;
    for (int nNumber = 2; !RenameNoReplace(path, PathBytes(strName)); ++nNumber) {
        if (errno != EEXIST) {
            strError = SystemErrorText(QStringLiteral("cannot move %1 aside to %2").arg(strPath, strName));
            return false;
        }
        strName = strBase + QLatin1Char('-') + QString::number(nNumber);
    }
    strKeptAs = strName;
    return true;
}

bool IsSymbolicLink(const QString& strPath)
{
    struct stat info {};
    return ::lstat(PathBytes(strPath).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace PrivateFiles
