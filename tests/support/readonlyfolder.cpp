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

bool ReadOnlyFolder::Make(const QString& strFolder, QString& strError)
{
    const QByteArray path = QFile::encodeName(strFolder);
    if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0) {
        strError = QStringLiteral("cannot bind %1 onto itself (run as root, in a mount namespace of the test's own "
                                  "through run-isolated.sh with PRIVATE_MOUNTS): %2")
                       .arg(strFolder, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_strFolder = strFolder;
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
    const bool bUndone = ::umount2(QFile::encodeName(m_strFolder).constData(), MNT_DETACH) == 0;
    m_strFolder.clear();
    return bUndone;
}

}  // namespace VogTest
