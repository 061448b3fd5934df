#pragma once
// Folders and files that only this user may read or write: ~/.vogprint and
// what lies in it (the task store, the key and lock files, the day logs).
//
// What is found at such a name may have been made by someone else first (a
// home folder on a shared disk, say): it is used only when it is this user's,
// and it is opened so that a link, a FIFO or a device there cannot redirect
// or block the program. A folder others could write in is never narrowed in
// place: what they left inside and the descriptors they opened would stay
// theirs. Where the file system cannot keep modes (a home on a disk that
// shows every file open to all whatever chmod does), ownership alone decides.

#include <QString>
#include <QStringList>
#include <sys/stat.h>

namespace PrivateFiles {

// Makes the folder, with any missing parents, when it does not exist; a folder
// made here is the user's alone (0700). An existing folder of the user's is
// used: one others may only read or search is narrowed to 0700 (nobody else
// could have put anything in it). One others may write in is set aside whole
// as "<folder>.open-<moment>" and a fresh one made in its place (a log line,
// and TakeFoldersSetAside names it) by the process that judges the folders
// alone (the print service, JudgeFolders), at most once in its life: found
// open again after that, it is refused. Every other process refuses it and
// moves nothing: what a program stored there stays where the service finds
// it. One of another owner, or something else than a folder, is refused.
// False with why.
bool UseFolder(const QString& strFolder, QString& strError);

// Makes this process the one that sets the user's folders aside (UseFolder).
// The print service's window calls it as it is made, after the instance lock.
void JudgeFolders();

// Whether the folder is one UseFolder would use as it is: a folder of this
// user that nobody else may use. One stat: the service asks before each use
// of its store.
bool IsUsableFolder(const QString& strFolder);

// Whether the folder is this user's and others may write in it: the print
// service sets such a folder aside once, and carries the tasks at work into
// the new one.
bool IsOpenToOthersWriting(const QString& strFolder);

// Makes the folder as UseFolder does when it does not exist, and opens it
// (O_PATH) when it is a folder of this user, whatever its mode: what it holds
// is judged by name, file by file (the instance lock). The descriptor, or -1
// with why.
int OpenOwnFolder(const QString& strFolder, QString& strError);

// The names the folders this process set aside since the last call are kept
// under, oldest first; the service tells the user of each once.
QStringList TakeFoldersSetAside();

// Whether the file at the path, if any, may be used as this user's own: a
// regular file of this user. False with why for anything else (another
// owner's file, a link, a FIFO, a folder); true when nothing is there. Never
// blocks on what it finds; changes nothing.
bool CheckOwnFile(const QString& strPath, QString& strError);

// Opens the name for reading without following a link and without blocking on
// a FIFO or a device: the descriptor, or -1 with errno set.
int OpenForReading(const QString& strPath);

// Opens the user's own file at the path for the flags (O_WRONLY | O_APPEND,
// say), making it (0600) when missing. What is there but is not a regular
// file of the user's alone (a link, a FIFO, another owner's file, one others
// may read or write, one with a second name elsewhere) is never written: it
// is set aside once as "<path>.<tag>-<moment>" with a log line, and a new file
// made. The descriptor, or -1 with why.
int OpenPrivateFile(const QString& strPath, int nFlags, const QString& strTag, QString& strError);

// Whether the opened file, or the one the status describes, is a regular file
// of this user that nobody else may write.
bool IsOwnRegularFile(int fd);
bool IsOwnRegularFile(const struct stat& info);
// Whether others may read or write the file the status describes, on a file
// system that keeps modes. A group that holds this user alone (a user private
// group, as a umask of 002 leaves its bits) is no other user.
bool OthersMayUse(const struct stat& info);

// Makes a new file for reading and writing that only the user may use (0600).
// An existing name, a symbolic link among them, is never opened: the
// descriptor, or -1 with errno set.
int CreateFile(const QString& strPath);

// Makes a new file beside the path, of the user's alone, for a content that
// is then put in the path's place: its descriptor and name (strDraft), or -1
// with errno set.
int CreateDraft(const QString& strPath, QString& strDraft);

// Writes the bytes into a new file of its own, flushes them to the disk and
// only then gives it the name: a crash leaves the earlier file or the whole
// new one, never a part. With bReplace false an existing file at the name
// stays (and counts as done). False with why.
bool PublishFile(const QString& strPath, const QByteArray& content, bool bReplace, QString& strError);

// Copies what the descriptor reads, from its start, into a new file of the
// user's alone and puts that in place of the path, as PublishFile does: a
// descriptor another program holds on the old file sees nothing written
// after. False with why.
bool ReplaceWithCopy(int fdFrom, const QString& strPath, QString& strError);

// Renames whatever is at the path (a file, a folder, a FIFO) to a free name
// beside it with the reason and the moment in it: "<path>.<tag>-<moment>",
// with "-2", "-3", ... after it when that is taken; a name set aside earlier
// is never replaced. False with why; the name kept under on success.
bool SetAside(const QString& strPath, const QString& strTag, QString& strKeptAs, QString& strError);

// What failed, with the system's text for errno: "<what>: <reason>".
QString SystemErrorText(const QString& strWhat);

// A file's permission bits as chmod takes them: "0644".
QString ModeText(mode_t mode);

// Whether the name itself is a symbolic link, whether or not its target exists.
bool IsSymbolicLink(const QString& strPath);

}  // namespace PrivateFiles
