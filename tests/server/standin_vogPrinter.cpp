// A stand-in for the print client, placed beside a copy of the service in the
// tests: started with a task identifier, it plays the client's part in the task
// store as the request JSON's "standIn" object tells it:
//   "register": false      ends at once without writing anything, as a client
//                          that dies before it registers (default true: it
//                          writes its pid and state 1)
//   "registerDelayMs": N   waits that long before it registers, as a client
//                          on a loaded machine
//   "registerWhen": "path" waits until that file exists before it registers
//                          (at most two minutes), as a client slower than
//                          whatever the test waits for first
//   "end": 0|2|4|5         the state it writes after "delayMs" before ending
//   "waitFor": "path"      once registered, makes "path.waiting" and waits
//                          (at most two minutes) until "path" is there
//                          before it goes on to its end
//   "end": -1              stays running until killed (at most two minutes)
//   "error": "text"        the error text it writes with its end
//   "errorId": "id"        the error id it writes with its end
//   "hold": 1|3|5          writes its pid with that state instead of 1 and
//                          stays until killed (at most two minutes)
//   "job": {"queue": "Q", "id": N}
//                          writes, as it registers, the print job it hands
//                          a queue's scheduler, as the client does

#include "CRequestInfo.h"
#include "ProcessStat.h"
#include "VogDB.h"
#include "storedtask.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <memory>
#include <unistd.h>

namespace {

const int kMaxRunningMs = 120000;

// Says that it waits (the file "<path>.waiting"), then waits until the test
// makes the file at the path; false when it never comes.
bool WaitForFile(const QString& strPath)
{
    QFile waiting(strPath + QStringLiteral(".waiting"));
    if (!waiting.open(QIODevice::WriteOnly))
        return false;
    waiting.close();
    for (QDeadlineTimer deadline(kMaxRunningMs); !QFile::exists(strPath); QThread::msleep(20)) {
        if (deadline.hasExpired())
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    auto pInfo = std::make_shared<CRequestInfo>();
    {
        VogDB db;
        if (!db.Open() || !db.ReadRequestInfo(pInfo, QStringLiteral("TaskUUID = ?"), {QString::fromUtf8(argv[1])}))
            return 3;
        db.Close();
    }
    const QJsonObject standIn =
        QJsonDocument::fromJson(pInfo->GetReqParams().toUtf8()).object().value(QStringLiteral("standIn")).toObject();
    if (!standIn.value(QStringLiteral("register")).toBool(true))
        return 0;
    QThread::msleep(standIn.value(QStringLiteral("registerDelayMs")).toInt(0));
    const QString strRegisterWhen = standIn.value(QStringLiteral("registerWhen")).toString();
    for (QDeadlineTimer waited(kMaxRunningMs); !strRegisterWhen.isEmpty() && !QFile::exists(strRegisterWhen);) {
        if (waited.hasExpired())
            return 6;
        QThread::msleep(20);
    }
    const int nHold = standIn.value(QStringLiteral("hold")).toInt(-1);
    pInfo->SetPrintPID(::getpid());
    pInfo->SetPrintStartTicks(ProcessStat::StartTicksOf(::getpid()));
    pInfo->setStatus(nHold >= 0 ? static_cast<CRequestInfo::EmPrintStatus>(nHold) : CRequestInfo::Running);
    pInfo->SetStartTime(QDateTime::currentDateTime());
    const QJsonObject job = standIn.value(QStringLiteral("job")).toObject();
    pInfo->SetPrintJob(job.value(QStringLiteral("queue")).toString(), job.value(QStringLiteral("id")).toInt());
    if (!VogTest::WriteTaskRecord(*pInfo))
        return 4;
    const int nEnd = standIn.value(QStringLiteral("end")).toInt(-1);
    if (nHold >= 0 || nEnd < 0) {
        QThread::msleep(kMaxRunningMs);
        return 0;
    }
    const QString strWaitFor = standIn.value(QStringLiteral("waitFor")).toString();
    if (!strWaitFor.isEmpty() && !WaitForFile(strWaitFor))
        return 6;
    QThread::msleep(standIn.value(QStringLiteral("delayMs")).toInt(0));
    pInfo->setStatus(static_cast<CRequestInfo::EmPrintStatus>(nEnd));
    pInfo->setEndTime(QDateTime::currentDateTime());
    if (standIn.contains(QStringLiteral("error")))
        pInfo->SetErrorDesc(standIn.value(QStringLiteral("error")).toString());
    if (standIn.contains(QStringLiteral("errorId")))
        pInfo->SetErrorId(standIn.value(QStringLiteral("errorId")).toString());
    return VogTest::WriteTaskRecord(*pInfo) ? 0 : 5;
}
