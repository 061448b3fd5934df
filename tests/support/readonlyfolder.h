#pragma once
// A folder made read-only while the object lives, as a read-only file system
// or mount makes it (root only, in a mount namespace of the test's own:
// PRIVATE_MOUNTS): a read-only bind mount of the folder onto itself. Files
// opened before stay open; nothing in the folder can be written, made or
// removed until the object goes.

#include <QString>
#include <QStringList>

namespace VogTest {

class ReadOnlyFolder
{
public:
    ReadOnlyFolder() = default;
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // False with why when it cannot be made read-only. The files named (by
    // their names in the folder) stay writable, each a mount of its own: the
    // folder still takes no new file, nor a removal.
    bool Make(const QString& strFolder, QString& strError, const QStringList& writableFiles = {});
    // Writable again; false when the mount could not be undone.
    bool Undo();

private:
    QString m_strFolder;
};

}  // namespace VogTest
