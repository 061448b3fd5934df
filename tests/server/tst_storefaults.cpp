// The built print service and the real print client over a task store that
// something happens to: the file deleted under the running service, a damaged
// file found as the service starts, the store's semaphore taken by a program
// that is then stopped, and the store's folder made read-only while a
// synchronous request runs (a read-only bind mount in the test's own mount
// namespace). Each ends with a load-only request that the client takes to its
// end.

#include "CRequestInfo.h"
#include "FixtureServer.h"
#include "VogDB.h"
#include "enginetestutil.h"
#include "heldstore.h"
#include "measuredrun.h"
#include "readonlyfolder.h"
#include "servicetestutil.h"
#include "testsupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QtEndian>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace VogTest;

namespace {

// The client starts, downloads and lays out in seconds, also on a machine
// busy with other tests.
const int kClientWaitMs = SlowBuildMs(30000);
// The service waits this long for the store's semaphore (NetMgrWidget::kStoreWaitMs).
const int kServiceStoreWaitMs = 1000;
// The print client's wait for the semaphore in these tests: it gives up a
// write to a store that takes none within it.
const int kClientStoreWaitMs = 1000;
// How long a request waits for any answer while the semaphore is held.
const int kHeldAnswerWaitMs = 10000;
const QString kCorruptLog = QStringLiteral("The task store was corrupt");
// What the store logs of a statement that found the semaphore held for its whole wait.
const QString kHeldStoreLog = QStringLiteral("the task store semaphore stayed taken for");

QByteArray ReadFile(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString& strPath, const QByteArray& bytes)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The files a damaged store was kept under, beside the store.
QStringList KeptAside()
{
    return QDir(VogDB::DefaultFolder()).entryList({QStringLiteral("vogPrinter.db.corrupt-*")}, QDir::Files);
}

// Empty when the damaged file, and it alone, is kept beside the store, the moment in its name.
QString KeptAsideProblem(const QByteArray& damaged)
{
    const QStringList kept = KeptAside();
    if (kept.size() != 1)
        return QStringLiteral("kept aside: %1").arg(kept.join(QStringLiteral(", ")));
    if (!QRegularExpression(QStringLiteral("^vogPrinter\\.db\\.corrupt-\\d{8}-\\d{6}$")).match(kept.first()).hasMatch())
        return QStringLiteral("kept aside under %1").arg(kept.first());
    if (ReadFile(QDir(VogDB::DefaultFolder()).filePath(kept.first())) != damaged)
        return QStringLiteral("%1 is not the damaged file").arg(kept.first());
    return QString();
}

QString IntegrityOfStore()
{
    QString strResult;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("integrity"));
        db.setDatabaseName(VogDB::DefaultFilePath());
        QSqlQuery query(db);
        if (db.open() && query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next())
            strResult = query.value(0).toString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("integrity"));
    return strResult;
}

// The waits every store statement of the service logged when it found the
// semaphore held, in milliseconds.
QStringList HeldStoreWaits(const QString& strOutput)
{
    static const QRegularExpression wait(kHeldStoreLog + QStringLiteral(" (\\d+) ms"));
    QStringList waits;
    for (auto matches = wait.globalMatch(strOutput); matches.hasNext();)
        waits << matches.next().captured(1);
    return waits;
}

// Zeroes the task table's first page, which no page type has, and counts
// the change in the header, so every connection reads the pages anew: the
// store still opens, and a statement on the table meets the damage.
bool DamageTaskTable(QString& strError)
{
    int nRootPage = 0;
    int nPageSize = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage"));
        db.setDatabaseName(VogDB::DefaultFilePath());
        QSqlQuery query(db);
        if (db.open() && query.exec(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'vog_printtask'"))
            && query.next())
            nRootPage = query.value(0).toInt();
        if (query.exec(QStringLiteral("PRAGMA page_size")) && query.next())
            nPageSize = query.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("damage"));
    if (nRootPage < 2 || nPageSize <= 0) {
        strError = QStringLiteral("the task table's page is not found");
        return false;
    }
    QByteArray bytes = ReadFile(VogDB::DefaultFilePath());
    if (bytes.size() < nRootPage * nPageSize) {
        strError = QStringLiteral("the store is shorter than its task table");
        return false;
    }
    bytes.replace((nRootPage - 1) * nPageSize, nPageSize, QByteArray(nPageSize, '\0'));
    // The change counter (offset 24) and the version it is valid for (offset 92), big-endian.
    const quint32 nCounter = qFromBigEndian<quint32>(bytes.constData() + 24) + 1;
    qToBigEndian(nCounter, bytes.data() + 24);
    qToBigEndian(nCounter, bytes.data() + 92);
    QFile file(VogDB::DefaultFilePath());
    if (!file.open(QIODevice::ReadWrite) || file.write(bytes) != bytes.size()) {
        strError = QStringLiteral("the store cannot be damaged: %1").arg(file.errorString());
        return false;
    }
    return true;
}

}  // namespace

class TestStoreFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void deletedStoreIsMadeAnew();
    void damagedStoreIsMovedAside_data();
    void damagedStoreIsMovedAside();
    void damageMetByARequestIsRenewed();
    void stoppedSemaphoreHolder();
    void readOnlyStoreEndsTheRequest();

private:
    // The file that lets the gated data answer go.
    QString DataGate() const { return m_gates.filePath(QStringLiteral("data")); }
    // A synchronous load-only request of the fixture template with the data
    // at the path: the client lays it out and ends the task.
    QByteArray LoadOnlyRequest(const QString& strDataPath = QStringLiteral("data.json")) const;
    QJsonObject LoadOnly();
    QString LoadOnlyTaskId() const;
    // Waits until the client of the last load-only task has ended and the
    // service has done what it does when a client ends (it reads the task's
    // row): the store is then left alone until the next request.
    bool LoadOnlyClientSettled(QString& strError) const;

    FixtureServer m_reports;
    QTemporaryDir m_gates;
};

void TestStoreFaults::initTestCase()
{
    QString strError;
    QVERIFY2(EngineTest::ServePlainReport(m_reports, strError), qPrintable(strError));
    const FixtureAnswer data = FixtureAnswer::Json(EngineTest::Envelope(EngineTest::FixtureText("data.json")));
    QVERIFY2(m_reports.SetAnswer("/gated-data.json", FixtureAnswer::Gated(DataGate(), data), strError),
             qPrintable(strError));
}

void TestStoreFaults::init()
{
    QDir(VogDB::DefaultFolder()).removeRecursively();
    QString strError;
    QVERIFY2(SetUserSettings(QStringLiteral("VogPrint.ini"), {{"Store/semaphoreWaitMs", kClientStoreWaitMs}}, strError),
             qPrintable(strError));
}

QByteArray TestStoreFaults::LoadOnlyRequest(const QString& strDataPath) const
{
    const QJsonObject request{{"mode", 2},
                              {"async", false},
                              {"fileTypeName", "vxr"},
                              {"templateUrl", QJsonObject{{"url", m_reports.Url("plain.vxr")}}},
                              {"dataUrl", QJsonObject{{"url", m_reports.Url(strDataPath)}}}};
    return GetRequest(QJsonDocument(request).toJson(QJsonDocument::Compact));
}

QJsonObject TestStoreFaults::LoadOnly()
{
    QByteArray answer;
    QString strError;
    if (!Exchange(LoadOnlyRequest(), answer, strError, kClientWaitMs))
        qWarning().noquote() << strError;
    return JsonOf(BodyOf(answer));
}

// A load-only answer names no task: the newest row of that mode is its task.
QString TestStoreFaults::LoadOnlyTaskId() const
{
    QVector<std::shared_ptr<CRequestInfo>> tasks;
    VogDB db;
    if (db.Open())
        db.ReadRequestInfo(tasks, QStringLiteral("TaskMode = ? ORDER BY id DESC"), {2});
    return tasks.isEmpty() ? QString() : tasks.first()->getTaskUUID();
}

bool TestStoreFaults::LoadOnlyClientSettled(QString& strError) const
{
    const qint64 nPid = ReadTask(LoadOnlyTaskId())->GetPrintPID();
    if (nPid <= 0 || !WaitUntilReaped(nPid, kClientWaitMs)) {
        strError = QStringLiteral("the load-only client %1 was not reaped").arg(nPid);
        return false;
    }
    // The service reads the ended task in the turn of its loop that reaped
    // the client: its answer to a later request comes after that read.
    QByteArray answer;
    return Exchange(GetRequest(R"({"mode": 9999})"), answer, strError);
}

void TestStoreFaults::deletedStoreIsMadeAnew()
{
    ServiceProcess service;
    QString strError;
    QVERIFY2(service.StartBuilt(strError), qPrintable(strError));
    QCOMPARE(LoadOnly().value("code").toString(), QString("task_accept"));

    QVERIFY(QFile::remove(VogDB::DefaultFilePath()));
    QCOMPARE(LoadOnly().value("code").toString(), QString("task_accept"));
    const QString strTaskId = LoadOnlyTaskId();
    QVERIFY2(!strTaskId.isEmpty(), "the new store holds no task of the request");
    QCOMPARE(ReadTask(strTaskId)->getStatus(), int(CRequestInfo::Completed));
    QCOMPARE(StatusCode(strTaskId), QString("task_accept"));
    QVERIFY2(!service.Output().contains("no such table"), qPrintable(service.Output()));
}

void TestStoreFaults::damagedStoreIsMovedAside_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("random bytes") << "random bytes";
    QTest::newRow("truncated") << "truncated";
}

void TestStoreFaults::damagedStoreIsMovedAside()
{
    QFETCH(QString, damage);
    QString strError;
    if (damage == "truncated") {
        QVERIFY2(FillStore(300, 2000, strError), qPrintable(strError));
        QFile file(VogDB::DefaultFilePath());
        QVERIFY(file.resize(file.size() * 2 / 3));
    } else {
        QByteArray bytes(64 * 1024, '\0');
        QRandomGenerator random(64);
        random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        QVERIFY(QDir().mkpath(VogDB::DefaultFolder()));
        QVERIFY(WriteFile(VogDB::DefaultFilePath(), bytes));
    }
    const QByteArray damaged = ReadFile(VogDB::DefaultFilePath());

    ServiceProcess service;
    QVERIFY2(service.StartBuilt(strError), qPrintable(strError));
    QVERIFY2(service.Output().contains(kCorruptLog), qPrintable(service.Output()));
    const QString strProblem = KeptAsideProblem(damaged);
    QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem));

    QCOMPARE(LoadOnly().value("code").toString(), QString("task_accept"));
    QCOMPARE(ReadTask(LoadOnlyTaskId())->getStatus(), int(CRequestInfo::Completed));
    QCOMPARE(IntegrityOfStore(), QString("ok"));
    QCOMPARE(service.Output().count(kCorruptLog), 1);
}

// The running service's store still opens, but its task table is damaged:
// the request whose statement meets the damage moves the store aside, and
// that statement, run again on the new store, lets the request succeed. The
// damage comes once the first request's client has ended, which the service
// would otherwise meet first, however late the client ends.
void TestStoreFaults::damageMetByARequestIsRenewed()
{
    ServiceProcess service;
    QString strError;
    QVERIFY2(service.StartBuilt(strError), qPrintable(strError));
    QCOMPARE(LoadOnly().value("code").toString(), QString("task_accept"));
    QVERIFY2(LoadOnlyClientSettled(strError), qPrintable(strError));
    QVERIFY2(DamageTaskTable(strError), qPrintable(strError));
    const QByteArray damaged = ReadFile(VogDB::DefaultFilePath());
    {
        VogDB db;
        QVector<std::shared_ptr<CRequestInfo>> tasks;
        QVERIFY2(db.Open(), "the damaged store does not open");
        QVERIFY(!db.ReadRequestInfo(tasks, QString(), {}));
        QVERIFY(db.FoundCorrupt());
    }
    QVERIFY(KeptAside().isEmpty());

    QCOMPARE(LoadOnly().value("code").toString(), QString("task_accept"));
    QVERIFY2(service.WaitForOutput(kCorruptLog, kClientWaitMs), qPrintable(service.Output()));
    QVERIFY2(service.Output().contains("malformed"), qPrintable(service.Output()));
    QCOMPARE(service.Output().count(kCorruptLog), 1);
    const QString strProblem = KeptAsideProblem(damaged);
    QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem));
    QCOMPARE(ReadTask(LoadOnlyTaskId())->getStatus(), int(CRequestInfo::Completed));
    QCOMPARE(IntegrityOfStore(), QString("ok"));
}

// A program holding the semaphore is stopped (Ctrl+Z, a debugger): the
// service answers what needs no store after its own short wait at most and
// what needs it with its failure texts, and works as before the moment the
// holder is gone.
void TestStoreFaults::stoppedSemaphoreHolder()
{
    ServiceProcess service;
    QString strError;
    QVERIFY2(service.StartBuilt(strError), qPrintable(strError));
    HeldStore holder;
    QVERIFY2(holder.HoldSemaphoreStopped(strError), qPrintable(strError));

    // A status query reaches the service first and waits for the store; the
    // connection test behind it is answered all the same.
    const QString strUnknownTask = CreateUUID();
    const auto pQuery =
        SendRequest(GetRequest(QStringLiteral(R"({"mode": 99, "taskId": "%1"})").arg(strUnknownTask).toUtf8()), strError);
    QVERIFY2(pQuery, qPrintable(strError));
    const auto pTest = SendRequest(GetRequest(R"({"mode": 9999})"), strError);
    QVERIFY2(pTest, qPrintable(strError));
    QByteArray answer;
    QVERIFY2(ReadAnswer(*pTest, answer, strError, kHeldAnswerWaitMs), qPrintable("connection test: " + strError));
    QCOMPARE(JsonOf(BodyOf(answer)).value("msg").toString(), QString("The test connection was successful."));
    QVERIFY2(ReadAnswer(*pQuery, answer, strError, kHeldAnswerWaitMs), qPrintable("status query: " + strError));
    const QJsonObject status = JsonOf(BodyOf(answer));
    QCOMPARE(status.value("code").toString(), QString("waitting"));
    QVERIFY2(status.value("msg").toString().contains("cache database"), qPrintable(status.value("msg").toString()));

    // Each request that needs the store fails after the service's wait, not later.
    struct StoreRequest {
        QByteArray json;
        QString strCode;
        QString strMsg;
    };
    const QVector<StoreRequest> requests{
        {R"({"mode": 0, "async": true, "fileTypeName": "vxr", "templateUrl": {"url": "http://127.0.0.1:1/t.vxr"}})",
         "print_window_open_failed", "Failed to store the print task."},
        {R"({"mode": 1, "async": false, "fileTypeName": "vxr", "templateUrl": {"url": "http://127.0.0.1:1/t.vxr"}})",
         "printview_window_open_failed", "Failed to store the print task."},
        {QStringLiteral(R"({"mode": 99, "taskId": "%1"})").arg(strUnknownTask).toUtf8(), "waitting", QString()},
    };
    for (const StoreRequest& request : requests) {
        const int nWaitsBefore = HeldStoreWaits(service.Output()).size();
        const QJsonObject obj = Ask(request.json, kHeldAnswerWaitMs);
        QCOMPARE(obj.value("code").toString(), request.strCode);
        if (!request.strMsg.isEmpty())
            QCOMPARE(obj.value("msg").toString(), request.strMsg);
        QVERIFY2(service.WaitForOutput(kHeldStoreLog, kHeldAnswerWaitMs, nWaitsBefore + 1),
                 qPrintable(QString::fromUtf8(request.json) + " was answered without waiting for the store: "
                            + service.Output()));
    }
    // Every statement waited the service's own wait: the connection test
    // waited that long at most.
    const QStringList waits = HeldStoreWaits(service.Output());
    QVERIFY2(waits.count(QString::number(kServiceStoreWaitMs)) == waits.size(), qPrintable(waits.join(", ")));

    holder.Release();
    const QJsonObject after = Ask(QStringLiteral(R"({"mode": 99, "taskId": "%1"})").arg(strUnknownTask).toUtf8());
    QCOMPARE(after.value("code").toString(), QString("waitting"));
    QCOMPARE(after.value("msg").toString(), QString("Request task is still waiting for scheduling."));
    QCOMPARE(LoadOnly().value("code").toString(), QString("task_accept"));
    QCOMPARE(ReadTask(LoadOnlyTaskId())->getStatus(), int(CRequestInfo::Completed));
}

// The store's folder turns read-only while the client lays its task out (its
// data comes only then): the client cannot write the task's end, and the
// service cannot mark it failed. The waiting page is answered with the
// failure once the client has given up within the store's wait, not when the
// store takes writes again; the task is marked failed once it does.
void TestStoreFaults::readOnlyStoreEndsTheRequest()
{
    ServiceProcess service;
    QString strError;
    QVERIFY2(service.StartBuilt(strError), qPrintable(strError));
    const auto pRequest = SendRequest(LoadOnlyRequest(QStringLiteral("gated-data.json")), strError);
    QVERIFY2(pRequest, qPrintable(strError));
    QString strTaskId;
    const QDeadlineTimer deadline(kClientWaitMs);
    while ((strTaskId = LoadOnlyTaskId()).isEmpty() || ReadTask(strTaskId)->getStatus() != CRequestInfo::Running) {
        QVERIFY2(!deadline.hasExpired(), qPrintable("the client never ran its task: " + service.Output()));
        QThread::msleep(20);
    }

    ReadOnlyFolder readOnly;
    QVERIFY2(readOnly.Make(VogDB::DefaultFolder(), strError), qPrintable(strError));
    QFile gate(DataGate());
    QVERIFY2(gate.open(QIODevice::WriteOnly), qPrintable(gate.errorString()));
    gate.close();
    QByteArray answer;
    QVERIFY2(ReadAnswer(*pRequest, answer, strError, kClientWaitMs),
             qPrintable("the request was not answered while the store was read-only: " + strError));
    QCOMPARE(JsonOf(BodyOf(answer)).value("code").toString(), QString("print_exception"));
    QCOMPARE(ReadTask(strTaskId)->getStatus(), int(CRequestInfo::Running));

    QVERIFY(readOnly.Undo());
    QCOMPARE(StatusCode(strTaskId), QString("print_exception"));
    QCOMPARE(ReadTask(strTaskId)->getStatus(), int(CRequestInfo::Failed));
    QCOMPARE(LoadOnly().value("code").toString(), QString("task_accept"));
    QCOMPARE(ReadTask(LoadOnlyTaskId())->getStatus(), int(CRequestInfo::Completed));
}

QTEST_GUILESS_MAIN(TestStoreFaults)
#include "tst_storefaults.moc"
