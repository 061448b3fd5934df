/*
 * Runs the test's call on the calling thread while a second thread waits, for the deadline plus
 * the margin, to hear that it returned. If the wait runs out first, that thread sets m_bFired and
 * kills the server by the id read at construction, so the server must be running before the watch
 * is made.
 */
#include "DeadlineWatch.h"

#include "FixtureServer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <signal.h>
#include <thread>

namespace VogTest {

namespace {

QString Seconds(int nMilliseconds)
{
    return QString::number(nMilliseconds / 1000.0);
}

}  // namespace

DeadlineWatch::DeadlineWatch(const FixtureServer& server, const QString& strDeadline, int nDeadlineMs,
                             int nMarginMs)
    : m_nServerPid(server.ProcessId()), m_strDeadline(strDeadline), m_nDeadlineMs(nDeadlineMs),
      m_nMarginMs(nMarginMs)
{
}

void DeadlineWatch::Run(const std::function<void()>& call)
{
    std::mutex mutex;
    std::condition_variable returnedChanged;
    bool bReturned = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        const auto limit = std::chrono::milliseconds(m_nDeadlineMs + m_nMarginMs);
        // The predicate covers a call that returns before this wait begins, as well as spurious
        // wakeups. A deadline of 3000 with a margin of 5000 waits 8000 ms.
        if (returnedChanged.wait_for(lock, limit, [&bReturned] { return bReturned; }))
            return;
        m_bFired = true;
        // By its id: the server's QProcess belongs to the test thread, which is
        // inside the call. Never id 0, which would reach the whole process group.
        if (m_nServerPid > 0)
            ::kill(static_cast<pid_t>(m_nServerPid), SIGKILL);
    });
    call();
    {
        const std::lock_guard<std::mutex> lock(mutex);
        bReturned = true;
    }
    returnedChanged.notify_one();
    // The thread uses this function's locals by reference, so it must end before they do.
    watchdog.join();
}

QString DeadlineWatch::Failure() const
{
    return QStringLiteral("the %1 of %2 s did not end the call; the test's watchdog stopped the server after %3 s")
        .arg(m_strDeadline, Seconds(m_nDeadlineMs), Seconds(m_nDeadlineMs + m_nMarginMs));
}

}  // namespace VogTest
