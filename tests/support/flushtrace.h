#pragma once
// The order in which a program flushes a file's data to the disk and gives the
// file its name, as the kernel saw the calls: the program runs under strace,
// which records every fsync, fdatasync, link and rename; the trace is read
// back for each name the path was given. A crash between a name given and
// data flushed leaves an empty or partial file under the name.
//
//   VogTest::FlushTrace trace(dir.filePath("trace"));
//   process.start(trace.Wrapper().first(), trace.Wrapper().mid(1) + QStringList{program, ...});
//   ... once it has ended:
//   const QString strProblem = trace.NamedUnflushed(strPath);
//   QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem));
//
// A file is told by the path strace shows for its descriptor (an unnamed
// file's "#<inode>" among them) and by the names it is linked or renamed to
// after; "/proc/self/fd/N" names the file last shown for descriptor N.

#include <QString>
#include <QStringList>

namespace VogTest {

class FlushTrace
{
public:
    explicit FlushTrace(const QString& strLog);

    // strace with its options, to be followed by the program and its arguments.
    QStringList Wrapper() const;

    // Empty when the path was given a name at least once and, each time, by a
    // call made after the data of the file it names were flushed; else what
    // happened instead.
    QString NamedUnflushed(const QString& strPath) const;

private:
    QString m_strLog;
};

}  // namespace VogTest
