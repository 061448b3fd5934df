#include "InstanceLock.h"

#include "PrivateFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The lock file's own name: one, and not opened to others.
bool IsFitLockFile(const struct stat& info)
{
    return PrivateFiles::IsOwnRegularFile(info) && !PrivateFiles::OthersMayUse(info) && info.st_nlink == 1;
}

}  // namespace

qint64 InstanceLock::HolderOf(const QString& strPath)
{
    struct stat info {};
    QFile locks(QStringLiteral("/proc/locks"));
    if (::stat(QFile::encodeName(strPath).constData(), &info) != 0 || !locks.open(QIODevice::ReadOnly))
        return 0;
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF": the holder, then the
    // file as major:minor (hexadecimal) and inode.
    const QByteArray file = QStringLiteral("%1:%2:%3")
                                .arg(major(info.st_dev), 2, 16, QLatin1Char('0'))
                                .arg(minor(info.st_dev), 2, 16, QLatin1Char('0'))
                                .arg(info.st_ino)
                                .toLatin1();
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.value(1) == "FLOCK" && fields.value(5) == file)
            return fields.value(4).toLongLong();
    }
    return 0;
}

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
