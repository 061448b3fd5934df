/*
 * Prepares, reads and changes task rows for tests, by two routes. Seeding, reading and updating
 * whole records go through VogDB; single columns, counts, raw texts and bulk rows go through
 * RunOnStoreFile, which sends SQL straight to the same file over a short-lived connection.
 * EndRunningClients also uses the second route, to learn which processes the rows name before it
 * kills them. No connection or state is kept between calls.
 */
#include "storedtask.h"

#include "ProcessStat.h"
#include "VogDB.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QPair>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <csignal>
#include <functional>

namespace VogTest {

namespace {

const int kEndWaitMs = 10000;

// Runs one statement on the store file through a connection of its own,
// closed again before it returns; false with the driver's text.
bool RunOnStoreFile(const QString& strSql, const QVariantList& values, QString& strError,
                    const std::function<void(QSqlQuery&)>& read = {})
{
    // Qt replaces a connection that is added under a name already in use, so each call takes a
    // fresh name.
    const QString strConnection = QStringLiteral("raw-") + CreateUUID();
    bool bOk = false;
    {
        // The database handle and the query live in this inner block because removeDatabase must
        // not run while either still refers to the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), strConnection);
        db.setDatabaseName(VogDB::DefaultFilePath());
        QSqlQuery query(db);
        bOk = db.open() && query.prepare(strSql);
        for (const QVariant& value : values)
            query.addBindValue(value);
        bOk = bOk && query.exec();
        // The callback gets the query while it is still active; it must copy out what it needs,
        // since the query ends with this block.
        if (bOk && read)
            read(query);
        // Opening fails on the connection, preparing or executing on the query, so the texts of
        // both are joined.
        if (!bOk)
            strError = db.lastError().text() + QLatin1Char(' ') + query.lastError().text();
    }
    QSqlDatabase::removeDatabase(strConnection);
    return bOk;
}

}  // namespace

bool SeedTask(const QString& strTaskId, const QString& strReqParams, const QString& strBatch,
              CRequestInfo::EmPrintStatus eStatus, QString& strError)
{
    VogDB db;
    if (!db.Open() || !db.InitRequestInfoTable() || !db.InitLocalDataTable()) {
        strError = QStringLiteral("store cannot be prepared");
        return false;
    }
    CRequestInfo info;
    info.setTaskUUID(strTaskId);
    // Each seeded task gets a service id of its own, even when several share a batch.
    info.setServiceUUID(CreateUUID());
    info.SetReqParams(strReqParams);
    info.SetReqDateTime(QDateTime::currentDateTime());
    info.setTaskBatch(strBatch);
    info.setStatus(eStatus);
    const bool bOk = db.WriteRequestInfo(info);
    db.Close();
    if (!bOk)
        strError = QStringLiteral("task row cannot be written");
    return bOk;
}

std::shared_ptr<CRequestInfo> ReadTask(const QString& strTaskId)
{
    // Made before the store is opened, so the caller gets a record, never a null pointer, even
    // when the store does not open.
    auto pInfo = std::make_shared<CRequestInfo>();
    VogDB db;
    if (db.Open())
        db.ReadRequestInfo(pInfo, QStringLiteral("TaskUUID = ?"), {strTaskId});
    db.Close();
    return pInfo;
}

bool WriteTaskRecord(const CRequestInfo& info)
{
    VogDB db;
    if (!db.Open())
        return false;
    const bool bWritten = db.UpdateRequestInfo(info);
    db.Close();
    return bWritten;
}

QString StoredErrorDesc(const QString& strTaskId)
{
    QString strText;
    QString strError;
    RunOnStoreFile(QStringLiteral("SELECT ErrorDesc FROM vog_printtask WHERE TaskUUID = ?"), {strTaskId}, strError,
                   [&strText](QSqlQuery& query) {
                       if (query.next())
                           strText = query.value(0).toString();
                   });
    return strText;
}

int StoredTasks()
{
    // Opening a missing file would make one of this process's user.
    if (!QFile::exists(VogDB::DefaultFilePath()))
        return 0;
    // Stays -1 when the statement fails, which keeps an unreadable store apart from an empty or
    // absent one, both 0.
    int nTasks = -1;
    QString strError;
    RunOnStoreFile(QStringLiteral("SELECT COUNT(*) FROM vog_printtask"), {}, strError, [&nTasks](QSqlQuery& query) {
        if (query.next())
            nTasks = query.value(0).toInt();
    });
    return nTasks;
}

QList<qint64> EndRunningClients()
{
    // The rows are gathered first and the connection closed, so the store is not held open during
    // the kills and waits below.
    QList<QPair<qint64, qint64>> clients;   // pid, start moment
    QString strError;
    RunOnStoreFile(QStringLiteral("SELECT pid, vogField3 FROM vog_printtask"), {}, strError,
                   [&clients](QSqlQuery& query) {
                       while (query.next())
                           clients.append({query.value(0).toLongLong(), query.value(1).toLongLong()});
                   });
    QList<qint64> ended;
    for (const auto& client : qAsConst(clients)) {
        ProcessStat stat;
        // A pid can be reused after its client ends. A row with pid 812 and start 5000 does not
        // match a process 812 that started at 9000, so that one is left alone; the name is a
        // further check.
        if (client.first <= 0 || !ProcessStat::Read(client.first, stat) || stat.HasEnded()
            || stat.name != "vogPrinter" || stat.nStartTicks != client.second)
            continue;
        if (::kill(static_cast<pid_t>(client.first), SIGKILL) != 0)
            continue;
        ended.append(client.first);
        const QDeadlineTimer gone(kEndWaitMs);
        // SIGKILL takes effect a moment after kill returns. An ended process that is not yet
        // reaped counts as gone; after ten seconds the loop moves on, and the pid stays in the
        // result.
        while (ProcessStat::Read(client.first, stat) && !stat.HasEnded() && !gone.hasExpired())
            QThread::msleep(20);
    }
    return ended;
}

bool StoreRawErrorDesc(const QString& strTaskId, const QString& strText, QString& strError)
{
    int nRows = 0;
    if (!RunOnStoreFile(QStringLiteral("UPDATE vog_printtask SET ErrorDesc = ? WHERE TaskUUID = ?"),
                        {strText, strTaskId}, strError, [&nRows](QSqlQuery& query) { nRows = query.numRowsAffected(); }))
        return false;
    // An UPDATE that matches no row is still a success to SQLite, so the row count is what reveals
    // an unknown task id.
    if (nRows != 1)
        strError = QStringLiteral("the store has no task %1").arg(strTaskId);
    return nRows == 1;
}

// The recursive part counts from 1 up to nTasks: 3 gives filled-1, filled-2 and filled-3. The text
// comes from zero bytes: for length 4, hex gives 00000000, and replacing each 00 with x leaves
// xxxx. The values bind in the order count, length, status.
bool FillStore(int nTasks, int nTextLength, QString& strError)
{
    {
        VogDB db;   // the tables, made as the programs make them
        if (!db.Open()) {
            strError = QStringLiteral("the store does not open");
            return false;
        }
    }
    // One statement, so one transaction: a row at a time would wait for the
    // disk three hundred times.
    return RunOnStoreFile(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                         "INSERT INTO vog_printtask (ReqParams, TaskUUID, ServiceUUID, Status) "
                                         "SELECT replace(hex(zeroblob(?)), '00', 'x'), 'filled-' || i, 'filler', ? FROM n"),
                          {nTasks, nTextLength, int(CRequestInfo::Running)}, strError);
}

}  // namespace VogTest
