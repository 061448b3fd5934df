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
//   the user meets the same semaphore, and nobody else can tell its key. When
//   the file is replaced (its folder deleted, say), its new key is taken.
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

private:
    // The semaphore's id, made or found on first use and again after another
    // program removed it; -1 with the error text when that fails.
    int Handle();
    bool FindKey(const QString& strKeyFile, key_t& key);
    bool KeyKeptIn(const QString& strKeyFile, key_t& key);
    bool KeyOfInode(const QString& strKeyFile, key_t& key);
    int OpenSemaphore(key_t key, const QString& strKeyFile);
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
    QString m_strError;
};
