#include "clienttask.h"

#include "measuredrun.h"
#include "storedtask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace ClientTest {

namespace {

// A client run of the tests lasts seconds: one that still runs after this has
// hung (waiting for a dialog nobody answers, or going on with an ended task).
const int kClientRunMs = 30000;

// The client names its day file by the date it starts on; a run across
// midnight leaves two. The tests read them all, oldest first, so no test
// depends on the clock.
QFileInfoList DayLogFiles()
{
    return QDir(QDir::home().filePath(".vogprint/logs"))
        .entryInfoList({QStringLiteral("*.log")}, QDir::Files, QDir::Name);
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

bool ClientTask::Run(qint64& nPid, QString& strError, qint64* pPeakKiB, QByteArray* pOutput) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    if (pPeakKiB)
        env = VogTest::WithoutFreedMemoryQuarantine(env);
    VogTest::MeasuredRun run;
    if (!VogTest::RunMeasured(VOG_PRINTER_PROGRAM, {m_strTaskId}, env, VogTest::SlowBuildMs(kClientRunMs), run,
                              strError))
        return false;
    nPid = run.nPid;
    if (pPeakKiB)
        *pPeakKiB = run.nPeakKiB;
    if (pOutput)
        *pOutput = run.output;
    if (!run.ExitedCleanly()) {
        strError = QStringLiteral("task %1: vogPrinter %2").arg(m_strTaskId, run.Describe());
        return false;
    }
    return true;
}

bool ClientTask::StartOnDisplay(QProcess& client, QString& strError) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    client.setProcessEnvironment(environment);
    client.start(QStringLiteral(VOG_PRINTER_PROGRAM), {m_strTaskId});
    if (client.waitForStarted(VogTest::SlowBuildMs(kClientRunMs)))
        return true;
    strError = QStringLiteral("vogPrinter did not start: %1").arg(client.errorString());
    return false;
}

std::shared_ptr<CRequestInfo> ClientTask::ReadRow() const
{
    return VogTest::ReadTask(m_strTaskId);
}

QString DayLog()
{
    QString strText;
    for (const QFileInfo& day : DayLogFiles()) {
        QFile file(day.filePath());
        if (file.open(QIODevice::ReadOnly))
            strText += QString::fromUtf8(file.readAll());
    }
    return strText;
}

void RemoveDayLog()
{
    for (const QFileInfo& day : DayLogFiles())
        QFile::remove(day.filePath());
}

}  // namespace ClientTest
