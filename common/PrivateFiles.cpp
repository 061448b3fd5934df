#include "PrivateFiles.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFiles {

bool MakeFolder(const QString& strFolder, QString& strError)
{
    if (QDir(strFolder).exists())
        return true;
    if (!QDir().mkpath(strFolder)) {
        strError = QStringLiteral("cannot create the folder %1").arg(strFolder);
        return false;
    }
    QFile::setPermissions(strFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

int CreateFile(const QString& strPath)
{
    return ::open(QFile::encodeName(strPath).constData(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, 0600);
}

bool IsSymbolicLink(const QString& strPath)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(strPath).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace PrivateFiles
