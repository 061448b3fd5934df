#pragma once
// One System V semaphore of count 1 that only this user can reach, found
// through a key file. A key file or a semaphore is taken only when this user
// made it and nobody else may use it (owner, creator and mode), so what
// another user made for the same name or key can neither block nor release
// this user's holds. Holds are taken and given back with the kernel's undo,
// so a holder that dies gives them back.
//
// The key comes from its key file one of two ways:
// - KeptInFile: the file, in a folder only the user can write, holds a random
//   key. File and semaphore are made once and kept: every later program of
//   the user meets the same semaphore. When the file is replaced (its folder
//   deleted, say), its new key is taken. A key file that holds no key or is
//   not the user's alone (what a crash or another program left there) is set
//   aside and a new key published. The key is not secret (the kernel lists
//   every semaphore's key to all), so another user may make a semaphore for
//   it first, while the user's own is gone (at a reboot, at logout): then a
//   new key is drawn and published, and every program of the user follows it.
// - FileInode: the key is made from the file's inode, as QSystemSemaphore
//   makes it, so such a program and this one meet. The file and the
//   semaphore are removed when this process made them, as QSystemSemaphore
//   does.
//
// One object per process, shared by its threads; the kernel counts the
// process's holds, so two threads of it exclude each other as well.

#include <QDeadlineTimer>
#include <QString>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <sys/types.h>

class UserSemaphore
{
public:
    enum class KeyKind { KeptInFile, FileInode };
    enum class Acquired { Yes, TimedOut, Failed };

    // The key file's path is asked for whenever the semaphore is looked up:
    // it follows HOME and TMPDIR as they are then.
    UserSemaphore(KeyKind kind, std::function<QString()> keyFile);
    ~UserSemaphore();
    UserSemaphore(const UserSemaphore&) = delete;
    UserSemaphore& operator=(const UserSemaphore&) = delete;

    // Waits until the deadline for the count. Failed fills ErrorString(): the
    // key file or the semaphore could not be made, or is not the user's alone.
    Acquired Acquire(const QDeadlineTimer& deadline);
    void Release();
    QString ErrorString() const;
    // Whether the last Acquire failed because no semaphore could be made: the
    // system's semaphore sets are used up (another user may have used them).
    bool LimitReached() const;

private:
    // The semaphore's id, made or found on first use and again after another
    // program removed it; -1 with the error text when that fails.
    int Handle();
    bool FindKey(const QString& strKeyFile, key_t& key);
    bool KeyKeptIn(const QString& strKeyFile, key_t& key);
    // What a key file of the user's own semaphore holds, as found: the file's
    // identity in found, and why it is damaged in strDamage.
    enum class KeyFile { Read, Missing, Damaged, Failed };
    KeyFile ReadKeyFile(const QString& strKeyFile, key_t& key, struct stat& found, QString& strDamage);
    bool SetAsideDamaged(const QString& strKeyFile, const struct stat& found, const QString& strDamage);
    // Publishes a new random key in place of one whose semaphore another user made.
    bool DrawNewKey(key_t takenKey);
    bool KeyOfInode(const QString& strKeyFile, key_t& key);
    // The semaphore of the key, made when missing; -1 when it cannot be had,
    // with bTakenByOther when it exists but is not the user's alone.
    int OpenSemaphore(key_t key, const QString& strKeyFile, bool& bTakenByOther);
    bool KeyFileReplaced() const;
    void Forget(int nId);

    const KeyKind m_kind;
    const std::function<QString()> m_keyFile;
    mutable std::mutex m_mutex;   // guards the members below
    int m_nId = -1;
    QString m_strKeyFile;         // the key file last looked up, that of m_nId
    dev_t m_keyFileDevice = 0;    // and its identity (KeptInFile)
    ino_t m_keyFileInode = 0;
    bool m_bMadeSemaphore = false;
    bool m_bMadeKeyFile = false;
    bool m_bLimitReached = false;
    QString m_strError;
};
