#include "StoreSemaphore.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <unistd.h>

namespace {

// The project id QSystemSemaphore gives ftok.
constexpr int kProjectId = 'Q';
// How often a wait may find the semaphore removed by another program and make
// or find it anew before it gives up.
constexpr int kReopenLimit = 3;

QString SystemErrorText(const char* pszWhat)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(pszWhat), QString::fromLocal8Bit(std::strerror(errno)));
}

timespec TimespecOf(qint64 nMs)
{
    timespec time{};
    time.tv_sec = static_cast<time_t>(nMs / 1000);
    time.tv_nsec = static_cast<long>((nMs % 1000) * 1000000);
    return time;
}

}  // namespace

StoreSemaphore::StoreSemaphore(const QString& strKey)
    : m_strKeyFile(KeyFileOf(strKey))
{
}

StoreSemaphore::~StoreSemaphore()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bMadeSemaphore && m_nId != -1)
        ::semctl(m_nId, 0, IPC_RMID);
    if (m_bMadeKeyFile)
        QFile::remove(m_strKeyFile);
}

QString StoreSemaphore::KeyFileOf(const QString& strKey)
{
    QString strLetters;
    for (const QChar ch : strKey) {
        if ((ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) || (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')))
            strLetters += ch;
    }
    const QByteArray hash = QCryptographicHash::hash(strKey.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir::tempPath() + QStringLiteral("/qipc_systemsem_") + strLetters + QString::fromLatin1(hash);
}

int StoreSemaphore::Handle()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nId != -1)
        return m_nId;
    const QByteArray keyFile = QFile::encodeName(m_strKeyFile);
    const int fd = ::open(keyFile.constData(), O_EXCL | O_CREAT | O_RDWR | O_CLOEXEC, 0640);
    if (fd >= 0) {
        ::close(fd);
        m_bMadeKeyFile = true;
    } else if (errno != EEXIST) {
        m_strError = SystemErrorText("cannot make the semaphore's key file");
        return -1;
    }
    const key_t key = ::ftok(keyFile.constData(), kProjectId);
    if (key == -1) {
        m_strError = SystemErrorText("cannot make the semaphore's key");
        return -1;
    }
    int nId = ::semget(key, 1, 0600 | IPC_CREAT | IPC_EXCL);
    if (nId != -1) {
        // A new semaphore starts at 0: until it is set to 1, the programs
        // that find it wait, as they should.
        if (::semctl(nId, 0, SETVAL, 1) == -1) {
            m_strError = SystemErrorText("cannot set the new semaphore");
            ::semctl(nId, 0, IPC_RMID);
            return -1;
        }
        m_bMadeSemaphore = true;
        // The key file may be left from a program that crashed: it goes with the semaphore.
        m_bMadeKeyFile = true;
    } else if (errno == EEXIST) {
        nId = ::semget(key, 1, 0600);
    }
    if (nId == -1) {
        m_strError = SystemErrorText("cannot open the semaphore");
        return -1;
    }
    m_nId = nId;
    return m_nId;
}

void StoreSemaphore::Forget(int nId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nId != nId)
        return;   // another thread has already found the new one
    m_nId = -1;
    m_bMadeSemaphore = false;   // what another program removed is not ours to remove
}

StoreSemaphore::Acquired StoreSemaphore::Acquire(int nLimitMs)
{
    const QDeadlineTimer deadline(nLimitMs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(nLimitMs));
    int nReopened = 0;
    for (;;) {
        const int nId = Handle();
        if (nId == -1)
            return Acquired::Failed;
        sembuf operation{0, -1, SEM_UNDO};
        int nResult = 0;
        if (deadline.isForever()) {
            nResult = ::semop(nId, &operation, 1);
        } else {
            const timespec remaining = TimespecOf(deadline.remainingTime());
            nResult = ::semtimedop(nId, &operation, 1, &remaining);
        }
        if (nResult == 0)
            return Acquired::Yes;
        if (errno == EAGAIN)
            return Acquired::TimedOut;
        if (errno == EINTR)
            continue;
        if ((errno == EIDRM || errno == EINVAL) && nReopened++ < kReopenLimit) {
            // The program that made it has ended and removed it.
            Forget(nId);
            continue;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_strError = SystemErrorText("cannot take the semaphore");
        return Acquired::Failed;
    }
}

void StoreSemaphore::Release()
{
    int nId = -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        nId = m_nId;
    }
    if (nId == -1)
        return;
    sembuf operation{0, 1, SEM_UNDO};
    int nResult = 0;
    do {
        nResult = ::semop(nId, &operation, 1);
    } while (nResult == -1 && errno == EINTR);
    // Removed while it was held: there is nothing to give back, and a new
    // semaphore is made with its count already free.
    if (nResult == -1 && (errno == EIDRM || errno == EINVAL))
        Forget(nId);
}

QString StoreSemaphore::ErrorString() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strError;
}
