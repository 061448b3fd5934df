/*
 * Scans /proc for live processes started from one folder, and kills the processes on such a list.
 * Running takes a snapshot and EndAll works through it later, so EndAll tests each id again. Only
 * the list of ids passes between them.
 */
#include "PrintClientProcesses.h"

#include "TaskDispatch.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

bool StartedFrom(qint64 nPid, const QString& strCanonicalFolder)
{
    // The folder must match exactly: /opt/a/bin/x does not count for /opt/a. An exe link that
    // cannot be read gives an empty target, and the process is left out.
    const QString strProgram = QFileInfo(QStringLiteral("/proc/%1/exe").arg(nPid)).symLinkTarget();
    return !strProgram.isEmpty() && QFileInfo(strProgram).absolutePath() == strCanonicalFolder;
}

}  // namespace

QVector<qint64> PrintClientProcesses::Running(const QString& strProgramFolder)
{
    // Resolved because the exe links hold real paths; a folder reached through a symbolic link
    // would match none of them.
    const QString strFolder = QFileInfo(strProgramFolder).canonicalFilePath();
    QVector<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& strEntry : entries) {
        bool bNumber = false;
        const qint64 nPid = strEntry.toLongLong(&bNumber);
        if (bNumber && CTaskDispatch::IsExistProcessByPID(nPid) && StartedFrom(nPid, strFolder))
            pids.append(nPid);
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

bool PrintClientProcesses::EndAll(const QVector<qint64>& pids, QString& strError)
{
    for (const qint64 nPid : pids) {
        // Asked again right before the signal: the id may have been reused.
        if (!CTaskDispatch::IsExistProcessByPID(nPid))
            continue;
        // ESRCH: it ended by itself meanwhile, which is what was wanted.
        if (::kill(static_cast<pid_t>(nPid), SIGKILL) != 0 && errno != ESRCH) {
            // Stops at the first failure; the processes before it have already been signalled.
            strError = QStringLiteral("cannot end the print client %1: %2")
                           .arg(nPid)
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    return true;
}
