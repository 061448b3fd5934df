// The task store kept to its user and bounded in time: a key file and a
// semaphore another local user planted for the user's key, a symbolic link at
// the store's path, and a store whose folder turns read-only. The user's key
// file is on the disk whole before it has its name. The system's semaphore
// sets used up once do not stand for a later refusal of another cause.
//
// Runs as root in a mount namespace of its own (PRIVATE_MOUNTS): the other
// user's part runs with that user's ids, and the folder is made read-only by
// a read-only bind mount.

#include "PrivateFiles.h"
#include "StoreSemaphore.h"
#include "VogDB.h"
#include "flushtrace.h"
#include "otheruser.h"
#include "plantedsemaphore.h"
#include "readonlyfolder.h"
#include "storedtask.h"
#include "testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace VogTest;

namespace {

// A store statement of another program waits at most this long for the semaphore.
const int kWorkerWaitMs = 2000;
// ... and this long where nothing holds it, so that a store that takes no
// writes is given up soon.
const int kFreeStoreWaitMs = 500;
const int kWorkerEndMs = 30000;
const QString kSharedLeftAlone =
    QStringLiteral("Programs that take the task store through QSystemSemaphore are not kept out");

// One run of the store worker as another of the user's programs, under the
// wrapper's command when one is given; its exit code and what it logged.
int RunWorker(const QStringList& arguments, QByteArray& errors,
              const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
              const QStringList& wrapper = {})
{
    QProcess worker;
    worker.setProcessEnvironment(environment);
    const QStringList command = wrapper + QStringList{SiblingProgram(QStringLiteral("storeworker"))} + arguments;
    worker.start(command.first(), command.mid(1));
    if (!worker.waitForFinished(kWorkerEndMs)) {
        worker.kill();
        worker.waitForFinished();
        errors = "the store worker did not end: " + worker.readAllStandardError();
        return -1;
    }
    errors = worker.readAllStandardError();
    return worker.exitStatus() == QProcess::NormalExit ? worker.exitCode() : -1;
}

// One read of the task by another of the user's programs.
int WorkerRead(const QString& strTaskId, int nWaitMs, QByteArray& errors,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
               const QStringList& wrapper = {})
{
    return RunWorker({QStringLiteral("read"), strTaskId, QString::number(nWaitMs)}, errors, environment, wrapper);
}

bool WriteTask(const QString& strTaskId)
{
    CRequestInfo info;
    info.setTaskUUID(strTaskId);
    info.setServiceUUID(QStringLiteral("S"));
    info.SetReqParams(QStringLiteral("{}"));
    info.setStatus(CRequestInfo::Running);
    VogDB db;
    return db.Open() && db.WriteRequestInfo(info);
}

int PermissionBits(const QString& strPath)
{
    struct stat info {};
    return ::stat(QFile::encodeName(strPath).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

}  // namespace

class TestStoreSafety : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void plantedSemaphoreIsLeftAlone_data();
    void plantedSemaphoreIsLeftAlone();
    void sharedKeyFileCannotBeMade();
    void ownKeyFileIsPrivate();
    void ownKeyFileIsFlushedBeforeItIsNamed_data();
    void ownKeyFileIsFlushedBeforeItIsNamed();
    void keyFileThatCannotBeReplacedFailsTheOperation();
    void otherCauseAfterUsedUpSetsIsNoLimit();
    void damagesWithinOneSecondAreKeptApart();
    void folderThatTakesNoFileIsTheCause();
    void linkAtStorePathIsNotFollowed_data();
    void linkAtStorePathIsNotFollowed();
    void readOnlyStoreFailsWithinTheWait_data();
    void readOnlyStoreFailsWithinTheWait();
};

void TestStoreSafety::init()
{
    QDir(VogDB::DefaultFolder()).removeRecursively();
    QVERIFY(WriteTask(QStringLiteral("t")));
}

void TestStoreSafety::plantedSemaphoreIsLeftAlone_data()
{
    QTest::addColumn<bool>("keyFileOfOther");
    QTest::addColumn<int>("keyFileMode");
    QTest::addColumn<bool>("madeByOther");
    QTest::addColumn<bool>("handedOver");
    QTest::addColumn<int>("mode");
    QTest::newRow("another user's key file and semaphore") << true << 0644 << true << false << 0666;
    QTest::newRow("own key file, another user's semaphore") << false << 0644 << true << false << 0666;
    QTest::newRow("semaphore handed over by its maker") << false << 0644 << true << true << 0600;
    QTest::newRow("own semaphore open to others") << false << 0644 << false << false << 0666;
    // Each refused by one check alone: the owner, the group's bits, the key file's mode.
    QTest::newRow("own semaphore handed to another user") << false << 0644 << false << true << 0600;
    QTest::newRow("own semaphore open to the group") << false << 0644 << false << false << 0660;
    QTest::newRow("own key file writable by the group") << false << 0664 << false << false << 0600;
}

// Each plants a semaphore of count 0 that whoever takes it would wait on for
// ever: the store works all the same, and the user's programs still exclude
// each other through their own semaphore.
void TestStoreSafety::plantedSemaphoreIsLeftAlone()
{
    PlantedSemaphore::Plan plan;
    QFETCH(bool, keyFileOfOther);
    QFETCH(int, keyFileMode);
    QFETCH(bool, madeByOther);
    QFETCH(bool, handedOver);
    QFETCH(int, mode);
    plan.bKeyFileOfOther = keyFileOfOther;
    plan.nKeyFileMode = keyFileMode;
    plan.bMadeByOther = madeByOther;
    plan.bHandedOver = handedOver;
    plan.nMode = mode;
    PlantedSemaphore planted;
    QString strError;
    QVERIFY2(planted.Plant(plan, strError), qPrintable(strError));

    QByteArray errors;
    QCOMPARE(WorkerRead(QStringLiteral("t"), kWorkerWaitMs, errors), 0);
    QVERIFY2(errors.contains(kSharedLeftAlone.toUtf8()), errors.constData());
    // This process knew the semaphore the planting removed: it finds the planted one anew.
    QCOMPARE(ReadTask(QStringLiteral("t"))->getStatus(), int(CRequestInfo::Running));

    QCOMPARE(VogDB::m_semSqlite.Acquire(kWorkerWaitMs), StoreSemaphore::Acquired::Yes);
    const int nWhileHeld = WorkerRead(QStringLiteral("t"), 300, errors);
    VogDB::m_semSqlite.Release();
    QCOMPARE(nWhileHeld, 1);
    QVERIFY2(errors.contains("the task store semaphore stayed taken for 300 ms"), errors.constData());
}

// The shared temporary folder takes no key file: the store works through the user's own semaphore.
void TestStoreSafety::sharedKeyFileCannotBeMade()
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), blocker.fileName());
    QByteArray errors;
    QCOMPARE(WorkerRead(QStringLiteral("t"), kWorkerWaitMs, errors, environment), 0);
    QVERIFY2(errors.contains(kSharedLeftAlone.toUtf8()), errors.constData());
}

void TestStoreSafety::ownKeyFileIsPrivate()
{
    const QString strKeyFile = StoreSemaphore::OwnKeyFileIn(VogDB::DefaultFolder());
    QVERIFY2(QFile::exists(strKeyFile), qPrintable(strKeyFile));
    QCOMPARE(PermissionBits(strKeyFile), 0600);

    // Writable by others, it is no longer the user's alone: it is set aside
    // and a key of the user's own made, rather than trusted.
    QVERIFY(QFile::setPermissions(strKeyFile, QFile::permissions(strKeyFile) | QFile::WriteOther));
    QByteArray errors;
    QCOMPARE(WorkerRead(QStringLiteral("t"), kWorkerWaitMs, errors), 0);
    QVERIFY2(errors.contains("is not a file of this user alone; it is kept as"), errors.constData());
    QCOMPARE(PermissionBits(strKeyFile), 0600);
}

void TestStoreSafety::ownKeyFileIsFlushedBeforeItIsNamed_data()
{
    QTest::addColumn<bool>("keyTaken");   // another user made a semaphore for the key in the file
    QTest::newRow("made") << false;
    QTest::newRow("drawn anew") << true;
}

// The key file gets its name (linked when made, renamed over the key another
// user took) only once its key is on the disk: a crash leaves the earlier
// file or the whole new one, never an empty one the next start sets aside.
void TestStoreSafety::ownKeyFileIsFlushedBeforeItIsNamed()
{
    QFETCH(bool, keyTaken);
    const QString strKeyFile = StoreSemaphore::OwnKeyFileIn(VogDB::DefaultFolder());
    QVERIFY(QFile::remove(strKeyFile));
    if (keyTaken) {
        QFile keyFile(strKeyFile);
        QVERIFY(keyFile.open(QIODevice::WriteOnly));
        QCOMPARE(keyFile.write("0x5eed1234\n"), qint64(11));
        keyFile.close();
        QVERIFY(keyFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        // It goes with the test's IPC namespace (run-isolated.sh).
        QCOMPARE(MakeOthersSemaphore(0x5eed1234, 0600), 0);
    }
    QTemporaryDir traceDir;
    QVERIFY(traceDir.isValid());
    const FlushTrace trace(traceDir.filePath(QStringLiteral("trace")));
    QByteArray errors;
    QCOMPARE(WorkerRead(QStringLiteral("t"), kWorkerWaitMs, errors, QProcessEnvironment::systemEnvironment(),
                        trace.Wrapper()),
             0);
    QVERIFY2(errors.contains("A new key is drawn.") == keyTaken, errors.constData());
    const QString strProblem = trace.NamedUnflushed(strKeyFile);
    QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem));
}

// A damaged key file that cannot be set aside (its folder takes no change)
// leaves the store without its semaphore: the statement fails and writes nothing.
void TestStoreSafety::keyFileThatCannotBeReplacedFailsTheOperation()
{
    const QString strKeyFile = StoreSemaphore::OwnKeyFileIn(VogDB::DefaultFolder());
    QFile keyFile(strKeyFile);
    QVERIFY(keyFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    keyFile.close();
    ReadOnlyFolder readOnly;
    QString strError;
    QVERIFY2(readOnly.Make(VogDB::DefaultFolder(), strError), qPrintable(strError));

    QProcess worker;
    worker.start(SiblingProgram(QStringLiteral("storeworker")), {"update", "t", "1"});
    const bool bEnded = worker.waitForFinished(kWorkerEndMs);
    QVERIFY(readOnly.Undo());
    QVERIFY2(bEnded, "the store worker did not end");
    QCOMPARE(worker.exitCode(), 1);
    const QByteArray errors = worker.readAllStandardError();
    QVERIFY2(errors.contains("cannot acquire the task store semaphore"), errors.constData());
    QCOMPARE(ReadTask(QStringLiteral("t"))->GetPrintPID(), 0LL);
}

// The system's semaphore sets used up, then one freed again: the statements
// go on without the user's own semaphore, then under it again. When it cannot
// be had later for another cause (another user's folder in the store's
// place), the statement fails, as it does where no set was ever used up: the
// limit reached once is not taken for the cause.
void TestStoreSafety::otherCauseAfterUsedUpSetsIsNoLimit()
{
    StoreSemaphore& semaphore = VogDB::m_semSqlite;
    const QString strFolder = VogDB::DefaultFolder();
    UsedUpSemaphoreSets sets;
    QString strError;
    // A new key file: the user's own semaphore is made anew, where no set is left.
    QVERIFY(QDir(strFolder).removeRecursively());
    QVERIFY2(sets.UseUp(1, strError), qPrintable(strError));
    QCOMPARE(semaphore.Acquire(kWorkerWaitMs), StoreSemaphore::Acquired::Yes);
    semaphore.Release();
    QVERIFY2(semaphore.Unguarded(), qPrintable(semaphore.ErrorString()));

    sets.GiveOneBack();
    QCOMPARE(semaphore.Acquire(kWorkerWaitMs), StoreSemaphore::Acquired::Yes);
    semaphore.Release();
    QVERIFY2(!semaphore.Unguarded(), "the store went on without its semaphore after a set was freed");

    QVERIFY(QDir(strFolder).removeRecursively());
    QVERIFY(QDir().mkpath(strFolder));
    const QByteArray folder = QFile::encodeName(strFolder);
    QVERIFY(::chown(folder.constData(), kOtherUser, kOtherUser) == 0 && ::chmod(folder.constData(), 0700) == 0);
    const StoreSemaphore::Acquired acquired = semaphore.Acquire(kWorkerWaitMs);
    if (acquired == StoreSemaphore::Acquired::Yes)
        semaphore.Release();
    QCOMPARE(acquired, StoreSemaphore::Acquired::Failed);
    QVERIFY2(semaphore.ErrorString().contains(strFolder), qPrintable(semaphore.ErrorString()));
    QVERIFY(!semaphore.Unguarded());
}

// The key file damaged three times within one second: each damaged file is
// kept under a name of its own, none replaced by the next.
// A private file (the day log, the instance lock) in a folder the user may
// not write in: the folder is named as the cause, and nothing is set aside,
// as nothing stood at the name.
void TestStoreSafety::folderThatTakesNoFileIsTheCause()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString strFolder = dir.filePath(QStringLiteral("readable only"));
    QVERIFY(QDir().mkdir(strFolder));
    const QByteArray folder = QFile::encodeName(strFolder);
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
    QVERIFY(::chown(folder.constData(), kOtherUser, kOtherUser) == 0 && ::chmod(folder.constData(), 0500) == 0);

    const QString strPath = strFolder + QStringLiteral("/day.log");
    const QString strExpected = QStringLiteral("cannot open %1: %2").arg(strPath, QString::fromLocal8Bit(std::strerror(EACCES)));
    const int nResult = RunAsOtherUser([&] {
        QString strError;
        const int fd = PrivateFiles::OpenPrivateFile(strPath, O_RDWR, QStringLiteral("refused"), strError);
        if (fd >= 0)
            return 1;
        std::fprintf(stderr, "%s\n", qPrintable(strError));
        return strError == strExpected ? 0 : 2;
    });
    QVERIFY2(nResult == 0, nResult == 1 ? "the file was made" : "another cause was named (see above)");
    QCOMPARE(QDir(strFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestStoreSafety::damagesWithinOneSecondAreKeptApart()
{
    const QString strKeyFile = StoreSemaphore::OwnKeyFileIn(VogDB::DefaultFolder());
    const QStringList damages{QStringLiteral("first damage"), QStringLiteral("second damage"),
                              QStringLiteral("third damage")};
    QDir folder(VogDB::DefaultFolder());
    const QStringList pattern{QStringLiteral("vogPrinter.semaphore.damaged-*")};
    // The names tell the second: a round that crossed one is made again.
    for (int nRound = 0; nRound < 5; ++nRound) {
        for (const QString& strName : folder.entryList(pattern, QDir::Files))
            QVERIFY(folder.remove(strName));
        const QString strSecond = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
        for (const QString& strDamage : damages) {
            // A new file, made while the old one still holds its inode: the
            // programs follow their key file by its identity.
            QFile keyFile(strKeyFile + QStringLiteral(".new"));
            QVERIFY(keyFile.open(QIODevice::WriteOnly) && keyFile.write(strDamage.toUtf8()) > 0);
            keyFile.close();
            QCOMPARE(::rename(QFile::encodeName(keyFile.fileName()).constData(), QFile::encodeName(strKeyFile).constData()), 0);
            QCOMPARE(ReadTask(QStringLiteral("t"))->getTaskUUID(), QStringLiteral("t"));
        }
        if (folder.entryList(pattern, QDir::Files).filter(strSecond).size() == damages.size())
            break;
    }
    QStringList kept;
    for (const QString& strName : folder.entryList(pattern, QDir::Files)) {
        QFile file(folder.filePath(strName));
        QVERIFY(file.open(QIODevice::ReadOnly));
        kept << QString::fromUtf8(file.readAll());
    }
    kept.sort();
    QStringList expected = damages;
    expected.sort();
    QCOMPARE(kept, expected);
}

void TestStoreSafety::linkAtStorePathIsNotFollowed_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("dangling link") << false;
    QTest::newRow("link to a file") << true;
}

void TestStoreSafety::linkAtStorePathIsNotFollowed()
{
    QFETCH(bool, targetExists);
    QTemporaryDir elsewhere;
    const QString strTarget = elsewhere.filePath(QStringLiteral("target.db"));
    if (targetExists) {
        QFile target(strTarget);
        QVERIFY(target.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::remove(VogDB::DefaultFilePath()));
    QVERIFY(QFile::link(strTarget, VogDB::DefaultFilePath()));

    bool bOpened = true;
    {
        VogDB db;
        MessageCapture capture;
        bOpened = db.Open();
        QVERIFY(capture.Contains(QStringLiteral("is a symbolic link, which is not followed")));
    }
    QVERIFY(!bOpened);
    QCOMPARE(QFile::exists(strTarget), targetExists);
    if (targetExists)
        QCOMPARE(QFileInfo(strTarget).size(), 0);
}

// A write the store refuses for good is not tried for the writer's whole
// limit, as one another program holds would be: the writer learns of it, and
// ends its task, within the store's wait. The writer is a print client's end
// write, which a held store keeps trying for half an hour.
void TestStoreSafety::readOnlyStoreFailsWithinTheWait_data()
{
    QTest::addColumn<QStringList>("writableFiles");
    QTest::newRow("read-only folder") << QStringList();
    // SQLite cannot open a journal beside a store it could write.
    QTest::newRow("writable store in a folder that takes no new file") << QStringList{"vogPrinter.db"};
}

void TestStoreSafety::readOnlyStoreFailsWithinTheWait()
{
    QFETCH(QStringList, writableFiles);
    ReadOnlyFolder readOnly;
    QString strError;
    QVERIFY2(readOnly.Make(VogDB::DefaultFolder(), strError, writableFiles), qPrintable(strError));
    QByteArray errors;
    const int nExit = RunWorker({QStringLiteral("end"), QStringLiteral("t"), QString::number(kFreeStoreWaitMs)}, errors);
    QVERIFY(readOnly.Undo());
    QVERIFY2(nExit == 1, errors.constData());
    QVERIFY2(errors.contains("the task store takes no writes"), errors.constData());
    // Whatever it says while it tries again counts down the store's wait, not the writer's limit.
    static const QRegularExpression tryingAgain(QStringLiteral("trying again for up to (\\d+) s more"));
    for (auto matches = tryingAgain.globalMatch(QString::fromUtf8(errors)); matches.hasNext();)
        QVERIFY2(matches.next().captured(1).toInt() <= kFreeStoreWaitMs / 1000, errors.constData());
    QCOMPARE(ReadTask(QStringLiteral("t"))->getStatus(), int(CRequestInfo::Running));
}

QTEST_GUILESS_MAIN(TestStoreSafety)
#include "tst_storesafety.moc"
