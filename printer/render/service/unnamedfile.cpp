#include "render/service/unnamedfile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kPrefix[] = ".vogexport-";

}  // namespace

QByteArray unnamedfile::NewName()
{
    QByteArray name = kPrefix + QByteArray::number(static_cast<qint64>(::getpid())) + '-';
    for (int i = 0; i < 12; ++i)
        name += static_cast<char>('a' + QRandomGenerator::global()->bounded(26));
    return name;
}

namespace {

// The pid in a name the export gave, 0 when the name is none of those.
pid_t PidOfName(const char* pszName)
{
    if (std::strncmp(pszName, kPrefix, sizeof(kPrefix) - 1) != 0)
        return 0;
    char* pEnd = nullptr;
    const long nPid = std::strtol(pszName + sizeof(kPrefix) - 1, &pEnd, 10);
    return nPid > 0 && pEnd != nullptr && *pEnd == '-' ? static_cast<pid_t>(nPid) : 0;
}

}  // namespace

QString unnamedfile::LastCause()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

int unnamedfile::Create(const QString& strFolder, QString& strError)
{
    const QByteArray folder = QFile::encodeName(strFolder);
    int nFile = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (nFile >= 0)
        return nFile;
    // EOPNOTSUPP, EISDIR: a file system that keeps no file without a name.
    if (errno == EOPNOTSUPP || errno == EISDIR) {
        const QByteArray path = folder + '/' + NewName();
        nFile = ::open(path.constData(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, 0600);
        if (nFile >= 0 && ::unlink(path.constData()) == 0)
            return nFile;
        if (nFile >= 0) {
            const int nCause = errno;
            ::close(nFile);
            errno = nCause;
        }
    }
    strError = LastCause();
    return -1;
}

void unnamedfile::RemoveLeftBehind(int nFolder)
{
    const int nList = ::openat(nFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (nList < 0)
        return;
    DIR* pDir = ::fdopendir(nList);
    if (pDir == nullptr) {
        ::close(nList);
        return;
    }
    while (const dirent* pEntry = ::readdir(pDir)) {
        const pid_t nPid = PidOfName(pEntry->d_name);
        struct stat info;
        // A process of another user answers EPERM: it runs.
        if (nPid == 0 || ::kill(nPid, 0) == 0 || errno != ESRCH)
            continue;
        if (::fstatat(nFolder, pEntry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)
            && info.st_uid == ::geteuid())
            ::unlinkat(nFolder, pEntry->d_name, 0);   // gone already is as good
    }
    ::closedir(pDir);
}
