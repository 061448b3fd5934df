/*
 * Sets up two obstacles for a store that locks through System V semaphores: a foreign key file
 * with a semaphore at count 0, and a system with no semaphore set left. Planting clears the old
 * pair, creates the file, derives the key from it and then makes the semaphore, in this process or
 * in a child with the other user's ids. Both classes remember what they changed, so their
 * destructors can undo it even after a failure halfway.
 */
#include "plantedsemaphore.h"

#include "otheruser.h"

#include "StoreSemaphore.h"
#include "VogDB.h"

#include <QFile>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ipc.h>
#include <unistd.h>

namespace VogTest {

namespace {

// The project id QSystemSemaphore gives ftok.
constexpr int kProjectId = 'Q';

const QString kSemaphoreLimits = QStringLiteral("/proc/sys/kernel/sem");

bool WriteLimits(const QByteArray& limits)
{
    QFile file(kSemaphoreLimits);
    // The extra 1 is the newline: 22 bytes of limits must report 23 written.
    return file.open(QIODevice::WriteOnly) && file.write(limits + '\n') == limits.size() + 1;
}

// Removes the semaphore of the key file's key, whoever made it (root may), and the file.
void RemoveKeyFileAndSemaphore(const QString& strKeyFile)
{
    const QByteArray path = QFile::encodeName(strKeyFile);
    // ftok reads the file's inode and device, so the key has to be taken before the unlink. With
    // no file it gives -1 and no semaphore is touched.
    const key_t key = ::ftok(path.constData(), kProjectId);
    if (key != -1)
        RemoveSemaphore(key);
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
    // Stored before anything is created, so that Remove also cleans up after a Plant that fails
    // further down.
    m_strKeyFile = StoreSemaphore::KeyFileOf(VogDB::SemaphoreKey());
    RemoveKeyFileAndSemaphore(m_strKeyFile);
    const QByteArray path = QFile::encodeName(m_strKeyFile);
    const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    // The user's own key file is in the other user's group: its group's bits
    // let them in (a group that holds the user alone would not).
    const uid_t owner = plan.bKeyFileOfOther ? kOtherUser : static_cast<uid_t>(-1);
    // The umask can strip bits from the mode given to open, so fchmod sets the exact one. An owner
    // of -1 leaves the file's owner as it is.
    if (fd < 0 || ::fchmod(fd, static_cast<mode_t>(plan.nKeyFileMode)) != 0
        || ::fchown(fd, owner, kOtherUser) != 0) {
        strError = QStringLiteral("cannot plant the key file %1: %2")
                       .arg(m_strKeyFile, QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    // The new file may have another inode than the removed one, so the key is derived afresh.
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

UsedUpSemaphoreSets::~UsedUpSemaphoreSets()
{
    for (const key_t key : m_othersKeys)
        RemoveSemaphore(key);
    // Failing, the test's IPC namespace goes with the test, its limit with it.
    if (!m_savedLimits.isEmpty())
        WriteLimits(m_savedLimits);
}

bool UsedUpSemaphoreSets::UseUp(int nOthersSets, QString& strError)
{
    if (!qEnvironmentVariableIsSet("VOG_IN_PRIVATE_IPC")) {
        strError = QStringLiteral("the semaphore limit is set in an IPC namespace of the test's own "
                                  "(run-isolated.sh as root)");
        return false;
    }
    QFile limits(kSemaphoreLimits);
    QFile sets(QStringLiteral("/proc/sysvipc/sem"));
    if (!limits.open(QIODevice::ReadOnly) || !sets.open(QIODevice::ReadOnly)) {
        strError = QStringLiteral("cannot read the semaphore limits: %1").arg(limits.errorString());
        return false;
    }
    const QByteArray saved = limits.readAll().simplified();
    // Trimming drops the last newline, so a heading and three sets count as 3, and a heading alone
    // as 0.
    const int nSetsNow = sets.readAll().trimmed().count('\n');   // the first line is the heading
    QList<QByteArray> numbers = saved.split(' ');
    if (numbers.size() != 4) {
        strError = QStringLiteral("%1 reads \"%2\"").arg(kSemaphoreLimits, QString::fromLatin1(saved));
        return false;
    }
    // The fourth number is the limit on sets: with 3 there and 2 wanted it becomes 5.
    numbers[3] = QByteArray::number(nSetsNow + nOthersSets);
    if (!WriteLimits(numbers.join(' '))) {
        strError = QStringLiteral("cannot write %1").arg(kSemaphoreLimits);
        return false;
    }
    // Kept only once the limit has changed, and before any set is made, so the destructor restores
    // it even if the next step fails.
    m_savedLimits = saved;
    const int nMade = TakeWhatIsFree(strError);
    if (nMade >= 0 && nMade != nOthersSets)
        strError = QStringLiteral("the other user made %1 semaphore sets, not %2").arg(nMade).arg(nOthersSets);
    return nMade == nOthersSets;
}

void UsedUpSemaphoreSets::GiveOneBack()
{
    if (!m_othersKeys.isEmpty())
        RemoveSemaphore(m_othersKeys.takeLast());
}

int UsedUpSemaphoreSets::TakeWhatIsFree(QString& strError)
{
    for (int nMade = 0;; ++nMade) {
        const int nError = MakeOthersSemaphore(m_nextKey, 0600);
        // ENOSPC is the expected end. The key that failed is not used up and is tried first by the
        // next call.
        if (nError == ENOSPC)
            return nMade;
        if (nError != 0) {
            strError = QStringLiteral("the other user's semaphore 0x%1 was not made: %2")
                           .arg(static_cast<quint32>(m_nextKey), 8, 16, QLatin1Char('0'))
                           .arg(QString::fromLocal8Bit(std::strerror(nError)));
            return -1;
        }
        m_othersKeys << m_nextKey++;
    }
}

}  // namespace VogTest
