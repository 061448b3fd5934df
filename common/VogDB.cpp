#include "VogDB.h"

#include "PrivateFiles.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>
#include <QUuid>

#include <atomic>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// SQLite's primary result codes for a file another connection holds.
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
// ... for a file or folder that takes no writes, or a file that cannot be opened ...
constexpr int kSqlitePermission = 3;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteCannotOpen = 14;
// ... and for a file whose content is damaged, or that is no database at all.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;
// The driver's own wait for a lock (gBusyTimeoutMs), then a few retries with a growing pause.
constexpr int kAttempts = 4;
constexpr int kFirstBackOffMs = 100;

std::atomic<int> gSemaphoreWaitMs{VogDB::kDefaultSemaphoreWaitMs};
std::atomic<int> gBusyTimeoutMs{VogDB::kDefaultBusyTimeoutMs};

const QString kTimeFormat = QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz");

const QString kCreateTaskTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS \"vog_printtask\" ("
    "\"id\" INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, "
    "\"ReqParams\" TEXT NOT NULL, \"ReqDateTime\" TEXT, \"StartTime\" TEXT, \"EndTime\" TEXT, "
    "\"TaskUUID\" TEXT NOT NULL UNIQUE, \"ServiceUUID\" TEXT NOT NULL, \"Status\" INTEGER, "
    "\"ErrorId\" TEXT, \"pid\" TEXT, \"TaskMode\" INTEGER, \"ErrorDesc\" TEXT, "
    "\"vogField1\" TEXT, \"vogField2\" TEXT, \"vogField3\" TEXT, \"vogField4\" TEXT, "
    "\"vogField5\" TEXT, \"vogField6\" TEXT, \"vogField7\" TEXT, \"vogField8\" TEXT, "
    "\"vogField9\" TEXT, \"vogField10\" TEXT)");

const QString kCreateLocalDataTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS \"vog_localdata\" ("
    "\"id\" INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, \"key\" TEXT NOT NULL, "
    "\"paperInfo\" TEXT, \"printObjInfo\" TEXT, \"rawPaperInfo\" TEXT, \"rawPrintObjInfo\" TEXT, "
    "\"vogField1\" TEXT, \"vogField2\" TEXT, \"vogField3\" TEXT, \"vogField4\" TEXT, "
    "\"vogField5\" TEXT, \"vogField6\" TEXT, \"vogField7\" TEXT, \"vogField8\" TEXT, "
    "\"vogField9\" TEXT, \"vogField10\" TEXT)");

// vogField3 holds the print client's start moment beside its pid, vogField4
// and vogField5 the printer and the id of the job its print is handing over.
const QString kSelectTaskColumns = QStringLiteral(
    "SELECT ReqParams, ReqDateTime, StartTime, EndTime, TaskUUID, ServiceUUID, Status, ErrorId, "
    "pid, TaskMode, ErrorDesc, vogField1, vogField2, vogField3, vogField4, vogField5 FROM vog_printtask");
// The same places, the request and error texts left out (read as empty texts).
const QString kSelectTaskStateColumns = QStringLiteral(
    "SELECT '', ReqDateTime, StartTime, EndTime, TaskUUID, ServiceUUID, Status, ErrorId, "
    "pid, TaskMode, '', vogField1, vogField2, vogField3, vogField4, vogField5 FROM vog_printtask");

const QString& SelectionOf(VogDB::TaskColumns columns)
{
    return columns == VogDB::TaskColumns::State ? kSelectTaskStateColumns : kSelectTaskColumns;
}

// The condition every state write adds: a task that has ended (done, failed,
// cancelled) keeps the end its writer gave it, whoever writes after.
const QString kTaskNotEnded = QStringLiteral("(Status IS NULL OR Status NOT IN (%1, %2, %3))")
                                  .arg(CRequestInfo::Completed)
                                  .arg(CRequestInfo::Failed)
                                  .arg(CRequestInfo::Cancelled);

QString TimeToText(const QDateTime& time)
{
    return time.toString(kTimeFormat);   // a null time gives the empty text
}

QDateTime TextToTime(const QVariant& value)
{
    return QDateTime::fromString(value.toString(), kTimeFormat);
}


QString WithCondition(const QString& strSql, const QString& strCondition)
{
    return strCondition.isEmpty() ? strSql : strSql + QStringLiteral(" WHERE ") + strCondition;
}

// Column maps take part with their integer and text entries only.
bool IsUsableEntry(const QVariant& value)
{
    return value.type() == QVariant::Int || value.type() == QVariant::String;
}

QString QuotedColumn(const QString& strName)
{
    QString quoted = strName;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Appends "<column> = ?" for each usable entry, joined by the separator.
QStringList AssignmentsOf(const QMap<QString, QVariant>& columns, QVariantList& values)
{
    QStringList assignments;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        if (!IsUsableEntry(it.value()))
            continue;
        assignments << QuotedColumn(it.key()) + QStringLiteral(" = ?");
        values << it.value();
    }
    return assignments;
}

// One line a column, "name: value", so that the day log's masking reads each
// value by its name ("key" of a template key in Base64 of its address).
void LogColumnMap(const char* pszTitle, const QMap<QString, QVariant>& columns)
{
    qDebug() << pszTitle;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        qDebug().noquote() << it.key() + QStringLiteral(": ") + it.value().toString();
}

// Extended result codes are on: the primary code is the low byte.
int PrimaryCodeOf(const QSqlError& error)
{
    return error.nativeErrorCode().toInt() & 0xff;
}

bool IsBusy(const QSqlError& error)
{
    const int nCode = PrimaryCodeOf(error);
    return nCode == kSqliteBusy || nCode == kSqliteLocked;
}

bool IsRefusal(const QSqlError& error)
{
    const int nCode = PrimaryCodeOf(error);
    return nCode == kSqlitePermission || nCode == kSqliteReadOnly || nCode == kSqliteCannotOpen;
}

bool IsCorruption(const QSqlError& error)
{
    const int nCode = PrimaryCodeOf(error);
    return nCode == kSqliteCorrupt || nCode == kSqliteNotADatabase;
}

}  // namespace

StoreSemaphore VogDB::m_semSqlite(VogDB::SemaphoreKey(), &VogDB::DefaultFolder);

// The row's columns in the order of kSelectTaskColumns.
void VogDB::FillTask(const QSqlQuery& query, CRequestInfo& info)
{
    info.SetReqParams(query.value(0).toString());
    info.SetReqDateTime(TextToTime(query.value(1)));
    info.SetStartTime(TextToTime(query.value(2)));
    info.setEndTime(TextToTime(query.value(3)));
    info.setTaskUUID(query.value(4).toString());
    info.setServiceUUID(query.value(5).toString());
    info.SetReqPrintStatus(static_cast<CRequestInfo::EmPrintStatus>(query.value(6).toInt()));
    info.SetErrorId(query.value(7).toString());
    info.SetPrintPID(query.value(8).toInt());
    info.SetTaskMode(query.value(9).toInt());
    info.SetStoredErrorDesc(query.value(10).toString());
    info.setTaskBatch(query.value(11).toString());
    info.SetFileTypeName(query.value(12).toString());
    info.SetPrintStartTicks(query.value(13).toLongLong());
    info.SetPrintJob(query.value(14).toString(), query.value(15).toInt());
}

VogDB::VogDB()
    : m_strConnectionName(CreateUUID())
{
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_strConnectionName);
}

VogDB::~VogDB()
{
    m_statements.clear();   // no query may outlive its connection
    QSqlDatabase::removeDatabase(m_strConnectionName);
}

QString VogDB::DefaultFolder()
{
    return QDir::homePath() + QStringLiteral("/.vogprint");
}

QString VogDB::DefaultFilePath()
{
    return DefaultFolder() + QStringLiteral("/vogPrinter.db");
}

QString VogDB::SemaphoreKey()
{
    return QStringLiteral("vogPrinter_sqlite") + QString::number(getuid());
}

void VogDB::SetSemaphoreWaitLimit(int nMs)
{
    gSemaphoreWaitMs = nMs;
}

int VogDB::SemaphoreWaitLimit()
{
    return gSemaphoreWaitMs;
}

void VogDB::SetBusyTimeout(int nMs)
{
    gBusyTimeoutMs = nMs;
}

QSqlDatabase VogDB::Connection() const
{
    return QSqlDatabase::database(m_strConnectionName, false);
}

bool VogDB::Open(QString strPath)
{
    m_strRefusal.clear();
    m_bFolderRefused = false;
    if (strPath.isEmpty()) {
        // The store holds request texts with credentials: only the user may
        // read it, and only a folder nobody else can write keeps it so.
        QString strError;
        if (!PrivateFiles::UseFolder(DefaultFolder(), strError)) {
            qCritical().noquote() << "cannot use the store folder:" << strError;
            m_strRefusal = strError;
            m_bRefusedWrite = true;
            m_bFolderRefused = true;
            return false;
        }
        strPath = DefaultFilePath();
    }
    if (!IsOwnStore(strPath, m_strRefusal)) {
        qCritical().noquote() << "the task store is not used:" << m_strRefusal;
        m_bRefusedWrite = true;
        return false;
    }
    // Made here with 0600 before SQLite creates it with the umask's mode.
    const int fd = PrivateFiles::CreateFile(strPath);
    if (fd >= 0)
        ::close(fd);
    else if (!CopyIfOthersMayRead(strPath))
        return false;

    m_statements.clear();   // opening again ends the statements of the earlier connection
    m_bFoundCorrupt = false;
    QSqlDatabase db = Connection();
    db.setDatabaseName(strPath);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(gBusyTimeoutMs.load()));
    if (!db.open()) {
        qCritical().noquote() << "cannot open the task store" << strPath << ":" << db.lastError().text();
        m_bRefusedWrite = true;
        return false;
    }
    m_strPath = strPath;
    struct stat file {};
    const bool bFound = ::stat(QFile::encodeName(strPath).constData(), &file) == 0;
    m_fileDevice = bFound ? file.st_dev : 0;
    m_fileInode = bFound ? file.st_ino : 0;
    // Rollback journal, not WAL: the semaphore already lets one statement at a
    // time in, so WAL's readers-beside-a-writer buys nothing, while its
    // checkpoint at every close would take locks outside the semaphore and its
    // shared-memory file fails on network home folders. Set on every
    // connection, so a file another tool switched to WAL is switched back.
    return Run(QStringLiteral("PRAGMA journal_mode = DELETE"), {}) && EnsureTables();
}

bool VogDB::IsOwnStore(const QString& strPath, QString& strError)
{
    // SQLite would follow a link there and make a missing target with the
    // umask's mode, wherever it points.
    if (PrivateFiles::IsSymbolicLink(strPath)) {
        strError = QStringLiteral("the task store %1 is a symbolic link, which is not followed").arg(strPath);
        return false;
    }
    // Another user's store would receive the user's tasks, and another
    // user's journal or write-ahead log would be rolled into the user's store.
    for (const QString& strFile : {strPath, strPath + QStringLiteral("-journal"), strPath + QStringLiteral("-wal")}) {
        if (!PrivateFiles::CheckOwnFile(strFile, strError))
            return false;
    }
    return true;
}

bool VogDB::CarryTasksAtWork(const QString& strFromPath, QStringList& carried, QString& strError)
{
    if (!IsOwnStore(strFromPath, strError))
        return false;
    const QString kColumns = QStringLiteral(
        "ReqParams, ReqDateTime, StartTime, EndTime, TaskUUID, ServiceUUID, Status, ErrorId, pid, TaskMode, "
        "ErrorDesc, vogField1, vogField2, vogField3, vogField4, vogField5, vogField6, vogField7, vogField8, "
        "vogField9, vogField10");
    const QString kAtWork = QStringLiteral(
        " FROM carried.vog_printtask WHERE Status IN (?, ?, ?) AND TaskUUID NOT IN (SELECT TaskUUID FROM main.vog_printtask)");
    const QVariantList atWork{CRequestInfo::Waiting, CRequestInfo::Running, CRequestInfo::Printed};
    if (!Run(QStringLiteral("ATTACH DATABASE ? AS carried"), {strFromPath})) {
        strError = QStringLiteral("the task store %1 cannot be read").arg(strFromPath);
        return false;
    }
    QStringList found;
    const bool bCarried =
        Run(QStringLiteral("SELECT TaskUUID") + kAtWork, atWork,
            [&found](QSqlQuery& query) {
                while (query.next())
                    found << query.value(0).toString();
            })
        && Run(QStringLiteral("INSERT INTO main.vog_printtask (%1) SELECT %1").arg(kColumns) + kAtWork, atWork);
    if (!Run(QStringLiteral("DETACH DATABASE carried"), {}))
        qWarning().noquote() << "the task store" << strFromPath << "stays attached to this connection";
    if (!bCarried) {
        strError = QStringLiteral("the tasks at work of %1 cannot be copied").arg(strFromPath);
        return false;
    }
    carried = found;
    return true;
}

bool VogDB::CopyIfOthersMayRead(const QString& strPath)
{
    const int fd = PrivateFiles::OpenForReading(strPath);
    struct stat file {};
    const bool bOpen = fd >= 0 && ::fstat(fd, &file) == 0 && S_ISREG(file.st_mode);
    if (!bOpen || !PrivateFiles::OthersMayUse(file)) {
        if (fd >= 0)
            ::close(fd);
        return true;   // what does not open is SQLite's to report
    }
    // Narrowed in place, the file would stay open to a descriptor another user
    // took while it was open: its later writes go to a new file. Under the
    // semaphore no statement of the user's programs is half done, and a hot
    // journal rolls back into the copy as it would into the file.
    QString strError;
    bool bCopied = false;
    if (m_semSqlite.Acquire(gSemaphoreWaitMs) != StoreSemaphore::Acquired::Yes) {
        strError = QStringLiteral("the task store semaphore cannot be taken");
    } else {
        bCopied = PrivateFiles::ReplaceWithCopy(fd, strPath, strError);
        m_semSqlite.Release();
    }
    ::close(fd);
    if (!bCopied) {
        m_strRefusal = QStringLiteral("the task store %1 is open to other users (mode %2) and cannot be copied to a "
                                      "file of the user's alone: %3")
                           .arg(strPath)
                           .arg(PrivateFiles::ModeText(file.st_mode))
                           .arg(strError);
        qCritical().noquote() << m_strRefusal;
        m_bRefusedWrite = true;
        return false;
    }
    qWarning().noquote() << QStringLiteral("The task store %1 was open to other users (mode %2); it is copied to a new "
                                           "file of the user's alone.")
                                .arg(strPath)
                                .arg(PrivateFiles::ModeText(file.st_mode));
    return true;
}

bool VogDB::EnsureTables()
{
    return Run(kCreateTaskTable, {}) && Run(kCreateLocalDataTable, {});
}

void VogDB::Close()
{
    m_statements.clear();
    Connection().close();
}

bool VogDB::IsFileReplaced() const
{
    struct stat file {};
    return ::stat(QFile::encodeName(m_strPath).constData(), &file) != 0 || file.st_dev != m_fileDevice
           || file.st_ino != m_fileInode;
}

bool VogDB::MoveFileAside(QString& strKeptAs, QString& strError)
{
    if (m_semSqlite.Acquire(gSemaphoreWaitMs) != StoreSemaphore::Acquired::Yes) {
        strError = QStringLiteral("the task store semaphore cannot be taken");
        return false;
    }
    // Another program may have moved it already and made a new store, which
    // must stay where it is.
    if (IsFileReplaced()) {
        m_semSqlite.Release();
        strError = QStringLiteral("the task store file has been replaced meanwhile");
        return false;
    }
    Close();
    const bool bMoved = PrivateFiles::SetAside(m_strPath, QStringLiteral("corrupt"), strKeptAs, strError);
    if (bMoved) {
        // A journal belongs to its file: rolled back into the new store it would damage that.
        const QString strJournal = m_strPath + QStringLiteral("-journal");
        if (QFile::exists(strJournal))
            QFile::rename(strJournal, strKeptAs + QStringLiteral("-journal"));
    }
    m_semSqlite.Release();
    return bMoved;
}

bool VogDB::Run(const QString& strSql, const QVariantList& values,
                const std::function<void(QSqlQuery&)>& readRows, int* pRowsAffected)
{
    for (int nAttempt = 1;; ++nAttempt) {
        const QSqlError error = RunOnce(strSql, values, readRows, pRowsAffected);
        if (!error.isValid())
            return true;
        if (IsCorruption(error))
            m_bFoundCorrupt = true;
        if (!IsBusy(error) || nAttempt == kAttempts) {
            m_bRefusedWrite = IsRefusal(error);
            qCritical().noquote() << "task store statement failed:" << error.text() << "|" << strSql;
            return false;
        }
        // Under the semaphore only a program that ignores it can hold the file
        // past the busy timeout; give it a little longer each time.
        const int nWaitMs = kFirstBackOffMs << (nAttempt - 1);
        qWarning().noquote() << "task store busy, retrying in" << nWaitMs << "ms:" << error.text() << "|" << strSql;
        QThread::msleep(nWaitMs);
    }
}

QSqlError VogDB::RunOnce(const QString& strSql, const QVariantList& values,
                         const std::function<void(QSqlQuery&)>& readRows, int* pRowsAffected)
{
    // Preparing reads the schema, which takes a file lock: it belongs inside
    // the semaphore as much as the execution does. Never release what was not
    // acquired: that would let two statements in at once.
    const int nWaitMs = gSemaphoreWaitMs;
    switch (m_semSqlite.Acquire(nWaitMs)) {
    case StoreSemaphore::Acquired::Yes:
        break;
    case StoreSemaphore::Acquired::TimedOut:
        return QSqlError(QStringLiteral("the task store semaphore stayed taken for %1 ms").arg(nWaitMs),
                         QStringLiteral("another program holds the task store"), QSqlError::ConnectionError);
    case StoreSemaphore::Acquired::Failed:
        return QSqlError(QStringLiteral("cannot acquire the task store semaphore"), m_semSqlite.ErrorString(),
                         QSqlError::ConnectionError);
    }
    QSqlError error;
    QSqlQuery* pQuery = nullptr;
    if (Prepared(strSql, pQuery, error)) {
        for (int nIndex = 0; nIndex < values.size(); ++nIndex)
            pQuery->bindValue(nIndex, values.at(nIndex));
        const bool bRan = pQuery->exec();
        if (bRan && readRows)
            readRows(*pQuery);
        if (bRan && pRowsAffected)
            *pRowsAffected = pQuery->numRowsAffected();
        if (!bRan)
            error = pQuery->lastError();
        // Reset before the release: no read lock outlives the semaphore.
        pQuery->finish();
        if (!bRan)
            m_statements.remove(strSql);
    }
    m_semSqlite.Release();
    return error;
}

bool VogDB::Prepared(const QString& strSql, QSqlQuery*& pQuery, QSqlError& error)
{
    auto it = m_statements.find(strSql);
    if (it == m_statements.end()) {
        QSqlQuery query(Connection());
        // Every reader walks its rows once: no copy of the result is kept.
        query.setForwardOnly(true);
        if (!query.prepare(strSql)) {
            error = query.lastError();
            return false;
        }
        it = m_statements.insert(strSql, query);
    }
    pQuery = &it.value();
    return true;
}

bool VogDB::CreateTable(const QString& strSql)
{
    qDebug().noquote() << strSql;
    return Run(strSql, {});
}

bool VogDB::InitRequestInfoTable()
{
    return CreateTable(kCreateTaskTable);
}

bool VogDB::InitLocalDataTable()
{
    return CreateTable(kCreateLocalDataTable);
}

bool VogDB::ReadRequestRows(const QString& strSql, const QVariantList& values,
                            const std::function<void(QSqlQuery&)>& readRow)
{
    return Run(strSql, values, [&](QSqlQuery& rows) {
        while (rows.next())
            readRow(rows);
    });
}

bool VogDB::ReadRequestInfo(const std::shared_ptr<CRequestInfo>& pInfo, const QString& strCondition,
                            const QVariantList& values, TaskColumns columns)
{
    if (!pInfo)
        return false;
    const QString strSql = WithCondition(SelectionOf(columns), strCondition) + QStringLiteral(" LIMIT 1");
    return ReadRequestRows(strSql, values, [&](QSqlQuery& row) { FillTask(row, *pInfo); });
}

bool VogDB::ReadRequestInfo(QVector<std::shared_ptr<CRequestInfo>>& list, const QString& strCondition,
                            const QVariantList& values, TaskColumns columns)
{
    const QString strSql = WithCondition(SelectionOf(columns), strCondition);
    qDebug().noquote() << strSql;
    return ReadRequestRows(strSql, values, [&](QSqlQuery& row) {
        auto pInfo = std::make_shared<CRequestInfo>();
        FillTask(row, *pInfo);
        list.append(pInfo);
    });
}

bool VogDB::ReadRequestStatus(const QString& strTaskUUID, CRequestInfo::EmPrintStatus& emStatus,
                              QString* pStrErrorId)
{
    return Run(QStringLiteral("SELECT Status, ErrorId FROM vog_printtask WHERE TaskUUID = ? LIMIT 1"), {strTaskUUID},
               [&](QSqlQuery& rows) {
                   if (!rows.next())
                       return;
                   emStatus = static_cast<CRequestInfo::EmPrintStatus>(rows.value(0).toInt());
                   if (pStrErrorId)
                       *pStrErrorId = rows.value(1).toString();
               });
}

bool VogDB::ReadRequestInfoByPrintStatus(QVector<std::shared_ptr<CRequestInfo>>& list,
                                         const QString& strServiceUUID,
                                         const CRequestInfo::EmPrintStatus& emStatus, TaskColumns columns)
{
    qDebug().noquote() << "tasks of service" << strServiceUUID;
    return ReadRequestInfo(list, QStringLiteral("Status = ? AND ServiceUUID = ? ORDER BY id DESC"),
                           {static_cast<int>(emStatus), strServiceUUID}, columns);
}

bool VogDB::WriteRequestInfo(const CRequestInfo& info)
{
    return Run(
        QStringLiteral("INSERT INTO vog_printtask (ReqParams, ReqDateTime, StartTime, EndTime, TaskUUID, "
                       "ServiceUUID, Status, ErrorId, pid, TaskMode, ErrorDesc, vogField1, vogField2) "
                       "VALUES (?, ?, ?, ?, ?, ?,?, ?, ?, ?, ?, ?, ?)"),
        {info.GetReqParams(), TimeToText(info.GetReqDateTime()), TimeToText(info.GetStartTime()),
         TimeToText(info.getEndTime()), info.getTaskUUID(), info.getServiceUUID(), info.getStatus(),
         info.GetErrorId(), static_cast<qint64>(info.GetPrintPID()), info.GetTaskMode(), info.GetErrorDesc(),
         info.getTaskBatch(), info.GetFileTypeName()});
}

bool VogDB::UpdateRequestInfo(const CRequestInfo& info, int* pRowsChanged)
{
    const QString strSql = QStringLiteral(
        "UPDATE vog_printtask SET StartTime = ?, EndTime = ?, Status = ?, ErrorId = ?, pid = ?, "
        "ErrorDesc = ?, vogField3 = ?, vogField4 = ?, vogField5 = ? WHERE TaskUUID = ? AND ") + kTaskNotEnded;
    const QVariantList values{TimeToText(info.GetStartTime()), TimeToText(info.getEndTime()),
                              info.getStatus(), info.GetErrorId(), QString::number(info.GetPrintPID()),
                              info.GetErrorDesc(), QString::number(info.GetPrintStartTicks()),
                              info.GetPrintQueue(), QString::number(info.GetPrintJobId()),
                              info.getTaskUUID()};
    qDebug().noquote() << strSql << values;
    return Run(strSql, values, nullptr, pRowsChanged);
}

bool VogDB::RecordPrintClient(const QString& strTaskUUID, qint64 nPid, qint64 nStartTicks)
{
    return Run(QStringLiteral("UPDATE vog_printtask SET pid = ?, vogField3 = ? WHERE TaskUUID = ? AND ")
                   + kTaskNotEnded,
               {QString::number(nPid), QString::number(nStartTicks), strTaskUUID});
}

bool VogDB::RunColumnMapUpdate(const QString& strTable, const QMap<QString, QVariant>& set,
                               const QMap<QString, QVariant>& where, int* pRowsAffected)
{
    LogColumnMap("set", set);
    LogColumnMap("where", where);
    QVariantList values;
    const QStringList assignments = AssignmentsOf(set, values);
    const QStringList conditions = AssignmentsOf(where, values);
    if (assignments.isEmpty() || conditions.isEmpty()) {
        qCritical().noquote() << "update of" << strTable << "has no usable set or where column";
        return false;
    }
    const QString strSql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                               .arg(strTable, assignments.join(QStringLiteral(", ")),
                                    conditions.join(QStringLiteral(" AND ")));
    qDebug().noquote() << strSql;
    return Run(strSql, values, nullptr, pRowsAffected);
}

bool VogDB::UpdateRequestInfo(const QMap<QString, QVariant>& set, const QMap<QString, QVariant>& where)
{
    return RunColumnMapUpdate(QStringLiteral("vog_printtask"), set, where, nullptr);
}

bool VogDB::UpdateLocalData(const QMap<QString, QVariant>& set, const QMap<QString, QVariant>& where,
                            bool insertIfMissing)
{
    int nRowsChanged = 0;
    // A failed update (busy, locked) must not insert: a second row for the key
    // would make later reads return the older settings.
    if (!RunColumnMapUpdate(QStringLiteral("vog_localdata"), set, where, &nRowsChanged))
        return false;
    if (nRowsChanged > 0 || !insertIfMissing)
        return true;

    QMap<QString, QVariant> columns = set;
    for (auto it = where.cbegin(); it != where.cend(); ++it)
        columns.insert(it.key(), it.value());
    return WriteLocalData(columns);
}

bool VogDB::WriteLocalData(const QMap<QString, QVariant>& columns)
{
    LogColumnMap("insert", columns);
    QStringList names;
    QStringList placeholders;
    QVariantList values;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        if (it.key().isEmpty())
            return false;
        if (!IsUsableEntry(it.value()))
            continue;
        names << QuotedColumn(it.key());
        placeholders << QStringLiteral("?");
        values << it.value();
    }
    const QString strSql = QStringLiteral("INSERT INTO vog_localdata (%1) VALUES (%2)")
                               .arg(names.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")));
    qDebug().noquote() << strSql;
    return Run(strSql, values);
}

bool VogDB::WriteLocalData(const LocalData& data)
{
    const QString strSql = QStringLiteral(
        "INSERT INTO vog_localdata (key, paperInfo, printObjInfo, rawPaperInfo, rawPrintObjInfo) "
        "VALUES (?, ?, ?, ?, ?)");
    qDebug().noquote() << strSql;
    return Run(strSql, {data.getKey(), data.getPaperInfo(), data.getPrintObjInfo(),
                                       data.getRawPaperInfo(), data.getRawPrintObjInfo()});
}

bool VogDB::UpdateLocalData(const LocalData& data)
{
    const QString strSql = QStringLiteral(
        "UPDATE vog_localdata SET paperInfo = ?, printObjInfo = ?, rawPaperInfo = ?, rawPrintObjInfo = ? "
        "WHERE key = ?");
    qDebug().noquote() << strSql;
    return Run(strSql, {data.getPaperInfo(), data.getPrintObjInfo(), data.getRawPaperInfo(),
                                       data.getRawPrintObjInfo(), data.getKey()});
}

bool VogDB::RemoveAllLocalData(QString& strKey)
{
    const QString strSql = QStringLiteral("DELETE FROM vog_localdata WHERE key = ?");
    qDebug().noquote() << strSql;
    return Run(strSql, {strKey});
}

bool VogDB::ReadLocalData(LocalData* pData, const QString& strCondition, const QVariantList& values)
{
    if (!pData)
        return false;
    const QString strSql =
        WithCondition(QStringLiteral("SELECT key, paperInfo, printObjInfo, rawPaperInfo, rawPrintObjInfo "
                                     "FROM vog_localdata"),
                      strCondition) +
        QStringLiteral(" LIMIT 1");
    qDebug().noquote() << strSql;
    return Run(strSql, values, [&](QSqlQuery& rows) {
        if (!rows.next())
            return;
        pData->setKey(rows.value(0).toString());
        pData->setPaperInfo(rows.value(1).toString());
        pData->setPrintObjInfo(rows.value(2).toString());
        pData->setRawPaperInfo(rows.value(3).toString());
        pData->setRawPrintObjInfo(rows.value(4).toString());
    });
}

bool VogDB::Get(QString, DbBase*)
{
    return true;   // no record is read through the generic accessors
}

bool VogDB::Set(QString, DbBase&)
{
    return true;
}
