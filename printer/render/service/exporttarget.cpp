#include "render/service/exporttarget.h"

#include "render/service/unnamedfile.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Cause(int nError)
{
    return QString::fromLocal8Bit(std::strerror(nError));
}

// The entry at a name in a folder, links not followed; false when there is none.
bool EntryAt(int nFolder, const QByteArray& name, struct stat& info)
{
    return ::fstatat(nFolder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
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

bool ExportTarget::Open(QString& strError)
{
    const auto cannotStart = [this, &strError](const QString& strCause) {
        strError = QStringLiteral("无法在打印设备上开始绘制：%1（%2）").arg(m_strPath, strCause);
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

    m_nFile = ::openat(m_nFolder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    // A file system that keeps no file without a name.
    if (m_nFile < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
        m_emWay = Way::Named;
        m_ownName = unnamedfile::NewName();
        m_nFile = ::openat(m_nFolder, m_ownName.constData(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC,
                           0666);
    }
    if (m_nFile < 0 && (errno == EACCES || errno == EPERM || errno == EROFS) && bExists
        && S_ISREG(target.st_mode)) {
        m_emWay = Way::Direct;
        m_ownName.clear();
        m_nFile = ::openat(m_nFolder, m_name.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (m_nFile < 0)
        return cannotStart(Cause(errno));
    if (!m_file.open(m_nFile, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return cannotStart(m_file.errorString());
    return true;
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
    // Written over in place: the file ends where the export's bytes end.
    if (m_emWay == Way::Direct && ::ftruncate(m_nFile, m_file.pos()) != 0) {
        strError = Failed(Cause(errno));
        return false;
    }
    if (::fsync(m_nFile) != 0) {
        strError = Failed(Cause(errno));
        return false;
    }
    if (m_emWay != Way::Direct) {
        KeepModeOfReplaced();
        if (!PutInPlace(strError))
            return false;
    }
    m_bCommitted = true;
    return true;
}

// A file replaced keeps its permissions, and its group where the user may
// give it; with another group its permissions give no more than a new file's.
void ExportTarget::KeepModeOfReplaced()
{
    struct stat target;
    struct stat own;
    if (!EntryAt(m_nFolder, m_name, target) || !S_ISREG(target.st_mode) || ::fstat(m_nFile, &own) != 0)
        return;
    const bool bGroupKept = own.st_gid == target.st_gid || ::fchown(m_nFile, static_cast<uid_t>(-1), target.st_gid) == 0;
    mode_t nMode = target.st_mode & 0777;
    if (!bGroupKept)
        nMode &= own.st_mode;   // a new file's: 0666 less the umask
    // Failing, the file keeps a new file's permissions.
    ::fchmod(m_nFile, nMode);
}

bool ExportTarget::PutInPlace(QString& strError)
{
    const auto failed = [this, &strError](int nError) {
        strError = Failed(Cause(nError));
        return false;
    };
    if (m_emWay == Way::Unnamed) {
        // Linked by the descriptor's own entry in /proc, which no other process can change.
        const QByteArray own = "/proc/self/fd/" + QByteArray::number(m_nFile);
        if (::linkat(AT_FDCWD, own.constData(), m_nFolder, m_name.constData(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            return failed(errno);
        // The target exists: the file gets a name of its own first, and
        // that name takes the target's place in one step.
        m_ownName = unnamedfile::NewName();
        if (::linkat(AT_FDCWD, own.constData(), m_nFolder, m_ownName.constData(), AT_SYMLINK_FOLLOW) != 0)
            return failed(errno);
    }
    if (::renameat(m_nFolder, m_ownName.constData(), m_nFolder, m_name.constData()) != 0) {
        const int nError = errno;
        ::unlinkat(m_nFolder, m_ownName.constData(), 0);
        return failed(nError);
    }
    return true;
}
