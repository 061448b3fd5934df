#include "PrivateFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFiles {

namespace {

constexpr mode_t kOthersBits = S_IRWXG | S_IRWXO;

QByteArray PathBytes(const QString& strPath)
{
    return QFile::encodeName(strPath);
}

// Why what was found is not the user's to use; empty when it is.
QString RefusalOf(const QString& strPath, const struct stat& info, bool bFolder)
{
    if (bFolder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode))
        return QStringLiteral("%1 is not a %2").arg(strPath, bFolder ? QStringLiteral("folder") : QStringLiteral("regular file"));
    if (info.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to another user (uid %2)").arg(strPath).arg(info.st_uid);
    return QString();
}

// Takes the rights of others off what the descriptor names, with a log line.
bool Narrow(int fd, const QString& strPath, const struct stat& info, mode_t mode, QString& strError)
{
    if ((info.st_mode & kOthersBits) == 0)
        return true;
    if (::fchmod(fd, mode) != 0) {
        strError = SystemErrorText(QStringLiteral("cannot take other users' rights off %1").arg(strPath));
        return false;
    }
    qWarning().noquote() << QStringLiteral("%1 was open to other users (mode %2); it is now the user's alone")
                                .arg(strPath)
                                .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return true;
}

// Whether what the descriptor names is the user's to use, narrowed to the
// user alone when others may use it; closes the descriptor.
bool UseOpened(int fd, const QString& strPath, bool bFolder, QString& strError)
{
    struct stat info {};
    bool bUsable = false;
    if (::fstat(fd, &info) != 0) {
        strError = SystemErrorText(QStringLiteral("cannot read %1").arg(strPath));
    } else {
        strError = RefusalOf(strPath, info, bFolder);
        bUsable = strError.isEmpty() && Narrow(fd, strPath, info, bFolder ? 0700 : 0600, strError);
    }
    ::close(fd);
    return bUsable;
}

// Makes the data written to the folder's names last over a crash.
void SyncFolderOf(const QString& strPath)
{
    const int fd = ::open(PathBytes(QFileInfo(strPath).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;   // the name is in place; only its lasting over a power cut is left to the file system
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

QString SystemErrorText(const QString& strWhat)
{
    return QStringLiteral("%1: %2").arg(strWhat, QString::fromLocal8Bit(std::strerror(errno)));
}

bool UseFolder(const QString& strFolder, QString& strError)
{
    const QString strParent = QFileInfo(strFolder).absolutePath();
    if (!QDir().mkpath(strParent)) {
        strError = QStringLiteral("cannot create the folder %1").arg(strParent);
        return false;
    }
    const QByteArray path = PathBytes(strFolder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        strError = SystemErrorText(QStringLiteral("cannot create the folder %1").arg(strFolder));
        return false;
    }
    // A link is followed: the folder it leads to is what is judged and used.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        strError = SystemErrorText(QStringLiteral("cannot open the folder %1").arg(strFolder));
        return false;
    }
    return UseOpened(fd, strFolder, true, strError);
}

QString SocketFolder(const QString& strFallback, QString& strError)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat info {};
    if (!runtime.isEmpty() && ::stat(runtime.constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid() && (info.st_mode & kOthersBits) == 0)
        return QFile::decodeName(runtime);
    return UseFolder(strFallback, strError) ? strFallback : QString();
}

int OpenForReading(const QString& strPath)
{
    return ::open(PathBytes(strPath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

bool IsOwnRegularFile(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && IsOwnRegularFile(info);
}

bool IsOwnRegularFile(const struct stat& info)
{
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool UseOwnFile(const QString& strPath, QString& strError)
{
    const int fd = OpenForReading(strPath);
    if (fd < 0) {
        if (errno == ENOENT)
            return true;
        strError = errno == ELOOP ? QStringLiteral("%1 is a symbolic link").arg(strPath)
                                  : SystemErrorText(QStringLiteral("cannot open %1").arg(strPath));
        return false;
    }
    return UseOpened(fd, strPath, false, strError);
}

int CreateFile(const QString& strPath)
{
    return ::open(PathBytes(strPath).constData(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, 0600);
}

bool PublishFile(const QString& strPath, const QByteArray& content, bool bReplace, QString& strError)
{
    const QString strDraft = QStringLiteral("%1.%2-%3")
                                 .arg(strPath)
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    const QByteArray draft = PathBytes(strDraft);
    const int fd = CreateFile(strDraft);
    if (fd < 0) {
        strError = SystemErrorText(QStringLiteral("cannot make %1").arg(strDraft));
        return false;
    }
    const bool bWritten = ::write(fd, content.constData(), static_cast<size_t>(content.size())) == content.size()
                          && ::fsync(fd) == 0;
    ::close(fd);
    const QByteArray path = PathBytes(strPath);
    bool bPlaced = false;
    if (bWritten && bReplace)
        bPlaced = ::rename(draft.constData(), path.constData()) == 0;
    else if (bWritten)
        bPlaced = ::link(draft.constData(), path.constData()) == 0 || errno == EEXIST;
    if (!bPlaced)
        strError = SystemErrorText(QStringLiteral("cannot write %1").arg(strPath));
    ::unlink(draft.constData());   // after a rename the draft's name is gone already
    if (bPlaced)
        SyncFolderOf(strPath);
    return bPlaced;
}

QString FreeNameBeside(const QString& strPath, const QString& strTag)
{
    const QString strMoment = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    const QString strBase = QStringLiteral("%1.%2-%3").arg(strPath, strTag, strMoment);
    QString strName = strBase;
    struct stat info {};
    for (int nNumber = 2; ::lstat(PathBytes(strName).constData(), &info) == 0; ++nNumber)
        strName = strBase + QLatin1Char('-') + QString::number(nNumber);
    return strName;
}

bool SetAside(const QString& strPath, const QString& strTag, QString& strKeptAs, QString& strError)
{
    const QString strName = FreeNameBeside(strPath, strTag);
    if (::rename(PathBytes(strPath).constData(), PathBytes(strName).constData()) != 0) {
        strError = SystemErrorText(QStringLiteral("cannot move %1 aside to %2").arg(strPath, strName));
        return false;
    }
    strKeptAs = strName;
    return true;
}

bool IsSymbolicLink(const QString& strPath)
{
    struct stat info {};
    return ::lstat(PathBytes(strPath).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace PrivateFiles
