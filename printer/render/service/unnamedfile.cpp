#include "render/service/unnamedfile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

const char kPrefix[] = ".vogexport-";

// Descriptors closed however a function ends, keeping the errno of the call
// that failed.
class Descriptor
{
public:
    explicit Descriptor(int nFile) : m_nFile(nFile) {}
    ~Descriptor()
    {
        if (m_nFile < 0)
            return;
        const int nError = errno;
        ::close(m_nFile);
        errno = nError;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_nFile; }
    int release() { return std::exchange(m_nFile, -1); }

private:
    int m_nFile;
};

bool IsExportName(const char* pszName)
{
    return std::strncmp(pszName, kPrefix, sizeof(kPrefix) - 1) == 0;
}

// A file of the export that no process holds: locked here, it can be removed.
bool LeftBehind(int nFolder, const char* pszName, int nFile)
{
    struct stat info;
    return ::fstat(nFile, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
           && ::flock(nFile, LOCK_EX | LOCK_NB) == 0 && unnamedfile::Names(nFolder, pszName, nFile);
}

}  // namespace

QByteArray unnamedfile::NewName()
{
    QByteArray name = kPrefix + QByteArray::number(static_cast<qint64>(::getpid())) + '-';
    for (int i = 0; i < 12; ++i)
        name += static_cast<char>('a' + QRandomGenerator::global()->bounded(26));
    return name;
}

bool unnamedfile::Lock(int nFile)
{
    return ::flock(nFile, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

bool unnamedfile::TakesRemoval(int nFolder)
{
    struct statx info;
    // Not known (an old kernel): a removal that fails says so itself.
    if (::statx(nFolder, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_TYPE, &info) != 0)
        return true;
    return (info.stx_attributes & (STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE)) == 0;
}

bool unnamedfile::Names(int nFolder, const QByteArray& name, int nFile)
{
    struct stat named;
    struct stat open;
    return ::fstatat(nFolder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(nFile, &open) == 0
           && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

int unnamedfile::CreateNamed(int nFolder, QByteArray& name)
{
    // A cleaner in another process may come between the creation and the
    // lock: it then holds the lock, or has removed the name, and the file is
    // its to remove; the next name is this export's.
    for (int nTry = 0; nTry < 3; ++nTry) {
        name = NewName();
        Descriptor file(::openat(nFolder, name.constData(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, 0600));
        if (file.get() < 0)
            return -1;
        if (Lock(file.get()) && Names(nFolder, name, file.get()))
            return file.release();
    }
    errno = EAGAIN;
    return -1;
}

QString unnamedfile::LastCause()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

int unnamedfile::Create(const QString& strFolder, QString& strError)
{
    const Descriptor folder(::open(QFile::encodeName(strFolder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    int nFile = folder.get() < 0 ? -1 : ::openat(folder.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // EOPNOTSUPP, EISDIR: a file system that keeps no file without a name.
    if (nFile < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
        QByteArray name;
        Descriptor named(CreateNamed(folder.get(), name));
        if (named.get() >= 0 && ::unlinkat(folder.get(), name.constData(), 0) == 0)
            nFile = named.release();
    }
    if (nFile < 0)
        strError = LastCause();
    return nFile;
}

int unnamedfile::CreateInFolderOrTemp(const QString& strFolder, QString& strError)
{
    const int nFile = Create(strFolder, strError);
    return nFile >= 0 ? nFile : Create(QDir::tempPath(), strError);
}

QByteArray unnamedfile::ProcEntry(int nFile)
{
    const QByteArray entry = "/proc/self/fd/" + QByteArray::number(nFile);
    struct stat shown;
    struct stat open;
    const bool bShown = ::stat(entry.constData(), &shown) == 0 && ::fstat(nFile, &open) == 0
                        && shown.st_dev == open.st_dev && shown.st_ino == open.st_ino;
    return bShown ? entry : QByteArray();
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
        if (!IsExportName(pEntry->d_name))
            continue;
        // Not blocking on a pipe someone named so; never through a link.
        const Descriptor file(
            ::openat(nFolder, pEntry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (file.get() >= 0 && LeftBehind(nFolder, pEntry->d_name, file.get()))
            ::unlinkat(nFolder, pEntry->d_name, 0);   // gone already is as good
    }
    ::closedir(pDir);
}
