#pragma once
// Small helpers shared by the test programs.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <sys/types.h>

class QRandomGenerator;

namespace VogTest {

// Absolute path of a file below tests/fixtures.
QString FixturePath(const QString& strRelative);

// A copy of original changed by one to four random steps (truncation, random
// bytes, one of tokens inserted, a slice deleted or duplicated, two bytes
// swapped), for feeding readers broken input from a fixed seed.
QByteArray MutateBytes(const QByteArray& original, QRandomGenerator& random, const QList<QByteArray>& tokens);

// Absolute path of a program built beside the running test program.
QString SiblingProgram(const QString& strName);

// The peak resident memory of a running process (VmHWM of /proc/<pid>/status)
// in bytes; -1 when it cannot be read.
qint64 PeakResidentBytes(qint64 nPid);

// Adds rows of texts that try to break out of a Lua string or chunk (quotes,
// long brackets, NUL bytes, control characters) to a data table whose only
// column is a QString; a test adds its own further rows after them.
void AddHostileTextRows();

// Collects every Qt message while it lives (and passes none on), so a test can
// check what was logged. Not thread-safe against its own destruction: create it
// before and destroy it after the code that logs.
class MessageCapture
{
public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    QStringList Messages() const;
    bool Contains(const QString& strText) const;   // any message containing the text

private:
    QtMessageHandler m_previousHandler;
};

// The state of the process as /proc shows it ('R' running, 'S' sleeping, 'T'
// stopped, 'Z' ended and not reaped, ...); 0 when there is none.
char ProcessState(qint64 nPid);

// A process stopped (SIGSTOP) for the life of the guard, or until continued,
// as a debugger or a loaded machine holds it; a case that fails meanwhile
// leaves nothing stopped.
class StoppedProcess
{
public:
    // Returns once the process is stopped (or gone).
    explicit StoppedProcess(pid_t nPid);
    ~StoppedProcess();
    StoppedProcess(const StoppedProcess&) = delete;
    StoppedProcess& operator=(const StoppedProcess&) = delete;
    void Continue();

private:
    pid_t m_nPid;
};

}  // namespace VogTest
