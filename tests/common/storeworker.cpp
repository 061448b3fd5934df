// Helper process for the task store tests and the store benchmark: works on the
// store of its HOME, under the semaphore of its TMPDIR, like one of the real
// programs would.
//   storeworker update <taskUUID> <count> [lockMs]  read-modify-write the task's pid count times,
//                                                   each attempt on a locked file waiting lockMs
//   storeworker end <taskUUID> <waitMs>             write the task's end (done) as a print client
//                                                   does, waiting at most waitMs for the semaphore
//   storeworker read <taskUUID> [waitMs]            one read of the task, waiting at most
//                                                   waitMs for the store's semaphore
//   storeworker readlist <serviceUUID> <stopFile>   read the service's running tasks until stopFile exists
//   storeworker spin                                keep one core busy until killed
// Exit code 0 when every operation succeeded, 1 on the first failure. The
// update and readlist modes print "operations <n> slowest_us <µs>" on success:
// the slowest single store call, semaphore wait included.

#include "TaskRecord.h"
#include "VogDB.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

namespace {

// Times each store call and keeps the slowest.
class CallTimer
{
public:
    template <typename Call>
    bool Time(Call call)
    {
        QElapsedTimer timer;
        timer.start();
        const bool bOk = call();
        m_nSlowestUs = std::max(m_nSlowestUs, timer.nsecsElapsed() / 1000);
        ++m_nCalls;
        return bOk;
    }
    void Print() const
    {
        QTextStream(stdout) << "operations " << m_nCalls << " slowest_us " << m_nSlowestUs << "\n";
    }

private:
    qint64 m_nSlowestUs = 0;
    qint64 m_nCalls = 0;
};

bool ReadTask(const QString& strTaskUUID, const std::shared_ptr<CRequestInfo>& pInfo, CallTimer& timer)
{
    VogDB db;
    return db.Open() &&
           timer.Time([&] { return db.ReadRequestInfo(pInfo, QStringLiteral("TaskUUID = ?"), {strTaskUUID}); });
}

bool IncrementPid(const QString& strTaskUUID, CallTimer& timer)
{
    auto pInfo = std::make_shared<CRequestInfo>();
    if (!ReadTask(strTaskUUID, pInfo, timer))
        return false;
    pInfo->SetPrintPID(pInfo->GetPrintPID() + 1);
    pInfo->SetStartTime(QDateTime::currentDateTime());
    VogDB db;
    const bool bOk = db.Open() && timer.Time([&] { return db.UpdateRequestInfo(*pInfo); });
    db.Close();
    return bOk;
}

bool ReadRunningTasks(const QString& strServiceUUID, CallTimer& timer)
{
    QVector<std::shared_ptr<CRequestInfo>> list;
    VogDB db;
    const bool bOk = db.Open() && timer.Time([&] {
        return db.ReadRequestInfoByPrintStatus(list, strServiceUUID, CRequestInfo::Running);
    });
    db.Close();
    return bOk;
}

void Spin()
{
    volatile unsigned long nTurns = 0;   // volatile: the loop must not be optimised away
    for (;;)
        nTurns = nTurns + 1;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    CallTimer timer;
    if (args.size() >= 4 && args[1] == QLatin1String("update")) {
        if (args.size() >= 5)
            VogDB::SetBusyTimeout(args[4].toInt());
        const int nCount = args[3].toInt();
        for (int i = 0; i < nCount; ++i) {
            if (!IncrementPid(args[2], timer)) {
                err << "update " << i << " failed\n";
                return 1;
            }
        }
        timer.Print();
        return 0;
    }
    if (args.size() >= 4 && args[1] == QLatin1String("readlist")) {
        while (!QFile::exists(args[3])) {
            if (!ReadRunningTasks(args[2], timer)) {
                err << "list read failed\n";
                return 1;
            }
        }
        timer.Print();
        return 0;
    }
    if (args.size() >= 3 && args[1] == QLatin1String("read")) {
        if (args.size() >= 4)
            VogDB::SetSemaphoreWaitLimit(args[3].toInt());
        return ReadTask(args[2], std::make_shared<CRequestInfo>(), timer) ? 0 : 1;
    }
    if (args.size() >= 4 && args[1] == QLatin1String("end")) {
        VogDB::SetSemaphoreWaitLimit(args[3].toInt());
        QString strError;
        const TaskRecord::Outcome outcome = TaskRecord::WriteEnd(
            args[2], [](CRequestInfo& info) { info.setStatus(CRequestInfo::Completed); }, strError);
        if (outcome == TaskRecord::Outcome::Written)
            return 0;
        err << strError << "\n";
        return 1;
    }
    if (args.size() >= 2 && args[1] == QLatin1String("spin"))
        Spin();
    err << "usage: storeworker update <taskUUID> <count> [lockMs] | end <taskUUID> <waitMs> | read <taskUUID> [waitMs] "
           "| readlist <serviceUUID> <stopFile> | spin\n";
    return 2;
}
