#pragma once
// Exports for the tests of where and how a PDF export writes its file: in
// the test's own process, or in a child process of the test program on a
// system of another kind (file systems without unnamed files, no /proc, a pid
// namespace of its own), which the test watches, stops or kills.

#include <QApplication>
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>

#include <memory>
#include <sys/types.h>

class PrintReport;
class QProcess;
class QTemporaryDir;

namespace ExportTargetTest {

// Ids no account on the machine has: "another user".
const uid_t kOtherUser = 4242;
const gid_t kOtherGroup = 4343;

// A case's start: the test's task store and a new folder for the case;
// fails, saying why the cases need root (pszWhy), when not run as root.
void BeginCase(std::unique_ptr<QTemporaryDir>& pDir, const char* pszWhy);

// n pages of 20 lines of Latin and Chinese text.
std::shared_ptr<PrintReport> Report(int nPages);
// Exports the report in this process; false with the renderer's error.
// nPartMemory: the bytes the parts may hold in memory (0: the renderer's own
// limit); parts past it go to files.
bool Export(const QString& strPath, int nThreads, int nPages, QString& strError, qint64 nPartMemory = 0);

// An export in a child process of the test program.
struct Child
{
    Child(const QString& strPath, int nThreadsAsked, bool bUnnamed, int nPagesOfReport = 400)
        : strTarget(strPath), nThreads(nThreadsAsked), nPages(nPagesOfReport), bUnnamedFiles(bUnnamed)
    {
    }

    QString strTarget;
    int nThreads;
    int nPages;
    bool bUnnamedFiles;   // false: no file system keeps an unnamed file for it (LD_PRELOAD)
    qint64 nPartMemory = 0;   // as Export takes it
    // Given: another user swaps the file the child renames into place for a
    // link to this file just before the rename (LD_PRELOAD).
    QString strLinkBeforeRename;
    // Given: the child locks each file its export names only once a file of
    // this path exists (LD_PRELOAD); until then the file lies named and not
    // yet locked, as on a loaded machine.
    QString strLateLockGate;
    // A shell command line the child runs under, "$0" naming the test
    // program (a namespace of its own made first); empty: run directly.
    QStringList wrapper;
};
// Exports the report in this process, or, without unnamed files, in a
// child whose file systems keep none; false with the export's error.
bool ExportOn(int nThreads, bool bUnnamedFiles, const QString& strPath, int nPages, QString& strError,
              qint64 nPartMemory = 0);
// The rows of a table test for the roads ExportOn takes, in the columns
// "threads" and "unnamedFiles": one and three threads, each with and without
// unnamed files.
void RoadRows();
// One and three threads, in the column "threads".
void ThreadRows();
// The same, each once with the flag column true and once false, named
// "one thread" and so on followed by strTrue or strFalse.
void ThreadRowsWithFlag(const char* pszFlag, const QString& strTrue, const QString& strFalse);

// The temporary folder (TMPDIR) of an exporting child.
QString ChildTempFolder();

// Starts the child's export; false with the reason.
bool Start(QProcess& process, const Child& child, QString& strError);
// Waits for a started child's end: true when it exported; strError gets the
// export's error, or why the child did not end.
bool Finish(QProcess& process, QString& strError);
// Start and Finish.
bool Run(const Child& child, QString& strError);
// Runs the export a parent test asked of this process and gives its exit
// code; -1 when the process is the test itself.
int RunChildIfAsked();
// The test program's main: the export a parent asked of it, else the test.
template <typename Test>
int Main(int argc, char* argv[])
{
    QApplication::setAttribute(Qt::AA_Use96Dpi);
    QApplication app(argc, argv);
    const int nChildExit = RunChildIfAsked();
    if (nChildExit >= 0)
        return nChildExit;
    Test test;
    return QTest::qExec(&test, argc, argv);
}

// What an entry AwaitEntry waits for must be: there, or there and locked
// (flock) by the process that made it. A file of an export is its own only
// once locked: before, another export may take it for one left behind.
enum class Entry { Named, Held };
// Waits (up to a minute) while the child runs until the folder holds an
// entry whose name begins with strPrefix, as asked; the entry's name, or empty.
QString AwaitEntry(const QString& strFolder, const QString& strPrefix, const QProcess& child,
                   Entry wanted = Entry::Named);
// Whether a process holds the file at the path locked (flock), as the
// kernel's list of locks shows.
bool IsHeld(const QString& strPath);
// The pid, in the test's namespace, of the process whose pid in its own
// namespace is nInnerPid (NSpid in /proc/PID/status); 0 when none runs.
pid_t OuterPid(pid_t nInnerPid);

// Runs a program found in PATH to its end (VogTest::RunMeasured); false
// with why when it did not start or did not end cleanly. Its output, either way.
bool RunProgram(const QString& strName, const QStringList& arguments, const QProcessEnvironment& environment,
                QByteArray& output, QString& strError);

QByteArray Read(const QString& strPath);
bool Write(const QString& strPath, const QByteArray& bytes);
// Every entry of the folder, hidden ones too, sorted.
QStringList Entries(const QString& strFolder);

}  // namespace ExportTargetTest
