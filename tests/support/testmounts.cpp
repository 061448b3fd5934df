/*
 * Mounts small disks, single files and bindfs views for a test, and takes them down again. Each
 * method records its place only once the mount is there, so the destructor unmounts just what
 * succeeded. For a bindfs view the server process is kept as well, and the destructor waits for it
 * after the unmounting, which is what lets it end.
 */
#include "testmounts.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace VogTest {

namespace {

const int kMountWaitMs = 10000;

// Whether a file system is mounted at the path in this process's namespace.
bool IsMountPoint(const QString& strPlace)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray place = QFile::encodeName(strPlace);
    for (const QByteArray& line : table.readAll().split('\n')) {
        // Fields in mountinfo are parted by spaces, and the fifth is the mount point: in "36 35
        // 98:0 / /mnt/a rw", index 4 is /mnt/a. value gives an empty array for a line too short,
        // such as the empty one after the last newline.
        if (line.split(' ').value(4) == place)
            return true;
    }
    return false;
}

}  // namespace

TestMounts::~TestMounts()
{
    // Last first, because a later mount may lie inside an earlier one, such as a file bound into a
    // small disk.
    while (!m_places.isEmpty())
        ::umount2(QFile::encodeName(m_places.takeLast()).constData(), MNT_DETACH);
    // Unmounted, a FUSE server ends by itself; one that does not is ended here.
    for (const std::unique_ptr<QProcess>& pServer : m_servers) {
        if (!pServer->waitForFinished(kMountWaitMs)) {
            pServer->kill();
            pServer->waitForFinished(kMountWaitMs);
        }
    }
}

bool TestMounts::SmallDisk(const QString& strFolder, qint64 nBytes, QString& strError, int nFiles)
{
    // For 65536 bytes and 3 files this becomes "size=65536,nr_inodes=3"; without a file count the
    // second option is left out.
    QByteArray options = "size=" + QByteArray::number(nBytes);
    if (nFiles > 0)
        options += ",nr_inodes=" + QByteArray::number(nFiles);
    if (::mount("vogtest", QFile::encodeName(strFolder).constData(), "tmpfs", 0, options.constData()) == 0) {
        m_places << strFolder;
        return true;
    }
    // Saved at once, since building the message makes calls that may change errno.
    const int nError = errno;
    strError = Refused(nError, QStringLiteral("a file system of %1 bytes").arg(nBytes), strFolder);
    return false;
}

bool TestMounts::BindFile(const QString& strFile, const QString& strPlace, QString& strError)
{
    if (::mount(QFile::encodeName(strFile).constData(), QFile::encodeName(strPlace).constData(), nullptr, MS_BIND,
                nullptr)
        == 0) {
        m_places << strPlace;
        return true;
    }
    const int nError = errno;
    strError = Refused(nError, strFile, strPlace);
    return false;
}

bool TestMounts::ModelessFolder(const QString& strSource, const QString& strPlace, QString& strError,
                                Modeless open)
{
    auto pServer = std::make_unique<QProcess>();
    pServer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The first form opens folders alone to group and others. In the second, the capital X gives
    // execute to folders and to files that already have it, so plain files gain just read and
    // write.
    const QString strPerms = open == Modeless::Folders ? QStringLiteral("--perms=dgo+rwx") : QStringLiteral("--perms=a+rwX");
    // In the foreground: the server is this object's child, ended by its pid.
    pServer->start(QStringLiteral("bindfs"), {QStringLiteral("-f"), strPerms, QStringLiteral("--chmod-ignore"),
                                              strSource, strPlace});
    if (!pServer->waitForStarted(kMountWaitMs)) {
        strError = QStringLiteral("cannot start bindfs (the Debian package bindfs): %1").arg(pServer->errorString());
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    // A started process has not necessarily mounted anything yet, so the mount table is asked
    // until the place shows up.
    while (!IsMountPoint(strPlace)) {
        // The 50 ms wait is both the pause between looks and the check for a server that ended
        // early, which ends the loop without using up the full ten seconds.
        if (pServer->waitForFinished(50) || waited.elapsed() > kMountWaitMs) {
            strError = QStringLiteral("bindfs did not mount %1 at %2 (run as root, in a mount namespace of the test's "
                                      "own through run-isolated.sh with PRIVATE_MOUNTS)")
                           .arg(strSource, strPlace);
            pServer->kill();
            pServer->waitForFinished(kMountWaitMs);
            return false;
        }
    }
    m_places << strPlace;
    // Ownership moves to the object only now; on the failure paths above, the process ends with
    // this call.
    m_servers.push_back(std::move(pServer));
    return true;
}

// Takes the error number as an argument rather than reading errno, which may have changed by the
// time this runs.
QString TestMounts::Refused(int nError, const QString& strWhat, const QString& strPlace)
{
    return QStringLiteral("cannot mount %1 at %2 (run as root, in a mount namespace of the test's own through "
                          "run-isolated.sh with PRIVATE_MOUNTS): %3")
        .arg(strWhat, strPlace, QString::fromLocal8Bit(std::strerror(nError)));
}

}  // namespace VogTest
