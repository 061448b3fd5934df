#include "testmounts.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace VogTest {

TestMounts::~TestMounts()
{
    while (!m_places.isEmpty())
        ::umount2(QFile::encodeName(m_places.takeLast()).constData(), MNT_DETACH);
}

bool TestMounts::SmallDisk(const QString& strFolder, qint64 nBytes, QString& strError, int nFiles)
{
    QByteArray options = "size=" + QByteArray::number(nBytes);
    if (nFiles > 0)
        options += ",nr_inodes=" + QByteArray::number(nFiles);
    if (::mount("vogtest", QFile::encodeName(strFolder).constData(), "tmpfs", 0, options.constData()) == 0) {
        m_places << strFolder;
        return true;
    }
    const int nError = errno;
    strError = Refused(nError, QStringLiteral("a file system of %1 bytes").arg(nBytes), strFolder);
    return false;
}

bool TestMounts::BindFile(const QString& strFile, const QString& strPlace, QString& strError)
{
    if (::mount(QFile::encodeName(strFile).constData(), QFile::encodeName(strPlace).constData(), nullptr, MS_BIND,
                nullptr)
        == 0) {
        m_places << strPlace;
        return true;
    }
    const int nError = errno;
    strError = Refused(nError, strFile, strPlace);
    return false;
}

QString TestMounts::Refused(int nError, const QString& strWhat, const QString& strPlace)
{
    return QStringLiteral("cannot mount %1 at %2 (run as root, in a mount namespace of the test's own through "
                          "run-isolated.sh with PRIVATE_MOUNTS): %3")
        .arg(strWhat, strPlace, QString::fromLocal8Bit(std::strerror(nError)));
}

}  // namespace VogTest
