#pragma once
// File systems a test mounts for a case (root only, in a mount namespace of
// the test's own: PRIVATE_MOUNTS), unmounted, the last first, when the object
// goes: a small disk to fill up, a file of one file system put in the place
// of a file of another (a writable file in a folder that takes no new file,
// with ReadOnlyFolder), and a folder seen as a disk that keeps no modes.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace VogTest {

class TestMounts
{
public:
    TestMounts() = default;
    ~TestMounts();
    TestMounts(const TestMounts&) = delete;
    TestMounts& operator=(const TestMounts&) = delete;

    // A new, empty file system of nBytes (a tmpfs) at the folder, holding at
    // most nFiles files, the folder itself among them (0: as many as it
    // likes); false with why.
    bool SmallDisk(const QString& strFolder, qint64 nBytes, QString& strError, int nFiles = 0);
    // The file strFile seen at strPlace, an existing file; false with why.
    bool BindFile(const QString& strFile, const QString& strPlace, QString& strError);
    // Which a disk that keeps no modes shows open to all.
    enum class Modeless { FilesAndFolders, Folders };
    // The folder strSource seen at strPlace as a disk that keeps no modes
    // shows it: every file and folder open to all (a share mounted with
    // file_mode=0777, a FAT disk with umask=000), or every folder alone
    // (dir_mode=0777 beside file_mode=0600, dmask=000), and a chmod that
    // succeeds and changes nothing (bindfs, a FUSE file system, run by this
    // object); false with why.
    bool ModelessFolder(const QString& strSource, const QString& strPlace, QString& strError,
                        Modeless open = Modeless::FilesAndFolders);

private:
    static QString Refused(int nError, const QString& strWhat, const QString& strPlace);

    QStringList m_places;
    std::vector<std::unique_ptr<QProcess>> m_servers;   // the FUSE file systems' processes
};

}  // namespace VogTest
