// Another local user shares the machine: what they leave in the places the
// user's programs share with them (the temporary folder, the kernel's
// semaphores, a home folder on a shared disk, a socket's name), or their
// using up the system's semaphore sets, neither hangs, locks out nor stops
// the user's print service, and never receives the user's tasks. Whatever of
// the user's own was damaged is made anew at the next request, without a file
// touched by hand.
//
// Runs as root: the other user's part runs with that user's ids.

#include "PrivateFiles.h"
#include "StoreSemaphore.h"
#include "VogDB.h"
#include "otheruser.h"
#include "plantedsemaphore.h"
#include "qtsingleapplication/QtSingleApplication.h"
#include "servicetestutil.h"
#include "stoppedprocess.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <cerrno>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace VogTest;

namespace {

const QString kSharedLeftAlone =
    QStringLiteral("Programs that take the task store through QSystemSemaphore are not kept out");
const QByteArray kPlanted = "planted by another user";
// How often a semaphore another user takes is made again after the service made its own first.
const int kTakeTries = 100;

QString OwnKeyFile()
{
    return StoreSemaphore::OwnKeyFileIn(VogDB::DefaultFolder());
}

QString SharedKeyFile()
{
    return StoreSemaphore::KeyFileOf(VogDB::SemaphoreKey());
}

// The key the user's own key file holds; IPC_PRIVATE when it holds none
// (read without blocking: a case may leave a FIFO there).
key_t KeyInOwnKeyFile()
{
    const int fd = PrivateFiles::OpenForReading(OwnKeyFile());
    QFile file;
    bool bOk = false;
    const qulonglong nKey = fd >= 0 && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)
                                ? file.read(32).trimmed().toULongLong(&bOk, 0)
                                : 0;
    return bOk ? static_cast<key_t>(static_cast<quint32>(nKey)) : IPC_PRIVATE;
}

bool WriteOwnKeyFile(key_t key, mode_t mode)
{
    const QByteArray text = "0x" + QByteArray::number(static_cast<quint32>(key), 16).rightJustified(8, '0') + '\n';
    QFile file(OwnKeyFile());
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size()
           && ::chmod(QFile::encodeName(OwnKeyFile()).constData(), mode) == 0;
}

union SemaphoreArgument {
    int nValue;
    semid_ds* pState;
};

// The owner of the semaphore of the key; -1 when there is none.
long SemaphoreOwner(key_t key)
{
    const int nId = ::semget(key, 0, 0);
    semid_ds state{};
    SemaphoreArgument argument{};
    argument.pState = &state;
    return nId != -1 && ::semctl(nId, 0, IPC_STAT, argument) == 0 ? long(state.sem_perm.uid) : -1;
}

// A semaphore for the key that is not the user's alone: made by the other
// user ("other"), made by the user and handed to the other ("handed"), or
// the user's open to the group ("group"). 0 or the errno of the step that failed.
int MakeTakenSemaphore(key_t key, const QString& strTaker)
{
    if (strTaker == QLatin1String("other"))
        return MakeOthersSemaphore(key, 0600);
    if (strTaker == QLatin1String("group"))
        return MakeSemaphore(key, 0660);
    return MakeSemaphore(key, 0600, true, kOtherUser, kOtherUser);
}

mode_t ModeOf(const QString& strPath)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(strPath).constData(), &info) == 0 ? info.st_mode : 0;
}

QStringList SetAsideKeyFiles()
{
    return QDir(VogDB::DefaultFolder())
        .entryList({QStringLiteral("vogPrinter.semaphore.damaged-*")}, QDir::AllEntries | QDir::System);
}

// Runs a program as root without the rights to read and search what is not
// root's: it meets another user's files as any user but their owner does.
QStringList WithoutRootsReading()
{
    const QString strRights = QStringLiteral("-dac_override,-dac_read_search");
    return {QStringLiteral("setpriv"), QStringLiteral("--inh-caps=") + strRights,
            QStringLiteral("--bounding-set=") + strRights, QStringLiteral("--")};
}

bool ChownTo(const QString& strPath, uid_t owner)
{
    return ::chown(QFile::encodeName(strPath).constData(), owner, owner) == 0;
}

}  // namespace

class TestLocalUsers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void fifoAtSharedKeyFileHangsNothing_data();
    void fifoAtSharedKeyFileHangsNothing();
    void takenKeyIsDrawnAnew_data();
    void takenKeyIsDrawnAnew();
    void damagedKeyFileIsMadeAnew_data();
    void damagedKeyFileIsMadeAnew();
    void storeOfOthersIsRefused_data();
    void storeOfOthersIsRefused();
    void socketOfOthersStopsNothing_data();
    void socketOfOthersStopsNothing();
    void runtimeFolderOfOthersIsNotUsed_data();
    void runtimeFolderOfOthersIsNotUsed();
    void usedUpSemaphoreSetsStopNoPrint();
};

void TestLocalUsers::initTestCase()
{
    QVERIFY2(::geteuid() == 0, "planting another user's names needs root (run through run-isolated.sh as root)");
}

// Each case starts from a home and a temporary folder without the store's names.
void TestLocalUsers::cleanup()
{
    RemoveSemaphore(KeyInOwnKeyFile());
    RemoveSemaphore(::ftok(QFile::encodeName(SharedKeyFile()).constData(), 'Q'));
    QDir(VogDB::DefaultFolder()).removeRecursively();
    ::unlink(QFile::encodeName(SharedKeyFile()).constData());
}

void TestLocalUsers::fifoAtSharedKeyFileHangsNothing_data()
{
    QTest::addColumn<bool>("ofOther");
    QTest::newRow("another user's FIFO") << true;
    QTest::newRow("a FIFO of the user's own") << false;
}

// The key file the old-type programs meet at lies in the shared temporary
// folder: a FIFO there would block whoever opens it for reading.
void TestLocalUsers::fifoAtSharedKeyFileHangsNothing()
{
    QFETCH(bool, ofOther);
    QString strError;
    QVERIFY2(PlantFifo(SharedKeyFile(), ofOther ? kOtherUser : ::geteuid(), strError), qPrintable(strError));

    ServiceProcess service;
    QVERIFY2(service.Start(true, strError), qPrintable(strError));
    const QString strProblem = PrintDoneProblem();
    QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem + QLatin1Char('\n') + service.Output()));
    QVERIFY2(service.Output().contains(kSharedLeftAlone), qPrintable(service.Output()));
    QVERIFY2(S_ISFIFO(ModeOf(SharedKeyFile())), "the FIFO was not left alone");
}

void TestLocalUsers::takenKeyIsDrawnAnew_data()
{
    QTest::addColumn<bool>("whileRunning");
    QTest::addColumn<QString>("taker");
    QTest::newRow("made by another user before the service starts") << false << "other";
    QTest::newRow("made by another user while the service runs") << true << "other";
    // Each not the user's alone by one check: the owner, the group's bits.
    QTest::newRow("the user's own handed to another user") << false << "handed";
    QTest::newRow("the user's own open to the group") << false << "group";
}

// The user's own semaphore is gone (a reboot, a logout) and another user, who
// read its key in the kernel's list, made one for it first: the user's
// programs draw a new key and go on, and leave that semaphore alone.
void TestLocalUsers::takenKeyIsDrawnAnew()
{
    QFETCH(bool, whileRunning);
    QFETCH(QString, taker);
    QString strError;
    ServiceProcess service;
    key_t takenKey = IPC_PRIVATE;
    if (whileRunning) {
        QVERIFY2(service.Start(true, strError), qPrintable(strError));
        const QString strProblem = PrintDoneProblem();
        QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem));
        takenKey = KeyInOwnKeyFile();
    } else {
        QVERIFY2(PrivateFiles::UseFolder(VogDB::DefaultFolder(), strError), qPrintable(strError));
        takenKey = 0x5eed1234;
        QVERIFY(WriteOwnKeyFile(takenKey, 0600));
    }
    // A running service makes its semaphore again when it next takes the
    // store (as its client ends, say), maybe before the other user's is
    // made: it is removed again until the other user's comes first.
    int nMade = EEXIST;
    for (int nTry = 0; nTry < kTakeTries && nMade == EEXIST; ++nTry) {
        RemoveSemaphore(takenKey);
        nMade = MakeTakenSemaphore(takenKey, taker);
    }
    QCOMPARE(nMade, 0);
    if (!whileRunning)
        QVERIFY2(service.Start(true, strError), qPrintable(strError));

    const QString strProblem = PrintDoneProblem();
    QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem + QLatin1Char('\n') + service.Output()));
    QVERIFY2(service.WaitForOutput(QStringLiteral("A new key is drawn."), 30000), qPrintable(service.Output()));
    const key_t newKey = KeyInOwnKeyFile();
    QVERIFY(newKey != IPC_PRIVATE && newKey != takenKey);
    QCOMPARE(SemaphoreOwner(newKey), long(::geteuid()));
    QCOMPARE(SemaphoreOwner(takenKey), long(taker == QLatin1String("group") ? ::geteuid() : kOtherUser));
    RemoveSemaphore(takenKey);
}

void TestLocalUsers::damagedKeyFileIsMadeAnew_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("logged");
    QTest::newRow("empty") << "empty" << "holds no key";
    QTest::newRow("garbage") << "garbage" << "holds no key";
    QTest::newRow("a folder") << "folder" << "is not a file of this user alone";
    QTest::newRow("a FIFO") << "fifo" << "is not a file of this user alone";
    QTest::newRow("a link") << "link" << "is a symbolic link";
    QTest::newRow("another user's file") << "other" << "is not a file of this user alone";
    QTest::newRow("writable by the group") << "group" << "is not a file of this user alone";
    // Neither opens: a socket never does, another user's file does not for a user without root's rights.
    QTest::newRow("another user's socket") << "socket" << "is not a file of this user alone";
    QTest::newRow("another user's file the user cannot read") << "unreadable" << "is not a file of this user alone";
}

// What a crash or another program left at the user's own key file is set
// aside, logged, and a new key made: the next request prints.
void TestLocalUsers::damagedKeyFileIsMadeAnew()
{
    QFETCH(QString, damage);
    QFETCH(QString, logged);
    QString strError;
    QVERIFY2(PrivateFiles::UseFolder(VogDB::DefaultFolder(), strError), qPrintable(strError));
    const QString strKeyFile = OwnKeyFile();
    QFile file(strKeyFile);
    PlantedSocket socket;
    if (damage == "empty" || damage == "garbage") {
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(damage == "garbage" ? QByteArray("\x89PNG\r\n\x1a\n 0xzz", 13) : QByteArray());
        file.close();
    } else if (damage == "folder") {
        QVERIFY(QDir().mkpath(strKeyFile));
    } else if (damage == "fifo") {
        QVERIFY2(PlantFifo(strKeyFile, ::geteuid(), strError), qPrintable(strError));
    } else if (damage == "link") {
        QVERIFY(QFile::link(QDir::temp().filePath(QStringLiteral("elsewhere")), strKeyFile));
    } else if (damage == "socket") {
        QVERIFY2(socket.Listen(strKeyFile, QByteArray(), false, strError), qPrintable(strError));
    } else {
        QVERIFY(WriteOwnKeyFile(0x5eed4321, damage == "group" ? 0620 : 0600));
        if (damage == "other" || damage == "unreadable")
            QVERIFY(ChownTo(strKeyFile, kOtherUser));
        // A group the other user is in: one that holds the user alone lets nobody in.
        if (damage == "group")
            QCOMPARE(::chown(QFile::encodeName(strKeyFile).constData(), static_cast<uid_t>(-1), kOtherUser), 0);
    }

    ServiceProcess service;
    const QStringList launcher = damage == "unreadable" ? WithoutRootsReading() : QStringList();
    QVERIFY2(service.Start(true, strError, QProcessEnvironment::systemEnvironment(), true, launcher),
             qPrintable(strError));
    const QString strProblem = PrintDoneProblem();
    QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem + QLatin1Char('\n') + service.Output()));
    QVERIFY2(service.Output().contains(logged) && service.Output().contains(QStringLiteral("it is kept as")),
             qPrintable(service.Output()));
    QCOMPARE(SetAsideKeyFiles().size(), 1);
    QVERIFY(KeyInOwnKeyFile() != IPC_PRIVATE);
    QCOMPARE(ModeOf(strKeyFile) & 07777, mode_t(0600));
    QVERIFY(S_ISREG(ModeOf(strKeyFile)));
}

void TestLocalUsers::storeOfOthersIsRefused_data()
{
    QTest::addColumn<bool>("folderOfOther");
    QTest::addColumn<QString>("plantedName");   // a file in the folder, open to all
    QTest::addColumn<bool>("plantedOfOther");
    QTest::addColumn<bool>("used");
    QTest::newRow("another user's folder and store") << true << "vogPrinter.db" << true << false;
    // What the user's own folder holds, it holds from a time it was open (a
    // folder found open now is set aside whole: tst_privatefolder).
    QTest::newRow("another user's store in the user's folder") << false << "vogPrinter.db" << true << false;
    QTest::newRow("another user's journal in the user's folder") << false << "vogPrinter.db-journal" << true << false;
    QTest::newRow("another user's write-ahead log in the user's folder") << false << "vogPrinter.db-wal" << true << false;
    QTest::newRow("the user's own store open to all") << false << "vogPrinter.db" << false << true;
}

// A home on a shared disk: another user made the store's folder or a file of
// it first, open to all, to receive the user's tasks. Such a store is
// refused, named in the log and the tray message, and gets nothing; a store
// of the user's own open to all is copied to a file of the user's alone.
void TestLocalUsers::storeOfOthersIsRefused()
{
    QFETCH(bool, folderOfOther);
    QFETCH(QString, plantedName);
    QFETCH(bool, plantedOfOther);
    QFETCH(bool, used);
    const QString strFolder = VogDB::DefaultFolder();
    const QString strPlanted = QDir(strFolder).filePath(plantedName);
    QVERIFY(QDir().mkpath(strFolder));
    if (plantedName == QLatin1String("vogPrinter.db") && !plantedOfOther) {
        VogDB db;   // a store of the user's, with its tables
        QVERIFY(db.Open(strPlanted));
    } else {
        QFile planted(strPlanted);
        QVERIFY(planted.open(QIODevice::WriteOnly));
        planted.write(kPlanted);
    }
    QVERIFY(::chmod(QFile::encodeName(strFolder).constData(), folderOfOther ? 0777 : 0700) == 0);
    QVERIFY(!folderOfOther || ChownTo(strFolder, kOtherUser));
    QVERIFY(::chmod(QFile::encodeName(strPlanted).constData(), 0666) == 0);
    QVERIFY(!plantedOfOther || ChownTo(strPlanted, kOtherUser));
    const QStringList before = QDir(strFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);

    ServiceProcess service;
    QString strError;
    QVERIFY2(service.Start(true, strError), qPrintable(strError));
    if (used) {
        const QString strProblem = PrintDoneProblem();
        QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem + QLatin1Char('\n') + service.Output()));
        QCOMPARE(ModeOf(strFolder) & 07777, mode_t(0700));
        QCOMPARE(ModeOf(strPlanted) & 07777, mode_t(0600));
        return;
    }
    for (int nRequest = 0; nRequest < 2; ++nRequest)
        QCOMPARE(Ask(kEndingPrint).value("code").toString(), QString("print_window_open_failed"));
    const QString strOutput = service.Output();
    const QString strTold = QStringLiteral("Tray message: 打印服务拒绝使用任务存储：");
    QVERIFY2(strOutput.count(strTold) == 1, qPrintable(strOutput));
    QVERIFY2(strOutput.contains(QStringLiteral("%1 belongs to another user (uid %2)")
                                    .arg(folderOfOther ? strFolder : strPlanted)
                                    .arg(kOtherUser)),
             qPrintable(strOutput));
    QFile planted(strPlanted);
    QVERIFY(planted.open(QIODevice::ReadOnly));
    QCOMPARE(planted.readAll(), kPlanted);
    // Beside the service's own lock and socket, nothing was added.
    QStringList after = QDir(strFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& strOwn : {QtSingleApplication::LockPathFor(QStringLiteral("vogServer")),
                                  QtSingleApplication::SocketPathFor(QStringLiteral("vogServer"))})
        after.removeAll(QFileInfo(strOwn).fileName());
    QCOMPARE(after, before);
}

void TestLocalUsers::socketOfOthersStopsNothing_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("ofOther");
    QTest::addColumn<bool>("greets");
    QTest::newRow("another user's socket at the old shared name") << "shared" << true << true;
    QTest::newRow("another user's socket at the user's own name") << "own" << true << true;
    QTest::newRow("a silent socket of the user's own") << "own" << false << false;
    QTest::newRow("a socket of the user's own that answers") << "own" << false << true;
}

// A socket at the single-instance name while no service holds the lock
// (another user's, one a crashed service left, one of another program) does
// not stop the service from starting: only the lock tells who runs.
void TestLocalUsers::socketOfOthersStopsNothing()
{
    QFETCH(QString, place);
    QFETCH(bool, ofOther);
    QFETCH(bool, greets);
    const QString strProgram = QStringLiteral("vogServer");
    QString strError;
    QVERIFY2(PrivateFiles::UseFolder(VogDB::DefaultFolder(), strError), qPrintable(strError));
    const QString strPath = place == QLatin1String("shared")
                                ? QDir::temp().filePath(QStringLiteral("%1-%2").arg(strProgram).arg(::geteuid()))
                                : QtSingleApplication::SocketPathFor(strProgram);
    PlantedSocket planted;
    QVERIFY2(planted.Listen(strPath, greets ? QByteArray("vogprint single instance vogServer\n") : QByteArray(),
                            !ofOther, strError),
             qPrintable(strError));

    ServiceProcess service;
    QVERIFY2(service.Start(true, strError), qPrintable(strError));
    const QString strProblem = PrintDoneProblem();
    QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem + QLatin1Char('\n') + service.Output()));

    // The service now holds the name: a second start ends at once.
    ServiceProcess second;
    QVERIFY2(second.Start(true, strError, QProcessEnvironment::systemEnvironment(), false), qPrintable(strError));
    QVERIFY2(second.WaitForOutput(QStringLiteral("already running"), 30000), qPrintable(second.Output()));
}

void TestLocalUsers::runtimeFolderOfOthersIsNotUsed_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("another user's, theirs alone") << 0700;
    QTest::newRow("another user's, open to all") << 0777;
}

// XDG_RUNTIME_DIR names a folder another user made: nothing is put there,
// the single-instance socket lies in the store's folder, and a second start
// still finds the first.
void TestLocalUsers::runtimeFolderOfOthersIsNotUsed()
{
    QFETCH(int, mode);
    QTemporaryDir runtime;
    QVERIFY2(runtime.isValid(), qPrintable(runtime.errorString()));
    QVERIFY(::chmod(QFile::encodeName(runtime.path()).constData(), static_cast<mode_t>(mode)) == 0);
    QVERIFY(ChownTo(runtime.path(), kOtherUser));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());

    ServiceProcess service;
    QString strError;
    QVERIFY2(service.Start(true, strError, environment), qPrintable(strError));
    const QString strProblem = PrintDoneProblem();
    QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem + QLatin1Char('\n') + service.Output()));
    const QString strSocket = QtSingleApplication::SocketPathFor(QStringLiteral("vogServer"));
    QVERIFY2(S_ISSOCK(ModeOf(strSocket)), qPrintable(strSocket));
    QCOMPARE(QDir(runtime.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden),
             QStringList());

    ServiceProcess second;
    QVERIFY2(second.Start(true, strError, environment, false), qPrintable(strError));
    QVERIFY2(second.WaitForOutput(QStringLiteral("already running"), 30000), qPrintable(second.Output()));
}

// Another user has made all the semaphore sets the system allows, and the
// user's own is gone (a reboot, a logout): the store goes on under SQLite's
// own locking, and the log and the tray say why, naming the limit. Once a set
// is free again the store is under the user's own semaphore again; when the
// sets are used up anew, the log and the tray say so anew.
void TestLocalUsers::usedUpSemaphoreSetsStopNoPrint()
{
    const QString kUnguarded = QStringLiteral("The task store goes on under SQLite's own locking");
    const QString kTold = QStringLiteral("Tray message: 系统的信号量集已用尽");
    UsedUpSemaphoreSets sets;
    QString strError;
    QVERIFY2(sets.UseUp(3, strError), qPrintable(strError));

    ServiceProcess service;
    QVERIFY2(service.Start(true, strError), qPrintable(strError));
    for (int nPrint = 0; nPrint < 2; ++nPrint) {
        const QString strProblem = PrintDoneProblem();
        QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem + QLatin1Char('\n') + service.Output()));
    }
    QString strOutput = service.Output();
    QVERIFY2(strOutput.contains(kUnguarded) && strOutput.contains(QStringLiteral("SEMMNI in /proc/sys/kernel/sem")),
             qPrintable(strOutput));
    QVERIFY2(strOutput.count(kTold) == 1, qPrintable(strOutput));

    sets.GiveOneBack();
    QString strProblem = PrintDoneProblem();
    QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem + QLatin1Char('\n') + service.Output()));
    QCOMPARE(SemaphoreOwner(KeyInOwnKeyFile()), long(::geteuid()));

    {
        // The user's own gone again, its set taken by the other user while
        // the service is held: running, it would make its own anew first.
        StoppedProcess held(static_cast<pid_t>(service.Pid()));
        RemoveSemaphore(KeyInOwnKeyFile());
        const int nTaken = sets.TakeWhatIsFree(strError);
        QVERIFY2(nTaken == 1, qPrintable(QStringLiteral("the other user took %1 sets %2").arg(nTaken).arg(strError)));
    }
    strProblem = PrintDoneProblem();
    QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem + QLatin1Char('\n') + service.Output()));
    QVERIFY2(service.WaitForOutput(kTold, 30000, 2), qPrintable(service.Output()));
}

QTEST_GUILESS_MAIN(TestLocalUsers)
#include "tst_localusers.moc"
