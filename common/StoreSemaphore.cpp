#include "StoreSemaphore.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>

StoreSemaphore::StoreSemaphore(const QString& strKey, std::function<QString()> storeFolder)
    : m_own(UserSemaphore::KeyKind::KeptInFile, [storeFolder] { return OwnKeyFileIn(storeFolder()); })
    , m_shared(UserSemaphore::KeyKind::FileInode, [strKey] { return KeyFileOf(strKey); })
{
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

QString StoreSemaphore::OwnKeyFileIn(const QString& strFolder)
{
    return strFolder + QStringLiteral("/vogPrinter.semaphore");
}

StoreSemaphore::Acquired StoreSemaphore::Acquire(int nLimitMs)
{
    const QDeadlineTimer deadline(nLimitMs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(nLimitMs));
    const Acquired own = m_own.Acquire(deadline);
    const bool bUnguarded = own == Acquired::Failed && m_own.LimitReached();
    if (own != Acquired::Yes && !bUnguarded)
        return own;
    // No semaphore can be made: the statement goes on under SQLite's own
    // locks and busy wait, which keep the file whole; the semaphore only
    // orders the user's own programs.
    if (bUnguarded && !m_bUnguarded.exchange(true))
        qWarning().noquote() << "The task store goes on under SQLite's own locking:" << m_own.ErrorString();
    if (own == Acquired::Yes)
        m_bUnguarded = false;
    const Acquired shared = m_shared.Acquire(deadline);
    if (shared == Acquired::TimedOut) {
        m_own.Release();
        return Acquired::TimedOut;
    }
    // Not this user's alone, or not to be made: our own programs still exclude each other.
    if (shared == Acquired::Failed && !m_bSharedRefusalLogged.exchange(true))
        qWarning().noquote() << "Programs that take the task store through QSystemSemaphore are not kept out:"
                             << m_shared.ErrorString();
    return Acquired::Yes;
}

void StoreSemaphore::Release()
{
    // Each gives back only what this thread holds of it.
    m_shared.Release();
    m_own.Release();
}

QString StoreSemaphore::ErrorString() const
{
    return m_own.ErrorString();
}

bool StoreSemaphore::Unguarded() const
{
    return m_bUnguarded;
}
