#pragma once
// Who runs, of the copies of a program one user starts on one machine: the
// copy that holds an exclusive lock (flock) on a file of the user's own
// folder. The lock is taken at once or not at all, lasts as long as the
// holder's process (the kernel lets go of it however the process ends), and
// cannot be moved by timing, by a holder that is stopped or busy, or by the
// environment. The holder keeps it at its name: a file moved away (its folder
// set aside, removed) no longer decides anything, so the holder takes the
// lock at the name again.

#include <QString>

class InstanceLock
{
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    enum class Taken { Yes, HeldElsewhere, Failed };

    // Takes the lock on the file at the path (0600, made when missing), or
    // says that another process holds it. What is there but is not a file of
    // the user's alone is set aside first, unless it is the user's own file
    // and held: its holder runs, and mends it (KeepAtPath). Failed fills
    // strError. May be called again after HeldElsewhere: the holder may have
    // ended meanwhile.
    Taken Take(const QString& strPath, QString& strError);

    // For the holder: Yes while the path still names the locked file and
    // that file is the user's alone. Otherwise the lock is taken at the path
    // again: a file opened to others or given a second name is replaced whole
    // by a new locked one (the name never goes without a held lock), and a
    // file moved away or removed gives way to a new one at the path, made with
    // its folder when that went too. HeldElsewhere when another copy took the
    // path's lock first; Failed with why when nothing can be made there.
    Taken KeepAtPath(QString& strError);

    // The locked file's path; empty while no lock is held.
    QString Path() const { return m_bHeld ? m_strPath : QString(); }

    // The process that holds the lock on the file at the path, as the
    // kernel's table of locks names it; 0 when it names none (nobody holds
    // it, or the holder lives where this process cannot see it).
    static qint64 HolderOf(const QString& strPath);

private:
    // Locks the descriptor's file at once or not at all.
    Taken Lock(int fd, QString& strError) const;
    // Whether a file of the user's own at the path is locked by a process.
    bool OwnFileHeld(const QString& strPath) const;
    // Holds the locked descriptor (or none) in place of the one held.
    void Hold(int fd);

    int m_fd = -1;   // not inherited by programs this one starts
    bool m_bHeld = false;
    QString m_strPath;
};
