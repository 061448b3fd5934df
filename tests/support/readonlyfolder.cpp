/*
 * Makes a folder read-only by binding it onto itself and remounting that bind, and takes the mount
 * away again. Make records the folder once the first mount succeeds, so that its later failure
 * paths and the destructor can all go through Undo. Undo does nothing when no folder is recorded.
 */
#include "readonlyfolder.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace VogTest {

ReadOnlyFolder::~ReadOnlyFolder()
{
    Undo();
}

bool ReadOnlyFolder::Make(const QString& strFolder, QString& strError, const QStringList& writableFiles)
{
    const QByteArray path = QFile::encodeName(strFolder);
    if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0) {
        strError = QStringLiteral("cannot bind %1 onto itself (run as root, in a mount namespace of the test's own "
                                  "through run-isolated.sh with PRIVATE_MOUNTS): %2")
                       .arg(strFolder, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_strFolder = strFolder;
    // Mounts of their own, made before the folder's turns read-only, keep their rights.
    for (const QString& strName : writableFiles) {
        const QByteArray file = QFile::encodeName(strFolder + QLatin1Char('/') + strName);
        if (::mount(file.constData(), file.constData(), nullptr, MS_BIND, nullptr) != 0) {
            strError = QStringLiteral("cannot bind %1 onto itself: %2")
                           .arg(QFile::decodeName(file), QString::fromLocal8Bit(std::strerror(errno)));
            Undo();
            return false;
        }
    }
    // A second call is needed because Linux ignores MS_RDONLY on the call that creates a bind
    // mount. MS_REMOUNT with MS_BIND changes this mount alone, not the file system beneath it.
    if (::mount(nullptr, path.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        strError = QStringLiteral("cannot make %1 read-only: %2")
                       .arg(strFolder, QString::fromLocal8Bit(std::strerror(errno)));
        Undo();
        return false;
    }
    return true;
}

bool ReadOnlyFolder::Undo()
{
    if (m_strFolder.isEmpty())
        return true;
    // MNT_DETACH also takes the writable files' mounts below the folder, and succeeds while files
    // are still open, where a plain unmount reports EBUSY.
    const bool bUndone = ::umount2(QFile::encodeName(m_strFolder).constData(), MNT_DETACH) == 0;
    // Cleared even when the unmount failed, so a second Undo returns true without trying again.
    m_strFolder.clear();
    return bUndone;
}

}  // namespace VogTest
