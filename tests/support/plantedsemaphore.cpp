#include "plantedsemaphore.h"

#include "otheruser.h"

#include "StoreSemaphore.h"
#include "VogDB.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <unistd.h>

namespace VogTest {

namespace {

// The project id QSystemSemaphore gives ftok.
constexpr int kProjectId = 'Q';

// Removes the semaphore of the key file's key, whoever made it (root may), and the file.
void RemoveKeyFileAndSemaphore(const QString& strKeyFile)
{
    const QByteArray path = QFile::encodeName(strKeyFile);
    const key_t key = ::ftok(path.constData(), kProjectId);
    if (key != -1) {
        const int nId = ::semget(key, 0, 0);
        if (nId != -1)
            ::semctl(nId, 0, IPC_RMID);
    }
    ::unlink(path.constData());
}

}  // namespace

PlantedSemaphore::~PlantedSemaphore()
{
    Remove();
}

bool PlantedSemaphore::Plant(const Plan& plan, QString& strError)
{
    if (::geteuid() != 0) {
        strError = QStringLiteral("planting another user's semaphore needs root (run through run-isolated.sh as root)");
        return false;
    }
    Remove();
    m_strKeyFile = StoreSemaphore::KeyFileOf(VogDB::SemaphoreKey());
    RemoveKeyFileAndSemaphore(m_strKeyFile);
    const QByteArray path = QFile::encodeName(m_strKeyFile);
    const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    // The user's own key file is in the other user's group: its group's bits
    // let them in (a group that holds the user alone would not).
    const uid_t owner = plan.bKeyFileOfOther ? kOtherUser : static_cast<uid_t>(-1);
    if (fd < 0 || ::fchmod(fd, static_cast<mode_t>(plan.nKeyFileMode)) != 0
        || ::fchown(fd, owner, kOtherUser) != 0) {
        strError = QStringLiteral("cannot plant the key file %1: %2")
                       .arg(m_strKeyFile, QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    const key_t key = ::ftok(path.constData(), kProjectId);
    // Handed over by its maker: to this user, or by this user to the other.
    const int nError =
        plan.bMadeByOther
            ? RunAsOtherUser([&] { return MakeSemaphore(key, plan.nMode, plan.bHandedOver, ::geteuid(), ::getegid()); })
            : MakeSemaphore(key, plan.nMode, plan.bHandedOver, kOtherUser, kOtherUser);
    if (nError != 0) {
        strError = QStringLiteral("cannot plant the semaphore of %1: %2")
                       .arg(m_strKeyFile, QString::fromLocal8Bit(std::strerror(nError)));
        return false;
    }
    return true;
}

void PlantedSemaphore::Remove()
{
    if (m_strKeyFile.isEmpty())
        return;
    RemoveKeyFileAndSemaphore(m_strKeyFile);
    m_strKeyFile.clear();
}

}  // namespace VogTest
