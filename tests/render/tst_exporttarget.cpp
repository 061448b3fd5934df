// Where and how a PDF export writes its file, on one thread and threaded,
// where file systems keep unnamed files and where they keep none: a link
// planted at the target is never followed, the file's mode follows the umask
// or the replaced file's, whose ACL and group it keeps, a name of 255 bytes
// fits, a file of the export's own cannot be swapped under it, and an export
// killed midway leaves the earlier file, and what it left beside it goes with
// the next export.

#include "exporttargettest.h"
#include "rendertestutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace ExportTargetTest;
using RenderTest::PdfPageCount;

namespace {

const int kPages = 70;   // threaded from 64 pages up when the run chooses

// The access ACL as getfacl lists it, one entry a line, ids as numbers.
QString AclOf(const QString& strPath)
{
    QByteArray output;
    QString strError;
    if (!RunProgram(QStringLiteral("getfacl"), {"--omit-header", "--numeric", "--absolute-names", strPath},
                    QProcessEnvironment::systemEnvironment(), output, strError))
        return strError;
    return QString::fromLocal8Bit(output).trimmed();
}

bool SetAcl(const QString& strPath, const QString& strAcl, QString& strError)
{
    QByteArray output;
    return RunProgram(QStringLiteral("setfacl"), {"--set", strAcl, strPath}, QProcessEnvironment::systemEnvironment(),
                      output, strError);
}

}  // namespace

class TestExportTarget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void linkAtTheTarget_data();
    void linkAtTheTarget();
    void modeFollowsTheUmask_data();
    void modeFollowsTheUmask();
    void replacedFileKeepsModeAndGroup_data();
    void replacedFileKeepsModeAndGroup();
    void replacedFileKeepsItsAcl_data();
    void replacedFileKeepsItsAcl();
    void longestName_data();
    void longestName();
    void watcherSwapsNothing_data();
    void watcherSwapsNothing();
    void watcherWinningTheRaceFailsTheExport_data();
    void watcherWinningTheRaceFailsTheExport();
    void killedExportLeavesTheEarlierFile_data();
    void killedExportLeavesTheEarlierFile();
    void folderAtTheTarget_data();
    void folderAtTheTarget();

private:
    std::unique_ptr<QTemporaryDir> m_pDir;
};

void TestExportTarget::init()
{
    BeginCase(m_pDir, "give files to other users");
}

void TestExportTarget::linkAtTheTarget_data()
{
    ThreadRowsWithFlag("dangling", QStringLiteral(", dangling link"), QStringLiteral(", live link"));
}

// Another user plants report.pdf -> a file in a folder only the victim may
// write, in a sticky folder all may write: the export replaces the link
// itself (the victim here may replace any entry) and never writes through it.
void TestExportTarget::linkAtTheTarget()
{
    QFETCH(int, threads);
    QFETCH(bool, dangling);
    const QString strShared = m_pDir->filePath(QStringLiteral("shared"));
    const QString strVictim = m_pDir->filePath(QStringLiteral("victim"));
    QVERIFY(QDir().mkpath(strShared) && QDir().mkpath(strVictim));
    QCOMPARE(::chmod(qPrintable(strVictim), 0700), 0);
    QCOMPARE(::chown(qPrintable(strShared), kOtherUser, kOtherGroup), 0);
    QCOMPARE(::chmod(qPrintable(strShared), 01777), 0);
    const QString strPointedTo = strVictim + QStringLiteral("/planted.pdf");
    if (!dangling)
        QVERIFY(Write(strPointedTo, "the victim's own file"));
    const QString strTarget = strShared + QStringLiteral("/report.pdf");
    QCOMPARE(::symlink(qPrintable(strPointedTo), qPrintable(strTarget)), 0);
    QCOMPARE(::lchown(qPrintable(strTarget), kOtherUser, kOtherGroup), 0);

    QString strError;
    QVERIFY2(Export(strTarget, threads, kPages, strError), qPrintable(strError));
    QVERIFY(!QFileInfo(strTarget).isSymLink());
    QCOMPARE(PdfPageCount(strTarget), kPages);
    QCOMPARE(Entries(strVictim), dangling ? QStringList() : QStringList{QStringLiteral("planted.pdf")});
    if (!dangling)
        QCOMPARE(Read(strPointedTo), QByteArray("the victim's own file"));
    QCOMPARE(Entries(strShared), QStringList{QStringLiteral("report.pdf")});
}

void TestExportTarget::modeFollowsTheUmask_data()
{
    RoadRows();
}

// A new file gets what the umask leaves, by whichever road it was written:
// the umask's bits for the group and for others alike (022, 002, 027).
void TestExportTarget::modeFollowsTheUmask()
{
    QFETCH(int, threads);
    QFETCH(bool, unnamedFiles);
    for (const mode_t nUmask : {mode_t(077), mode_t(022), mode_t(002), mode_t(027)}) {
        const QString strTarget = m_pDir->filePath(QStringLiteral("new-%1.pdf").arg(nUmask, 0, 8));
        const mode_t nSaved = ::umask(nUmask);
        QString strError;
        const bool bExported = ExportOn(threads, unnamedFiles, strTarget, kPages, strError);
        ::umask(nSaved);
        QVERIFY2(bExported, qPrintable(strError));
        struct stat info;
        QCOMPARE(::stat(qPrintable(strTarget), &info), 0);
        QCOMPARE(info.st_mode & 07777, 0666 & ~nUmask);
    }
}

void TestExportTarget::replacedFileKeepsModeAndGroup_data()
{
    RoadRows();
}

void TestExportTarget::replacedFileKeepsModeAndGroup()
{
    QFETCH(int, threads);
    QFETCH(bool, unnamedFiles);
    const QString strTarget = m_pDir->filePath(QStringLiteral("shared.pdf"));
    QVERIFY(Write(strTarget, "an earlier export"));
    QCOMPARE(::chown(qPrintable(strTarget), ::geteuid(), kOtherGroup), 0);
    QCOMPARE(::chmod(qPrintable(strTarget), 0660), 0);
    QString strError;
    QVERIFY2(ExportOn(threads, unnamedFiles, strTarget, kPages, strError), qPrintable(strError));
    QCOMPARE(PdfPageCount(strTarget), kPages);
    struct stat info;
    QCOMPARE(::stat(qPrintable(strTarget), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0660));
    QCOMPARE(info.st_gid, kOtherGroup);
}

void TestExportTarget::replacedFileKeepsItsAcl_data()
{
    RoadRows();
}

// A file shared through an ACL with a named user, its group given nothing:
// the new file keeps the ACL, so the named user may still read and write it
// and the group, whose bits of the mode are the ACL's mask, gets nothing. A
// file without an ACL in a folder whose default ACL gives a new file one:
// the new file has none either.
void TestExportTarget::replacedFileKeepsItsAcl()
{
    QFETCH(int, threads);
    QFETCH(bool, unnamedFiles);
    const QString strNamedUser = QStringLiteral("u:%1:rw-").arg(kOtherUser);
    for (const bool bFileAcl : {true, false}) {
        const QString strFolder = m_pDir->filePath(bFileAcl ? QStringLiteral("file-acl") : QStringLiteral("folder-acl"));
        QVERIFY(QDir().mkpath(strFolder));
        const QString strTarget = strFolder + QStringLiteral("/shared.pdf");
        QVERIFY(Write(strTarget, "an earlier export"));
        QCOMPARE(::chmod(qPrintable(strTarget), 0660), 0);
        QString strError;
        const bool bSet = bFileAcl ? SetAcl(strTarget, QStringLiteral("u::rw-,%1,g::---,m::rw-,o::---").arg(strNamedUser),
                                            strError)
                                   : SetAcl(strFolder, QStringLiteral("u::rwx,g::r-x,o::r-x,d:u::rw-,d:%1,d:g::r--,"
                                                                      "d:m::rw-,d:o::---")
                                                           .arg(strNamedUser),
                                            strError);
        QVERIFY2(bSet, qPrintable(strError));
        const QString strAcl = AclOf(strTarget);
        QCOMPARE(strAcl.contains(QStringLiteral("user:%1:rw-").arg(kOtherUser)), bFileAcl);
        QVERIFY2(ExportOn(threads, unnamedFiles, strTarget, kPages, strError), qPrintable(strError));
        QCOMPARE(PdfPageCount(strTarget), kPages);
        QCOMPARE(AclOf(strTarget), strAcl);
    }
}

void TestExportTarget::longestName_data()
{
    ThreadRows();
}

// 83 Chinese characters of three bytes, "ab" and ".pdf": 255 bytes, the
// longest name a file system takes.
void TestExportTarget::longestName()
{
    QFETCH(int, threads);
    const QString strName = QString(83, QChar(0x53D1)) + QStringLiteral("ab.pdf");
    QCOMPARE(QFile::encodeName(strName).size(), 255);
    const QString strTarget = m_pDir->filePath(strName);
    QString strError;
    QVERIFY2(Export(strTarget, threads, kPages, strError), qPrintable(strError));
    QCOMPARE(PdfPageCount(strTarget), kPages);
    QCOMPARE(Entries(m_pDir->path()), QStringList{strName});
}

void TestExportTarget::watcherSwapsNothing_data()
{
    ThreadRows();
}

// A user of a folder all may write turns every file that appears there into a
// link to a file the victim may write, as fast as it can. The victim's file
// stays as it was through many exports, and each export either is whole at
// the target or fails naming the target.
void TestExportTarget::watcherSwapsNothing()
{
    QFETCH(int, threads);
    // Under /tmp, which the watcher's user may pass through.
    QTemporaryDir shared(QStringLiteral("/tmp/vogwatched-XXXXXX"));
    QVERIFY(shared.isValid());
    const QString strShared = shared.path();
    QCOMPARE(::chmod(qPrintable(strShared), 0777), 0);
    const QString strVictim = m_pDir->filePath(QStringLiteral("victim.txt"));
    QVERIFY(Write(strVictim, "the victim's own file"));
    const QString strTarget = strShared + QStringLiteral("/report.pdf");

    QProcess watcher;
    watcher.setProgram(QStringLiteral("setpriv"));
    watcher.setArguments({QStringLiteral("--reuid=%1").arg(kOtherUser), QStringLiteral("--regid=%1").arg(kOtherGroup),
                          QStringLiteral("--clear-groups"), QStringLiteral("sh"), QStringLiteral("-c"),
                          QStringLiteral("cd '%1' && while :; do for f in .[!.]* *; do "
                                         "[ \"$f\" = report.pdf ] || [ ! -e \"$f\" ] || [ -L \"$f\" ] || "
                                         "ln -sfn '%2' \"$f\" 2>/dev/null; done; done")
                              .arg(strShared, strVictim)});
    watcher.start();
    QVERIFY2(watcher.waitForStarted(10000), qPrintable(watcher.errorString()));
    int nWhole = 0;
    for (int i = 0; i < 40; ++i) {
        QString strError;
        if (Export(strTarget, threads, threads > 1 ? kPages : 2, strError)) {
            ++nWhole;
            QVERIFY(!QFileInfo(strTarget).isSymLink());
        } else {
            QVERIFY2(strError.contains(strTarget), qPrintable(strError));
        }
    }
    ::kill(static_cast<pid_t>(watcher.processId()), SIGKILL);
    watcher.waitForFinished(10000);
    QCOMPARE(Read(strVictim), QByteArray("the victim's own file"));
    QVERIFY2(nWhole > 0, "no export was whole");
}

void TestExportTarget::watcherWinningTheRaceFailsTheExport_data()
{
    RoadRows();
}

// The race of watcherSwapsNothing, lost every time: the name of the export's
// own file is a link to the victim's file when the export renames it into
// the target's place. The export fails naming the target and writes nothing
// through the link.
void TestExportTarget::watcherWinningTheRaceFailsTheExport()
{
    QFETCH(int, threads);
    QFETCH(bool, unnamedFiles);
    const QString strVictim = m_pDir->filePath(QStringLiteral("victim.txt"));
    QVERIFY(Write(strVictim, "the victim's own file"));
    Child run(m_pDir->filePath(QStringLiteral("report.pdf")), threads, unnamedFiles, kPages);
    run.strLinkBeforeRename = strVictim;
    QVERIFY(Write(run.strTarget, "the earlier export"));   // so the file is renamed into place
    QString strError;
    QVERIFY2(!Run(run, strError), "the export said it wrote a file the watcher had swapped");
    QCOMPARE(strError, QStringLiteral("写入失败：%1：目标位置上的文件不是导出的文件，已被他人替换").arg(run.strTarget));
    QCOMPARE(Read(strVictim), QByteArray("the victim's own file"));
}

void TestExportTarget::killedExportLeavesTheEarlierFile_data()
{
    RoadRows();
}

// A process exporting 400 pages is killed once its export has a file of its
// own open in the target's folder: the folder holds the earlier file, and,
// where the file had a name, that file until the next export into the folder.
void TestExportTarget::killedExportLeavesTheEarlierFile()
{
    QFETCH(int, threads);
    QFETCH(bool, unnamedFiles);
    const QString strTarget = m_pDir->filePath(QStringLiteral("report.pdf"));
    QVERIFY(Write(strTarget, "the earlier export"));
    QProcess child;
    QString strError;
    QVERIFY2(Start(child, Child(strTarget, threads, unnamedFiles), strError), qPrintable(strError));
    // A descriptor of the child naming the folder: its export's own file.
    const QString strFolder = QFileInfo(m_pDir->path()).canonicalFilePath() + QLatin1Char('/');
    const QString strFds = QStringLiteral("/proc/%1/fd").arg(child.processId());
    bool bWriting = false;
    QElapsedTimer waited;
    waited.start();
    while (!bWriting && waited.elapsed() < 50000 && child.state() == QProcess::Running) {
        for (const QString& strFd : QDir(strFds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            bWriting = bWriting || QFile::symLinkTarget(strFds + QLatin1Char('/') + strFd).startsWith(strFolder);
        QTest::qWait(5);
    }
    QVERIFY2(bWriting, "the child never opened a file in the target's folder");
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(Entries(m_pDir->path()).size(), unnamedFiles ? 1 : 2);
    QCOMPARE(Read(strTarget), QByteArray("the earlier export"));

    const QString strNext = m_pDir->filePath(QStringLiteral("next.pdf"));
    QVERIFY2(Export(strNext, 1, 2, strError), qPrintable(strError));
    QCOMPARE(Entries(m_pDir->path()), (QStringList{QStringLiteral("next.pdf"), QStringLiteral("report.pdf")}));
    QCOMPARE(Read(strTarget), QByteArray("the earlier export"));
}

void TestExportTarget::folderAtTheTarget_data()
{
    ThreadRows();
}

// A folder with the target's name: the export does not begin, and the folder
// and what it holds stay as they were.
void TestExportTarget::folderAtTheTarget()
{
    QFETCH(int, threads);
    const QString strTarget = m_pDir->filePath(QStringLiteral("out.pdf"));
    QVERIFY(QDir().mkpath(strTarget));
    QVERIFY(Write(strTarget + QStringLiteral("/kept.txt"), "kept"));
    QString strError;
    QVERIFY2(!Export(strTarget, threads, kPages, strError), "exported onto a folder");
    QCOMPARE(strError, QStringLiteral("无法在打印设备上开始绘制：%1（%2）")
                           .arg(strTarget, QString::fromLocal8Bit(std::strerror(EISDIR))));
    QCOMPARE(Entries(m_pDir->path()), QStringList{QStringLiteral("out.pdf")});
    QCOMPARE(Entries(strTarget), QStringList{QStringLiteral("kept.txt")});
    QCOMPARE(Read(strTarget + QStringLiteral("/kept.txt")), QByteArray("kept"));
}

int main(int argc, char* argv[])
{
    return Main<TestExportTarget>(argc, argv);
}

#include "tst_exporttarget.moc"
