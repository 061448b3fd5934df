#include "UserSemaphore.h"

#include "PrivateFiles.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <unistd.h>

using PrivateFiles::SystemErrorText;

namespace {

// The project id QSystemSemaphore gives ftok.
constexpr int kProjectId = 'Q';
// How often a wait may find the semaphore removed by another program and make
// or find it anew before it gives up.
constexpr int kReopenLimit = 3;
// How often one look-up may replace a damaged key file, or a key whose
// semaphore another user took, before it gives up.
constexpr int kRenewLimit = 3;
// A key file holds a key as ipcs shows it ("0x" and eight hexadecimal digits).
constexpr int kKeyTextBytes = 32;

// The semaphore each thread holds of each object. A key file replaced while
// one thread holds the old semaphore sends the next thread to the new one:
// each gives back what it took.
thread_local QHash<const UserSemaphore*, int> tHeldIds;

union SemaphoreArgument {
    int nValue;
    semid_ds* pState;
};

timespec TimespecOf(qint64 nMs)
{
    timespec time{};
    time.tv_sec = static_cast<time_t>(nMs / 1000);
    time.tv_nsec = static_cast<long>((nMs % 1000) * 1000000);
    return time;
}

QByteArray PathBytes(const QString& strPath)
{
    return QFile::encodeName(strPath);
}

// A semaphore this user made, still owns, and nobody else may use: its maker
// keeps its rights whoever it hands the semaphore to, and a mode open to
// others lets them take or give back counts.
bool IsOwnSemaphore(int nId)
{
    semid_ds state{};
    SemaphoreArgument argument{};
    argument.pState = &state;
    return ::semctl(nId, 0, IPC_STAT, argument) == 0 && state.sem_perm.uid == ::geteuid()
           && state.sem_perm.cuid == ::geteuid() && (state.sem_perm.mode & 0077) == 0;
}

key_t RandomKey()
{
    key_t key = IPC_PRIVATE;
    while (key == IPC_PRIVATE || key == -1)
        key = static_cast<key_t>(QRandomGenerator::system()->generate());
    return key;
}

// A key as ipcs shows it: "0x" and eight hexadecimal digits.
QByteArray KeyText(key_t key)
{
    return "0x" + QByteArray::number(static_cast<quint32>(key), 16).rightJustified(8, '0') + '\n';
}

bool SameFile(const struct stat& first, const struct stat& second)
{
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

UserSemaphore::UserSemaphore(KeyKind kind, std::function<QString()> keyFile)
    : m_kind(kind)
    , m_keyFile(std::move(keyFile))
{
}

UserSemaphore::~UserSemaphore()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bMadeSemaphore && m_nId != -1)
        ::semctl(m_nId, 0, IPC_RMID);
    if (m_bMadeKeyFile)
        QFile::remove(m_strKeyFile);
}

int UserSemaphore::Handle()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nId != -1 && !KeyFileReplaced())
        return m_nId;
    m_nId = -1;
    m_bLimitReached = false;
    const QString strKeyFile = m_keyFile();
    if (strKeyFile != m_strKeyFile)
        m_bMadeKeyFile = false;   // HOME or TMPDIR changed: what was made at the old path is not this
    m_strKeyFile = strKeyFile;
    for (int nRenewed = 0;; ++nRenewed) {
        key_t key = IPC_PRIVATE;
        if (!FindKey(m_strKeyFile, key))
            return -1;
        bool bTakenByOther = false;
        m_nId = OpenSemaphore(key, m_strKeyFile, bTakenByOther);
        // The key of QSystemSemaphore's programs is fixed by its file: what
        // another user made for it is left to them.
        if (m_nId != -1 || !bTakenByOther || m_kind != KeyKind::KeptInFile || nRenewed == kRenewLimit)
            return m_nId;
        if (!DrawNewKey(key))
            return -1;
    }
}

bool UserSemaphore::KeyFileReplaced() const
{
    if (m_kind != KeyKind::KeptInFile)
        return false;   // a removed semaphore tells, at its next use
    struct stat info {};
    return m_keyFile() != m_strKeyFile || ::lstat(PathBytes(m_strKeyFile).constData(), &info) != 0
           || info.st_dev != m_keyFileDevice || info.st_ino != m_keyFileInode;
}

bool UserSemaphore::FindKey(const QString& strKeyFile, key_t& key)
{
    return m_kind == KeyKind::KeptInFile ? KeyKeptIn(strKeyFile, key) : KeyOfInode(strKeyFile, key);
}

bool UserSemaphore::KeyKeptIn(const QString& strKeyFile, key_t& key)
{
    if (!PrivateFiles::UseFolder(QFileInfo(strKeyFile).absolutePath(), m_strError))
        return false;
    for (int nRenewed = 0; nRenewed <= kRenewLimit; ++nRenewed) {
        struct stat found {};
        QString strDamage;
        switch (ReadKeyFile(strKeyFile, key, found, strDamage)) {
        case KeyFile::Read:
            m_keyFileDevice = found.st_dev;
            m_keyFileInode = found.st_ino;
            return true;
        case KeyFile::Missing:
            if (!PrivateFiles::PublishFile(strKeyFile, KeyText(RandomKey()), false, m_strError))
                return false;
            break;
        case KeyFile::Damaged:
            if (!SetAsideDamaged(strKeyFile, found, strDamage))
                return false;
            break;
        case KeyFile::Failed:
            return false;
        }
    }
    m_strError = QStringLiteral("the semaphore's key file %1 keeps being replaced").arg(strKeyFile);
    return false;
}

UserSemaphore::KeyFile UserSemaphore::ReadKeyFile(const QString& strKeyFile, key_t& key, struct stat& found,
                                                  QString& strDamage)
{
    const QByteArray path = PathBytes(strKeyFile);
    const int fd = PrivateFiles::OpenForReading(strKeyFile);
    if (fd < 0 && errno == ENOENT)
        return KeyFile::Missing;
    if (fd < 0) {
        // What does not open is judged by its name: a link, a socket, or
        // another user's file this user may not read is damage like any other.
        const int nOpenError = errno;
        if (::lstat(path.constData(), &found) == 0 && !PrivateFiles::IsOwnRegularFile(found)) {
            strDamage = S_ISLNK(found.st_mode) ? QStringLiteral("is a symbolic link")
                                               : QStringLiteral("is not a file of this user alone");
            return KeyFile::Damaged;
        }
        errno = nOpenError;
        m_strError = SystemErrorText(QStringLiteral("cannot open the semaphore's key file %1").arg(strKeyFile));
        return KeyFile::Failed;
    }
    char text[kKeyTextBytes] = {};
    const bool bOwn = ::fstat(fd, &found) == 0 && PrivateFiles::IsOwnRegularFile(found);
    const ssize_t nRead = bOwn ? ::read(fd, text, sizeof text - 1) : -1;
    ::close(fd);
    if (!bOwn) {
        strDamage = QStringLiteral("is not a file of this user alone");
        return KeyFile::Damaged;
    }
    bool bOk = false;
    const qulonglong nKey = QByteArray(text, nRead > 0 ? static_cast<int>(nRead) : 0).trimmed().toULongLong(&bOk, 0);
    key = static_cast<key_t>(static_cast<quint32>(nKey));
    if (!bOk || nKey > 0xffffffffULL || key == IPC_PRIVATE) {
        strDamage = QStringLiteral("holds no key");
        return KeyFile::Damaged;
    }
    return KeyFile::Read;
}

bool UserSemaphore::SetAsideDamaged(const QString& strKeyFile, const struct stat& found, const QString& strDamage)
{
    // Another of the user's programs may have set it aside and made a new one
    // meanwhile: that one stays.
    struct stat now {};
    if (::lstat(PathBytes(strKeyFile).constData(), &now) != 0 || !SameFile(now, found))
        return true;
    QString strKeptAs;
    if (!PrivateFiles::SetAside(strKeyFile, QStringLiteral("damaged"), strKeptAs, m_strError))
        return errno == ENOENT;
    qWarning().noquote() << QStringLiteral("The task store semaphore's key file %1 %2; it is kept as %3 and a new key is made.")
                                .arg(strKeyFile, strDamage, strKeptAs);
    return true;
}

bool UserSemaphore::DrawNewKey(key_t takenKey)
{
    qWarning().noquote() << QStringLiteral("The semaphore of the key 0x%1 in %2 is not this user's alone: another user "
                                           "may have made it. A new key is drawn.")
                                .arg(static_cast<quint32>(takenKey), 8, 16, QLatin1Char('0'))
                                .arg(m_strKeyFile);
    return PrivateFiles::PublishFile(m_strKeyFile, KeyText(RandomKey()), true, m_strError);
}

bool UserSemaphore::KeyOfInode(const QString& strKeyFile, key_t& key)
{
    int fd = PrivateFiles::OpenForReading(strKeyFile);
    if (fd < 0 && errno == ENOENT) {
        fd = PrivateFiles::CreateFile(strKeyFile);
        if (fd >= 0)
            m_bMadeKeyFile = true;
        else if (errno == EEXIST)
            fd = PrivateFiles::OpenForReading(strKeyFile);
    }
    if (fd < 0) {
        m_strError = SystemErrorText(QStringLiteral("cannot make the semaphore's key file %1").arg(strKeyFile));
        return false;
    }
    const bool bOwn = PrivateFiles::IsOwnRegularFile(fd);
    ::close(fd);
    if (!bOwn) {
        m_strError = QStringLiteral("the semaphore's key file %1 is not this user's own").arg(strKeyFile);
        return false;
    }
    key = ::ftok(PathBytes(strKeyFile).constData(), kProjectId);
    if (key == -1) {
        m_strError = SystemErrorText(QStringLiteral("cannot make the semaphore's key"));
        return false;
    }
    return true;
}

int UserSemaphore::OpenSemaphore(key_t key, const QString& strKeyFile, bool& bTakenByOther)
{
    int nId = ::semget(key, 1, 0600 | IPC_CREAT | IPC_EXCL);
    if (nId != -1) {
        // A new semaphore starts at 0: until it is set to 1, the programs
        // that find it wait, as they should.
        SemaphoreArgument argument{};
        argument.nValue = 1;
        if (::semctl(nId, 0, SETVAL, argument) == -1) {
            m_strError = SystemErrorText(QStringLiteral("cannot set the new semaphore"));
            ::semctl(nId, 0, IPC_RMID);
            return -1;
        }
        m_bMadeSemaphore = m_kind == KeyKind::FileInode;
        // A key file left by a program that crashed goes with the semaphore.
        m_bMadeKeyFile = m_bMadeKeyFile || m_bMadeSemaphore;
        return nId;
    }
    if (errno == ENOSPC) {
        m_bLimitReached = true;
        m_strError = SystemErrorText(QStringLiteral("cannot make the semaphore of %1: the system's limit of "
                                                    "semaphore sets (SEMMNI in /proc/sys/kernel/sem) is reached")
                                         .arg(strKeyFile));
        return -1;
    }
    if (errno == EEXIST)
        nId = ::semget(key, 1, 0);
    // One this user may not even open is another user's, too.
    bTakenByOther = nId == -1 ? errno == EACCES : !IsOwnSemaphore(nId);
    if (nId == -1 && !bTakenByOther) {
        m_strError = SystemErrorText(QStringLiteral("cannot open the semaphore of %1").arg(strKeyFile));
        return -1;
    }
    if (bTakenByOther) {
        m_strError = QStringLiteral("the semaphore of %1 is not this user's alone").arg(strKeyFile);
        return -1;
    }
    return nId;
}

void UserSemaphore::Forget(int nId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nId != nId)
        return;   // another thread has already found the new one
    m_nId = -1;
    m_bMadeSemaphore = false;   // what another program removed is not ours to remove
}

UserSemaphore::Acquired UserSemaphore::Acquire(const QDeadlineTimer& deadline)
{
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
        if (nResult == 0) {
            tHeldIds.insert(this, nId);
            return Acquired::Yes;
        }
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
        m_strError = SystemErrorText(QStringLiteral("cannot take the semaphore"));
        return Acquired::Failed;
    }
}

void UserSemaphore::Release()
{
    const auto held = tHeldIds.constFind(this);
    if (held == tHeldIds.constEnd())
        return;   // never release what was not acquired: that would let two holders in
    const int nId = held.value();
    tHeldIds.erase(held);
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

bool UserSemaphore::LimitReached() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bLimitReached;
}

QString UserSemaphore::ErrorString() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strError;
}
