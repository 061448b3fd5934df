#pragma once
// Puts the task store of the current HOME under load from several processes at
// once, as the service, the print clients and the viewer would: updater
// processes read-modify-write one task each, reader processes list the running
// tasks in a loop, and busy-loop processes keep every core busy meanwhile.
// Shared by the stress test and the store benchmark.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

struct StoreLoadForm
{
    int nUpdaters = 8;
    int nUpdatesEach = 500;
    int nReaders = 2;
    // The whole run ends within this: a worker still running then is killed
    // and the run fails, naming it.
    int nTimeLimitMs = 10 * 60 * 1000;
};

struct StoreLoadResult
{
    int nLostUpdates = 0;        // updates missing from the tasks' counters at the end
    qint64 nElapsedMs = 0;       // from the first updater's start to the last one's end
    qint64 nSlowestUs = 0;       // slowest single store call of any worker
    qint64 nReaderCalls = 0;     // list reads the readers made meanwhile
    QByteArray workerErrors;     // everything the workers wrote to stderr
};

class StoreLoad
{
public:
    // strWorker: the storeworker program.
    explicit StoreLoad(const QString& strWorker);

    // Seeds one task per updater, runs the load and checks the counters. False
    // with the reason when a worker failed or could not run.
    bool Run(const StoreLoadForm& form, StoreLoadResult& result, QString& strError);

private:
    QString m_strWorker;
};
