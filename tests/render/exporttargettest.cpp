/*
 * Runs PDF exports in the test's own process or in a child that is the same test program started
 * again, and looks at what they leave on disk. The parent writes the export's settings into
 * environment variables; the child finds them in RunChildIfAsked, exports, and reports through its
 * exit code and one marked line of output. Start and Finish leave the parent free to watch or stop
 * the child between them, while Run does the whole in one call. The folder, lock and pid helpers
 * read the file system and /proc to tell how far a running child has come.
 */
#include "exporttargettest.h"

#include "measuredrun.h"
#include "rendertestutil.h"

#include "PrintObject/PrintReport.h"
#include "render/service/PrintRenderService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace ExportTargetTest {

namespace {

// Set: the program is an exporting child, and exports to this target.
const char kChildTarget[] = "VOG_EXPORT_CHILD_TARGET";
// EnvironmentOf writes these as decimal text and RunChildIfAsked reads them back, so both must
// change together.
const char kChildThreads[] = "VOG_EXPORT_CHILD_THREADS";
const char kChildPages[] = "VOG_EXPORT_CHILD_PAGES";
const char kChildPartMemory[] = "VOG_EXPORT_CHILD_PART_MEMORY";
// Begins the line of the child's standard output that holds its export's error.
const QByteArray kErrorLine = "export failed: ";

// The first string is the program and the rest its arguments. Under a wrapper the test program's
// path comes last, so after "sh -c <command>" the shell sees it as $0.
QStringList ProgramAndArguments(const Child& child)
{
    if (child.wrapper.isEmpty())
        return {QCoreApplication::applicationFilePath()};
    return child.wrapper + QStringList{QCoreApplication::applicationFilePath()};
}

QProcessEnvironment EnvironmentOf(const Child& child)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A task store of its own: a child the test stops may hold its store's
    // semaphore, which the test's own exports would wait for.
    const QString strHome = QDir::temp().filePath(QStringLiteral("export-child"));
    // Makes the child's home too, since the temporary folder lies inside it.
    QDir().mkpath(ChildTempFolder());
    environment.insert(QStringLiteral("HOME"), strHome);
    environment.insert(QStringLiteral("TMPDIR"), ChildTempFolder());
    environment.insert(QString::fromLatin1(kChildTarget), child.strTarget);
    environment.insert(QString::fromLatin1(kChildThreads), QString::number(child.nThreads));
    environment.insert(QString::fromLatin1(kChildPages), QString::number(child.nPages));
    // 0 is passed on as it is; Export in the child then leaves the renderer's limit alone.
    environment.insert(QString::fromLatin1(kChildPartMemory), QString::number(child.nPartMemory));
    QStringList preloaded;
    if (!child.bUnnamedFiles)
        preloaded << QStringLiteral(VOG_NO_TMPFILE_LIBRARY);
    if (!child.strLinkBeforeRename.isEmpty()) {
        preloaded << QStringLiteral(VOG_LINK_BEFORE_RENAME_LIBRARY);
        environment.insert(QStringLiteral("VOG_LINK_BEFORE_RENAME"), child.strLinkBeforeRename);
    }
    if (!child.strLateLockGate.isEmpty()) {
        preloaded << QStringLiteral(VOG_LATE_LOCK_LIBRARY);
        environment.insert(QStringLiteral("VOG_LATE_LOCK_GATE"), child.strLateLockGate);
    }
    if (preloaded.isEmpty())
        return environment;
    // The loader takes several libraries split by colons. This replaces an LD_PRELOAD inherited
    // from the test's own environment.
    environment.insert(QStringLiteral("LD_PRELOAD"), preloaded.join(QLatin1Char(':')));
    // A sanitizer build's runtime would refuse to start after a library loaded first.
    const QString strAsan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    // Options already set are kept: "detect_leaks=0" becomes
    // "detect_leaks=0:verify_asan_link_order=0".
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       strAsan + (strAsan.isEmpty() ? "" : ":") + QStringLiteral("verify_asan_link_order=0"));
    return environment;
}

// The export's error from the child's output, else the output itself.
QString ErrorOf(const QByteArray& output)
{
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith(kErrorLine))
            return QString::fromUtf8(line.mid(kErrorLine.size()));
    }
    return QStringLiteral("the exporting child failed: %1").arg(QString::fromLocal8Bit(output));
}

}  // namespace

QString ChildTempFolder()
{
    return QDir::temp().filePath(QStringLiteral("export-child/tmp"));
}

void BeginCase(std::unique_ptr<QTemporaryDir>& pDir, const char* pszWhy)
{
    // QFAIL and QVERIFY return from this function alone; the test function that called it goes on
    // unless it checks for the failure itself.
    if (::geteuid() != 0)
        QFAIL(qPrintable(QStringLiteral("these cases %1: run as root, as CI does").arg(QLatin1String(pszWhy))));
    RenderTest::InitStore();
    // A folder still held from the case before is removed here, when its QTemporaryDir is
    // replaced.
    pDir = std::make_unique<QTemporaryDir>();
    QVERIFY(pDir->isValid());
}

std::shared_ptr<PrintReport> Report(int nPages)
{
    QVector<std::shared_ptr<Page>> pages;
    for (int i = 1; i <= nPages; ++i) {
        QVector<VXPrintObject*> lines;
        // The last of the 20 lines starts at 40 + 19 * 40 = 800 and ends at 830, within the height
        // of 1123 that PageOf gives the page.
        for (int nLine = 0; nLine < 20; ++nLine)
            lines << RenderTest::MakeText(QStringLiteral("page %1 line %2 发票 合计").arg(i).arg(nLine),
                                          QRect(60, 40 + nLine * 40, 600, 30));
        pages << RenderTest::PageOf(lines);
    }
    return RenderTest::ReportOf(pages);
}

bool Export(const QString& strPath, int nThreads, int nPages, QString& strError, qint64 nPartMemory)
{
    PrintRenderService renderer;
    RenderTest::SetUpRenderer(renderer, Report(nPages), nPages);
    renderer.setExportThreads(nThreads);
    if (nPartMemory > 0)
        renderer.setPartMemoryLimit(nPartMemory);
    QPrinter printer;
    RenderTest::SetUpPdfPrinter(printer, strPath);
    const bool bPainted = renderer.paint(&printer, false);
    strError = renderer.getLastError();
    return bPainted;
}

bool ExportOn(int nThreads, bool bUnnamedFiles, const QString& strPath, int nPages, QString& strError,
              qint64 nPartMemory)
{
    // A process cannot preload a library into itself once it runs, so the road without unnamed
    // files needs a child.
    if (bUnnamedFiles)
        return Export(strPath, nThreads, nPages, strError, nPartMemory);
    Child child(strPath, nThreads, false, nPages);
    child.nPartMemory = nPartMemory;
    return Run(child, strError);
}

void RoadRows()
{
    ThreadRowsWithFlag("unnamedFiles", QString(), QStringLiteral(", no unnamed files"));
}

void ThreadRowsWithFlag(const char* pszFlag, const QString& strTrue, const QString& strFalse)
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<bool>(pszFlag);
    // Gives four rows: both thread counts with the flag true, then both with it false. The column
    // takes its name from pszFlag, so the test must fetch it by that same name.
    for (const bool bFlag : {true, false}) {
        for (const int nThreads : {1, 3}) {
            const QString strThreads = nThreads == 1 ? QStringLiteral("one thread") : QStringLiteral("three threads");
            QTest::newRow(qPrintable(strThreads + (bFlag ? strTrue : strFalse))) << nThreads << bFlag;
        }
    }
}

void ThreadRows()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("one thread") << 1;
    QTest::newRow("three threads") << 3;
}

bool Start(QProcess& process, const Child& child, QString& strError)
{
    QStringList arguments = ProgramAndArguments(child);
    process.setProgram(arguments.takeFirst());
    process.setArguments(arguments);
    process.setProcessEnvironment(EnvironmentOf(child));
    process.start();
    // start() returns before the program runs; waiting here turns a missing or unusable program
    // into a reason the caller can show.
    if (process.waitForStarted(VogTest::HungProgramMs()))
        return true;
    strError = process.errorString();
    return false;
}

bool Finish(QProcess& process, QString& strError)
{
    if (!process.waitForFinished(VogTest::HungProgramMs())) {
        process.kill();
        // Collects the killed process, so that the QProcess is not destroyed while its program
        // still runs.
        process.waitForFinished();
        strError = QStringLiteral("the exporting child did not end within %1 s and was killed")
                       .arg(VogTest::HungProgramMs() / 1000);
        return false;
    }
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    // Both outputs are joined, so that when the marked line is missing the message still shows
    // what the child wrote, a crash report for instance.
    strError = ErrorOf(process.readAllStandardOutput() + process.readAllStandardError());
    return false;
}

bool Run(const Child& child, QString& strError)
{
    QStringList arguments = ProgramAndArguments(child);
    const QString strProgram = arguments.takeFirst();
    QByteArray output;
    if (RunProgram(strProgram, arguments, EnvironmentOf(child), output, strError))
        return true;
    // The child's own error says more than RunProgram's account of the exit, so it takes its
    // place. A child that crashed or hung printed no such line, and RunProgram's reason stays.
    if (output.contains(kErrorLine))
        strError = ErrorOf(output);
    return false;
}

bool RunProgram(const QString& strName, const QStringList& arguments, const QProcessEnvironment& environment,
                QByteArray& output, QString& strError)
{
    // A name not found in PATH is passed on as given, so that the failed start supplies the error.
    const QString strProgram = QStandardPaths::findExecutable(strName);
    VogTest::MeasuredRun run;
    if (!VogTest::RunMeasured(strProgram.isEmpty() ? strName : strProgram, arguments, environment,
                              VogTest::HungProgramMs(), run, strError))
        return false;
    // Set before the exit is judged, because Run looks for the error line in the output of a child
    // that failed.
    output = run.output;
    if (run.ExitedCleanly())
        return true;
    strError = run.Describe();
    return false;
}

int RunChildIfAsked()
{
    // The target alone decides whether this is a child. -1 cannot be mistaken for the exit codes 0
    // and 1 below.
    if (!qEnvironmentVariableIsSet(kChildTarget))
        return -1;
    RenderTest::InitStore();
    QString strError;
    if (Export(qEnvironmentVariable(kChildTarget), qEnvironmentVariableIntValue(kChildThreads),
               qEnvironmentVariableIntValue(kChildPages), strError, qEnvironmentVariable(kChildPartMemory).toLongLong()))
        return 0;
    // ErrorOf reads up to the first line break, so an error of several lines reaches the parent as
    // its first line.
    std::printf("%s%s\n", kErrorLine.constData(), strError.toUtf8().constData());
    return 1;
}

QString AwaitEntry(const QString& strFolder, const QString& strPrefix, const QProcess& child, Entry wanted)
{
    QElapsedTimer waited;
    waited.start();
    // Stops as soon as the child has ended, since no new entry can come from it; the caller then
    // gets an empty name without waiting out the time limit.
    while (waited.elapsed() < VogTest::HungProgramMs() && child.state() == QProcess::Running) {
        for (const QString& strEntry : Entries(strFolder)) {
            if (strEntry.startsWith(strPrefix)
                && (wanted == Entry::Named || IsHeld(QDir(strFolder).filePath(strEntry))))
                return strEntry;
        }
        // Runs the event loop, through which the QProcess learns that its program ended; a plain
        // sleep would leave child.state() at Running.
        QTest::qWait(5);
    }
    return QString();
}

bool IsHeld(const QString& strPath)
{
    // lstat looks at a link itself and not at its target. An entry renamed or removed since the
    // folder was listed fails here and counts as not held.
    struct stat info;
    if (::lstat(QFile::encodeName(strPath).constData(), &info) != 0)
        return false;
    // "1: FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode> 0 EOF", the
    // device's numbers in hexadecimal; a waiter's line has "->" after the number.
    const QByteArray file = QByteArray::number(major(info.st_dev), 16).rightJustified(2, '0') + ':'
                            + QByteArray::number(minor(info.st_dev), 16).rightJustified(2, '0') + ':'
                            + QByteArray::number(static_cast<qulonglong>(info.st_ino));
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // In a waiter's line field 1 is "->" and not "FLOCK", so a process that still waits for
        // the lock does not count as holding it.
        if (fields.size() > 5 && fields.at(1) == "FLOCK" && fields.at(5) == file)
            return true;
    }
    return false;
}

pid_t OuterPid(pid_t nInnerPid)
{
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& strPid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(proc.filePath(strPid + QStringLiteral("/status")));
        // Folders of /proc that belong to no process have no status file, and a process may end
        // between the listing and this open; both are passed over.
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            // "NSpid:\t<outermost>\t...\t<innermost>"
            if (line.startsWith("NSpid:") && line.split('\t').last().toInt() == nInnerPid
                && line.split('\t').size() > 2)
                return strPid.toInt();
        }
    }
    return 0;
}

QByteArray Read(const QString& strPath)
{
    QFile file(strPath);
    // A file that cannot be opened and an empty one both give an empty array; a test that must
    // tell them apart has to check for the file first.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Write(const QString& strPath, const QByteArray& bytes)
{
    QFile file(strPath);
    // Opening for writing empties a file already there. A failed write returns -1 and a short one
    // fewer bytes, so neither equals the size.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList Entries(const QString& strFolder)
{
    // QDir::System adds what the other filters leave out, such as broken links, sockets and pipes,
    // so a leftover of those kinds shows too.
    return QDir(strFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace ExportTargetTest
