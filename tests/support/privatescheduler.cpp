/*
 * Keeps a CUPS scheduler in a temporary folder by running a helper script. Start makes the folder
 * and passes its path to the script, Server derives the socket's path from the same folder, and
 * the destructor runs the script's stop command on it. The folder pointer is the only state: while
 * it is set, the destructor has something to stop. Each script run blocks the caller until the
 * script ends or the wait runs out.
 */
#include "privatescheduler.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtDebug>

namespace VogTest {

namespace {

const int kScriptWaitMs = 60000;

bool RunScript(const QStringList& arguments, QString& strOutput,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess script;
    script.setProcessEnvironment(environment);
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral(VOG_CUPS_QUEUE_SCRIPT), arguments);
    const bool bEnded = script.waitForFinished(kScriptWaitMs);
    // Standard error is merged into this text, so a failed run's messages reach the caller's error
    // string.
    strOutput = QString::fromUtf8(script.readAll());
    if (!bEnded) {
        strOutput += QStringLiteral("(cups-queue.sh did not end within %1 s)").arg(kScriptWaitMs / 1000);
        script.kill();
        // kill only sends the signal; this wait lets QProcess collect the ended script before its
        // destructor runs.
        script.waitForFinished(kScriptWaitMs);
    }
    return bEnded && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
}

}  // namespace

PrivateScheduler::~PrivateScheduler()
{
    QString strOutput;
    // The body runs before the members go, so the folder still exists while the script stops the
    // scheduler; QTemporaryDir removes it afterwards.
    if (m_pFolder && !RunScript({QStringLiteral("stop"), m_pFolder->path()}, strOutput))
        qWarning().noquote() << "cups-queue.sh could not stop its scheduler:" << strOutput;
}

bool PrivateScheduler::Start(Queues queues, QString& strError, qint64 nMaxRequestBytes, Jobs jobs)
{
    // Outside the test's sandbox and open to all: the scheduler's filters run
    // as another user.
    m_pFolder = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/vog-own-cups.XXXXXX"));
    if (!m_pFolder->isValid()) {
        strError = QStringLiteral("no folder for the scheduler: ") + m_pFolder->errorString();
        // With the pointer cleared, the destructor runs no stop for a folder that was never made,
        // and Server stays empty.
        m_pFolder.reset();
        return false;
    }
    // QTemporaryDir makes its folder for the owner alone; this widens it to 0755, so others can
    // enter and read but not write.
    QFile::setPermissions(m_pFolder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                 | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                 | QFile::ExeOther);
    const QString strCommand = queues == Queues::None ? QStringLiteral("start-empty") : QStringLiteral("start");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (nMaxRequestBytes > 0)
        environment.insert(QStringLiteral("VOG_CUPS_MAX_REQUEST_SIZE"), QString::number(nMaxRequestBytes));
    if (jobs == Jobs::Forgotten)
        environment.insert(QStringLiteral("VOG_CUPS_FORGET_JOBS"), QStringLiteral("1"));
    QString strOutput;
    if (RunScript({strCommand, m_pFolder->path()}, strOutput, environment))
        return true;
    // The folder is kept here, so the destructor still runs stop for whatever a failed start left
    // behind.
    strError = QStringLiteral("cups-queue.sh %1 could not start a scheduler: %2").arg(strCommand, strOutput);
    return false;
}

QString PrivateScheduler::Server() const
{
    return m_pFolder ? m_pFolder->filePath(QStringLiteral("cups.sock")) : QString();
}

}  // namespace VogTest
