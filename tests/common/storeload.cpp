/*
 * Puts the task store under load from many processes at once and measures whether updates get lost
 * and how slow calls become. Run() seeds one task row per updater, keeps the cores busy with
 * spinning processes, and starts readers and then updaters as separate worker processes. When the
 * updaters are done, a stop file tells the readers to end. The figures come from the line each
 * worker prints, and the lost updates from the rows read back afterwards. Seeding, workers and the
 * final count find the same rows through the fixed service id and TaskId().
 */
#include "storeload.h"

#include "VogDB.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <memory>
#include <sched.h>
#include <signal.h>
#include <vector>

namespace {

const QString kService = QStringLiteral("loadservice");
// How long a killed process may take to go.
constexpr int kKilledWaitMs = 30000;

using ProcessList = std::vector<std::unique_ptr<QProcess>>;

QString TaskId(int nIndex)
{
    return QStringLiteral("loadtask%1").arg(nIndex);
}

// The cores this process may run on (taskset narrows them), at least one.
int UsableCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    // The call can fail, for instance when the machine has more cores than a cpu_set_t can hold;
    // Qt's figure is used then.
    return ::sched_getaffinity(0, sizeof cores, &cores) == 0 ? qMax(1, CPU_COUNT(&cores)) : QThread::idealThreadCount();
}

// One busy-loop process per core it may use, stopped by its pid when this
// goes out of scope, whatever path the caller leaves by.
class BusyCores
{
public:
    explicit BusyCores(const QString& strWorker)
    {
        for (int i = 0; i < UsableCores(); ++i) {
            m_spinners.push_back(std::make_unique<QProcess>());
            m_spinners.back()->start(strWorker, {QStringLiteral("spin")});
        }
    }
    ~BusyCores()
    {
        for (auto& pSpinner : m_spinners) {
            const qint64 nPid = pSpinner->processId();
            // A process that did not start has the id 0, and kill() with 0 would signal the whole
            // process group, this program included.
            if (nPid > 0)
                ::kill(static_cast<pid_t>(nPid), SIGKILL);
            pSpinner->waitForFinished(kKilledWaitMs);
        }
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    ProcessList m_spinners;
};

bool SeedTasks(int nCount, QString& strError)
{
    VogDB db;
    if (!db.Open() || !db.InitRequestInfoTable()) {
        strError = QStringLiteral("cannot prepare the store");
        return false;
    }
    for (int i = 0; i < nCount; ++i) {
        CRequestInfo info;
        info.setTaskUUID(TaskId(i));
        info.setServiceUUID(kService);
        info.SetReqParams(QStringLiteral("{}"));
        info.SetReqPrintStatus(CRequestInfo::Running);
        if (!db.WriteRequestInfo(info)) {
            strError = QStringLiteral("cannot insert task %1").arg(TaskId(i));
            return false;
        }
    }
    return true;
}

// start() does not wait, so the workers run side by side. One that could not be started shows up
// as a failure in FinishWorkers().
ProcessList StartWorkers(const QString& strWorker, const QList<QStringList>& argumentLists)
{
    ProcessList workers;
    for (const QStringList& arguments : argumentLists) {
        workers.push_back(std::make_unique<QProcess>());
        workers.back()->start(strWorker, arguments);
    }
    return workers;
}

// Waits for every worker until the deadline and gathers its figures; false
// on the first failure. A worker still running at the deadline is killed.
bool FinishWorkers(ProcessList& workers, const QDeadlineTimer& deadline, qint64& nCalls, StoreLoadResult& result,
                   QString& strError)
{
    static const QRegularExpression figures(QStringLiteral("operations (\\d+) slowest_us (\\d+)"));
    bool bOk = true;
    for (auto& pWorker : workers) {
        // A negative time would mean waiting without limit, so it is held at 0 or above. Once the
        // deadline has passed, each remaining worker gets no further wait and is killed if it
        // still runs.
        const bool bFinished = pWorker->waitForFinished(static_cast<int>(qMax<qint64>(deadline.remainingTime(), 0)));
        if (!bFinished) {
            pWorker->kill();
            pWorker->waitForFinished(kKilledWaitMs);
        }
        result.workerErrors += pWorker->readAllStandardError();
        const QRegularExpressionMatch match = figures.match(QString::fromUtf8(pWorker->readAllStandardOutput()));
        // The first failure sets strError. The loop still goes on, so that the other workers are
        // waited for or killed and their error output is collected.
        if (bOk && (!bFinished || pWorker->exitStatus() != QProcess::NormalExit || pWorker->exitCode() != 0 ||
                    !match.hasMatch())) {
            const QString strWhy = bFinished ? pWorker->errorString() : QStringLiteral("still running when the load's time ran out");
            strError = QStringLiteral("worker %1 failed: %2").arg(pWorker->arguments().join(QLatin1Char(' ')), strWhy);
            bOk = false;
            continue;
        }
        if (!bOk)
            continue;
        nCalls += match.captured(1).toLongLong();
        result.nSlowestUs = std::max(result.nSlowestUs, match.captured(2).toLongLong());
    }
    return bOk;
}

bool CountLostUpdates(const StoreLoadForm& form, StoreLoadResult& result, QString& strError)
{
    VogDB db;
    QVector<std::shared_ptr<CRequestInfo>> tasks;
    if (!db.Open() || !db.ReadRequestInfo(tasks, QStringLiteral("ServiceUUID = ?"), {kService})) {
        strError = QStringLiteral("cannot read the tasks back");
        return false;
    }
    // A missing row would add nothing to the sum below and so hide its lost updates; hence a wrong
    // number of rows is a failure in itself.
    if (tasks.size() != form.nUpdaters) {
        strError = QStringLiteral("%1 tasks read back, %2 expected").arg(tasks.size()).arg(form.nUpdaters);
        return false;
    }
    for (const auto& pTask : tasks)
        result.nLostUpdates += form.nUpdatesEach - static_cast<int>(pTask->GetPrintPID());
    return true;
}

}  // namespace

StoreLoad::StoreLoad(const QString& strWorker)
    : m_strWorker(strWorker)
{
}

bool StoreLoad::Run(const StoreLoadForm& form, StoreLoadResult& result, QString& strError)
{
    result = StoreLoadResult();
    if (!SeedTasks(form.nUpdaters, strError))
        return false;
    const QString strStopFile = QDir(VogDB::DefaultFolder()).filePath(QStringLiteral("readers.stop"));
    // A stop file left by an earlier run would tell the new readers to end at once.
    QFile::remove(strStopFile);

    QList<QStringList> readerArgs;
    for (int i = 0; i < form.nReaders; ++i)
        readerArgs << QStringList{QStringLiteral("readlist"), kService, strStopFile};
    QList<QStringList> updaterArgs;
    for (int i = 0; i < form.nUpdaters; ++i)
        updaterArgs << QStringList{QStringLiteral("update"), TaskId(i), QString::number(form.nUpdatesEach)};

    bool bWorkersOk = false;
    {
        // Declared before the worker lists, so it is destroyed after them and the cores stay busy
        // until the workers are gone. The block ends before the count, which runs without the
        // load.
        BusyCores busy(m_strWorker);
        const QDeadlineTimer deadline(form.nTimeLimitMs);
        ProcessList readers = StartWorkers(m_strWorker, readerArgs);
        QElapsedTimer elapsed;
        // The time runs from just before the updaters start until the last of them has finished;
        // the readers' start and end are outside it.
        elapsed.start();
        ProcessList updaters = StartWorkers(m_strWorker, updaterArgs);
        qint64 nUpdaterCalls = 0;
        bWorkersOk = FinishWorkers(updaters, deadline, nUpdaterCalls, result, strError);
        result.nElapsedMs = elapsed.elapsed();

        QFile stop(strStopFile);
        // On this early return the readers are still running; the QProcess destructors kill them
        // as the list goes out of scope.
        if (!stop.open(QIODevice::WriteOnly)) {
            strError = QStringLiteral("cannot make the readers' stop file");
            return false;
        }
        stop.close();
        QString strReaderError;
        // FinishWorkers() stands first in the condition so that the readers are collected even
        // after an updater failed. In that case the updater's message stays in strError.
        if (!FinishWorkers(readers, deadline, result.nReaderCalls, result, strReaderError) && bWorkersOk) {
            strError = strReaderError;
            bWorkersOk = false;
        }
    }
    return bWorkersOk && CountLostUpdates(form, result, strError);
}
