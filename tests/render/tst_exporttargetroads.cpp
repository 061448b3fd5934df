// The PDF export on systems of other kinds, on one thread and threaded: a
// file of the export's own with a name is its user's alone while written; an
// export of another pid namespace keeps the file it writes while this one
// exports beside it, and one whose file was taken before it locked it names
// another; an export runs where no /proc is mounted, in a folder
// with room for the file alone, and over a file in a folder that takes no
// new file, which a full disk leaves as it was; parts past the memory limit
// go to files where unnamed files or the target's folder are refused; an
// append-only folder keeps nothing of an export it refuses; the file is on
// the disk whole before it takes the target's name. An export on a system of
// another kind, or watched, runs in a child process of the test program.

#include "exporttargettest.h"
#include "flushtrace.h"
#include "readonlyfolder.h"
#include "rendertestutil.h"
#include "stoppedprocess.h"
#include "testmounts.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ExportTargetTest;
using RenderTest::PdfPageCount;
using VogTest::StoppedProcess;

namespace {

const int kPages = 70;   // threaded from 64 pages up when the run chooses
const char kOwnFilePrefix[] = ".vogexport-";

// Lets no entry of the folder be removed or renamed (chattr +a).
bool MakeAppendOnly(const QString& strFolder, QString& strError)
{
    const int nFolder = ::open(qPrintable(strFolder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int nFlags = 0;
    bool bMade = nFolder >= 0 && ::ioctl(nFolder, FS_IOC_GETFLAGS, &nFlags) == 0;
    nFlags |= FS_APPEND_FL;
    bMade = bMade && ::ioctl(nFolder, FS_IOC_SETFLAGS, &nFlags) == 0;
    const int nError = errno;
    if (nFolder >= 0)
        ::close(nFolder);
    if (!bMade)
        strError = QStringLiteral("cannot make %1 append-only: %2").arg(strFolder, QString::fromLocal8Bit(std::strerror(nError)));
    return bMade;
}

}  // namespace

class TestExportTargetRoads : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void namedFileIsItsUsersWhileWritten_data();
    void namedFileIsItsUsersWhileWritten();
    void exportOfAnotherPidNamespaceKeepsItsFile_data();
    void exportOfAnotherPidNamespaceKeepsItsFile();
    void fileTakenBeforeItIsLockedIsNamedAnew_data();
    void fileTakenBeforeItIsLockedIsNamedAnew();
    void exportsWithoutProc_data();
    void exportsWithoutProc();
    void smallOrClosedFolder_data();
    void smallOrClosedFolder();
    void fullDiskLeavesTheFileWrittenOverInPlace_data();
    void fullDiskLeavesTheFileWrittenOverInPlace();
    void partsPastTheMemoryLimitGoToFiles_data();
    void partsPastTheMemoryLimitGoToFiles();
    void appendOnlyFolderKeepsNothingOfTheExport_data();
    void appendOnlyFolderKeepsNothingOfTheExport();
    void fileIsFlushedBeforeItIsNamed_data();
    void fileIsFlushedBeforeItIsNamed();

private:
    std::unique_ptr<QTemporaryDir> m_pDir;
};

void TestExportTargetRoads::init()
{
    BeginCase(m_pDir, "mount file systems and make namespaces");
}

void TestExportTargetRoads::namedFileIsItsUsersWhileWritten_data()
{
    ThreadRows();
}

// Without unnamed files the export writes a file under a name of its own: no
// other user may open it while the export writes it (and so keep a
// descriptor of the finished file), however open the umask leaves a new file.
void TestExportTargetRoads::namedFileIsItsUsersWhileWritten()
{
    QFETCH(int, threads);
    const Child run(m_pDir->filePath(QStringLiteral("report.pdf")), threads, false);
    const mode_t nSaved = ::umask(022);
    QProcess child;
    QString strError;
    const bool bStarted = Start(child, run, strError);
    ::umask(nSaved);
    QVERIFY2(bStarted, qPrintable(strError));
    const QString strOwn = AwaitEntry(m_pDir->path(), QLatin1String(kOwnFilePrefix), child);
    QVERIFY2(!strOwn.isEmpty(), "the child made no file of its own in the target's folder");
    struct stat info;
    QCOMPARE(::lstat(qPrintable(m_pDir->filePath(strOwn)), &info), 0);
    QVERIFY2(S_ISREG(info.st_mode) && (info.st_mode & 077) == 0,
             qPrintable(QStringLiteral("mode %1 while written").arg(info.st_mode & 07777, 0, 8)));
    QCOMPARE(info.st_uid, ::geteuid());
    QVERIFY2(Finish(child, strError), qPrintable(strError));
    QCOMPARE(PdfPageCount(run.strTarget), run.nPages);
    QCOMPARE(::stat(qPrintable(run.strTarget), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0644));
    QCOMPARE(Entries(m_pDir->path()), QStringList{QStringLiteral("report.pdf")});
}

void TestExportTargetRoads::exportOfAnotherPidNamespaceKeepsItsFile_data()
{
    ThreadRowsWithFlag("lateLock", QStringLiteral(", its file locked late"), QString());
}

// An export in a pid namespace of its own (a container; another machine
// sharing the folder is alike) writes a file named after a pid that no
// process has here. This process's export into the same folder meanwhile
// leaves that file alone once the other export holds it, however late after
// naming it (a loaded machine), and the other export ends whole.
void TestExportTargetRoads::exportOfAnotherPidNamespaceKeepsItsFile()
{
    QFETCH(int, threads);
    QFETCH(bool, lateLock);
    const pid_t nTheirPid = 30000;
    QVERIFY2(::kill(nTheirPid, 0) != 0 && errno == ESRCH,
             "pid 30000 runs in the test's own pid namespace: run the test through run-isolated.sh (PRIVATE_PID)");
    Child run(m_pDir->filePath(QStringLiteral("theirs.pdf")), threads, false);
    QTemporaryDir gate;
    if (lateLock)
        run.strLateLockGate = gate.filePath(QStringLiteral("open"));
    // The namespace's next pid is chosen, so the exporting child has it; the
    // namespace ends with the process the test started.
    run.wrapper = QStringList{QStringLiteral("unshare"), QStringLiteral("--pid"), QStringLiteral("--fork"),
                              QStringLiteral("--kill-child"), QStringLiteral("--mount-proc"),
                              QStringLiteral("sh"), QStringLiteral("-c"),
                              QStringLiteral("echo %1 > /proc/sys/kernel/ns_last_pid && \"$0\"").arg(nTheirPid - 1)};
    QProcess child;
    QString strError;
    QVERIFY2(Start(child, run, strError), qPrintable(strError));
    const QString strPrefix = QStringLiteral("%1%2-").arg(QLatin1String(kOwnFilePrefix)).arg(nTheirPid);
    if (lateLock) {
        QVERIFY2(!AwaitEntry(m_pDir->path(), strPrefix, child).isEmpty(),
                 "the child made no file of its own in the target's folder");
        QVERIFY(Write(run.strLateLockGate, QByteArray()));
    }
    const QString strTheirs = AwaitEntry(m_pDir->path(), strPrefix, child, Entry::Held);
    QVERIFY2(!strTheirs.isEmpty(), "the child made and locked no file of its own in the target's folder");
    {
        // Stopped, so that its file is there throughout this process's export.
        StoppedProcess stopped(OuterPid(nTheirPid));
        QVERIFY2(::kill(nTheirPid, 0) != 0 && errno == ESRCH, "the child's pid is one of this namespace");
        QVERIFY2(Export(m_pDir->filePath(QStringLiteral("ours.pdf")), 1, 2, strError), qPrintable(strError));
        QVERIFY2(Entries(m_pDir->path()).contains(strTheirs), "this export removed the other's file");
    }
    QVERIFY2(Finish(child, strError), qPrintable(strError));
    QCOMPARE(PdfPageCount(run.strTarget), run.nPages);
    QCOMPARE(Entries(m_pDir->path()), (QStringList{QStringLiteral("ours.pdf"), QStringLiteral("theirs.pdf")}));
}

void TestExportTargetRoads::fileTakenBeforeItIsLockedIsNamedAnew_data()
{
    ThreadRows();
}

// An export's file lies named and not yet locked for a while (a loaded
// machine): another export into the folder meanwhile takes it for one left
// behind and removes it. The export finds its name gone once it holds the
// file, names another, and ends whole.
void TestExportTargetRoads::fileTakenBeforeItIsLockedIsNamedAnew()
{
    QFETCH(int, threads);
    Child run(m_pDir->filePath(QStringLiteral("theirs.pdf")), threads, false, kPages);
    QTemporaryDir gate;
    run.strLateLockGate = gate.filePath(QStringLiteral("open"));
    QProcess child;
    QString strError;
    QVERIFY2(Start(child, run, strError), qPrintable(strError));
    const QString strTheirs = AwaitEntry(m_pDir->path(), QLatin1String(kOwnFilePrefix), child);
    QVERIFY2(!strTheirs.isEmpty(), "the child made no file of its own in the target's folder");
    {
        StoppedProcess stopped(static_cast<pid_t>(child.processId()));
        QVERIFY2(!IsHeld(m_pDir->filePath(strTheirs)), "the child locked its file before it was stopped");
        QVERIFY2(Export(m_pDir->filePath(QStringLiteral("ours.pdf")), 1, 2, strError), qPrintable(strError));
        QVERIFY2(!Entries(m_pDir->path()).contains(strTheirs), "a file nobody held was kept");
        QVERIFY(Write(run.strLateLockGate, QByteArray()));
    }
    QVERIFY2(Finish(child, strError), qPrintable(strError));
    QCOMPARE(PdfPageCount(run.strTarget), kPages);
    QCOMPARE(Entries(m_pDir->path()), (QStringList{QStringLiteral("ours.pdf"), QStringLiteral("theirs.pdf")}));
}

void TestExportTargetRoads::exportsWithoutProc_data()
{
    RoadRows();
}

// A sandbox without /proc: the export replaces the earlier file all the same.
void TestExportTargetRoads::exportsWithoutProc()
{
    QFETCH(int, threads);
    QFETCH(bool, unnamedFiles);
    Child run(m_pDir->filePath(QStringLiteral("report.pdf")), threads, unnamedFiles, kPages);
    run.wrapper = QStringList{QStringLiteral("unshare"), QStringLiteral("--mount"), QStringLiteral("--propagation"),
                              QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
                              QStringLiteral("mount -t tmpfs -o size=4k noproc /proc && [ ! -e /proc/self ] && \"$0\"")};
    QVERIFY(Write(run.strTarget, "the earlier export"));
    QString strError;
    QVERIFY2(Run(run, strError), qPrintable(strError));
    QCOMPARE(PdfPageCount(run.strTarget), kPages);
    QCOMPARE(Entries(m_pDir->path()), QStringList{QStringLiteral("report.pdf")});
}

void TestExportTargetRoads::smallOrClosedFolder_data()
{
    ThreadRowsWithFlag("closed", QStringLiteral(", folder that takes no new file"),
                       QStringLiteral(", room for 1.5 times the file"));
}

// A folder with room for the file and half as much again takes the export;
// in a folder that takes no new file (a read-only file system, where the
// file itself is mounted writable) an existing file twice as long is written
// over and ends where the export ends.
void TestExportTargetRoads::smallOrClosedFolder()
{
    QFETCH(int, threads);
    QFETCH(bool, closed);
    QString strError;
    const QString strSizeProbe = m_pDir->filePath(QStringLiteral("size.pdf"));
    QVERIFY2(Export(strSizeProbe, threads, kPages, strError), qPrintable(strError));
    const qint64 nRoom = (QFileInfo(strSizeProbe).size() * 3 / 2 + 4095) / 4096 * 4096;
    QByteArray earlier;
    while (earlier.size() < QFileInfo(strSizeProbe).size() * 2)
        earlier += "the earlier export, ";
    const QString strFolder = m_pDir->filePath(QStringLiteral("folder"));
    const QString strWritable = m_pDir->filePath(QStringLiteral("writable.pdf"));
    const QString strTarget = strFolder + QStringLiteral("/report.pdf");
    QVERIFY(QDir().mkpath(strFolder));
    // File systems of the test's own mount namespace.
    bool bMounted = ::mount("vogtest", qPrintable(strFolder), "tmpfs", 0,
                            qPrintable(QStringLiteral("size=%1").arg(nRoom))) == 0;
    if (bMounted && closed) {
        // The target is only where the earlier file is bound: the folder has no room for it.
        bMounted = Write(strTarget, QByteArray()) && Write(strWritable, earlier)
                   && ::mount(qPrintable(strWritable), qPrintable(strTarget), nullptr, MS_BIND, nullptr) == 0
                   && ::mount(nullptr, qPrintable(strFolder), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    const QString strMountError = QString::fromLocal8Bit(std::strerror(errno));
    const bool bExported = bMounted && Export(strTarget, threads, kPages, strError);
    const QStringList entries = Entries(strFolder);
    const int nPages = bExported ? PdfPageCount(strTarget) : 0;
    // Unmounted before the checks can return; the namespace ends with the test anyway.
    ::umount(qPrintable(strTarget));   // the bound file, where there is one
    ::umount(qPrintable(strFolder));
    QVERIFY2(bMounted, qPrintable(QStringLiteral("cannot mount (run as root, through run-isolated.sh): %1")
                                      .arg(strMountError)));
    QVERIFY2(bExported, qPrintable(strError));
    QCOMPARE(entries, QStringList{QStringLiteral("report.pdf")});
    QCOMPARE(nPages, kPages);
    if (closed) {
        QCOMPARE(PdfPageCount(strWritable), kPages);
        QVERIFY2(!Read(strWritable).contains("the earlier export"), "bytes of the earlier file follow the export");
    }
}

void TestExportTargetRoads::fullDiskLeavesTheFileWrittenOverInPlace_data()
{
    ThreadRows();
}

// In a folder that takes no new file the export writes over the earlier
// file, which lies on a disk without room for the new one: the export fails
// with the cause before a byte of the earlier file is written over.
void TestExportTargetRoads::fullDiskLeavesTheFileWrittenOverInPlace()
{
    QFETCH(int, threads);
    QString strError;
    const QString strSizeProbe = m_pDir->filePath(QStringLiteral("size.pdf"));
    QVERIFY2(Export(strSizeProbe, threads, kPages, strError), qPrintable(strError));
    QByteArray earlier;
    while (earlier.size() < 8192)
        earlier += "the earlier export, ";
    // Room for the earlier file and half the new one.
    const qint64 nRoom = (earlier.size() + QFileInfo(strSizeProbe).size() / 2 + 4095) / 4096 * 4096;
    const QString strDisk = m_pDir->filePath(QStringLiteral("disk"));
    const QString strFolder = m_pDir->filePath(QStringLiteral("folder"));
    const QString strTarget = strFolder + QStringLiteral("/report.pdf");
    QVERIFY(QDir().mkpath(strDisk) && QDir().mkpath(strFolder) && Write(strTarget, QByteArray()));
    VogTest::TestMounts mounts;
    VogTest::ReadOnlyFolder closed;
    QVERIFY2(mounts.SmallDisk(strDisk, nRoom, strError), qPrintable(strError));
    const QString strEarlier = strDisk + QStringLiteral("/earlier.pdf");
    QVERIFY(Write(strEarlier, earlier));
    QVERIFY2(closed.Make(strFolder, strError), qPrintable(strError));
    QVERIFY2(mounts.BindFile(strEarlier, strTarget, strError), qPrintable(strError));

    QVERIFY2(!Export(strTarget, threads, kPages, strError), "the export fit on a disk without room for it");
    QVERIFY2(Read(strTarget) == earlier, "the earlier file was written over");
    QCOMPARE(strError, QStringLiteral("写入失败：%1：%2").arg(strTarget, QString::fromLocal8Bit(std::strerror(ENOSPC))));
    QCOMPARE(Entries(strFolder), QStringList{QStringLiteral("report.pdf")});
    QCOMPARE(Entries(strDisk), QStringList{QStringLiteral("earlier.pdf")});
}

void TestExportTargetRoads::partsPastTheMemoryLimitGoToFiles_data()
{
    ThreadRowsWithFlag("closed", QStringLiteral(", folder that takes no new file"),
                       QStringLiteral(", no unnamed files"));
}

// Parts held in 4 KiB of memory go to files of the export's own: without
// unnamed files under a name removed at once, beside the target; where the
// target's folder takes no new file (an earlier file written over), in the
// temporary folder. The export is whole and leaves nothing behind.
void TestExportTargetRoads::partsPastTheMemoryLimitGoToFiles()
{
    QFETCH(int, threads);
    QFETCH(bool, closed);
    const qint64 nPartMemory = 4096;
    const QString strFolder = m_pDir->filePath(QStringLiteral("folder"));
    const QString strTarget = strFolder + QStringLiteral("/report.pdf");
    const QString strWritable = m_pDir->filePath(QStringLiteral("writable.pdf"));
    QVERIFY(QDir().mkpath(strFolder) && Write(strTarget, "the earlier export") && Write(strWritable, "the earlier export"));
    VogTest::TestMounts mounts;
    VogTest::ReadOnlyFolder readOnly;
    QString strError;
    if (closed) {
        QVERIFY2(readOnly.Make(strFolder, strError), qPrintable(strError));
        QVERIFY2(mounts.BindFile(strWritable, strTarget, strError), qPrintable(strError));
    }
    // The folder that takes no new file is this process's; the system
    // without unnamed files is a child's.
    const bool bUnnamedFiles = closed;
    QVERIFY2(ExportOn(threads, bUnnamedFiles, strTarget, kPages, strError, nPartMemory), qPrintable(strError));
    QCOMPARE(PdfPageCount(strTarget), kPages);
    QCOMPARE(Entries(strFolder), QStringList{QStringLiteral("report.pdf")});
    const QString strTemp = bUnnamedFiles ? QDir::tempPath() : ChildTempFolder();
    QCOMPARE(Entries(strTemp).filter(QRegularExpression(QStringLiteral("^\\.vogexport-"))), QStringList());
}

void TestExportTargetRoads::appendOnlyFolderKeepsNothingOfTheExport_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<bool>("unnamedFiles");
    QTest::addColumn<bool>("earlier");   // a file at the target before
    for (const bool bEarlier : {true, false}) {
        for (const bool bUnnamed : {true, false}) {
            for (const int nThreads : {1, 3}) {
                QTest::newRow(qPrintable(QStringLiteral("%1, %2%3")
                                             .arg(nThreads == 1 ? "one thread" : "three threads")
                                             .arg(bEarlier ? "earlier file" : "new file")
                                             .arg(bUnnamed ? "" : ", no unnamed files")))
                    << nThreads << bUnnamed << bEarlier;
            }
        }
    }
}

// A folder whose entries cannot be removed (chattr +a) takes a new file
// under the target's name alone. Replacing an earlier file, or a new file
// that needs a name of its own first (no unnamed files), is refused before
// anything is linked into the folder, which then holds what it held.
void TestExportTargetRoads::appendOnlyFolderKeepsNothingOfTheExport()
{
    QFETCH(int, threads);
    QFETCH(bool, unnamedFiles);
    QFETCH(bool, earlier);
    const QString strFolder = m_pDir->filePath(QStringLiteral("append-only"));
    const QString strTarget = strFolder + QStringLiteral("/report.pdf");
    QVERIFY(QDir().mkpath(strFolder));
    // On a file system of the case's own: its append-only folder goes with it.
    VogTest::TestMounts mounts;
    QString strError;
    QVERIFY2(mounts.SmallDisk(strFolder, 64 << 20, strError), qPrintable(strError));
    if (earlier)
        QVERIFY(Write(strTarget, "the earlier export"));
    QVERIFY2(MakeAppendOnly(strFolder, strError), qPrintable(strError));

    const bool bExported = ExportOn(threads, unnamedFiles, strTarget, kPages, strError);
    QCOMPARE(Entries(strFolder), earlier || bExported ? QStringList{QStringLiteral("report.pdf")} : QStringList());
    if (!earlier && unnamedFiles) {
        QVERIFY2(bExported, qPrintable(strError));
        QCOMPARE(PdfPageCount(strTarget), kPages);
    } else {
        QVERIFY2(!bExported, "the export replaced a file in an append-only folder");
        QCOMPARE(strError, QStringLiteral("无法在打印设备上开始绘制：%1（文件夹只能添加文件，不能删除或替换其中的文件）")
                               .arg(strTarget));
    }
    if (earlier)
        QCOMPARE(Read(strTarget), QByteArray("the earlier export"));
}

void TestExportTargetRoads::fileIsFlushedBeforeItIsNamed_data()
{
    RoadRows();
}

// The export's file takes the earlier file's name only once its bytes are on
// the disk, as the system calls of the exporting child show: a crash leaves
// the earlier file or the whole new one, never a cut one.
void TestExportTargetRoads::fileIsFlushedBeforeItIsNamed()
{
    QFETCH(int, threads);
    QFETCH(bool, unnamedFiles);
    Child run(m_pDir->filePath(QStringLiteral("report.pdf")), threads, unnamedFiles, kPages);
    QTemporaryDir traceDir;
    QVERIFY(traceDir.isValid());
    const VogTest::FlushTrace trace(traceDir.filePath(QStringLiteral("trace")));
    run.wrapper = trace.Wrapper();
    QVERIFY(Write(run.strTarget, "the earlier export"));
    QString strError;
    QVERIFY2(Run(run, strError), qPrintable(strError));
    QCOMPARE(PdfPageCount(run.strTarget), kPages);
    const QString strProblem = trace.NamedUnflushed(run.strTarget);
    QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem));
}

int main(int argc, char* argv[])
{
    return Main<TestExportTargetRoads>(argc, argv);
}

#include "tst_exporttargetroads.moc"
