#pragma once
// Processes held as a debugger or a loaded machine holds them, for tests of
// what the others do meanwhile.

#include <QMap>
#include <QtGlobal>

#include <sys/types.h>

namespace VogTest {

// The state of the process as /proc shows it ('R' running, 'S' sleeping, 'T'
// stopped, 'Z' ended and not reaped, ...); 0 when there is none.
char ProcessState(qint64 nPid);

// The state of each thread of the process, by thread id; empty when there is
// no such process.
QMap<qint64, char> ThreadStates(qint64 nPid);

// A process stopped (SIGSTOP) for the life of the guard, or until continued,
// as a debugger or a loaded machine holds it; a case that fails meanwhile
// leaves nothing stopped.
class StoppedProcess
{
public:
    // Returns once every thread of the process is stopped (or the process is gone).
    explicit StoppedProcess(pid_t nPid);
    ~StoppedProcess();
    StoppedProcess(const StoppedProcess&) = delete;
    StoppedProcess& operator=(const StoppedProcess&) = delete;
    void Continue();

private:
    pid_t m_nPid;
};

}  // namespace VogTest
