#pragma once
// Folders and files that only this user may read or write: the task store's
// folder and what lies in it, and the folder of the single-instance sockets.
//
// What is found at such a name may have been made by someone else first (a
// home folder on a shared disk, say): it is used only when it is this user's
// and nobody else may write it, and it is opened so that a link, a FIFO or a
// device there cannot redirect or block the program.

#include <QString>
#include <sys/stat.h>

namespace PrivateFiles {

// Makes the folder, with any missing parents, when it does not exist; a folder
// made here is the user's alone (0700). An existing folder is used only when
// it is this user's: wider modes are narrowed to 0700. One of another owner,
// or something else than a folder, is refused. False with why.
bool UseFolder(const QString& strFolder, QString& strError);

// The folder for this user's sockets: XDG_RUNTIME_DIR when it is a folder of
// the user's alone, else the fallback (made, or narrowed, as UseFolder does).
// Empty with why when neither can be used.
QString SocketFolder(const QString& strFallback, QString& strError);

// Whether the file at the path, if any, may be used as this user's own: a
// regular file of this user. One that others may read or write is narrowed
// to 0600. False with why for anything else (another owner's file, a link, a
// FIFO, a folder); true when nothing is there. Never blocks on what it finds.
bool UseOwnFile(const QString& strPath, QString& strError);

// Opens the name for reading without following a link and without blocking on
// a FIFO or a device: the descriptor, or -1 with errno set.
int OpenForReading(const QString& strPath);

// Whether the opened file, or the one the status describes, is a regular file
// of this user that nobody else may write.
bool IsOwnRegularFile(int fd);
bool IsOwnRegularFile(const struct stat& info);

// Makes a new file for reading and writing that only the user may use (0600).
// An existing name, a symbolic link among them, is never opened: the
// descriptor, or -1 with errno set.
int CreateFile(const QString& strPath);

// Writes the bytes into a new file of its own, flushes them to the disk and
// only then gives it the name: a crash leaves the earlier file or the whole
// new one, never a part. With bReplace false an existing file at the name
// stays (and counts as done). False with why.
bool PublishFile(const QString& strPath, const QByteArray& content, bool bReplace, QString& strError);

// Renames whatever is at the path (a file, a folder, a FIFO) to a free name
// beside it with the reason and the moment in it: "<path>.<tag>-<moment>".
// False with why; the name kept under on success.
bool SetAside(const QString& strPath, const QString& strTag, QString& strKeptAs, QString& strError);

// A free name beside the path, with the tag and the moment in it.
QString FreeNameBeside(const QString& strPath, const QString& strTag);

// What failed, with the system's text for errno: "<what>: <reason>".
QString SystemErrorText(const QString& strWhat);

// Whether the name itself is a symbolic link, whether or not its target exists.
bool IsSymbolicLink(const QString& strPath);

}  // namespace PrivateFiles
