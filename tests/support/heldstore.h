#pragma once
// The task store of the test's HOME held by another program (storeholder):
// its file locked, or its semaphore taken by a program that is then stopped.
// The holder is killed when the object goes, which frees what it held.

#include <QProcess>
#include <QString>

namespace VogTest {

class HeldStore
{
public:
    HeldStore() = default;
    ~HeldStore();
    HeldStore(const HeldStore&) = delete;
    HeldStore& operator=(const HeldStore&) = delete;

    // The file's exclusive lock for nHoldMs (-1: until Release); returns once it is held.
    bool LockFile(int nHoldMs, QString& strError);
    // The semaphore taken and the holder stopped; returns once it is stopped.
    bool HoldSemaphoreStopped(QString& strError);
    // Ends the holder and waits until it is gone.
    void Release();
    // Lets the stopped holder go on: it gives the semaphore back as its
    // program would, not by its end, and ends; false when that did not
    // happen within the wait.
    bool GiveBack(int nTimeoutMs);

private:
    bool Start(const QStringList& arguments, const QByteArray& word, QString& strError);

    QProcess m_process;
};

}  // namespace VogTest
