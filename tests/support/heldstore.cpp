/*
 * Runs the storeholder program as a child process and judges by its output and process state when
 * it holds the store. Both ways of holding go through Start, which waits for a word on standard
 * output. Release ends the holder by force, while GiveBack resumes it and lets it finish.
 */
#include "heldstore.h"

#include "ProcessStat.h"

#include <QElapsedTimer>
#include <QThread>

#include <csignal>

namespace VogTest {

namespace {

const int kWaitMs = 30000;

}  // namespace

HeldStore::~HeldStore()
{
    Release();
}

bool HeldStore::Start(const QStringList& arguments, const QByteArray& word, QString& strError)
{
    m_process.start(QStringLiteral(VOG_STOREHOLDER_PROGRAM), arguments);
    QByteArray said;
    QElapsedTimer waited;
    waited.start();
    // The whole output so far is searched, so a word split over two reads is found; a holder that
    // ends early stops the wait.
    while (!said.contains(word) && waited.elapsed() < kWaitMs && m_process.state() != QProcess::NotRunning) {
        m_process.waitForReadyRead(100);
        said += m_process.readAllStandardOutput();
    }
    if (said.contains(word))
        return true;
    strError = QStringLiteral("storeholder %1 did not say \"%2\": %3")
                   .arg(arguments.join(QLatin1Char(' ')), QString::fromLatin1(word),
                        QString::fromLocal8Bit(said + m_process.readAllStandardError()));
    return false;
}

bool HeldStore::LockFile(int nHoldMs, QString& strError)
{
    QStringList arguments{QStringLiteral("file")};
    if (nHoldMs >= 0)
        arguments << QString::number(nHoldMs);
    return Start(arguments, "locked", strError);
}

bool HeldStore::HoldSemaphoreStopped(QString& strError)
{
    if (!Start({QStringLiteral("semaphore")}, "held", strError))
        return false;
    QElapsedTimer waited;
    waited.start();
    ProcessStat stat;
    // The word arrives before the stop, so the state is polled until it reads 'T', stopped.
    while (waited.elapsed() < kWaitMs) {
        if (ProcessStat::Read(m_process.processId(), stat) && stat.cState == 'T')
            return true;
        QThread::msleep(10);
    }
    strError = QStringLiteral("storeholder did not stop itself after taking the semaphore");
    return false;
}

void HeldStore::Release()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // SIGKILL also ends a stopped process.
    m_process.kill();
    m_process.waitForFinished(kWaitMs);
}

bool HeldStore::GiveBack(int nTimeoutMs)
{
    const qint64 nPid = m_process.processId();
    // The process id is 0 when nothing runs, and kill with 0 would signal the test's own process
    // group.
    return nPid > 0 && ::kill(static_cast<pid_t>(nPid), SIGCONT) == 0 && m_process.waitForFinished(nTimeoutMs)
           && m_process.readAllStandardOutput().contains("released");
}

}  // namespace VogTest
