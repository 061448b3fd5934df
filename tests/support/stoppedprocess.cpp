#include "stoppedprocess.h"

#include "ProcessStat.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <csignal>

namespace VogTest {

namespace {

// Whether the process has ended, or every thread of it has stopped. A stop
// signal stops the threads one after the other; a signal that ends the
// process by default, sent while one of them still runs, ends it at once
// instead of waiting until it runs on.
bool StoppedOrEnded(pid_t nPid)
{
    const char state = ProcessState(nPid);
    if (state == 0 || state == 'Z')
        return true;
    for (const char threadState : ThreadStates(nPid)) {
        if (threadState != 'T' && threadState != 0)   // 0: the thread ended meanwhile
            return false;
    }
    return true;
}

}  // namespace

char ProcessState(qint64 nPid)
{
    ProcessStat stat;
    return ProcessStat::Read(nPid, stat) ? stat.cState : 0;
}

QMap<qint64, char> ThreadStates(qint64 nPid)
{
    QMap<qint64, char> states;
    const QDir threads(QStringLiteral("/proc/%1/task").arg(nPid));
    for (const QString& strThread : threads.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        states.insert(strThread.toLongLong(), ProcessState(strThread.toLongLong()));
    return states;
}

StoppedProcess::StoppedProcess(pid_t nPid) : m_nPid(nPid)
{
    // The signal is delivered a moment after kill returns.
    if (::kill(m_nPid, SIGSTOP) != 0)
        return;
    QDeadlineTimer deadline(30000);
    while (!StoppedOrEnded(m_nPid) && !deadline.hasExpired())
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
