#include "PrivateFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace PrivateFiles {

namespace {

constexpr mode_t kOthersBits = S_IRWXG | S_IRWXO;
constexpr mode_t kOthersWriteBits = S_IWGRP | S_IWOTH;
// How often a folder set aside may be found made again by another program
// before the use gives up.
constexpr int kFolderTries = 3;
constexpr int kCopyChunkBytes = 64 * 1024;

// What this process learnt of the file systems and groups it met, and the
// folders it set aside.
struct Memory {
    QMutex mutex;
    QSet<dev_t> judged;            // devices whose modes were tried
    QSet<dev_t> modelessFiles;     // ... and of those, the ones whose files keep none
    QSet<dev_t> modelessFolders;   // ... and those whose folders keep none
    QHash<gid_t, bool> privateGroups;   // groups looked up: whether they hold this user alone
    bool bJudges = false;          // the process that may change a folder (JudgeFolders)
    QString strSetAsideOnce;       // the one folder it set aside, as kept
    QStringList setAside;          // folders set aside, not yet taken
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

bool KeepsModes(dev_t device, bool bFolder)
{
    QMutexLocker lock(&Remembered().mutex);
    return !(bFolder ? Remembered().modelessFolders : Remembered().modelessFiles).contains(device);
}

// Whether every account that has the group holds this user's name: its
// members, and every account whose own group it is. Asked once per group and
// process: a directory of accounts may be large.
bool HoldsThisUserAlone(gid_t group)
{
    std::vector<char> buffer(64 * 1024);
    passwd self{};
    passwd* pSelf = nullptr;
    if (::getpwuid_r(::geteuid(), &self, buffer.data(), buffer.size(), &pSelf) != 0 || !pSelf)
        return false;
    const QByteArray name(pSelf->pw_name);
    bool bHoldsUser = pSelf->pw_gid == group;
    std::vector<char> groupBuffer(64 * 1024);
    struct group entry {};
    struct group* pGroup = nullptr;
    if (::getgrgid_r(group, &entry, groupBuffer.data(), groupBuffer.size(), &pGroup) != 0 || !pGroup)
        return false;   // a group nobody names may hold anyone
    for (char** ppMember = pGroup->gr_mem; *ppMember; ++ppMember) {
        if (name != *ppMember)
            return false;
        bHoldsUser = true;
    }
    if (!bHoldsUser)
        return false;
    // The walk through the accounts is one per process at a time.
    static QMutex walk;
    const QMutexLocker walking(&walk);
    std::vector<char> accountBuffer(64 * 1024);
    passwd account{};
    passwd* pAccount = nullptr;
    bool bAlone = true;
    ::setpwent();
    while (bAlone && ::getpwent_r(&account, accountBuffer.data(), accountBuffer.size(), &pAccount) == 0 && pAccount)
        bAlone = pAccount->pw_gid != group || name == pAccount->pw_name;
    ::endpwent();
    return bAlone;
}

bool IsPrivateGroup(gid_t group)
{
    {
        QMutexLocker lock(&Remembered().mutex);
        const auto found = Remembered().privateGroups.constFind(group);
        if (found != Remembered().privateGroups.constEnd())
            return found.value();
    }
    const bool bPrivate = HoldsThisUserAlone(group);
    QMutexLocker lock(&Remembered().mutex);
    Remembered().privateGroups.insert(group, bPrivate);
    return bPrivate;
}

// The bits of the mode that let other users in: the group's count unless
// the group holds this user alone.
mode_t OthersBitsOf(const struct stat& info)
{
    const mode_t others = info.st_mode & kOthersBits;
    if ((others & S_IRWXG) == 0 || !IsPrivateGroup(info.st_gid))
        return others;
    return others & S_IRWXO;
}

// Whether a file made 0600 and a folder made 0700 in the folder show as
// made: a disk that shows every file open to all whatever chmod does (a
// share mounted with file_mode=0777, a FAT disk with umask=000) does not, nor
// does one that shows every folder so (dir_mode=0777, dmask=000). Tried once
// per device and process; a folder that takes nothing new counts as keeping
// modes.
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
    const QByteArray probe = PathBytes(strProbe);
    struct stat file {};
    const int fd = CreateFile(strProbe);
    const bool bFileModeless =
        fd >= 0 && ::fchmod(fd, 0600) == 0 && ::fstat(fd, &file) == 0 && (file.st_mode & kOthersBits) != 0;
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.constData());
    }
    const QByteArray probeFolder = probe + "-folder";
    struct stat folder {};
    const bool bFolderMade = ::mkdir(probeFolder.constData(), 0700) == 0;
    const bool bFolderModeless = bFolderMade && ::chmod(probeFolder.constData(), 0700) == 0
                                 && ::stat(probeFolder.constData(), &folder) == 0
                                 && (folder.st_mode & kOthersBits) != 0;
    if (bFolderMade)
        ::rmdir(probeFolder.constData());
    if (fd < 0 && !bFolderMade)
        return;
    {
        QMutexLocker lock(&Remembered().mutex);
        Remembered().judged.insert(device);
        if (bFileModeless)
            Remembered().modelessFiles.insert(device);
        if (bFolderModeless)
            Remembered().modelessFolders.insert(device);
    }
    if (bFileModeless)
        qWarning().noquote() << QStringLiteral("The file system of %1 cannot keep files private (a file made 0600 "
                                               "shows mode %2): only their owner is checked there.")
                                    .arg(strFolder, ModeText(file.st_mode));
    if (bFolderModeless)
        qWarning().noquote() << QStringLiteral("The file system of %1 cannot keep folders private (a folder made 0700 "
                                               "shows mode %2): only their owner is checked there.")
                                    .arg(strFolder, ModeText(folder.st_mode));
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

// The bits of a folder's mode that let others in, where its file system
// keeps folders' modes.
mode_t OthersBitsOfFolder(const struct stat& info)
{
    return KeepsModes(info.st_dev, true) ? OthersBitsOf(info) : 0;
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
// made in its place: once in the process's life. False with why.
bool SetAsideOpenFolder(const QString& strFolder, mode_t mode, QString& strError)
{
    {
        QMutexLocker lock(&Remembered().mutex);
        if (!Remembered().strSetAsideOnce.isEmpty()) {
            strError = QStringLiteral("%1 is open to other users (mode %2) again, after it was set aside as %3: "
                                      "it is not set aside twice")
                           .arg(strFolder, ModeText(mode), Remembered().strSetAsideOnce);
            return false;
        }
    }
    QString strKeptAs;
    if (!SetAside(strFolder, QStringLiteral("open"), strKeptAs, strError))
        return false;
    qWarning().noquote() << QStringLiteral("The folder %1 was open to other users (mode %2): what they may have left "
                                           "in it is not used. It is kept as %3, and a new folder is made.")
                                .arg(strFolder, ModeText(mode), strKeptAs);
    QMutexLocker lock(&Remembered().mutex);
    Remembered().strSetAsideOnce = strKeptAs;
    Remembered().setAside << strKeptAs;   // taken by the service, which tells the user
    return true;
}

bool Judges()
{
    QMutexLocker lock(&Remembered().mutex);
    return Remembered().bJudges;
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
    const mode_t others = OthersBitsOfFolder(info);
    if (others == 0)
        return Folder::Usable;
    if ((others & kOthersWriteBits) != 0 && !Judges()) {
        strError = QStringLiteral("%1 is open to other users (mode %2); the print service sets it aside")
                       .arg(strFolder, ModeText(info.st_mode));
        return Folder::Refused;
    }
    if ((others & kOthersWriteBits) != 0)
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

// Makes the folder and its parents when missing; false with why.
bool MakeFolder(const QString& strFolder, QString& strError)
{
    const QString strParent = QFileInfo(strFolder).absolutePath();
    if (!QDir().mkpath(strParent)) {
        strError = QStringLiteral("cannot create the folder %1").arg(strParent);
        return false;
    }
    if (::mkdir(PathBytes(strFolder).constData(), 0700) != 0 && errno != EEXIST) {
        strError = SystemErrorText(QStringLiteral("cannot create the folder %1").arg(strFolder));
        return false;
    }
    return true;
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
    const QByteArray path = PathBytes(strFolder);
    for (int nTry = 0; nTry < kFolderTries; ++nTry) {
        if (!MakeFolder(strFolder, strError))
            return false;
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

void JudgeFolders()
{
    QMutexLocker lock(&Remembered().mutex);
    Remembered().bJudges = true;
}

bool IsUsableFolder(const QString& strFolder)
{
    struct stat info {};
    return ::stat(PathBytes(strFolder).constData(), &info) == 0 && RefusalOf(strFolder, info, true).isEmpty()
           && OthersBitsOfFolder(info) == 0;
}

bool IsOpenToOthersWriting(const QString& strFolder)
{
    struct stat info {};
    return ::stat(PathBytes(strFolder).constData(), &info) == 0 && RefusalOf(strFolder, info, true).isEmpty()
           && (OthersBitsOfFolder(info) & kOthersWriteBits) != 0;
}

int OpenOwnFolder(const QString& strFolder, QString& strError)
{
    if (!MakeFolder(strFolder, strError))
        return -1;
    const int fd = ::open(PathBytes(strFolder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        strError = SystemErrorText(QStringLiteral("cannot open the folder %1").arg(strFolder));
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    strError = RefusalOf(strFolder, info, true);
    if (!strError.isEmpty()) {
        ::close(fd);
        return -1;
    }
    // What is judged in it by name is judged as the disk keeps modes.
    JudgeModesOf(strFolder, info.st_dev);
    return fd;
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
           && ((info.st_mode & kOthersWriteBits) == 0 || !KeepsModes(info.st_dev, false)
               || (OthersBitsOf(info) & kOthersWriteBits) == 0);
}

bool OthersMayUse(const struct stat& info)
{
    return (info.st_mode & kOthersBits) != 0 && KeepsModes(info.st_dev, false) && OthersBitsOf(info) != 0;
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

int CreateDraft(const QString& strPath, QString& strDraft)
{
    strDraft = QStringLiteral("%1.%2-%3")
                   .arg(strPath)
                   .arg(QCoreApplication::applicationPid())
                   .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    return CreateFile(strDraft);
}

namespace {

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
