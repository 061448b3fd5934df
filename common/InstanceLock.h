#pragma once
// Who runs, of the copies of a program one user starts: the copy that holds
// an exclusive lock (flock) on a file of the user's own folder. The lock is
// taken at once or not at all, lasts as long as the holder's process (the
// kernel lets go of it however the process ends), and cannot be moved by
// timing, by a holder that is stopped or busy, or by the environment.

#include <QString>

class InstanceLock
{
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    enum class Taken { Yes, HeldElsewhere, Failed };

    // Takes the lock on the file at the path (0600, made when missing; what is
    // there but is not a file of the user's alone is set aside first), or
    // says that another process holds it. Failed fills strError. May be
    // called again after HeldElsewhere: the holder may have ended meanwhile.
    Taken Take(const QString& strPath, QString& strError);

private:
    int m_fd = -1;   // not inherited by programs this one starts
};
