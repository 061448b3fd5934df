#include "stoppedprocess.h"

#include "ProcessStat.h"

#include <QDeadlineTimer>
#include <QThread>

#include <csignal>

namespace VogTest {

char ProcessState(qint64 nPid)
{
    ProcessStat stat;
    return ProcessStat::Read(nPid, stat) ? stat.cState : 0;
}

StoppedProcess::StoppedProcess(pid_t nPid) : m_nPid(nPid)
{
    // The signal is delivered a moment after kill returns.
    if (::kill(m_nPid, SIGSTOP) != 0)
        return;
    QDeadlineTimer deadline(30000);
    for (char state = ProcessState(m_nPid); state != 'T' && state != 0 && state != 'Z' && !deadline.hasExpired();
         state = ProcessState(m_nPid))
        QThread::msleep(1);
}

StoppedProcess::~StoppedProcess()
{
    Continue();
}

void StoppedProcess::Continue()
{
    if (m_nPid > 0)
        ::kill(m_nPid, SIGCONT);
    m_nPid = 0;
}

}  // namespace VogTest
