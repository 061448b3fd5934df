#pragma once
// Files of an export that no other process can reach by a name: the parts of
// a PDF export and what the export writes before it takes the target's place.

#include <QByteArray>
#include <QString>

namespace unnamedfile {

// A new name for a file of the export in a folder, where it must have one for
// a moment: ".vogexport-<pid>-<letters>", short whatever the target's name.
QByteArray NewName();

// Opens a new file for reading and writing in the folder: without a name
// where the file system allows it, else under a name of its own that is
// removed at once. The descriptor, or -1 with the cause in strError.
int Create(const QString& strFolder, QString& strError);

// Removes, in the folder (a descriptor of it), files the export named and
// left behind when its process was killed: files of this user whose process
// runs no more.
void RemoveLeftBehind(int nFolder);

// The cause of the last failed call, as the system says it.
QString LastCause();

}  // namespace unnamedfile
