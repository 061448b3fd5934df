#include "render/service/exporttarget.h"

#include "render/service/unnamedfile.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

const char kAccessAcl[] = "system.posix_acl_access";
const QString kNoRemoval = QStringLiteral("文件夹只能添加文件，不能删除或替换其中的文件");

QString Cause(int nError)
{
    return QString::fromLocal8Bit(std::strerror(nError));
}

// The entry at a name in a folder, links not followed; false when there is none.
bool EntryAt(int nFolder, const QByteArray& name, struct stat& info)
{
    return ::fstatat(nFolder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// The access ACL of the file at a name in a folder, the file `entry` tells.
enum class Acl { None, Read, Unreadable };
Acl ReadAcl(int nFolder, const QByteArray& name, const struct stat& entry, QByteArray& acl)
{
    // Opened, not followed, as the file the entry was: no call reads an
    // attribute by a name in a folder's descriptor.
    const int nFile = ::openat(nFolder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (nFile < 0)
        return Acl::Unreadable;
    Acl emAcl = Acl::Unreadable;
    struct stat opened;
    if (::fstat(nFile, &opened) == 0 && opened.st_dev == entry.st_dev && opened.st_ino == entry.st_ino) {
        const ssize_t nSize = ::fgetxattr(nFile, kAccessAcl, nullptr, 0);
        if (nSize < 0 && (errno == ENODATA || errno == EOPNOTSUPP)) {
            emAcl = Acl::None;
        } else if (nSize >= 0) {
            acl.resize(static_cast<int>(nSize));
            if (::fgetxattr(nFile, kAccessAcl, acl.data(), static_cast<size_t>(acl.size())) == nSize)
                emAcl = Acl::Read;
        }
    }
    ::close(nFile);
    return emAcl;
}

// Copies the first nSize bytes of one file over the start of another: 0,
// or the cause.
int CopyStart(int nFrom, int nTo, qint64 nSize)
{
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (qint64 nDone = 0; nDone < nSize;) {
        const ssize_t nRead =
            ::pread(nFrom, buffer.data(), static_cast<std::size_t>(qMin<qint64>(buffer.size(), nSize - nDone)), nDone);
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead <= 0)
            return nRead < 0 ? errno : EIO;   // shorter than written
        for (ssize_t nPut = 0; nPut < nRead;) {
            const ssize_t nWritten = ::pwrite(nTo, buffer.constData() + nPut, static_cast<std::size_t>(nRead - nPut),
                                              nDone + nPut);
            if (nWritten < 0 && errno == EINTR)
                continue;
            if (nWritten <= 0)
                return nWritten < 0 ? errno : ENOSPC;
            nPut += nWritten;
        }
        nDone += nRead;
    }
    return 0;
}

}  // namespace

ExportTarget::ExportTarget(const QString& strPath) : m_strPath(strPath) {}

ExportTarget::~ExportTarget()
{
    m_file.close();
    if (!m_bCommitted && m_emWay == Way::Named && !m_ownName.isEmpty())
        ::unlinkat(m_nFolder, m_ownName.constData(), 0);
    if (m_nFile >= 0)
        ::close(m_nFile);
    if (m_nInPlace >= 0)
        ::close(m_nInPlace);
    if (m_nFolder >= 0)
        ::close(m_nFolder);
}

QString ExportTarget::folder() const
{
    return QFileInfo(m_strPath).absolutePath();
}

QString ExportTarget::Failed(const QString& strCause) const
{
    return QStringLiteral("写入失败：%1：%2").arg(m_strPath, strCause);
}

QString ExportTarget::CannotStart(const QString& strCause) const
{
    return QStringLiteral("无法在打印设备上开始绘制：%1（%2）").arg(m_strPath, strCause);
}

bool ExportTarget::Open(QString& strError)
{
    const auto cannotStart = [this, &strError](const QString& strCause) {
        strError = CannotStart(strCause);
        return false;
    };
    m_name = QFile::encodeName(QFileInfo(m_strPath).fileName());
    if (m_name.isEmpty())
        return cannotStart(Cause(EISDIR));
    m_nFolder = ::open(QFile::encodeName(folder()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_nFolder < 0)
        return cannotStart(Cause(errno));
    unnamedfile::RemoveLeftBehind(m_nFolder);
    struct stat target;
    const bool bExists = EntryAt(m_nFolder, m_name, target);
    if (bExists && S_ISDIR(target.st_mode))
        return cannotStart(Cause(EISDIR));

    // An append-only folder takes the file under the target's name, but
    // lets no earlier file be replaced and no name of the export's own go.
    m_bRemovable = unnamedfile::TakesRemoval(m_nFolder);
    m_nFile = OpenUnnamed();
    if (m_nFile >= 0 && bExists && !m_bRemovable)
        return cannotStart(kNoRemoval);
    // A file system that keeps no file without a name.
    if (m_nFile < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
        if (!m_bRemovable)
            return cannotStart(kNoRemoval);
        m_emWay = Way::Named;
        m_nFile = unnamedfile::CreateNamed(m_nFolder, m_ownName);
    }
    QString strCause;
    if (m_nFile < 0 && (errno == EACCES || errno == EPERM || errno == EROFS) && bExists
        && S_ISREG(target.st_mode) && !OpenInPlace(strCause))
        return cannotStart(strCause);
    if (m_nFile < 0)
        return cannotStart(Cause(errno));
    if (!m_file.open(m_nFile, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return cannotStart(m_file.errorString());
    return true;
}

bool ExportTarget::OpenInPlace(QString& strCause)
{
    m_emWay = Way::Direct;
    m_nInPlace = ::openat(m_nFolder, m_name.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (m_nInPlace < 0) {
        strCause = Cause(errno);
        return false;
    }
    // The new file is written whole elsewhere first, so that a write that
    // fails leaves the earlier file as it was.
    m_nFile = unnamedfile::Create(QDir::tempPath(), strCause);
    return m_nFile >= 0;
}

int ExportTarget::OpenUnnamed()
{
    const int nFile = ::openat(m_nFolder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (nFile < 0)
        return -1;
    // Locked before it can have a name, so that no other export takes it for
    // one left behind while it has one; nothing else holds it yet.
    unnamedfile::Lock(nFile);
    if (ChooseLink(nFile))
        return nFile;
    ::close(nFile);
    errno = EOPNOTSUPP;
    return -1;
}

bool ExportTarget::ChooseLink(int nFile)
{
    // Linked as ".", the file is refused for the name that exists only where
    // the system would link it by its descriptor at all (the descriptor is
    // judged first); nothing is made.
    if (::linkat(nFile, "", m_nFolder, ".", AT_EMPTY_PATH) != 0 && errno == EEXIST) {
        m_emLink = Link::ByDescriptor;
        return true;
    }
    if (unnamedfile::ProcEntry(nFile).isEmpty())
        return false;
    m_emLink = Link::ThroughProc;
    return true;
}

bool ExportTarget::LinkAs(const QByteArray& name) const
{
    // The descriptor's entry in /proc is the process's own: no other process can change it.
    if (m_emLink == Link::ThroughProc)
        return ::linkat(AT_FDCWD, unnamedfile::ProcEntry(m_nFile).constData(), m_nFolder, name.constData(),
                        AT_SYMLINK_FOLLOW)
               == 0;
    return ::linkat(m_nFile, "", m_nFolder, name.constData(), AT_EMPTY_PATH) == 0;
}

bool ExportTarget::Rewind(QString& strError)
{
    if (!m_file.flush() || !m_file.seek(0) || ::ftruncate(m_nFile, 0) != 0) {
        strError = Failed(m_file.error() != QFileDevice::NoError ? m_file.errorString() : Cause(errno));
        return false;
    }
    return true;
}

bool ExportTarget::Commit(QString& strError)
{
    if (!m_file.flush()) {
        strError = Failed(m_file.errorString());
        return false;
    }
    if (m_emWay == Way::Direct) {
        if (!WriteInPlace(strError))
            return false;
    } else {
        if (::fsync(m_nFile) != 0) {
            strError = Failed(Cause(errno));
            return false;
        }
        GiveFinalPermissions();
        if (!PutInPlace(strError))
            return false;
    }
    m_bCommitted = true;
    return true;
}

// The room of the whole file is taken before its first byte goes in place:
// a disk or quota without it fails the export while the earlier file is as
// it was. A file system that cannot say so beforehand is not written over.
bool ExportTarget::WriteInPlace(QString& strError)
{
    const qint64 nSize = m_file.pos();
    if (::fallocate(m_nInPlace, FALLOC_FL_KEEP_SIZE, 0, nSize) != 0) {
        strError = Failed(errno == EOPNOTSUPP ? QStringLiteral("文件夹不能新建文件，文件系统又不能为改写预留空间")
                                              : Cause(errno));
        return false;
    }
    const int nError = CopyStart(m_nFile, m_nInPlace, nSize);
    if (nError != 0) {
        strError = Failed(Cause(nError));
        return false;
    }
    // The file ends where the export's bytes end.
    if (::ftruncate(m_nInPlace, nSize) != 0 || ::fsync(m_nInPlace) != 0) {
        strError = Failed(Cause(errno));
        return false;
    }
    return true;
}

// Until now the named file was its user's alone; the unnamed one had a new
// file's permissions from its start, which no process could reach it by.
void ExportTarget::GiveFinalPermissions()
{
    struct stat target;
    if (EntryAt(m_nFolder, m_name, target) && S_ISREG(target.st_mode))
        KeepPermissionsOf(target);
    else if (m_emWay == Way::Named)
        ::fchmod(m_nFile, NewFileMode());   // failing, the file stays its user's alone
}

// A file replaced keeps its permissions, its access ACL, and its group where
// the user may give it; with another group its permissions give no more than
// a new file's. With an ACL the group's bits of the mode are the ACL's mask:
// an ACL that cannot be kept leaves them out, so that the group and named
// users get no more than before.
void ExportTarget::KeepPermissionsOf(const struct stat& target)
{
    struct stat own;
    if (::fstat(m_nFile, &own) != 0)
        return;
    const bool bGroupKept = own.st_gid == target.st_gid || ::fchown(m_nFile, static_cast<uid_t>(-1), target.st_gid) == 0;
    mode_t nMode = target.st_mode & 0777;
    if (!bGroupKept)
        nMode &= NewFileMode();
    QByteArray acl;
    const Acl emAcl = ReadAcl(m_nFolder, m_name, target, acl);
    // A new file may have an ACL from a default ACL of the folder: the
    // replaced file had none. Failing, the file had none either.
    if (emAcl == Acl::None)
        ::fremovexattr(m_nFile, kAccessAcl);
    // Failing, the file keeps the permissions it has: a new file's or its user's alone.
    ::fchmod(m_nFile, nMode);
    if (emAcl == Acl::None
        || (emAcl == Acl::Read && bGroupKept
            && ::fsetxattr(m_nFile, kAccessAcl, acl.constData(), static_cast<size_t>(acl.size()), 0) == 0))
        return;
    ::fchmod(m_nFile, nMode & ~mode_t(S_IRWXG));
}

mode_t ExportTarget::NewFileMode() const
{
    struct stat own;
    if (m_emWay == Way::Unnamed)
        return ::fstat(m_nFile, &own) == 0 ? own.st_mode & 0777 : 0600;
    // The named file was made its user's alone: an empty file made and
    // removed at once shows what the folder gives a new one. Whoever opens
    // it meanwhile has an empty file that stays empty.
    const QByteArray probe = unnamedfile::NewName();
    const int nProbe = ::openat(m_nFolder, probe.constData(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0666);
    if (nProbe < 0)
        return 0600;
    const mode_t nMode = ::fstat(nProbe, &own) == 0 ? own.st_mode & 0777 : 0600;
    ::unlinkat(m_nFolder, probe.constData(), 0);
    ::close(nProbe);
    return nMode;
}

bool ExportTarget::PutInPlace(QString& strError)
{
    const int nError = MoveIn();
    if (nError != 0) {
        strError = Failed(Cause(nError));
        return false;
    }
    // In a folder others may write, another user can put a link or a file of
    // theirs under the file's own name before the rename moves it in.
    if (!unnamedfile::Names(m_nFolder, m_name, m_nFile)) {
        strError = Failed(QStringLiteral("目标位置上的文件不是导出的文件，已被他人替换"));
        return false;
    }
    return true;
}

int ExportTarget::MoveIn()
{
    if (m_emWay == Way::Unnamed) {
        if (LinkAs(m_name))
            return 0;
        // Come since the export began, the target stays where nothing may go.
        if (errno != EEXIST || !m_bRemovable)
            return errno;
        // The target exists: the file gets a name of its own first, and
        // that name takes the target's place in one step.
        m_ownName = unnamedfile::NewName();
        if (!LinkAs(m_ownName))
            return errno;
    }
    const int nError = ::renameat(m_nFolder, m_ownName.constData(), m_nFolder, m_name.constData()) == 0 ? 0 : errno;
    if (nError != 0)
        ::unlinkat(m_nFolder, m_ownName.constData(), 0);
    m_ownName.clear();
    return nError;
}
