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

}  // namespace

ClientTask::ClientTask() : m_strTaskId(CreateUUID())
{
}

bool ClientTask::Seed(const QString& strReqParams, QString& strError, const QString& strBatch) const
{
    return VogTest::SeedTask(m_strTaskId, strReqParams, strBatch, CRequestInfo::Waiting, strError);
}

bool ClientTask::Run(qint64& nPid, QString& strError) const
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
    client.waitForFinished(-1);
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
