#pragma once
// The task store's system semaphore, with a time limit on the wait.
//
// Two semaphores of count 1 are taken together, each only when it is the
// user's alone (UserSemaphore), so another user can neither block nor
// release this user's store:
// - the user's own, found through a key file in the store's folder, which
//   only the user can write; our programs exclude each other through it;
// - the one QSystemSemaphore makes for the key, found through its key file in
//   the shared temporary folder, so a program that takes the store through
//   QSystemSemaphore and one that takes it here exclude each other. Where
//   another user has made that key file or semaphore first, it is left
//   alone: our programs still exclude each other, and the log says once that
//   such programs are not kept out.
// Where the system's semaphore sets are used up (another user may have used
// them all) and the user's own semaphore cannot be made, statements go on
// without it, under SQLite's own locking: a log line says so once.
// Unlike QSystemSemaphore, a wait here ends after a time limit: a holder that
// is stopped (a debugger, Ctrl+Z in a terminal) cannot block the waiting
// program for ever.

#include "UserSemaphore.h"

#include <QString>
#include <atomic>
#include <functional>

class StoreSemaphore
{
public:
    using Acquired = UserSemaphore::Acquired;

    // strKey: the key programs taking the store's semaphore through
    // QSystemSemaphore use. storeFolder: the store's folder, asked for
    // whenever the semaphore is looked up.
    StoreSemaphore(const QString& strKey, std::function<QString()> storeFolder);

    // Waits at most nLimitMs for both counts (a negative limit waits without
    // one). Failed fills ErrorString(): the user's own semaphore could not be
    // made or is not the user's alone.
    Acquired Acquire(int nLimitMs);
    void Release();
    QString ErrorString() const;
    // Whether the last statements went on without the user's own semaphore,
    // the system's semaphore sets being used up.
    bool Unguarded() const;

    // The key file QSystemSemaphore uses for the key.
    static QString KeyFileOf(const QString& strKey);
    // The key file of the user's own semaphore in the store's folder.
    static QString OwnKeyFileIn(const QString& strFolder);

private:
    UserSemaphore m_own;
    UserSemaphore m_shared;
    std::atomic<bool> m_bSharedRefusalLogged{false};
    std::atomic<bool> m_bUnguarded{false};
};
