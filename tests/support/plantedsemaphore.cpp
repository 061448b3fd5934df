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

union SemaphoreArgument {
    int nValue;
    semid_ds* pState;
};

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

// Makes the semaphore of the key with a count of 0 and, as the plan says,
// gives it to the recipient; 0, or the errno of the step that failed.
int MakeSemaphore(key_t key, const PlantedSemaphore::Plan& plan, uid_t user, gid_t group)
{
    const int nId = ::semget(key, 1, IPC_CREAT | IPC_EXCL | plan.nMode);
    if (nId == -1)
        return errno;
    SemaphoreArgument argument{};
    argument.nValue = 0;
    if (::semctl(nId, 0, SETVAL, argument) == -1)
        return errno;
    if (!plan.bHandedOver)
        return 0;
    semid_ds state{};
    argument.pState = &state;
    if (::semctl(nId, 0, IPC_STAT, argument) == -1)
        return errno;
    state.sem_perm.uid = user;
    state.sem_perm.gid = group;
    state.sem_perm.mode = 0600;
    return ::semctl(nId, 0, IPC_SET, argument) == -1 ? errno : 0;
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
    if (fd < 0 || ::fchmod(fd, static_cast<mode_t>(plan.nKeyFileMode)) != 0
        || (plan.bKeyFileOfOther && ::fchown(fd, kOtherUser, kOtherUser) != 0)) {
        strError = QStringLiteral("cannot plant the key file %1: %2")
                       .arg(m_strKeyFile, QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    const key_t key = ::ftok(path.constData(), kProjectId);
    const int nError = plan.bMadeByOther ? RunAsOtherUser([&] { return MakeSemaphore(key, plan, ::geteuid(), ::getegid()); })
                                         : MakeSemaphore(key, plan, kOtherUser, kOtherUser);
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
