#include "InstanceLock.h"

#include "PrivateFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The lock file's own name: one, and not opened to others.
bool IsFitLockFile(const struct stat& info)
{
    return PrivateFiles::IsOwnRegularFile(info) && !PrivateFiles::OthersMayUse(info) && info.st_nlink == 1;
}

}  // namespace

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

InstanceLock::Taken InstanceLock::Lock(int fd, QString& strError) const
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)   // never waits, so no signal interrupts it
        return Taken::Yes;
    if (errno == EWOULDBLOCK)
        return Taken::HeldElsewhere;
    strError = PrivateFiles::SystemErrorText(QStringLiteral("cannot lock %1").arg(m_strPath));
    return Taken::Failed;
}

bool InstanceLock::OwnFileHeld(const QString& strPath) const
{
    const int fd = PrivateFiles::OpenForReading(strPath);
    struct stat info {};
    bool bHeld = false;
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
        bHeld = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (fd >= 0)
        ::close(fd);   // and with it the lock taken to look
    return bHeld;
}

void InstanceLock::Hold(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    m_bHeld = fd >= 0;
}

InstanceLock::Taken InstanceLock::Take(const QString& strPath, QString& strError)
{
    m_strPath = strPath;
    if (m_fd < 0) {
        // A copy's file opened to others (chmod) or given a second name stays
        // its: set aside, its copy would no longer decide who runs.
        if (OwnFileHeld(strPath))
            return Taken::HeldElsewhere;
        m_fd = PrivateFiles::OpenPrivateFile(strPath, O_RDWR, QStringLiteral("damaged"), strError);
    }
    if (m_fd < 0)
        return Taken::Failed;
    const Taken taken = Lock(m_fd, strError);
    m_bHeld = taken == Taken::Yes;
    return taken;
}

InstanceLock::Taken InstanceLock::KeepAtPath(QString& strError)
{
    if (!m_bHeld)
        return Take(m_strPath, strError);
    const QByteArray path = QFile::encodeName(m_strPath);
    struct stat held {};
    struct stat named {};
    const bool bNamed = ::fstat(m_fd, &held) == 0 && ::stat(path.constData(), &named) == 0
                        && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
    if (bNamed && IsFitLockFile(held))
        return Taken::Yes;
    if (bNamed) {
        // Replaced by a locked file of its own in one rename: no start finds
        // the name unlocked meanwhile.
        QString strDraft;
        const int fd = PrivateFiles::CreateDraft(m_strPath, strDraft);
        const bool bPlaced = fd >= 0 && Lock(fd, strError) == Taken::Yes
                             && ::rename(QFile::encodeName(strDraft).constData(), path.constData()) == 0;
        if (!bPlaced) {
            strError = PrivateFiles::SystemErrorText(QStringLiteral("cannot replace %1").arg(m_strPath));
            if (fd >= 0)
                ::close(fd);
            ::unlink(QFile::encodeName(strDraft).constData());
            return Taken::Failed;
        }
        Hold(fd);
        return Taken::Yes;
    }
    const int folder = PrivateFiles::OpenOwnFolder(QFileInfo(m_strPath).absolutePath(), strError);
    if (folder < 0)
        return Taken::Failed;
    ::close(folder);
    Hold(-1);
    return Take(m_strPath, strError);
}
