#include "clienttask.h"

#include "storedtask.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace ClientTest {

namespace {

QString DayLogPath()
{
    return QDir::home().filePath(".vogprint/logs/" + QDate::currentDate().toString("yyyy-MM-dd") + ".log");
}

// "VmHWM" of the process's status, in KiB; 0 when it cannot be read.
qint64 PeakResidentKiB(qint64 nPid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(nPid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

}  // namespace

ClientTask::ClientTask() : m_strTaskId(CreateUUID())
{
}

bool ClientTask::Seed(const QString& strReqParams, QString& strError, const QString& strBatch,
                      CRequestInfo::EmPrintStatus eStatus) const
{
    return VogTest::SeedTask(m_strTaskId, strReqParams, strBatch, eStatus, strError);
}

bool ClientTask::Run(qint64& nPid, QString& strError, qint64* pPeakKiB) const
{
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    client.setProcessEnvironment(env);
    client.start(VOG_PRINTER_PROGRAM, {m_strTaskId});
    if (!client.waitForStarted()) {
        strError = "vogPrinter does not start: " + client.errorString();
        return false;
    }
    nPid = client.processId();
    // No time limit of our own: ctest's timeout ends a client that hangs.
    while (!client.waitForFinished(pPeakKiB ? 100 : -1)) {
        if (pPeakKiB)
            *pPeakKiB = qMax(*pPeakKiB, PeakResidentKiB(nPid));
    }
    if (client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0) {
        strError = QString("vogPrinter ended with status %1, code %2: %3")
                       .arg(client.exitStatus())
                       .arg(client.exitCode())
                       .arg(QString::fromUtf8(client.readAllStandardError()));
        return false;
    }
    return true;
}

std::shared_ptr<CRequestInfo> ClientTask::ReadRow() const
{
    return VogTest::ReadTask(m_strTaskId);
}

QString DayLog()
{
    QFile file(DayLogPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void RemoveDayLog()
{
    QFile::remove(DayLogPath());
}

}  // namespace ClientTest
