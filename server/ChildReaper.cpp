#include "ChildReaper.h"

#include <QSocketNotifier>
#include <QTimerEvent>
#include <QVector>

#include <cerrno>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A descriptor that turns readable once the process has ended, closed on
// exec; -1 with errno when the kernel gives none.
int OpenPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

}  // namespace

CChildReaper::CChildReaper(QObject* pParent)
    : QObject(pParent)
{
}

CChildReaper::~CChildReaper()
{
    for (QSocketNotifier* pNotifier : qAsConst(m_notifiers)) {
        const int fd = static_cast<int>(pNotifier->socket());
        delete pNotifier;
        ::close(fd);
    }
}

void CChildReaper::Watch(pid_t pid)
{
    const int fd = OpenPidFd(pid);
    if (fd < 0) {
        m_polled.insert(pid);
        if (!m_pollTimer.isActive())
            m_pollTimer.start(kPollMs, this);
        return;
    }
    auto* pNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(pNotifier, &QSocketNotifier::activated, this, [this, pid] { ReapNotified(pid); });
    m_notifiers.insert(pid, pNotifier);
}

bool CChildReaper::Reaped(pid_t pid)
{
    pid_t nResult = 0;
    do {
        nResult = ::waitpid(pid, nullptr, WNOHANG);
    } while (nResult == -1 && errno == EINTR);
    // No such child: it was reaped elsewhere, and has ended all the same.
    return nResult == pid || (nResult == -1 && errno == ECHILD);
}

void CChildReaper::ReapNotified(pid_t pid)
{
    if (!Reaped(pid))
        return;
    QSocketNotifier* pNotifier = m_notifiers.take(pid);
    pNotifier->setEnabled(false);
    const int fd = static_cast<int>(pNotifier->socket());
    // It sent the signal being handled.
    pNotifier->deleteLater();
    ::close(fd);
    emit childEnded(pid);
}

void CChildReaper::timerEvent(QTimerEvent* pEvent)
{
    if (pEvent->timerId() != m_pollTimer.timerId())
        return;
    QVector<pid_t> ended;
    for (const pid_t pid : qAsConst(m_polled)) {
        if (Reaped(pid))
            ended.append(pid);
    }
    for (const pid_t pid : qAsConst(ended))
        m_polled.remove(pid);
    if (m_polled.isEmpty())
        m_pollTimer.stop();
    // Told once the lists are settled: a receiver may start the next child.
    for (const pid_t pid : qAsConst(ended))
        emit childEnded(pid);
}
