// Where and how a PDF export writes its file, on one thread and threaded:
// a link planted at the target is never followed, the file's mode follows
// the umask or the replaced file's, a name of 255 bytes fits, a file of the
// export's own cannot be swapped under it, and an export killed midway leaves
// the earlier file and nothing else.

#include "rendertestutil.h"

#include "PrintObject/PrintReport.h"
#include "render/service/PrintRenderService.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace RenderTest;

namespace {

// Ids no account on the machine has: a folder of "another user".
const uid_t kOtherUser = 4242;
const gid_t kOtherGroup = 4343;
const int kPages = 70;   // threaded from 64 pages up when the run chooses
const char kChildTarget[] = "VOG_EXPORT_CHILD_TARGET";   // set: the program is an exporting child
const char kChildThreads[] = "VOG_EXPORT_CHILD_THREADS";

std::shared_ptr<PrintReport> Report(int nPages)
{
    QVector<std::shared_ptr<Page>> pages;
    for (int i = 1; i <= nPages; ++i) {
        QVector<VXPrintObject*> lines;
        for (int nLine = 0; nLine < 20; ++nLine)
            lines << MakeText(QStringLiteral("page %1 line %2 发票 合计").arg(i).arg(nLine), QRect(60, 40 + nLine * 40, 600, 30));
        pages << PageOf(lines);
    }
    return ReportOf(pages);
}

bool Export(const QString& strPath, int nThreads, int nPages, QString& strError)
{
    PrintRenderService renderer;
    SetUpRenderer(renderer, Report(nPages), nPages);
    renderer.setExportThreads(nThreads);
    QPrinter printer;
    SetUpPdfPrinter(printer, strPath);
    const bool bPainted = renderer.paint(&printer, false);
    strError = renderer.getLastError();
    return bPainted;
}

QByteArray Read(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Write(const QString& strPath, const QByteArray& bytes)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList Entries(const QString& strFolder)
{
    return QDir(strFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The export of the child started by the test, killed midway by it.
int RunExportChild()
{
    InitStore();
    QString strError;
    return Export(qEnvironmentVariable(kChildTarget), qEnvironmentVariableIntValue(kChildThreads), 400, strError)
               ? 0
               : 1;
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
    void longestName_data();
    void longestName();
    void watcherSwapsNothing_data();
    void watcherSwapsNothing();
    void killedExportLeavesTheEarlierFile_data();
    void killedExportLeavesTheEarlierFile();
    void folderAtTheTarget_data();
    void folderAtTheTarget();

private:
    static void RoadRows();
    std::unique_ptr<QTemporaryDir> m_pDir;
};

void TestExportTarget::init()
{
    if (::geteuid() != 0)
        QFAIL("these cases give files to other users: run as root, as CI does");
    InitStore();
    m_pDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_pDir->isValid());
}

void TestExportTarget::RoadRows()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("one thread") << 1;
    QTest::newRow("three threads") << 3;
}

void TestExportTarget::linkAtTheTarget_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<bool>("dangling");
    QTest::newRow("one thread, dangling link") << 1 << true;
    QTest::newRow("three threads, dangling link") << 3 << true;
    QTest::newRow("one thread, live link") << 1 << false;
    QTest::newRow("three threads, live link") << 3 << false;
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

void TestExportTarget::modeFollowsTheUmask()
{
    QFETCH(int, threads);
    const QString strTarget = m_pDir->filePath(QStringLiteral("new.pdf"));
    const mode_t nSaved = ::umask(077);
    QString strError;
    const bool bExported = Export(strTarget, threads, kPages, strError);
    ::umask(nSaved);
    QVERIFY2(bExported, qPrintable(strError));
    struct stat info;
    QCOMPARE(::stat(qPrintable(strTarget), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
}

void TestExportTarget::replacedFileKeepsModeAndGroup_data()
{
    RoadRows();
}

void TestExportTarget::replacedFileKeepsModeAndGroup()
{
    QFETCH(int, threads);
    const QString strTarget = m_pDir->filePath(QStringLiteral("shared.pdf"));
    QVERIFY(Write(strTarget, "an earlier export"));
    QCOMPARE(::chown(qPrintable(strTarget), ::geteuid(), kOtherGroup), 0);
    QCOMPARE(::chmod(qPrintable(strTarget), 0660), 0);
    QString strError;
    QVERIFY2(Export(strTarget, threads, kPages, strError), qPrintable(strError));
    QCOMPARE(PdfPageCount(strTarget), kPages);
    struct stat info;
    QCOMPARE(::stat(qPrintable(strTarget), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0660));
    QCOMPARE(info.st_gid, kOtherGroup);
}

void TestExportTarget::longestName_data()
{
    RoadRows();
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
    RoadRows();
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

void TestExportTarget::killedExportLeavesTheEarlierFile_data()
{
    RoadRows();
}

// A process exporting 400 pages is killed once its export has a file of its
// own open in the target's folder: the folder holds the earlier file alone.
void TestExportTarget::killedExportLeavesTheEarlierFile()
{
    QFETCH(int, threads);
    const QString strTarget = m_pDir->filePath(QStringLiteral("report.pdf"));
    QVERIFY(Write(strTarget, "the earlier export"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildTarget), strTarget);
    environment.insert(QString::fromLatin1(kChildThreads), QString::number(threads));
    child.setProcessEnvironment(environment);
    child.setProgram(QCoreApplication::applicationFilePath());
    child.start();
    QVERIFY2(child.waitForStarted(10000), qPrintable(child.errorString()));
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
    QCOMPARE(Entries(m_pDir->path()), QStringList{QStringLiteral("report.pdf")});
    QCOMPARE(Read(strTarget), QByteArray("the earlier export"));
}

void TestExportTarget::folderAtTheTarget_data()
{
    RoadRows();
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
    QApplication::setAttribute(Qt::AA_Use96Dpi);
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildTarget))
        return RunExportChild();
    TestExportTarget test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_exporttarget.moc"
