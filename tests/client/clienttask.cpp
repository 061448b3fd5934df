#include "clienttask.h"

#include "VogDB.h"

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
    VogDB db;
    if (!db.Open() || !db.InitRequestInfoTable() || !db.InitLocalDataTable()) {
        strError = "store cannot be prepared";
        return false;
    }
    CRequestInfo info;
    info.setTaskUUID(m_strTaskId);
    info.setServiceUUID(CreateUUID());
    info.SetReqParams(strReqParams);
    info.SetReqDateTime(QDateTime::currentDateTime());
    info.setTaskBatch(strBatch);
    const bool bOk = db.WriteRequestInfo(info);
    db.Close();
    if (!bOk)
        strError = "task row cannot be written";
    return bOk;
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
    auto pInfo = std::make_shared<CRequestInfo>();
    VogDB db;
    if (db.Open())
        db.ReadRequestInfo(pInfo, "TaskUUID = ?", {m_strTaskId});
    db.Close();
    return pInfo;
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
