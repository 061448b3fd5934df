/*
 * Spawns a program with its output on a pipe, then loops between asking the kernel whether it has
 * ended and draining what it wrote. The result, output and peak memory are gathered in one
 * MeasuredRun, which Describe turns into text for a failure message. The time limits given here
 * grow in an address sanitizer build.
 */
#include "measuredrun.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QVector>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace VogTest {

namespace {

// Null-terminated char* arrays over texts that live as long as this object.
class CStringArray
{
public:
    explicit CStringArray(const QStringList& texts)
    {
        for (const QString& strText : texts)
            m_texts.append(QFile::encodeName(strText));
        // The pointers lead into the buffers of m_texts, so that list must not change afterwards;
        // the closing null marks the end of the array for posix_spawn.
        for (QByteArray& text : m_texts)
            m_pointers.append(text.data());
        m_pointers.append(nullptr);
    }
    char* const* Get() { return m_pointers.data(); }

private:
    QVector<QByteArray> m_texts;
    QVector<char*> m_pointers;
};

// Appends what the pipe holds now; false once it reached its end.
bool ReadAvailable(int nFd, QByteArray& output)
{
    char buffer[4096];
    for (;;) {
        const ssize_t nRead = read(nFd, buffer, sizeof buffer);
        if (nRead > 0) {
            output.append(buffer, int(nRead));
            continue;
        }
        if (nRead == 0)
            return false;
        // EAGAIN means the pipe is empty but still open, which relies on the descriptor being
        // non-blocking; other errors count as its end.
        return errno == EINTR || errno == EAGAIN;
    }
}

// Only one of the two results is set: exit code 3 leaves nSignal 0, signal 11 leaves nExitCode -1.
void Ended(int nStatus, const rusage& usage, MeasuredRun& run)
{
    if (WIFEXITED(nStatus))
        run.nExitCode = WEXITSTATUS(nStatus);
    else if (WIFSIGNALED(nStatus))
        run.nSignal = WTERMSIG(nStatus);
    run.nPeakKiB = usage.ru_maxrss;   // Linux reports kilobytes
}

}  // namespace

int SlowBuildMs(int nPlainMs)
{
#if defined(__SANITIZE_ADDRESS__)
    return 5 * nPlainMs;
#else
    return nPlainMs;
#endif
}

int HungProgramMs()
{
    return SlowBuildMs(60000);
}

QString MeasuredRun::Describe() const
{
    QString strHow;
    // Tested first, because a program killed at the limit normally has a signal set too.
    if (bTimedOut)
        strHow = QStringLiteral("did not end within %1 s and was killed").arg(nTimeLimitMs / 1000);
    else if (nSignal != 0)
        strHow = QStringLiteral("ended by signal %1").arg(nSignal);
    else
        strHow = QStringLiteral("ended with exit code %1").arg(nExitCode);
    return strHow + QStringLiteral(": ") + QString::fromUtf8(output);
}

bool RunMeasured(const QString& strProgram, const QStringList& arguments, const QProcessEnvironment& environment,
                 int nTimeoutMs, MeasuredRun& run, QString& strError)
{
    run = MeasuredRun();
    run.nTimeLimitMs = nTimeoutMs;
    int pipeFds[2];
    // O_CLOEXEC closes the pipe's own descriptors when the program starts; the copies made by dup2
    // stay open as its output and error.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        strError = QStringLiteral("cannot make a pipe: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    CStringArray argv(QStringList{strProgram} + arguments);
    CStringArray envp(environment.toStringList());
    pid_t pid = 0;
    // Returns the error number itself rather than setting errno, and does not search PATH.
    const int nSpawnError = posix_spawn(&pid, argv.Get()[0], &actions, nullptr, argv.Get(), envp.Get());
    posix_spawn_file_actions_destroy(&actions);
    // While this write end stayed open, reading could never reach the pipe's end.
    close(pipeFds[1]);
    if (nSpawnError != 0) {
        close(pipeFds[0]);
        strError = QStringLiteral("cannot start %1: %2").arg(strProgram, QString::fromLocal8Bit(std::strerror(nSpawnError)));
        return false;
    }
    run.nPid = pid;
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);

    QDeadlineTimer deadline(nTimeoutMs, Qt::PreciseTimer);
    bool bPipeOpen = true;
    int nStatus = 0;
    rusage usage{};
    for (;;) {
        // Asked before the deadline, so a program that has already ended is not counted as timed
        // out.
        const pid_t ended = wait4(pid, &nStatus, WNOHANG, &usage);
        if (ended == pid)
            break;
        if (deadline.hasExpired()) {
            kill(pid, SIGKILL);
            // Waits for the killed child so that it is reaped and its usage filled in; a signal
            // may interrupt the wait.
            while (wait4(pid, &nStatus, 0, &usage) == -1 && errno == EINTR) {
            }
            run.bTimedOut = true;
            break;
        }
        // The child's end is polled, not signalled: a short wait on its output
        // keeps both the reading and the noticing prompt.
        pollfd waitFor{pipeFds[0], POLLIN, 0};
        // Draining during the run keeps a program with much output from blocking on a full pipe.
        // Once the pipe has ended, the sleep keeps the loop from spinning.
        if (bPipeOpen && poll(&waitFor, 1, 20) > 0)
            bPipeOpen = ReadAvailable(pipeFds[0], run.output);
        else if (!bPipeOpen)
            usleep(20 * 1000);
    }
    // What it wrote last; a process it left behind may hold the pipe open, so
    // this reads only what is there.
    ReadAvailable(pipeFds[0], run.output);
    close(pipeFds[0]);
    Ended(nStatus, usage, run);
    return true;
}

QProcessEnvironment WithoutFreedMemoryQuarantine(QProcessEnvironment environment)
{
    QString strOptions = environment.value(QStringLiteral("ASAN_OPTIONS"));
    if (!strOptions.isEmpty())
        strOptions += QLatin1Char(':');
    // Added last, since a later option overrides an earlier one: "detect_leaks=0" becomes
    // "detect_leaks=0:quarantine_size_mb=0:thread_local_quarantine_size_kb=0".
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       strOptions + QStringLiteral("quarantine_size_mb=0:thread_local_quarantine_size_kb=0"));
    return environment;
}

}  // namespace VogTest
