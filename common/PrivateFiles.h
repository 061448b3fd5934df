#pragma once
// Files of the task store's folder that only this user may read or write.

#include <QString>

namespace PrivateFiles {

// Makes the folder, with any missing parents, when it does not exist; a folder
// made here is the user's alone (0700). False with why when it cannot be made.
bool MakeFolder(const QString& strFolder, QString& strError);

// Makes a new file for reading and writing that only the user may use (0600).
// An existing name, a symbolic link among them, is never opened: the
// descriptor, or -1 with errno set.
int CreateFile(const QString& strPath);

// Whether the name itself is a symbolic link, whether or not its target exists.
bool IsSymbolicLink(const QString& strPath);

}  // namespace PrivateFiles
