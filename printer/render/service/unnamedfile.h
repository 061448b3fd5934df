#pragma once
// Files of an export that no other process can reach by a name: the parts of
// a PDF export and what the export writes before it takes the target's place.
//
// A file of the export that has a name in a folder, even for a moment, is
// locked (flock) by the process writing it for as long as that process holds
// it open. What the export left behind when its process was killed is told by
// that lock alone: the process id in a name says nothing about a process of
// another pid namespace, or of another machine sharing the folder.

#include <QByteArray>
#include <QString>

namespace unnamedfile {

// A new name for a file of the export in a folder, where it must have one for
// a moment: ".vogexport-<pid>-<letters>", short whatever the target's name.
QByteArray NewName();

// Locks an open file of the export for the process holding it. False with
// errno set when the lock is held already; a file system without locks
// counts as locked (nothing can then tell a left file from a live one).
bool Lock(int nFile);

// Creates a file of the export under a new name (returned in `name`) in the
// folder (a descriptor of it), locked, which only its user may open (0600).
// The descriptor, or -1 with errno set.
int CreateNamed(int nFolder, QByteArray& name);

// Opens a new file for reading and writing in the folder: without a name
// where the file system allows it, else under a name of its own that is
// removed at once. The descriptor, or -1 with the cause in strError.
int Create(const QString& strFolder, QString& strError);
// The same in the folder, else in the system's temporary folder (a folder
// that takes no new file, a full one); the cause is the last folder's.
int CreateInFolderOrTemp(const QString& strFolder, QString& strError);

// The descriptor's entry in /proc, "/proc/self/fd/N", through which a file
// without a name is opened or linked by a name; empty where /proc does not
// show the file (none mounted).
QByteArray ProcEntry(int nFile);

// Removes, in the folder (a descriptor of it), files the export named and
// left behind when its process was killed: files of this user that no
// process holds locked.
void RemoveLeftBehind(int nFolder);

// False when the folder (a descriptor of it) lets no entry in it be removed
// or replaced (append-only or immutable): a name given there would stay.
bool TakesRemoval(int nFolder);

// True when the name in the folder is the open file's, links not followed.
bool Names(int nFolder, const QByteArray& name, int nFile);

// The cause of the last failed call, as the system says it.
QString LastCause();

}  // namespace unnamedfile
