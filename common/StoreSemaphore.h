#pragma once
// The task store's system semaphore, with a time limit on the wait.
//
// It is the very semaphore QSystemSemaphore makes for the same key: the same
// key file in the temporary folder, the same System V semaphore of one count,
// taken and given back with the kernel's undo, so a holder that dies gives it
// back. A program that takes it through QSystemSemaphore and one that takes it
// here exclude each other. Unlike QSystemSemaphore, a wait here ends after a
// time limit: a holder that is stopped (a debugger, Ctrl+Z in a terminal)
// cannot block the waiting program for ever.
//
// One object per process, shared by its threads; the kernel counts the
// process's holds, so two threads of it exclude each other as well.

#include <QString>
#include <mutex>

class StoreSemaphore
{
public:
    explicit StoreSemaphore(const QString& strKey);
    // Removes the semaphore and its key file when this process made them, as
    // QSystemSemaphore does; a program that needs it later makes it anew.
    ~StoreSemaphore();
    StoreSemaphore(const StoreSemaphore&) = delete;
    StoreSemaphore& operator=(const StoreSemaphore&) = delete;

    enum class Acquired { Yes, TimedOut, Failed };

    // Waits at most nLimitMs for the count (a negative limit waits without
    // one). Failed fills ErrorString(): the key file or the semaphore could
    // not be made.
    Acquired Acquire(int nLimitMs);
    void Release();
    QString ErrorString() const;

    // The key file QSystemSemaphore uses for the key.
    static QString KeyFileOf(const QString& strKey);

private:
    // The semaphore's id, made or found on first use and again after another
    // program removed it; -1 with the error text when that fails.
    int Handle();
    void Forget(int nId);

    const QString m_strKeyFile;
    mutable std::mutex m_mutex;   // guards the members below
    int m_nId = -1;
    bool m_bMadeSemaphore = false;
    bool m_bMadeKeyFile = false;
    QString m_strError;
};
