#include "DetachedStart.h"

#include "ChildReaper.h"

#include <QFile>
#include <QVector>

#include <csignal>
#include <cstring>
#include <spawn.h>

extern char** environ;

namespace {

// posix_spawn attributes: a new session, as a detached start makes, so a
// terminal's Ctrl+C to the service does not reach its clients; no signal
// blocked and SIGPIPE at its default whatever the service's threads chose.
class SpawnAttributes
{
public:
    SpawnAttributes()
    {
        posix_spawnattr_init(&m_attributes);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&m_attributes, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&m_attributes, &defaults);
        posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&m_attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    const posix_spawnattr_t* Get() const { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
};

}  // namespace

bool StartDetachedProgram(const QString& strProgram, const QStringList& arguments, CChildReaper& reaper,
                          qint64* pPid, QString& strError)
{
    QVector<QByteArray> encoded{QFile::encodeName(strProgram)};
    for (const QString& strArgument : arguments)
        encoded.append(QFile::encodeName(strArgument));
    QVector<char*> argv;
    for (QByteArray& argument : encoded)
        argv.append(argument.data());
    argv.append(nullptr);

    // glibc's posix_spawn suspends the caller until the child has run exec or
    // exited: unlike fork and exec, a failed exec leaves no process behind
    // that still holds the caller's descriptors.
    const SpawnAttributes attributes;
    pid_t pid = 0;
    const int nError = posix_spawn(&pid, argv.first(), nullptr, attributes.Get(), argv.data(), environ);
    if (nError != 0) {
        strError = QStringLiteral("cannot start %1: %2").arg(strProgram, QString::fromLocal8Bit(std::strerror(nError)));
        return false;
    }
    reaper.Watch(pid);
    if (pPid)
        *pPid = pid;
    return true;
}
