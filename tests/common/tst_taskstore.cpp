// The shared task store: records, statements, semaphore and file modes.

#include "ProcessStat.h"
#include "StoreSemaphore.h"
#include "StoreWaits.h"
#include "TaskRecord.h"
#include "VogDB.h"
#include "heldstore.h"
#include "measuredrun.h"
#include "storedtask.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSystemSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <future>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>

using TaskPtr = std::shared_ptr<CRequestInfo>;
using TaskList = QVector<TaskPtr>;

namespace {

// The condition is SQL text, while its value travels apart in the list passed beside it and is
// bound to the question mark. So a quote inside a task identifier stays part of the value, as the
// quoted row of readQueries shows.
const QString kByTask = QStringLiteral("TaskUUID = ?");
// The longest a test waits for a task write to end.
const int kWriteEndMs = 30000;

// Builds a record in memory; nothing reaches the store until InsertTasks or WriteRequestInfo gets
// it. What isn't set here, such as pid, file type and times, stays at the defaults that
// recordDefaults checks. The request text is built by plain substitution, so a task name with a
// double quote in it would not give valid JSON.
CRequestInfo MakeTask(const QString& strTask, const QString& strService, CRequestInfo::EmPrintStatus emStatus,
                      const QString& strBatch = QString())
{
    CRequestInfo info;
    info.setTaskUUID(strTask);
    info.setServiceUUID(strService);
    info.SetReqParams(QStringLiteral("{\"task\":\"%1\"}").arg(strTask));
    info.SetReqPrintStatus(emStatus);
    info.setTaskBatch(strBatch);
    return info;
}

// Keeps the order of the list, so a comparison checks the order as well as the content. A record
// that was never filled gives an empty string, which readQueries uses as a marker.
QStringList TaskIds(const TaskList& list)
{
    QStringList ids;
    for (const TaskPtr& pInfo : list)
        ids << pInfo->getTaskUUID();
    return ids;
}

// Runs one raw statement on the store file, outside VogDB, to set up a case.
void RunRawSql(const QString& strSql)
{
    {
        // The connection lives in a block of its own: db and query have to be gone before
        // removeDatabase is called with the name, because Qt complains about a connection still in
        // use and leaves its queries unusable. The same goes for the other raw connections below.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(VogDB::DefaultFilePath());
        // A failed QVERIFY returns from this helper alone. The case is then marked as failed, but
        // its caller runs on to its next line.
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY2(query.exec(strSql), qPrintable(strSql));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
}

// The first column of the first row of one raw statement.
QString RawValue(const QString& strSql)
{
    // Stays empty both when the statement gives no row and when it fails, so a caller has to
    // compare with a text that is not empty to prove anything.
    QString strValue;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(VogDB::DefaultFilePath());
        db.open();
        QSqlQuery query(strSql, db);
        if (query.next())
            strValue = query.value(0).toString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    return strValue;
}

// Every local-data row as "key|paperInfo|printObjInfo", in row order.
QStringList LocalDataRows()
{
    // Read past VogDB, so that a check of what an update left in the table doesn't depend on the
    // code that made the update.
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(VogDB::DefaultFilePath());
        db.open();
        QSqlQuery query(QStringLiteral("SELECT key, paperInfo, printObjInfo FROM vog_localdata ORDER BY id"), db);
        // A NULL column turns into an empty text: a row with no printObjInfo reads "k|p|". The
        // three-value form of arg fills all places in one pass, so a "%2" inside a stored value is
        // not taken for a place to fill.
        while (query.next())
            rows << QStringLiteral("%1|%2|%3").arg(query.value(0).toString(), query.value(1).toString(),
                                                   query.value(2).toString());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    return rows;
}

// A file that is absent or can't be opened reads as empty, just like an empty one.
QByteArray ReadFile(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The semaphore wait of this process, short for a case and back to the default after it.
class ShortSemaphoreWait
{
public:
    // The limit belongs to the whole process, not to one VogDB, so a case that shortened it and
    // then returned early from a failed check would pass it on to the cases after it. The
    // destructor runs on that path as well. It sets the default and not the previous value, so
    // these objects must not be nested.
    explicit ShortSemaphoreWait(int nMs) { VogDB::SetSemaphoreWaitLimit(nMs); }
    ~ShortSemaphoreWait() { VogDB::SetSemaphoreWaitLimit(VogDB::kDefaultSemaphoreWaitMs); }
};

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky: a
// regular file's mode 0100600 becomes 0600. A path that can't be examined gives -1, which equals
// no expected mode and so fails the comparison.
int PermissionBits(const QString& strPath)
{
    struct stat info {};
    if (::stat(QFile::encodeName(strPath).constData(), &info) != 0)
        return -1;
    return info.st_mode & 07777;
}

// The key of the user's own store semaphore, as its key file in the store's folder holds it.
key_t OwnSemaphoreKey()
{
    // The text is read as a hexadecimal number without sign and then cast, because key_t is
    // signed: "ffffffff" is 4294967295 here and becomes key -1, while a signed parse would reject
    // it as too large. trimmed() drops a line end around the digits.
    const QByteArray text = ReadFile(StoreSemaphore::OwnKeyFileIn(VogDB::DefaultFolder())).trimmed();
    return static_cast<key_t>(text.toUInt(nullptr, 16));
}

// The key of the semaphore QSystemSemaphore makes for the store's key.
key_t SharedSemaphoreKey()
{
    // ftok derives the key from the file's device and inode and the letter, so the file must exist
    // and the letter must be the one Qt passes. Another letter would give the key of some other
    // semaphore. A key file that was deleted and made anew can give another key.
    return ::ftok(QFile::encodeName(StoreSemaphore::KeyFileOf(VogDB::SemaphoreKey())).constData(), 'Q');
}

// The semaphore now at the key; -1 when there is none.
int SemaphoreAt(key_t key)
{
    // Without IPC_CREAT a key is just looked up, so asking does not bring back a semaphore that a
    // test has removed. The number returned names this very semaphore: one made again at the same
    // key gets a new number, and the tests compare these numbers to tell a kept semaphore from a
    // remade one.
    return ::semget(key, 1, 0);
}

// Holds the store's semaphore until the other program waits on the user's own
// one, at its key now: that program has found it. False when it ends or never waits.
bool HoldUntilWaitedOn(const QProcess& other)
{
    // Taken through this process's own VogDB semaphore, so the other program is kept out just as
    // it would be by a statement running here. The caller must not hold it already.
    if (VogDB::m_semSqlite.Acquire(VogDB::kDefaultSemaphoreWaitMs) != StoreSemaphore::Acquired::Yes)
        return false;
    const QDeadlineTimer deadline(30000);
    bool bWaitedOn = false;
    while (!bWaitedOn && other.state() == QProcess::Running && !deadline.hasExpired()) {
        // GETNCNT is the number of processes waiting for the semaphore's value to rise. The key is
        // read anew on each turn, since key file and semaphore may be made again meanwhile. With
        // no semaphore there, semctl gives -1, which counts as not waited on, and the loop goes
        // on.
        bWaitedOn = ::semctl(SemaphoreAt(OwnSemaphoreKey()), 0, GETNCNT) > 0;
        QThread::msleep(5);
    }
    // Given back however the loop ended. Otherwise the other program would stay blocked and the
    // test's own next statement would run into its wait limit.
    VogDB::m_semSqlite.Release();
    return bWaitedOn;
}

}  // namespace

// The cases share one store, the one in the folder VogDB derives from HOME, and Qt Test calls
// init() before each case and each data row, so none depends on rows left by another. Since init()
// deletes that folder, run this with a HOME whose store may be lost. Cases about exclusion between
// programs start the storeworker program or a HeldStore, because a second VogDB in this process
// would share the process's semaphore object.
class TestTaskStore : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void recordDefaults();
    void statusTexts_data();
    void statusTexts();
    void createUuid();

    void fullTaskRoundTrip();
    void errorTextMaskedOnceWhereWritten();
    void stateReadLeavesTheTextsOut();
    void readQueries_data();
    void readQueries();
    void listByPrintStatusNewestFirst();
    void endedTaskKeepsItsEnd_data();
    void endedTaskKeepsItsEnd();
    void endBetweenReadAndWriteIsKept();
    void ownStartMomentIsReadFromKernel();
    void duplicateTaskFailsAndReleasesSemaphore();
    void freshStoreHasItsTables();
    void deletedFileIsMadeAnew();
    void createTableTwiceKeepsRows();
    void damagedFileIsMovedAside_data();
    void damagedFileIsMovedAside();
    void moveAsideKeepsANewerStore();

    void localDataRoundTrip();
    void localDataUpdates_data();
    void localDataUpdates();
    void localDataRejectsEmptyColumnName();

    void storeFilesArePrivate();
    void openFailsUnderRegularFile();
    void ownSemaphoreOutlivesItsPrograms();
    void semaphoreIsQtsOwn();
    void stoppedSemaphoreHolderFailsInTime();
    void removedSemaphoreIsMadeAgain_data();
    void removedSemaphoreIsMadeAgain();
    void recordWriteWaitsWithinItsLimit_data();
    void recordWriteWaitsWithinItsLimit();
    void busyFileIsRetried_data();
    void busyFileIsRetried();
    void storeWaitsFromSettings_data();
    void storeWaitsFromSettings();
    void journalModeIsRollback();

private:
    void InsertTasks(const QVector<CRequestInfo>& tasks);
};

void TestTaskStore::init()
{
    // Takes away whatever the previous case left, be it a damaged file, a trigger or an extra
    // copy, and with the folder the key file of the user's own semaphore. If one of the checks
    // below fails, Qt Test skips the case instead of running it on a half-made store.
    QDir(VogDB::DefaultFolder()).removeRecursively();
    VogDB db;
    QVERIFY(db.Open());
    QVERIFY(db.InitRequestInfoTable());
    QVERIFY(db.InitLocalDataTable());
}

void TestTaskStore::InsertTasks(const QVector<CRequestInfo>& tasks)
{
    // Rows go in one by one in the order of the vector, so their ids rise in that order. The
    // expectations about "newest first" and "ORDER BY id" rest on this.
    VogDB db;
    QVERIFY(db.Open());
    for (const CRequestInfo& info : tasks)
        QVERIFY(db.WriteRequestInfo(info));
}

void TestTaskStore::recordDefaults()
{
    const CRequestInfo info;
    // 3 is the waiting state. readQueries relies on this default to tell a record that no read has
    // filled from one that came out of the store.
    QCOMPARE(info.getStatus(), 3);
    QCOMPARE(info.GetErrorId(), QStringLiteral("task_accept"));
    QCOMPARE(info.GetFileTypeName(), QStringLiteral("vxr"));
    QCOMPARE(info.GetPrintPID(), 0LL);
    QVERIFY(info.GetReqDateTime().isNull());
    QVERIFY(info.GetStartTime().isNull());
    QVERIFY(info.getEndTime().isNull());

    const LocalData data;
    QCOMPARE(data.getId(), 0UL);
    QVERIFY(data.getKey().isEmpty() && data.getPaperInfo().isEmpty() && data.getPrintObjInfo().isEmpty());
    QVERIFY(data.getRawPaperInfo().isEmpty() && data.getRawPrintObjInfo().isEmpty());
}

void TestTaskStore::statusTexts_data()
{
    // The states are written as numbers and not as enum names, because the numbers are what the
    // Status column holds: renumbering the enum would give the rows of existing stores another
    // meaning, and this table would show it. Text and answer are separate mappings: states 0 and 5
    // share a text, but answer 0 and 3.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("answer");
    QTest::newRow("completed") << 0 << QStringLiteral("已完成") << 0;
    QTest::newRow("running") << 1 << QStringLiteral("正在进行") << 4;
    QTest::newRow("failed") << 2 << QStringLiteral("失败") << 7;
    QTest::newRow("waiting") << 3 << QStringLiteral("等待中") << 3;
    QTest::newRow("cancelled") << 4 << QStringLiteral("取消") << 9;
    QTest::newRow("printed") << 5 << QStringLiteral("已完成") << 3;
    // A number outside the enum is kept as it is, not corrected on setting. Text and answer both
    // have to fall back to something, here to the same pair as for 5.
    QTest::newRow("unknown stored value") << 7 << QStringLiteral("已完成") << 3;
}

void TestTaskStore::statusTexts()
{
    QFETCH(int, status);
    CRequestInfo info;
    // Set through one name and read through the other, then the other way round with the second
    // record: the two pairs of accessors have to work on the same field.
    info.setStatus(static_cast<CRequestInfo::EmPrintStatus>(status));
    QCOMPARE(static_cast<int>(info.GetReqPrintStatus()), status);
    QTEST(info.GetStatusString(), "text");
    QTEST(info.getRespStatus(), "answer");

    CRequestInfo other;
    other.SetReqPrintStatus(static_cast<CRequestInfo::EmPrintStatus>(status));
    QCOMPARE(other.getStatus(), status);
}

void TestTaskStore::createUuid()
{
    const QString first = CreateUUID();
    const QString second = CreateUUID();
    // Anchored at both ends, so braces, dashes and capital letters all fail, not just a wrong
    // length.
    const QRegularExpression hex32(QStringLiteral("^[0-9a-f]{32}$"));
    QVERIFY2(hex32.match(first).hasMatch(), qPrintable(first));
    QVERIFY2(hex32.match(second).hasMatch(), qPrintable(second));
    QVERIFY(first != second);
}

void TestTaskStore::fullTaskRoundTrip()
{
    // The 89 milliseconds are there to be lost: a time stored in whole seconds would come back as
    // 5:06:07.000 and fail the comparisons below.
    const QDateTime reqTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
    CRequestInfo written = MakeTask(QStringLiteral("task1"), QStringLiteral("svc"), CRequestInfo::Printed,
                                    QStringLiteral("batch7"));
    written.SetFileTypeName(QStringLiteral("rsx"));
    written.SetErrorId(QStringLiteral("print_exception"));
    written.SetReqParams(QStringLiteral("{\"mode\":1,\"名称\":\"报表\"}"));
    written.SetReqDateTime(reqTime);
    // Deliberately above the int range, which ends at 2147483647. The check on it further down
    // lets Qt make the expected number from the same text, so it states the narrowing without
    // writing out what comes of it.
    written.SetPrintPID(123456789012LL);
    written.SetTaskMode(1);
    written.SetErrorDesc(QStringLiteral("打印失败"));
    InsertTasks({written});

    VogDB db;
    QVERIFY(db.Open());
    auto pRead = std::make_shared<CRequestInfo>();
    QVERIFY(db.ReadRequestInfo(pRead, kByTask, {QStringLiteral("task1")}));
    QCOMPARE(pRead->GetFileTypeName(), QStringLiteral("rsx"));
    QCOMPARE(pRead->getStatus(), 5);
    QCOMPARE(pRead->GetErrorId(), QStringLiteral("print_exception"));
    QCOMPARE(pRead->GetReqParams(), written.GetReqParams());
    QCOMPARE(pRead->GetReqDateTime(), reqTime);
    QCOMPARE(pRead->GetReqDateTime().time().msec(), 89);
    // Start and end were never set. They have to come back as null and not as some valid moment,
    // or a task that hasn't begun would look started.
    QVERIFY(pRead->GetStartTime().isNull());
    QVERIFY(pRead->getEndTime().isNull());
    QCOMPARE(pRead->getTaskUUID(), QStringLiteral("task1"));
    QCOMPARE(pRead->getServiceUUID(), QStringLiteral("svc"));
    QCOMPARE(pRead->GetTaskMode(), 1);
    QCOMPARE(pRead->GetErrorDesc(), QStringLiteral("打印失败"));
    QCOMPARE(pRead->getTaskBatch(), QStringLiteral("batch7"));
    // pid is stored as text and read back as a 32-bit number
    QCOMPARE(pRead->GetPrintPID(), static_cast<long long>(QVariant(QStringLiteral("123456789012")).toInt()));

    // the client's update writes times, state, error and pid; the rest stays
    const QDateTime start(QDate(2026, 3, 4), QTime(5, 6, 8, 1));
    pRead->SetStartTime(start);
    pRead->SetReqPrintStatus(CRequestInfo::Failed);
    pRead->SetPrintPID(-1);
    pRead->SetErrorDesc(QStringLiteral("下载失败"));
    // Mode and batch are changed in memory just to show that the update leaves their columns
    // alone: the second read still finds 1 and "batch7".
    pRead->SetTaskMode(0);
    pRead->setTaskBatch(QStringLiteral("other"));
    QVERIFY(db.UpdateRequestInfo(*pRead));

    // A fresh record, so that a value left over in pRead can't pass for one that was stored.
    auto pAgain = std::make_shared<CRequestInfo>();
    QVERIFY(db.ReadRequestInfo(pAgain, kByTask, {QStringLiteral("task1")}));
    QCOMPARE(pAgain->GetStartTime(), start);
    QCOMPARE(pAgain->getStatus(), 2);
    QCOMPARE(pAgain->GetPrintPID(), -1LL);
    QCOMPARE(pAgain->GetErrorDesc(), QStringLiteral("下载失败"));
    QCOMPARE(pAgain->GetTaskMode(), 1);
    QCOMPARE(pAgain->getTaskBatch(), QStringLiteral("batch7"));
}

// A record masks an error text where a program sets it to be written; the
// store gives back what it holds, and a record read and written back (the
// service marking a task) keeps it as it was: reading masks nothing again.
void TestTaskStore::errorTextMaskedOnceWhereWritten()
{
    CRequestInfo written = MakeTask(QStringLiteral("task1"), QStringLiteral("svc"), CRequestInfo::Failed);
    written.SetErrorDesc(QStringLiteral("下载失败：authId=S1secret，请联系管理员"));
    // Checked before anything is written, which places the masking in the setter and not in the
    // store. The mask ends at the full-width comma: the name in front of the value and the advice
    // after it both stay readable.
    QCOMPARE(written.GetErrorDesc(), QStringLiteral("下载失败：authId=***，请联系管理员"));
    InsertTasks({written, MakeTask(QStringLiteral("task2"), QStringLiteral("svc"), CRequestInfo::Running)});
    QCOMPARE(VogTest::StoredErrorDesc(QStringLiteral("task1")), written.GetErrorDesc());

    // A text some other program stored unmasked comes back as it is stored.
    const QString strStored = QStringLiteral("token=S2secret u:pw@h.test/x?k=S3secret");
    QString strError;
    QVERIFY2(VogTest::StoreRawErrorDesc(QStringLiteral("task2"), strStored, strError), qPrintable(strError));
    VogDB db;
    QVERIFY(db.Open());
    auto pRead = std::make_shared<CRequestInfo>();
    QVERIFY(db.ReadRequestInfo(pRead, kByTask, {QStringLiteral("task2")}));
    QCOMPARE(pRead->GetErrorDesc(), strStored);
    // The list read fills its records by a call of its own, so it is checked as well as the single
    // read. One of the two masking again would be enough to change the text at the next write.
    TaskList list;
    QVERIFY(db.ReadRequestInfoByPrintStatus(list, QStringLiteral("svc"), CRequestInfo::Running));
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first()->GetErrorDesc(), strStored);

    // Changes another field only, but the update writes the error text along with it. If reading
    // had masked the text, the stored one would now be overwritten by the masked one.
    pRead->SetErrorId(QStringLiteral("print_window_open_faild"));
    QVERIFY(db.UpdateRequestInfo(*pRead));
    QCOMPARE(VogTest::StoredErrorDesc(QStringLiteral("task2")), strStored);
}

// The print service's read: every column but the request and error texts,
// which stay empty however long they are in the file.
void TestTaskStore::stateReadLeavesTheTextsOut()
{
    CRequestInfo written = MakeTask(QStringLiteral("task1"), QStringLiteral("svc"), CRequestInfo::Running,
                                    QStringLiteral("batch7"));
    // 1 << 20 is 1048576 characters, large enough to stand for an error text that would cost
    // something to read each time.
    written.SetErrorDesc(QString(1 << 20, QLatin1Char('e')));
    written.SetPrintPID(4711);
    written.SetPrintStartTicks(99);
    written.SetTaskMode(1);
    // Differs from the default "vxr", as the pid 4711 differs from 0: a column that the short read
    // forgot would show its default below and fail.
    written.SetFileTypeName(QStringLiteral("rsx"));
    written.SetReqDateTime(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)));
    InsertTasks({written});
    VogDB db;
    QVERIFY(db.Open());
    QVERIFY(db.UpdateRequestInfo(written));   // the client's start moment goes with the update

    auto pState = std::make_shared<CRequestInfo>();
    QVERIFY(db.ReadRequestInfo(pState, kByTask, {QStringLiteral("task1")}, VogDB::TaskColumns::State));
    TaskList states;
    QVERIFY(db.ReadRequestInfoByPrintStatus(states, QStringLiteral("svc"), CRequestInfo::Running,
                                            VogDB::TaskColumns::State));
    QCOMPARE(states.size(), 1);
    // The single read and the list read are held to the same expectations, so a column left out of
    // one of them alone is found too.
    for (const TaskPtr& pRead : {pState, states.first()}) {
        QVERIFY(pRead->GetReqParams().isEmpty());
        QVERIFY(pRead->GetErrorDesc().isEmpty());
        QCOMPARE(pRead->getTaskUUID(), QStringLiteral("task1"));
        QCOMPARE(pRead->getServiceUUID(), QStringLiteral("svc"));
        QCOMPARE(pRead->getStatus(), int(CRequestInfo::Running));
        QCOMPARE(pRead->GetPrintPID(), 4711LL);
        QCOMPARE(pRead->GetPrintStartTicks(), 99LL);
        QCOMPARE(pRead->GetTaskMode(), 1);
        QCOMPARE(pRead->GetFileTypeName(), QStringLiteral("rsx"));
        QCOMPARE(pRead->getTaskBatch(), QStringLiteral("batch7"));
        QCOMPARE(pRead->GetReqDateTime(), written.GetReqDateTime());
    }
}

void TestTaskStore::readQueries_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QStringList>("listed");     // tasks the list read appends
    QTest::addColumn<QString>("singleTask");     // task of the single read; empty: record untouched

    QTest::newRow("one task") << kByTask << QVariantList{"t2"} << true << QStringList{"t2"} << "t2";
    // Finding nothing is a success. A caller has to look at the record or the list, and not at the
    // result, to learn whether there was a row.
    QTest::newRow("missing task keeps defaults") << kByTask << QVariantList{"none"} << true << QStringList{} << "";
    QTest::newRow("task of a service") << "ServiceUUID = ? AND TaskUUID = ?" << QVariantList{"A", "t1"} << true
                                       << QStringList{"t1"} << "t1";
    QTest::newRow("task of another service") << "ServiceUUID = ? AND TaskUUID = ?" << QVariantList{"B", "t1"}
                                             << true << QStringList{} << "";
    // Both values are bound in the order of the question marks, the number as a number. Of batch
    // b1, t1 is still running, which leaves t2 and t4, and the single read takes the first of
    // them.
    QTest::newRow("completed tasks of a batch") << "vogField1 = ? AND Status = ?" << QVariantList{"b1", 0} << true
                                                << QStringList{"t2", "t4"} << "t2";
    QTest::newRow("empty condition: every row") << "" << QVariantList{} << true
                                                << QStringList{"t1", "t2", "t3", "t4"} << "t1";
    // The condition goes into the statement as text, so an ordering can follow it. The single read
    // then takes the first row in that order: t4 here, against t1 in the row above.
    QTest::newRow("ordered") << "ServiceUUID = ? ORDER BY id DESC" << QVariantList{"A"} << true
                             << QStringList{"t4", "t2", "t1"} << "t4";
    // Pasted into the text, this value would make the condition TaskUUID = 't1' OR '1'='1' and
    // match all four tasks. Bound, it is one odd name that no task has.
    QTest::newRow("value with quotes stays a value") << kByTask << QVariantList{"t1' OR '1'='1"} << true
                                                     << QStringList{} << "";
    // The one row where the read itself fails: false is returned, the list gets nothing and the
    // record stays as it was.
    QTest::newRow("unknown column fails") << "Nope = ?" << QVariantList{"x"} << false << QStringList{} << "";
}

void TestTaskStore::readQueries()
{
    QFETCH(QString, condition);
    QFETCH(QVariantList, values);
    QFETCH(bool, succeeds);
    QFETCH(QStringList, listed);
    QFETCH(QString, singleTask);

    // The order fixes the ids behind the "listed" columns: t1, t2 and t4 belong to service A, t3
    // alone to B. None of the four is waiting, so status 3 can't come from a row.
    InsertTasks({MakeTask("t1", "A", CRequestInfo::Running, "b1"), MakeTask("t2", "A", CRequestInfo::Completed, "b1"),
                 MakeTask("t3", "B", CRequestInfo::Completed, "b2"), MakeTask("t4", "A", CRequestInfo::Completed, "b1")});
    VogDB db;
    QVERIFY(db.Open());

    // the list read appends to what the list holds
    TaskList list{std::make_shared<CRequestInfo>()};
    QCOMPARE(db.ReadRequestInfo(list, condition, values), succeeds);
    // The blank record put in beforehand shows up as an empty name in front. For the row "one
    // task" the whole expected list is "", "t2"; a read that cleared the list first would give
    // just "t2".
    QCOMPARE(TaskIds(list), QStringList{QString()} + listed);

    auto pInfo = std::make_shared<CRequestInfo>();
    QCOMPARE(db.ReadRequestInfo(pInfo, condition, values), succeeds);
    QCOMPARE(pInfo->getTaskUUID(), singleTask);
    // An empty expected name means that no row was found: the record must still have its default
    // state, with nothing of another row in it.
    if (singleTask.isEmpty())
        QCOMPARE(pInfo->getStatus(), 3);
}

void TestTaskStore::listByPrintStatusNewestFirst()
{
    // "other" has to be dropped for its service and "done" for its state. "old" was written before
    // "new", so the expected order is the reverse of the insertion.
    InsertTasks({MakeTask("old", "S", CRequestInfo::Running), MakeTask("other", "T", CRequestInfo::Running),
                 MakeTask("done", "S", CRequestInfo::Completed), MakeTask("new", "S", CRequestInfo::Running)});
    VogDB db;
    QVERIFY(db.Open());
    TaskList list;
    QVERIFY(db.ReadRequestInfoByPrintStatus(list, QStringLiteral("S"), CRequestInfo::Running));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(TaskIds(list), (QStringList{"new", "old"}));
}

void TestTaskStore::endedTaskKeepsItsEnd_data()
{
    // A state is writable as long as the task has not ended: 3, 1 and 5 are open, 0, 2 and 4 are
    // ends.
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("writable");
    QTest::newRow("waiting") << int(CRequestInfo::Waiting) << true;
    QTest::newRow("running") << int(CRequestInfo::Running) << true;
    // Shown to users with the same text as a completed task, yet not an end: with the preview
    // still open, the client has more to write.
    QTest::newRow("printed, preview open") << int(CRequestInfo::Printed) << true;
    QTest::newRow("done") << int(CRequestInfo::Completed) << false;
    QTest::newRow("failed") << int(CRequestInfo::Failed) << false;
    QTest::newRow("cancelled") << int(CRequestInfo::Cancelled) << false;
}

// Every state write (the client's record, the service's settling, the pid the
// service records) leaves a task that has ended as its writer left it.
void TestTaskStore::endedTaskKeepsItsEnd()
{
    QFETCH(int, stored);
    QFETCH(bool, writable);
    CRequestInfo task = MakeTask("t1", "svc", static_cast<CRequestInfo::EmPrintStatus>(stored));
    task.SetErrorDesc(QStringLiteral("first end"));
    InsertTasks({task});
    VogDB db;
    QVERIFY(db.Open());

    // The call succeeds for an ended task too; that its write was refused shows only in the pid
    // and start moment read back, both still 0.
    QVERIFY(db.RecordPrintClient("t1", 4321, 98765));
    auto pRead = std::make_shared<CRequestInfo>();
    QVERIFY(db.ReadRequestInfo(pRead, kByTask, {"t1"}));
    QCOMPARE(pRead->GetPrintPID(), writable ? 4321LL : 0LL);
    QCOMPARE(pRead->GetPrintStartTicks(), writable ? 98765LL : 0LL);
    db.Close();

    QString strError;
    // Records whether the change function ran. For a task that has ended it must not be called at
    // all, so that what a caller does inside it doesn't happen for nothing.
    bool bChanged = false;
    const TaskRecord::Outcome outcome = TaskRecord::Update(
        "t1", [&bChanged](CRequestInfo& info) { bChanged = true; info.setStatus(CRequestInfo::Running); },
        strError);
    QCOMPARE(outcome, writable ? TaskRecord::Outcome::Written : TaskRecord::Outcome::AlreadyEnded);
    QCOMPARE(bChanged, writable);
    QCOMPARE(strError, writable ? QString() : QStringLiteral("task t1 has already ended; its state is left as it is"));

    QVERIFY(db.Open());
    // For the open states the stored row is Running by now, written by the update above, while
    // pRead still holds what was read before it. Both it and the error text are set here to a
    // second end, which should win over an open state and lose against an ended one.
    pRead->setStatus(CRequestInfo::Failed);
    pRead->SetErrorDesc(QStringLiteral("second end"));
    // Starts at -1, a count no update gives, so a call that leaves it unfilled is noticed. A
    // refused write returns true with 0 rows: for "done" the state stays 0 and the text stays
    // "first end". Callers who need to know have to look at the count.
    int nRowsChanged = -1;
    QVERIFY(db.UpdateRequestInfo(*pRead, &nRowsChanged));
    QCOMPARE(nRowsChanged, writable ? 1 : 0);
    QVERIFY(db.ReadRequestInfo(pRead, kByTask, {"t1"}));
    QCOMPARE(pRead->getStatus(), writable ? int(CRequestInfo::Failed) : stored);
    QCOMPARE(pRead->GetErrorDesc(), writable ? QStringLiteral("second end") : QStringLiteral("first end"));

    // A task without a row, or without an identifier (the empty preview),
    // changes nothing and never counts as written.
    for (const QString& strNoRow : {QStringLiteral("none"), QString()}) {
        // Kept apart from AlreadyEnded, so a caller can tell a task that is finished from one that
        // was never in the store.
        QCOMPARE(TaskRecord::Update(strNoRow, [](CRequestInfo& info) { info.setStatus(CRequestInfo::Completed); },
                                    strError),
                 TaskRecord::Outcome::NoTask);
    }
}

// Another program ends the task between the client's read and its write: the
// store refuses the write, and the client learns that the task has ended.
void TestTaskStore::endBetweenReadAndWriteIsKept()
{
    InsertTasks({MakeTask("t1", "svc", CRequestInfo::Running)});
    QString strError;
    const TaskRecord::Outcome outcome = TaskRecord::Update(
        "t1",
        [](CRequestInfo& info) {
            // Update calls this function between its read and its write, which makes it the place
            // to play the other program: a copy is ended as Failed through a second VogDB. The
            // store must therefore be usable while the function runs; holding its semaphore across
            // the call would get in the way of this.
            CRequestInfo settled = info;
            settled.setStatus(CRequestInfo::Failed);
            VogDB other;
            QVERIFY(other.Open());
            QVERIFY(other.UpdateRequestInfo(settled));
            // The outer change still asks for Completed. Its write meets a row that has ended
            // since it was read, so the Failed of the other program is what the last lines expect
            // to find.
            info.setStatus(CRequestInfo::Completed);
        },
        strError);
    QCOMPARE(outcome, TaskRecord::Outcome::AlreadyEnded);
    VogDB db;
    QVERIFY(db.Open());
    auto pRead = std::make_shared<CRequestInfo>();
    QVERIFY(db.ReadRequestInfo(pRead, kByTask, {"t1"}));
    QCOMPARE(pRead->getStatus(), int(CRequestInfo::Failed));
}

void TestTaskStore::ownStartMomentIsReadFromKernel()
{
    QProcess child;
    child.start("sleep", {"30"});
    QVERIFY(child.waitForStarted());
    // Ends the child on every way out, including a failed check, and waits for it so that no
    // zombie is left. Declared after the child, the guard runs before the child is destroyed.
    const auto stopChild = qScopeGuard([&child] { child.kill(); child.waitForFinished(); });
    const qint64 nOwn = ProcessStat::StartTicksOf(QCoreApplication::applicationPid());
    const qint64 nChild = ProcessStat::StartTicksOf(child.processId());
    QVERIFY(nOwn > 0);
    // Equal is allowed: the kernel counts these moments in clock ticks, and a child started soon
    // after this program can fall into the same one.
    QVERIFY2(nChild >= nOwn, qPrintable(QString("%1 before %2").arg(nChild).arg(nOwn)));
    ProcessStat stat;
    QVERIFY(ProcessStat::Read(child.processId(), stat));
    QVERIFY(!stat.HasEnded());
    // No process has pid 0 or a negative one to look up. The tick count 0 therefore means
    // "unknown" and can't be mistaken for a real start moment.
    QCOMPARE(ProcessStat::StartTicksOf(0), 0LL);
    QVERIFY(!ProcessStat::Read(-5, stat));
}

void TestTaskStore::duplicateTaskFailsAndReleasesSemaphore()
{
    InsertTasks({MakeTask("dup", "S", CRequestInfo::Waiting)});
    {
        VogDB db;
        QVERIFY(db.Open());
        VogTest::MessageCapture capture;
        // The refusal comes from the table's own UNIQUE constraint, so two programs that write the
        // same task can't both succeed, whichever comes first. The capture is there because the
        // reason reaches the log and not the result.
        QVERIFY(!db.WriteRequestInfo(MakeTask("dup", "S", CRequestInfo::Waiting)));
        QVERIFY(capture.Contains(QStringLiteral("UNIQUE constraint failed")));
    }
    // Another process must get through at once: the failure path released the semaphore.
    QProcess reader;
    reader.start(VogTest::SiblingProgram("storeworker"), {"read", "dup"});
    QVERIFY(reader.waitForFinished(10000));
    QCOMPARE(reader.exitCode(), 0);
}

// Whichever program opens a store first, its reads find nothing and say nothing.
void TestTaskStore::freshStoreHasItsTables()
{
    // Undoes what init() prepared. Neither of the two table calls is made here, so Open() by
    // itself has to leave a store that can be read.
    QDir(VogDB::DefaultFolder()).removeRecursively();
    VogTest::MessageCapture capture;
    VogDB db;
    QVERIFY(db.Open());
    auto pInfo = std::make_shared<CRequestInfo>();
    // Marks the record, and data below likewise: a read that finds no row must leave both
    // untouched and not reset them.
    pInfo->setTaskUUID(QStringLiteral("kept"));
    TaskList list;
    LocalData data;
    data.setKey(QStringLiteral("kept"));
    QVERIFY(db.ReadRequestInfo(pInfo, kByTask, {"x"}));
    QVERIFY(db.ReadRequestInfo(list, kByTask, {"x"}));
    QVERIFY(db.ReadLocalData(&data, QStringLiteral("key = ?"), {"x"}));
    QCOMPARE(pInfo->getTaskUUID(), QStringLiteral("kept"));
    QVERIFY(list.isEmpty());
    QCOMPARE(data.getKey(), QStringLiteral("kept"));
    QVERIFY2(!capture.Contains(QStringLiteral("no such table")), qPrintable(capture.Messages().join('\n')));

    // With nowhere to put a row the reads report failure, unlike a read that merely finds none.
    QVERIFY(!db.ReadRequestInfo(TaskPtr(), kByTask, {"x"}));
    QVERIFY(!db.ReadLocalData(nullptr, QString(), {}));
}

// The file is deleted while a program keeps it open: that connection knows
// its file is gone, and the next open makes a new store that works at once.
void TestTaskStore::deletedFileIsMadeAnew()
{
    InsertTasks({MakeTask("old", "S", CRequestInfo::Running)});
    VogDB kept;
    QVERIFY(kept.Open());
    QVERIFY(!kept.IsFileReplaced());
    // On Unix this removes the name alone. The connection in kept still reaches the old file
    // through its open handle, so its loss has to be asked for with IsFileReplaced.
    QVERIFY(QFile::remove(VogDB::DefaultFilePath()));
    QVERIFY(kept.IsFileReplaced());

    VogDB db;
    QVERIFY(db.Open());
    QVERIFY(!db.IsFileReplaced());
    QVERIFY(db.WriteRequestInfo(MakeTask("new", "S", CRequestInfo::Waiting)));
    TaskList list;
    // An empty condition lists the whole table: "new" alone proves that this is another file and
    // not the old one with "old" still in it.
    QVERIFY(db.ReadRequestInfo(list, QString(), {}));
    QCOMPARE(TaskIds(list), QStringList{"new"});
    QCOMPARE(PermissionBits(VogDB::DefaultFilePath()), 0600);
}

void TestTaskStore::createTableTwiceKeepsRows()
{
    InsertTasks({MakeTask("t", "S", CRequestInfo::Waiting)});
    VogDB db;
    QVERIFY(db.Open());
    // init() has already made the table, so this call meets an existing one with a row in it.
    // Programs may repeat it freely as long as it neither fails nor starts the table afresh.
    QVERIFY(db.InitRequestInfoTable());
    TaskList list;
    QVERIFY(db.ReadRequestInfo(list, QString(), {}));
    QCOMPARE(list.size(), 1);
}

void TestTaskStore::damagedFileIsMovedAside_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("corrupt");
    // The counterpart to the damaged rows: a sound file must not be reported as corrupt, or a good
    // store would be put aside.
    QTest::newRow("intact") << "none" << false;
    QTest::newRow("random bytes") << "random bytes" << true;
    QTest::newRow("truncated") << "truncated" << true;
}

// A file SQLite finds damaged, on opening or when a statement reads it, is
// renamed beside the store with the moment in its name; the next open makes
// a new store.
void TestTaskStore::damagedFileIsMovedAside()
{
    QFETCH(QString, damage);
    QFETCH(bool, corrupt);
    QString strFillError;
    QVERIFY2(VogTest::FillStore(300, 2000, strFillError), qPrintable(strFillError));
    QFile file(VogDB::DefaultFilePath());
    if (damage == "truncated") {
        // Cuts off the last third. The start of the file, with SQLite's header, stays whole, but
        // it now tells of more pages than there are, so the damage may show only when a statement
        // gets to them.
        QVERIFY(file.resize(file.size() * 2 / 3));
    } else if (damage == "random bytes") {
        QByteArray bytes(64 * 1024, '\0');
        // The fixed seed gives the same bytes on every run, so a failure can be repeated.
        // fillRange counts in 32-bit words: 65536 bytes make 16384 of them.
        QRandomGenerator random(64);
        random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
    }
    // Taken after the damage was done. The file put aside has to match it byte for byte, since it
    // may be all that is left to recover tasks from.
    const QByteArray before = ReadFile(VogDB::DefaultFilePath());

    QString strKeptAs;
    QString strError;
    {
        VogTest::MessageCapture capture;
        VogDB db;
        // A damaged file may already fail to open, or only a read of its pages finds it.
        TaskList list;
        if (db.Open())
            db.ReadRequestInfo(list, QString(), {});
        QCOMPARE(db.FoundCorrupt(), corrupt);
        // An intact store ends here and is not moved.
        if (!corrupt)
            return;
        QVERIFY2(db.MoveFileAside(strKeptAs, strError), qPrintable(strError));
    }
    // Eight digits, a dash and six digits, as in "corrupt-20260304-050607", at the very end of the
    // path, which also pins the file to the store's own folder.
    QVERIFY2(QRegularExpression(QStringLiteral("/\\.vogprint/vogPrinter\\.db\\.corrupt-\\d{8}-\\d{6}$"))
                 .match(strKeptAs)
                 .hasMatch(),
             qPrintable(strKeptAs));
    QVERIFY(ReadFile(strKeptAs) == before);
    VogDB db;
    QVERIFY(db.Open());
    QVERIFY(db.WriteRequestInfo(MakeTask("new", "S", CRequestInfo::Waiting)));
    // SQLite answers this with the single row "ok" for a sound file, and with a description of the
    // damage otherwise.
    QCOMPARE(RawValue(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    QCOMPARE(PermissionBits(VogDB::DefaultFilePath()), 0600);
}

// Another program found the damage first and made a new store: that stays.
void TestTaskStore::moveAsideKeepsANewerStore()
{
    QFile file(VogDB::DefaultFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // No SQLite header at all, so here Open() itself fails, and the object has to remember the
    // damage it found even though it has no usable connection.
    file.write(QByteArray(8192, 'x'));
    file.close();
    VogDB db;
    QVERIFY(!db.Open());
    QVERIFY(db.FoundCorrupt());

    // Out of the way under another name, so that InsertTasks makes a new store at the usual path.
    // db still stands for the damaged file it met.
    QVERIFY(QFile::rename(VogDB::DefaultFilePath(), VogDB::DefaultFilePath() + QStringLiteral(".elsewhere")));
    InsertTasks({MakeTask("newer", "S", CRequestInfo::Waiting)});
    QString strKeptAs;
    QString strError;
    // Renaming whatever lies at the path now would put a sound store aside along with its tasks.
    // The move has to notice that this is no longer the file found damaged, and refuse.
    QVERIFY(!db.MoveFileAside(strKeptAs, strError));
    QVERIFY2(strError.contains(QStringLiteral("replaced")), qPrintable(strError));
    QCOMPARE(RawValue(QStringLiteral("SELECT TaskUUID FROM vog_printtask")), QStringLiteral("newer"));
}

void TestTaskStore::localDataRoundTrip()
{
    LocalData written;
    written.setKey(QStringLiteral("key1"));
    written.setPaperInfo(QStringLiteral("<paper/>"));
    written.setPrintObjInfo(QStringLiteral("<objects/>"));
    written.setRawPaperInfo(QStringLiteral("<paper raw='1'/>"));
    written.setRawPrintObjInfo(QStringLiteral("<objects raw='1'/>"));
    VogDB db;
    QVERIFY(db.Open());
    QVERIFY(db.WriteLocalData(written));

    LocalData read;
    QVERIFY(db.ReadLocalData(&read, QStringLiteral("key = ?"), {"key1"}));
    QCOMPARE(read.getKey(), written.getKey());
    QCOMPARE(read.getPaperInfo(), written.getPaperInfo());
    QCOMPARE(read.getPrintObjInfo(), written.getPrintObjInfo());
    QCOMPARE(read.getRawPaperInfo(), written.getRawPaperInfo());
    QCOMPARE(read.getRawPrintObjInfo(), written.getRawPrintObjInfo());
    QCOMPARE(read.getId(), 0UL);   // never filled

    LocalData missing;
    // As with tasks, no match is a success that leaves the object empty.
    QVERIFY(db.ReadLocalData(&missing, QStringLiteral("key = ?"), {"none"}));
    QVERIFY(missing.getKey().isEmpty());

    written.setPaperInfo(QStringLiteral("<paper v='2'/>"));
    // This form takes the whole record and finds its row by the key inside it, so the key must be
    // the stored one.
    QVERIFY(db.UpdateLocalData(written));
    QVERIFY(db.ReadLocalData(&read, QStringLiteral("key = ?"), {"key1"}));
    QCOMPARE(read.getPaperInfo(), QStringLiteral("<paper v='2'/>"));

    QString strKey = QStringLiteral("key1");
    QVERIFY(db.RemoveAllLocalData(strKey));
    QCOMPARE(LocalDataRows(), QStringList());
}

using ColumnMap = QMap<QString, QVariant>;

void TestTaskStore::localDataUpdates_data()
{
    QTest::addColumn<QStringList>("setupSql");   // statements run before the update
    QTest::addColumn<ColumnMap>("set");
    QTest::addColumn<ColumnMap>("where");
    QTest::addColumn<bool>("insertIfMissing");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("rowsAfter");

    const QStringList none;
    const QStringList oneRow{"INSERT INTO vog_localdata (key, paperInfo, printObjInfo) VALUES ('k', 'p0', 'o0')"};
    // The table allows the same key twice, so an update can meet more than one row.
    const QStringList twoRows{"INSERT INTO vog_localdata (key, paperInfo) VALUES ('k', 'p0'), ('k', 'p1')"};
    // The trigger makes SQLite abort any update of the table, while the insert after it still goes
    // through. That gives an update that fails although its row exists.
    const QStringList refusingUpdates{
        "CREATE TRIGGER refuse BEFORE UPDATE ON vog_localdata BEGIN SELECT RAISE(ABORT, 'locked'); END",
        oneRow.first()};
    const ColumnMap whereK{{"key", "k"}};

    // The inserted row needs its key as well, and that comes from the where map: set alone holds
    // just paperInfo. Result: "k|p|".
    QTest::newRow("first save inserts") << none << ColumnMap{{"paperInfo", "p"}} << whereK << true << true
                                        << QStringList{"k|p|"};
    // Changing no row is still a success when no insert was asked for.
    QTest::newRow("no insert without insertIfMissing") << none << ColumnMap{{"paperInfo", "p"}} << whereK << false
                                                       << true << QStringList{};
    QTest::newRow("later save updates its own column") << oneRow << ColumnMap{{"paperInfo", "p"}} << whereK << true
                                                       << true << QStringList{"k|p|o0"};
    QTest::newRow("two rows of a key both change") << twoRows << ColumnMap{{"paperInfo", "p"}} << whereK << true
                                                   << true << QStringList{"k|p|", "k|p|"};
    // Entries of these types are passed over without failing the call, since rawPaperInfo remains
    // as something to set. The two columns named beside it keep p0 and o0.
    QTest::newRow("double and bool entries left out")
        << oneRow << ColumnMap{{"paperInfo", 1.5}, {"printObjInfo", true}, {"rawPaperInfo", "r"}} << whereK << true
        << true << QStringList{"k|p0|o0"};
    QTest::newRow("integer entry bound") << oneRow << ColumnMap{{"paperInfo", 42}} << whereK << true << true
                                         << QStringList{"k|42|o0"};
    // The only entry is a double and gets left out, so there is nothing to set: this reports
    // failure and must not turn into an insert either.
    QTest::newRow("no usable set column fails") << oneRow << ColumnMap{{"paperInfo", 1.5}} << whereK << true << false
                                                << QStringList{"k|p0|o0"};
    // A failed update is not the same as one that matched no row. Inserting after a failure would
    // leave two rows for the key, "k|p0|o0" and "k|p|".
    QTest::newRow("failed update inserts no second row")
        << refusingUpdates
        << ColumnMap{{"paperInfo", "p"}} << whereK << true << false << QStringList{"k|p0|o0"};
}

void TestTaskStore::localDataUpdates()
{
    QFETCH(QStringList, setupSql);
    QFETCH(ColumnMap, set);
    QFETCH(ColumnMap, where);
    QFETCH(bool, insertIfMissing);

    // Run in the order given: in the refusing case the trigger comes first and the row second.
    for (const QString& statement : setupSql)
        RunRawSql(statement);
    {
        VogDB db;
        QVERIFY(db.Open());
        QTEST(db.UpdateLocalData(set, where, insertIfMissing), "result");
    }
    QTEST(LocalDataRows(), "rowsAfter");
}

void TestTaskStore::localDataRejectsEmptyColumnName()
{
    VogDB db;
    QVERIFY(db.Open());
    // The second entry alone would make a valid row. One column without a name refuses the whole
    // write, and no part of it may reach the table.
    QVERIFY(!db.WriteLocalData(ColumnMap{{"", "x"}, {"key", "k"}}));
    QCOMPARE(LocalDataRows(), QStringList());
}

void TestTaskStore::storeFilesArePrivate()
{
    // init() has just made folder and file, so these are the modes they get on creation. Others
    // can neither list the folder nor read the file.
    QCOMPARE(PermissionBits(VogDB::DefaultFolder()), 0700);
    QCOMPARE(PermissionBits(VogDB::DefaultFilePath()), 0600);
}

void TestTaskStore::openFailsUnderRegularFile()
{
    // The store's folder follows HOME, so the variable decides which store this process uses. It
    // has to be put back for the cases after this one.
    const QByteArray realHome = qgetenv("HOME");
    QTemporaryDir dir;
    // A regular file as the home: no folder can be made below it, not even by root, whom a mere
    // lack of permissions would not stop.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("HOME", QFile::encodeName(blocker.fileName()));
    bool bOpened = true;
    {
        VogDB db;
        VogTest::MessageCapture capture;
        bOpened = db.Open();
        QVERIFY(capture.Contains(QStringLiteral("cannot use the store folder")));
    }
    qputenv("HOME", realHome);
    QVERIFY(!bOpened);
}

// The user's own semaphore is kept once made: a program that made it and
// ended leaves it and its key file, and the next program meets the same one.
void TestTaskStore::ownSemaphoreOutlivesItsPrograms()
{
    InsertTasks({MakeTask("t", "S", CRequestInfo::Waiting)});
    // Result 0 also proves that there was a semaphore to remove. With the key file gone as well,
    // the first worker below has to make both.
    QCOMPARE(::semctl(SemaphoreAt(OwnSemaphoreKey()), 0, IPC_RMID), 0);
    QVERIFY(QFile::remove(StoreSemaphore::OwnKeyFileIn(VogDB::DefaultFolder())));

    key_t key = IPC_PRIVATE;
    int nId = -1;
    // The first turn notes what the first program left behind, and the second compares. Each
    // worker has ended by the time it is looked at, so a semaphore that vanished with its maker,
    // or a new key for each program, is caught.
    for (int nProgram = 1; nProgram <= 2; ++nProgram) {
        QProcess worker;
        worker.start(VogTest::SiblingProgram("storeworker"), {"update", "t", "1"});
        QVERIFY(worker.waitForFinished(30000));
        QCOMPARE(worker.exitCode(), 0);
        if (nProgram == 1) {
            key = OwnSemaphoreKey();
            nId = SemaphoreAt(key);
            QVERIFY2(nId != -1, "the first program's semaphore went with it");
        }
        QCOMPARE(OwnSemaphoreKey(), key);
        QCOMPARE(SemaphoreAt(key), nId);
    }
}

// Our semaphore is the one QSystemSemaphore makes for the key: a program that
// holds it through QSystemSemaphore keeps us out, and we get it once it is given back.
void TestTaskStore::semaphoreIsQtsOwn()
{
    const QString strKey = VogDB::SemaphoreKey();
    {
        // Open mode leaves the value of an existing semaphore alone, so this can't free one that
        // is taken. It is made here to show that Qt's key file lies where KeyFileOf says.
        const QSystemSemaphore qtSemaphore(strKey, 1, QSystemSemaphore::Open);
        QVERIFY(QFile::exists(StoreSemaphore::KeyFileOf(strKey)));
    }
    VogTest::HeldStore holder;
    QString strError;
    QVERIFY2(holder.HoldSemaphoreStopped(strError), qPrintable(strError));
    // Separate from the semaphore VogDB uses in this process, so its short waits don't depend on
    // the process-wide limit.
    StoreSemaphore ours(strKey, &VogDB::DefaultFolder);
    const StoreSemaphore::Acquired whileHeld = ours.Acquire(100);
    if (whileHeld == StoreSemaphore::Acquired::Yes)
        ours.Release();   // the cases after this one need the store
    QCOMPARE(whileHeld, StoreSemaphore::Acquired::TimedOut);
    // The holder itself gives the semaphore back here, whereas the other cases end its hold with
    // Release().
    QVERIFY2(holder.GiveBack(30000), "the holder did not give the semaphore back");
    QCOMPARE(ours.Acquire(5000), StoreSemaphore::Acquired::Yes);
    ours.Release();
}

// A program holding the semaphore is stopped: a statement of another fails
// after that program's wait, and works again once the holder is gone.
void TestTaskStore::stoppedSemaphoreHolderFailsInTime()
{
    InsertTasks({MakeTask("t", "S", CRequestInfo::Running)});
    VogTest::HeldStore holder;
    QString strError;
    QVERIFY2(holder.HoldSemaphoreStopped(strError), qPrintable(strError));
    // nWaitMs goes to the worker as its own semaphore wait. The 30 seconds are the test's
    // patience: running out of them means that the worker didn't keep to its limit.
    const auto readWithin = [](int nWaitMs, QProcess& reader) {
        reader.start(VogTest::SiblingProgram("storeworker"), {"read", "t", QString::number(nWaitMs)});
        return reader.waitForFinished(30000);
    };
    QProcess blocked;
    QVERIFY2(readWithin(300, blocked), "a read waited on past its limit");
    QCOMPARE(blocked.exitCode(), 1);
    // The read gave up after the wait it was given, the holder still stopped.
    QVERIFY(blocked.readAllStandardError().contains("the task store semaphore stayed taken for 300 ms"));

    holder.Release();
    QProcess reader;
    QVERIFY(readWithin(300, reader));
    QCOMPARE(reader.exitCode(), 0);
}

void TestTaskStore::removedSemaphoreIsMadeAgain_data()
{
    // The first two columns say which semaphores are removed, the third whether this process holds
    // the store at that moment. Together they cover a removal that the next acquire finds and one
    // that a release finds first.
    QTest::addColumn<bool>("own");
    QTest::addColumn<bool>("shared");
    QTest::addColumn<bool>("whileHeld");
    QTest::newRow("own, between statements") << true << false << false;
    QTest::newRow("QSystemSemaphore's, between statements") << false << true << false;
    QTest::newRow("own, while held") << true << false << true;
    QTest::newRow("both, while held") << true << true << true;
}

// The store's semaphores removed (ipcrm) while this process and another keep
// using the store: the next statement of each makes or finds them again at
// their keys, and the two still exclude each other through the new ones.
void TestTaskStore::removedSemaphoreIsMadeAgain()
{
    QFETCH(bool, own);
    QFETCH(bool, shared);
    QFETCH(bool, whileHeld);
    InsertTasks({MakeTask("t", "S", CRequestInfo::Running)});
    QTemporaryDir stopDir;
    // Just a path so far. The worker keeps reading the list until a file appears there, which the
    // end of the test brings about.
    const QString strStopFile = stopDir.filePath(QStringLiteral("stop"));
    QProcess worker;
    worker.start(VogTest::SiblingProgram("storeworker"), {"readlist", "S", strStopFile});
    QVERIFY(worker.waitForStarted());
    // Twice: the worker has then taken both semaphores at least once.
    QVERIFY2(HoldUntilWaitedOn(worker) && HoldUntilWaitedOn(worker), worker.readAllStandardError().constData());

    VogDB db;
    QVERIFY(db.Open());
    const int nOwnBefore = SemaphoreAt(OwnSemaphoreKey());
    const int nSharedBefore = SemaphoreAt(SharedSemaphoreKey());
    QVERIFY(nOwnBefore != -1 && nSharedBefore != -1);
    // Taken before the removal, so that the Release() further down has to cope with a semaphore
    // that no longer exists.
    if (whileHeld)
        QCOMPARE(VogDB::m_semSqlite.Acquire(VogDB::kDefaultSemaphoreWaitMs), StoreSemaphore::Acquired::Yes);
    if (own)
        QCOMPARE(::semctl(nOwnBefore, 0, IPC_RMID), 0);
    if (shared)
        QCOMPARE(::semctl(nSharedBefore, 0, IPC_RMID), 0);
    if (whileHeld)
        VogDB::m_semSqlite.Release();

    // The first statement after the removal has to succeed by itself, without an error to the
    // caller and without Open() being called again.
    QVERIFY(db.WriteRequestInfo(MakeTask("after", "S", CRequestInfo::Running)));
    const int nOwnAfter = SemaphoreAt(OwnSemaphoreKey());
    const int nSharedAfter = SemaphoreAt(SharedSemaphoreKey());
    QVERIFY(nOwnAfter != -1 && nSharedAfter != -1);
    // The number changes exactly when the semaphore was removed. Replacing one that is still there
    // would split the programs into two groups that no longer exclude each other.
    QCOMPARE(nOwnAfter != nOwnBefore, own);
    QCOMPARE(nSharedAfter != nSharedBefore, shared);

    // The worker met the old semaphores and has been running ever since. That it now waits on the
    // one at the current key shows that it moved over too, instead of carrying on alone.
    QVERIFY2(HoldUntilWaitedOn(worker) && HoldUntilWaitedOn(worker), worker.readAllStandardError().constData());
    QFile stop(strStopFile);
    QVERIFY(stop.open(QIODevice::WriteOnly));
    stop.close();
    QVERIFY2(worker.waitForFinished(30000), "the worker did not end");
    // Its reads went on through the removal, and still it has to end without an error.
    QCOMPARE(worker.exitCode(), 0);
    QCOMPARE(VogTest::ReadTask(QStringLiteral("after"))->getStatus(), int(CRequestInfo::Running));
}

void TestTaskStore::recordWriteWaitsWithinItsLimit_data()
{
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<bool>("releasedOnRetry");   // the store given back once the write tries again
    // With 200 ms for each wait on the semaphore, a minute leaves plenty of room for the release
    // to be noticed, even on a slow machine. The 1000 ms of the next row still allow more than one
    // attempt before the write gives up.
    QTest::newRow("given back within the limit") << 60000 << true;
    QTest::newRow("held past the limit") << 1000 << false;
}

// A task write that finds the store held tries again until the store is free
// or its limit has passed, and says in the log that it waits. The holder is
// stopped: the store is free only when the test gives it back.
void TestTaskStore::recordWriteWaitsWithinItsLimit()
{
    QFETCH(int, limitMs);
    QFETCH(bool, releasedOnRetry);
    InsertTasks({MakeTask("t", "S", CRequestInfo::Running)});
    // Short, so that the first attempt soon fails and the message about trying again comes early.
    // It sets the wait of one attempt, not the limit of the whole write.
    const ShortSemaphoreWait wait(200);
    VogTest::HeldStore holder;
    QString strError;
    QVERIFY2(holder.HoldSemaphoreStopped(strError), qPrintable(strError));

    VogTest::MessageCapture capture;
    // launch::async is needed: a deferred call would not start before get(), and the loop below
    // would wait for a message that can't come. The future's destructor waits for the thread, so
    // the holder has to be released before a failed check can leave this function.
    auto write = std::async(std::launch::async, [limitMs] {
        QString strWriteError;
        return TaskRecord::UpdateWithin(
            limitMs, QStringLiteral("t"), [](CRequestInfo& info) { info.setStatus(CRequestInfo::Completed); },
            strWriteError);
    });
    const QDeadlineTimer deadline(kWriteEndMs);
    while (!capture.Contains(QStringLiteral("trying again for up to")) && !deadline.hasExpired())
        QThread::msleep(10);
    const bool bTriedAgain = capture.Contains(QStringLiteral("trying again for up to"));
    if (releasedOnRetry || !bTriedAgain)
        holder.Release();   // a write that never said it waits may be waiting all the same: let it end
    // In the row held past its limit the store is still taken here, so the write can end only by
    // giving up on its own.
    const bool bEnded = write.wait_for(std::chrono::milliseconds(kWriteEndMs)) == std::future_status::ready;
    // Needed before the checks on every path: ReadTask below uses the store, and a write still
    // under way must be able to end.
    holder.Release();
    QVERIFY2(bTriedAgain, "the write never said that it waits for the store");
    QVERIFY2(bEnded, "the write went on past its limit");
    // Given back in time, the write goes through and the task is Completed. Otherwise it reports
    // NotWritten and the row is still Running, so a failed write leaves no trace.
    QCOMPARE(write.get(), releasedOnRetry ? TaskRecord::Outcome::Written : TaskRecord::Outcome::NotWritten);
    QCOMPARE(VogTest::ReadTask(QStringLiteral("t"))->getStatus(),
             int(releasedOnRetry ? CRequestInfo::Completed : CRequestInfo::Running));
}

void TestTaskStore::busyFileIsRetried_data()
{
    QTest::addColumn<bool>("releaseAtFirstRetry");
    QTest::addColumn<int>("lockWaitMs");   // each attempt's wait on the locked file
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("pidAfter");
    QTest::addColumn<int>("minRetries");
    QTest::addColumn<int>("maxRetries");
    // Released once the first retry is logged: on a busy machine the release
    // can come after the next busy wait has begun, so one more retry is fine;
    // the program's own wait leaves the test that long to release it.
    QTest::newRow("lock released while retrying") << true << int(VogDB::kDefaultBusyTimeoutMs) << 0 << 1 << 1 << 2;
    // Exactly three retries, so four attempts of 100 ms on the lock each; then the worker exits
    // with 1 and the pid keeps its 0.
    QTest::newRow("lock held throughout") << false << 100 << 1 << 0 << 3 << 3;
}

// A program outside the semaphore (a database tool, say) holds the file: the
// statement waits, is retried a bounded number of times, and either gets
// through or fails with the locked error logged.
void TestTaskStore::busyFileIsRetried()
{
    QFETCH(bool, releaseAtFirstRetry);
    QFETCH(int, lockWaitMs);
    InsertTasks({MakeTask("t", "S", CRequestInfo::Running)});

    QByteArray errors;
    QProcess worker;
    {
        QSqlDatabase lockHolder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        lockHolder.setDatabaseName(VogDB::DefaultFilePath());
        QVERIFY(lockHolder.open());
        QSqlQuery lock(lockHolder);
        // An exclusive transaction locks the file for other connections. It is begun past VogDB,
        // so the worker gets the semaphore without trouble and meets the lock only in SQLite.
        QVERIFY(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));

        // waitForReadyRead listens to the current read channel, which is standard output unless
        // changed. The retry message comes on standard error.
        worker.setReadChannel(QProcess::StandardError);
        worker.start(VogTest::SiblingProgram("storeworker"), {"update", "t", "1", QString::number(lockWaitMs)});
        QVERIFY(worker.waitForStarted());
        if (releaseAtFirstRetry) {
            // The second condition ends the loop if the worker gives up without the message; the
            // count of retries then reports it. The wait is cut into seconds so that this
            // condition is looked at again.
            while (!errors.contains("task store busy, retrying") && worker.state() == QProcess::Running) {
                worker.waitForReadyRead(1000);
                errors += worker.readAllStandardError();
            }
        } else {
            // The lock must outlast the worker here: the rollback below comes after its last
            // attempt.
            QVERIFY(worker.waitForFinished(VogTest::SlowBuildMs(30000)));
        }
        QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    // The state is asked first because waitForFinished returns false for a process that has
    // already ended.
    QVERIFY(worker.state() == QProcess::NotRunning || worker.waitForFinished(VogTest::SlowBuildMs(30000)));
    errors += worker.readAllStandardError();

    QTEST(worker.exitCode(), "exitCode");
    QFETCH(int, minRetries);
    QFETCH(int, maxRetries);
    const int nRetries = static_cast<int>(errors.count("task store busy, retrying"));
    QVERIFY2(nRetries >= minRetries && nRetries <= maxRetries, errors.constData());
    // The final error belongs to the row held throughout. A retry that got through in the end must
    // not log a failed statement.
    QCOMPARE(errors.contains("task store statement failed: database is locked"), !releaseAtFirstRetry);

    VogDB db;
    QVERIFY(db.Open());
    auto pInfo = std::make_shared<CRequestInfo>();
    QVERIFY(db.ReadRequestInfo(pInfo, kByTask, {"t"}));
    QTEST(static_cast<int>(pInfo->GetPrintPID()), "pidAfter");
}

void TestTaskStore::storeWaitsFromSettings_data()
{
    QTest::addColumn<QString>("settings");   // the [Store] section's lines
    QTest::addColumn<QVector<int>>("waits");   // semaphore, locked file, task read
    const QVector<int> defaults{int(VogDB::kDefaultSemaphoreWaitMs), int(VogDB::kDefaultBusyTimeoutMs),
                                int(TaskRecord::kStartLimitMs)};
    QTest::newRow("none") << "" << defaults;
    QTest::newRow("all three") << "semaphoreWaitMs=300\nfileLockWaitMs=50\ntaskReadLimitMs=700" << QVector<int>{300, 50, 700};
    // Zero, a negative number and a word are each replaced by that setting's own default, so a
    // slip in the file can't turn a wait off.
    QTest::newRow("not positive whole numbers") << "semaphoreWaitMs=0\nfileLockWaitMs=-5\ntaskReadLimitMs=soon" << defaults;
    // Cut down to 24 * 3600 * 1000 = 86400000 ms. The given number doesn't fit an int, so a plain
    // int conversion would have lost it before it could be limited. The other two settings keep
    // their defaults.
    QTest::newRow("beyond a day") << "semaphoreWaitMs=99999999999" << QVector<int>{24 * 3600 * 1000, defaults[1], defaults[2]};
}

// The print client's waits for the store, as its settings file gives them.
void TestTaskStore::storeWaitsFromSettings()
{
    QFETCH(QString, settings);
    QFETCH(QVector<int>, waits);
    QTemporaryDir dir;
    QFile ini(dir.filePath(QStringLiteral("VogPrint.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Store]\n" + settings.toUtf8() + "\n");
    ini.close();
    const StoreWaits read = StoreWaits::Read(ini.fileName());
    QCOMPARE((QVector<int>{read.nSemaphoreMs, read.nFileLockMs, read.nTaskReadMs}), waits);
}

void TestTaskStore::journalModeIsRollback()
{
    // Another tool switched the file to WAL, which the file keeps.
    QCOMPARE(RawValue(QStringLiteral("PRAGMA journal_mode = WAL")), QStringLiteral("wal"));
    {
        // Open() has to bring the file back from WAL. The raw connection that switched it is
        // closed by now, which matters because SQLite can't leave WAL while another connection
        // uses the file.
        VogDB db;
        QVERIFY(db.Open());
        QVERIFY(db.WriteRequestInfo(MakeTask("t", "S", CRequestInfo::Waiting)));
        db.Close();
    }
    // Asked through a new connection: WAL is recorded in the file, so "delete" here means that the
    // file itself was switched back and not just the connection of db.
    QCOMPARE(RawValue(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("delete"));
    QVERIFY(!QFile::exists(VogDB::DefaultFilePath() + QStringLiteral("-wal")));
    QCOMPARE(RawValue(QStringLiteral("SELECT TaskUUID FROM vog_printtask")), QStringLiteral("t"));
}

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestTaskStore)
#include "tst_taskstore.moc"
