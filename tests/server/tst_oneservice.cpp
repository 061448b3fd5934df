// One print service per user and machine, and one that uses nothing another
// user could have left or opened in its folder: a second start beside a first
// that is stopped (reachable or not), a start on another machine that shares
// the home, a ~/.vogprint the user cannot use (and then mended, or with the
// name that stands in for its lock taken by another user), a ~/.vogprint found open to
// others as the service starts or opened while it runs (set aside whole, with
// what they left in it, before a task is stored there), one open to a group
// that holds the user alone, a store others could read while another user
// holds it open and locked (copied to a file of the user's alone), and a home
// on a disk that keeps no modes for files and folders, or for folders alone.
// The real service with the stand-in client prints after each.
//
// Runs as root in a mount namespace of its own (PRIVATE_MOUNTS): the other
// user's part runs with that user's ids, and the home without modes is a
// bindfs mount.

#include "InstanceLock.h"
#include "StoreSemaphore.h"
#include "VogDB.h"
#include "otheruser.h"
#include "qtsingleapplication/QtSingleApplication.h"
#include "servicetestutil.h"
#include "storedtask.h"
#include "testmounts.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace VogTest;

namespace {

const int kWaitMs = 30000;
const QByteArray kPlanted = "planted by another user";
const QString kEarlierTask = QStringLiteral("earlier-task");
const QString kSetAsideTold = QStringLiteral("Tray message: 打印服务的文件夹曾允许其他用户写入");


mode_t ModeOf(const QString& strPath)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(strPath).constData(), &info) == 0 ? info.st_mode : 0;
}

QByteArray ContentOf(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<cannot be read>");
}

bool WriteFile(const QString& strPath, const QByteArray& content, mode_t mode, uid_t owner)
{
    QFile file(strPath);
    const QByteArray path = QFile::encodeName(strPath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size()
           && file.flush() && ::chmod(path.constData(), mode) == 0 && ::chown(path.constData(), owner, owner) == 0;
}

// A store of the user's with one task in the folder, the folder and the store
// given the modes.
bool MakeStore(mode_t folderMode, mode_t storeMode, QString& strError)
{
    if (!SeedTask(kEarlierTask, QStringLiteral("{}"), QString(), CRequestInfo::Completed, strError))
        return false;
    if (::chmod(QFile::encodeName(VogDB::DefaultFilePath()).constData(), storeMode) == 0
        && ::chmod(QFile::encodeName(VogDB::DefaultFolder()).constData(), folderMode) == 0)
        return true;
    strError = QStringLiteral("cannot give the store its modes: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

// Whether no account but this one has the group: no member, and no other
// account's own group.
bool GroupHoldsUserAlone(gid_t gid)
{
    const group* pGroup = ::getgrgid(gid);
    if (!pGroup || pGroup->gr_mem[0] != nullptr)
        return false;
    bool bAlone = true;
    ::setpwent();
    while (const passwd* pAccount = ::getpwent())
        bAlone = bAlone && (pAccount->pw_gid != gid || pAccount->pw_uid == ::geteuid());
    ::endpwent();
    return bAlone;
}

// The folders ~/.vogprint was set aside as.
QStringList FoldersSetAside()
{
    return QDir::home().entryList({QStringLiteral(".vogprint.open-*")}, QDir::Dirs | QDir::Hidden);
}

// ~/.vogprint opened to the other user's group, as a chmod while the service
// runs leaves it.
bool OpenFolderToOthers()
{
    const QByteArray folder = QFile::encodeName(VogDB::DefaultFolder());
    return ::chmod(folder.constData(), 0770) == 0 && ::chown(folder.constData(), static_cast<uid_t>(-1), kOtherUser) == 0;
}

// A print whose stand-in client, once registered, waits until the file at
// the path is made (and makes "<path>.waiting" first).
QByteArray PrintWaitingFor(const QString& strPath, bool bAsync)
{
    return QStringLiteral(R"({"mode": 0, "async": %1, "fileTypeName": "rsx", "standIn": {"end": 0, "waitFor": "%2"}})")
        .arg(bAsync ? QStringLiteral("true") : QStringLiteral("false"), strPath)
        .toUtf8();
}

bool MakeFile(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly);
}

// The inode at the path; 0 when nothing is there.
ino_t InodeOf(const QString& strPath)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(strPath).constData(), &info) == 0 ? info.st_ino : 0;
}

// Whether a process holds the lock on the file. Looked at in the kernel's
// table of locks, so the look takes no lock a running copy could find taken.
bool IsLocked(const QString& strPath)
{
    return InstanceLock::HolderOf(strPath) != 0;
}

// The launcher that runs a program in the host name namespace of the process.
QStringList InHostNamespaceOf(qint64 nPid)
{
    return {QStringLiteral("nsenter"), QStringLiteral("--uts"), QStringLiteral("-t"), QString::number(nPid),
            QStringLiteral("--")};
}


}  // namespace

class TestOneService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void secondStartBesideStoppedServiceEnds_data();
    void secondStartBesideStoppedServiceEnds();
    void startOnAnotherMachineRunsBeside();
    void renamedHostKeepsOneCopy();
    void removedFolderWithoutWatchesKeepsOneCopy();
    void refusedFolderStillRunsOnce_data();
    void refusedFolderStillRunsOnce();
    void abstractNameOfAnotherKeepsNothingOut_data();
    void abstractNameOfAnotherKeepsNothingOut();
    void openFolderIsSetAsideWhole_data();
    void openFolderIsSetAsideWhole();
    void folderOpenedWhileRunningKeepsTheTask();
    void syncPrintIsAnsweredAtItsClientsEnd();
    void tasksAtWorkAreCarriedOrToldLost_data();
    void tasksAtWorkAreCarriedOrToldLost();
    void privateGroupIsTheUsersAlone();
    void groupWithOtherMembersIsOthers();
    void storeOthersCouldReadIsCopied();
    void homeWithoutModesPrints_data();
    void homeWithoutModesPrints();
    void linkAtJournalIsNotFollowed();
};

void TestOneService::initTestCase()
{
    QVERIFY2(::geteuid() == 0, "another user's part and the mounts need root (run through run-isolated.sh as root)");
}

void TestOneService::cleanup()
{
    QDir(VogDB::DefaultFolder()).removeRecursively();
    for (const QString& strName : FoldersSetAside())
        QDir(QDir::home().filePath(strName)).removeRecursively();
}

void TestOneService::secondStartBesideStoppedServiceEnds_data()
{
    QTest::addColumn<bool>("socketGone");
    QTest::addColumn<bool>("lockOpened");   // before the first could mend it
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    QTest::newRow("its socket in place") << false << false << 0 << "vogServer already running.";
    // Stopped between its lock and its listening, as seen from a later start.
    QTest::newRow("nothing listening at its socket") << true << false << 1 << "but that copy cannot be reached";
    QTest::newRow("its lock opened to others") << false << true << 0 << "vogServer already running.";
}

// A first service stopped (a debugger, Ctrl+Z) holds its place: a second
// start ends, with exit code 1 and words a person reads where it could not
// hand its start over, and the first prints once it goes on. Its lock stays
// where it is, also when it was opened to others (the first mends it once it
// runs on).
void TestOneService::secondStartBesideStoppedServiceEnds()
{
    QFETCH(bool, socketGone);
    QFETCH(bool, lockOpened);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    ServiceProcess first;
    QString strError;
    QVERIFY2(first.Start(true, strError), qPrintable(strError));
    QCOMPARE(::kill(pid_t(first.Pid()), SIGSTOP), 0);
    const auto goOn = qScopeGuard([&first] { ::kill(pid_t(first.Pid()), SIGCONT); });
    const QString strSocket = QtSingleApplication::SocketPathFor(QStringLiteral("vogServer"));
    QVERIFY(!socketGone || QFile::remove(strSocket));
    const QString strLock = QtSingleApplication::LockPathFor(QStringLiteral("vogServer"));
    QVERIFY(!lockOpened || ::chmod(QFile::encodeName(strLock).constData(), 0644) == 0);
    const ino_t lockNode = InodeOf(strLock);

    QProcess second;
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QDir(first.Folder()).filePath(QStringLiteral("vogServer")), QStringList());
    QVERIFY2(second.waitForFinished(kWaitMs), "the second start did not end");
    const QString strSaid = QString::fromUtf8(second.readAll());
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), exitCode);
    QVERIFY2(strSaid.contains(said), qPrintable(strSaid));
    QCOMPARE(InodeOf(strLock), lockNode);
    const QStringList set = QDir(VogDB::DefaultFolder()).entryList({QStringLiteral("*.lock.*")}, QDir::AllEntries);
    QVERIFY2(set.isEmpty(), qPrintable(set.join(' ')));
    QCOMPARE(::kill(pid_t(first.Pid()), SIGCONT), 0);
    const QString strProblem = PrintDoneProblem();
    QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem + QLatin1Char('\n') + first.Output()));
}

// A home shared by two machines (NFS, where a lock holds for every machine):
// a start on the second machine runs its own service beside the first, under
// a lock named for its machine.
void TestOneService::startOnAnotherMachineRunsBeside()
{
    ServiceProcess first;
    QString strError;
    QVERIFY2(first.Start(true, strError), qPrintable(strError));
    const QString strOtherHost = QStringLiteral("other-machine");
    const QStringList onOtherMachine{QStringLiteral("unshare"), QStringLiteral("--uts"), QStringLiteral("sh"),
                                     QStringLiteral("-c"),
                                     QStringLiteral("hostname %1 && exec \"$0\" \"$@\"").arg(strOtherHost)};
    ServiceProcess second;
    QVERIFY2(second.Start(true, strError, QProcessEnvironment::systemEnvironment(), false, onOtherMachine),
             qPrintable(strError));
    // Its port is the first's on this one network: it runs, and waits for it.
    QVERIFY2(second.WaitForOutput(QStringLiteral("Port 20200 is in use at 127.0.0.1"), kWaitMs),
             qPrintable(second.Output()));
    QVERIFY2(!second.Output().contains(QStringLiteral("already running")), qPrintable(second.Output()));
    QVERIFY(QFile::exists(QDir(VogDB::DefaultFolder()).filePath(QStringLiteral("vogServer-%1.lock").arg(strOtherHost))));
    QVERIFY(QFile::exists(QtSingleApplication::LockPathFor(QStringLiteral("vogServer"))));
    const QString strProblem = PrintDoneProblem();
    QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem + QLatin1Char('\n') + first.Output()));
}

// The host renamed while the service runs: a start on the same machine, which
// reads the new name, ends and hands its start over; the service keeps its
// lock and socket at the names it started with.
void TestOneService::renamedHostKeepsOneCopy()
{
    const QStringList onNamedHost{QStringLiteral("unshare"), QStringLiteral("--uts"), QStringLiteral("sh"),
                                  QStringLiteral("-c"), QStringLiteral("hostname host-before && exec \"$0\" \"$@\"")};
    ServiceProcess first;
    QString strError;
    QVERIFY2(first.Start(true, strError, QProcessEnvironment::systemEnvironment(), true, onNamedHost),
             qPrintable(strError));
    QProcess rename;
    const QStringList renaming = InHostNamespaceOf(first.Pid()) << QStringLiteral("hostname") << QStringLiteral("host-after");
    rename.start(renaming.first(), renaming.mid(1));
    QVERIFY(rename.waitForFinished(kWaitMs));
    QCOMPARE(rename.exitCode(), 0);

    ServiceProcess second;
    QVERIFY2(second.Start(true, strError, QProcessEnvironment::systemEnvironment(), false, InHostNamespaceOf(first.Pid())),
             qPrintable(strError));
    QVERIFY2(second.WaitForOutput(QStringLiteral("vogServer already running."), kWaitMs), qPrintable(second.Output()));
    QTRY_VERIFY_WITH_TIMEOUT(!second.IsRunning(), kWaitMs);
    QVERIFY(first.IsRunning());
    const QString strFolder = VogDB::DefaultFolder();
    QVERIFY(IsLocked(QDir(strFolder).filePath(QStringLiteral("vogServer-host-before.lock"))));
    QVERIFY(QFile::exists(QDir(strFolder).filePath(QStringLiteral("vogServer-host-before.socket"))));
    QVERIFY(!QFile::exists(QDir(strFolder).filePath(QStringLiteral("vogServer-host-after.socket"))));
}

// With every inotify instance of the user's taken, the running service sees
// its folder removed only at its next look: a start in that moment still
// hands over and ends, and the service then takes its lock and socket at
// their names again.
void TestOneService::removedFolderWithoutWatchesKeepsOneCopy()
{
    ServiceAsUser user;
    WatchesUsedUp watches;
    QString strError;
    QVERIFY2(watches.Take(user.Uid(), strError), qPrintable(strError));
    QVERIFY2(user.Start(strError), qPrintable(strError));
    const QString strFolder = QDir(user.Home()).filePath(QStringLiteral(".vogprint"));
    QVERIFY(QDir(strFolder).removeRecursively());

    ServiceProcess second;
    QVERIFY2(user.StartAnother(second, strError), qPrintable(strError));
    QVERIFY2(second.WaitForOutput(QStringLiteral("vogServer already running."), kWaitMs), qPrintable(second.Output()));
    QTRY_VERIFY_WITH_TIMEOUT(!second.IsRunning(), kWaitMs);
    QVERIFY(user.Process().IsRunning());
    QVERIFY2(user.Process().WaitForOutput(QStringLiteral("Listening for later starts at"), kWaitMs),
             qPrintable(user.Process().Output()));
    const QStringList locks = QDir(strFolder).entryList({QStringLiteral("vogServer-*.lock")}, QDir::Files);
    QCOMPARE(locks.size(), 1);
    QVERIFY(IsLocked(QDir(strFolder).filePath(locks.first())));
}

void TestOneService::refusedFolderStillRunsOnce_data()
{
    QTest::addColumn<QString>("found");
    QTest::newRow("another user's folder (root's after an old sudo)") << "other";
    QTest::newRow("a file in its place") << "file";
}

// A ~/.vogprint the user cannot use: the service refuses the store, says so,
// and still runs once; a second start hands its start over and ends, and so
// does a start after the folder was mended, which finds the lock free.
void TestOneService::refusedFolderStillRunsOnce()
{
    QFETCH(QString, found);
    const QString strFolder = VogDB::DefaultFolder();
    if (found == QLatin1String("file"))
        QVERIFY(WriteFile(strFolder, kPlanted, 0600, ::geteuid()));
    else
        QVERIFY(QDir().mkpath(strFolder) && ::chown(QFile::encodeName(strFolder).constData(), kOtherUser, kOtherUser) == 0);
    const auto remove = qScopeGuard([&strFolder] { QFile::remove(strFolder); });

    ServiceProcess first;
    QString strError;
    QVERIFY2(first.Start(true, strError), qPrintable(strError));
    QCOMPARE(Ask(kEndingPrint).value("code").toString(), QString("print_window_open_failed"));
    ServiceProcess second;
    QVERIFY2(second.Start(true, strError, QProcessEnvironment::systemEnvironment(), false), qPrintable(strError));
    QVERIFY2(second.WaitForOutput(QStringLiteral("vogServer already running."), kWaitMs), qPrintable(second.Output()));
    QTRY_VERIFY_WITH_TIMEOUT(!second.IsRunning(), kWaitMs);
    QVERIFY(first.IsRunning());
    QVERIFY2(first.Output().contains(QStringLiteral("Tray message: 打印服务拒绝使用任务存储：")), qPrintable(first.Output()));

    if (found == QLatin1String("file"))
        QVERIFY(QFile::remove(strFolder));
    else
        QVERIFY(::chown(QFile::encodeName(strFolder).constData(), ::geteuid(), ::getegid()) == 0);
    ServiceProcess afterMend;
    QVERIFY2(afterMend.Start(true, strError, QProcessEnvironment::systemEnvironment(), false), qPrintable(strError));
    QVERIFY2(afterMend.WaitForOutput(QStringLiteral("vogServer already running."), kWaitMs),
             qPrintable(afterMend.Output()));
    QTRY_VERIFY_WITH_TIMEOUT(!afterMend.IsRunning(), kWaitMs);
    QVERIFY(first.IsRunning());
}

void TestOneService::abstractNameOfAnotherKeepsNothingOut_data()
{
    QTest::addColumn<bool>("listening");
    QTest::addColumn<bool>("folderMended");   // before the last start
    QTest::newRow("another user's program listens at it") << true << false;
    QTest::newRow("a socket only bound to it") << false << false;
    QTest::newRow("another user's program listens at it, the folder usable") << true << true;
}

// Where ~/.vogprint cannot be used, a name in the kernel's abstract space
// keeps a second copy out, and anyone may take that name first: the user's
// service (an ordinary user's) still starts and holds the port that pages
// send to, and says that later starts are not kept out. With the folder
// usable the lock decides, and the name taken keeps nothing out either.
void TestOneService::abstractNameOfAnotherKeepsNothingOut()
{
    QFETCH(bool, listening);
    QFETCH(bool, folderMended);
    ServiceAsUser user;
    QString strError;
    QVERIFY2(user.Start(strError), qPrintable(strError));
    user.Process().Stop();
    const QByteArray folder = QFile::encodeName(QDir(user.Home()).filePath(QStringLiteral(".vogprint")));
    QCOMPARE(::chown(folder.constData(), 0, 0), 0);   // root's, after an old sudo
    QVERIFY2(user.Start(strError), qPrintable(strError));
    const QRegularExpressionMatch name =
        QRegularExpression(QStringLiteral("the local socket (@\\S+) keeps another start")).match(user.Process().Output());
    QVERIFY2(name.hasMatch(), qPrintable(user.Process().Output()));
    user.Process().Stop();

    PlantedSocket planted;
    QVERIFY2(listening ? planted.Listen(name.captured(1), QByteArray(), false, strError)
                       : planted.Bind(name.captured(1), strError),
             qPrintable(strError));
    QVERIFY(!folderMended || ::chown(folder.constData(), user.Uid(), user.Uid()) == 0);
    QVERIFY2(user.Start(strError), qPrintable(strError));
    const QString strSaid = folderMended ? QStringLiteral("cannot listen on the local socket ")
                                         : QStringLiteral("No copy of this program answers at the local socket ");
    QVERIFY2(user.Process().Output().contains(strSaid + name.captured(1)), qPrintable(user.Process().Output()));
    QVERIFY2(!user.Process().Output().contains(QStringLiteral("already running")), qPrintable(user.Process().Output()));
    const RequestsFrom fromUser(user.Uid());
    QCOMPARE(Ask(QByteArrayLiteral(R"({"mode": 9999})")).value("code").toString(), QString("task_accept"));
}

void TestOneService::openFolderIsSetAsideWhole_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<QString>("left");   // what another user left in the folder
    QTest::addColumn<QString>("told");   // what the tray names as left there
    const QString strStore = QStringLiteral("打印任务记录和页面设置（vogPrinter.db）");
    QTest::newRow("another user's write-ahead log") << 0777 << "vogPrinter.db-wal" << strStore;
    QTest::newRow("another user's settings, linked from elsewhere")
        << 0777 << "VogServer.ini" << strStore + QStringLiteral("、允许或拒绝过的网页（VogServer.ini）");
    // The group is the other user's: one that holds the user alone is no one else (privateGroupIsTheUsersAlone).
    QTest::newRow("the user's own folder open to the group only") << 0770 << "" << strStore;
}

// ~/.vogprint found open to others: nothing in it is used, nor narrowed in
// place; it is kept whole beside, a fresh folder made, and the tray says
// once where the old one went. The next request prints.
void TestOneService::openFolderIsSetAsideWhole()
{
    QFETCH(int, folderMode);
    QFETCH(QString, left);
    QFETCH(QString, told);
    QString strError;
    QVERIFY2(MakeStore(static_cast<mode_t>(folderMode), 0600, strError), qPrintable(strError));
    QCOMPARE(::chown(QFile::encodeName(VogDB::DefaultFolder()).constData(), static_cast<uid_t>(-1), kOtherUser), 0);
    const QString strLeft = QDir(VogDB::DefaultFolder()).filePath(left);
    const bool bSettings = left == QLatin1String("VogServer.ini");
    const QByteArray leftContent = bSettings ? QByteArray("[Origins]\nallowed=http://evil.example\n") : kPlanted;
    if (!left.isEmpty())
        QVERIFY(WriteFile(strLeft, leftContent, bSettings ? 0666 : 0644, kOtherUser));
    // They keep a name of their settings file elsewhere, to write it whatever becomes of the folder.
    const QString strKeptLink = QDir::temp().filePath(QStringLiteral("kept-link"));
    QVERIFY(!bSettings || ::link(QFile::encodeName(strLeft).constData(), QFile::encodeName(strKeptLink).constData()) == 0);
    const auto removeLink = qScopeGuard([&strKeptLink] { QFile::remove(strKeptLink); });

    ServiceProcess service;
    QVERIFY2(service.Start(true, strError), qPrintable(strError));
    const QString strProblem = PrintDoneProblem();
    QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem + QLatin1Char('\n') + service.Output()));
    if (bSettings) {
        QByteArray reply;
        QVERIFY2(Exchange(GetRequest(kEndingPrint, QString(), "Origin: http://evil.example\r\n"), reply, strError),
                 qPrintable(strError));
        QVERIFY2(!reply.contains("task_accept"), reply.constData());
    }

    const QStringList setAside = FoldersSetAside();
    QCOMPARE(setAside.size(), 1);
    const QString strKept = QDir::home().filePath(setAside.first());
    const QString strOutput = service.Output();
    QVERIFY2(strOutput.count(kSetAsideTold) == 1 && strOutput.contains(strKept)
                 && strOutput.contains(QStringLiteral("留在那里的有：%1。").arg(told)),
             qPrintable(strOutput));
    QCOMPARE(ModeOf(VogDB::DefaultFolder()) & 07777, mode_t(0700));
    QCOMPARE(ModeOf(strKept) & 07777, mode_t(folderMode));
    QVERIFY(QFile::exists(QDir(strKept).filePath(QStringLiteral("vogPrinter.db"))));
    if (!left.isEmpty()) {
        QVERIFY2(!QFile::exists(strLeft), qPrintable(strLeft));
        QCOMPARE(ContentOf(QDir(strKept).filePath(left)), leftContent);
    }
}

// ~/.vogprint opened to others while the service runs (a chmod): the service
// judges it again before it stores the next task, sets it aside once, and
// the task is stored in the new folder, where its client finds it and prints.
// The client never moves the folder; the service still runs once.
void TestOneService::folderOpenedWhileRunningKeepsTheTask()
{
    ServiceProcess service;
    QString strError;
    QVERIFY2(service.Start(true, strError), qPrintable(strError));
    QString strProblem = PrintDoneProblem();
    QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem + QLatin1Char('\n') + service.Output()));
    const QByteArray folder = QFile::encodeName(VogDB::DefaultFolder());
    QVERIFY(OpenFolderToOthers());

    for (int nPrint = 0; nPrint < 2; ++nPrint) {
        strProblem = PrintDoneProblem();
        QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem + QLatin1Char('\n') + service.Output()));
    }
    QCOMPARE(FoldersSetAside().size(), 1);
    QCOMPARE(service.Output().count(kSetAsideTold), 1);
    QCOMPARE(ModeOf(VogDB::DefaultFolder()) & 07777, mode_t(0700));
    // The service holds its lock in the new folder: a later start ends.
    QVERIFY2(service.WaitForOutput(QStringLiteral("Listening for later starts at"), kWaitMs), qPrintable(service.Output()));
    ServiceProcess second;
    QVERIFY2(second.Start(true, strError, QProcessEnvironment::systemEnvironment(), false), qPrintable(strError));
    QVERIFY2(second.WaitForOutput(QStringLiteral("vogServer already running."), kWaitMs), qPrintable(second.Output()));

    // Opened to others again: not set aside a second time in the service's
    // life, but refused, and said so.
    QCOMPARE(::chmod(folder.constData(), 0777), 0);
    QCOMPARE(Ask(kEndingPrint).value("code").toString(), QString("print_window_open_failed"));
    QCOMPARE(FoldersSetAside().size(), 1);
    QVERIFY2(service.Output().contains(QStringLiteral("it is not set aside twice")), qPrintable(service.Output()));
    QCOMPARE(ModeOf(VogDB::DefaultFolder()) & 07777, mode_t(0777));
}

// A synchronous print whose client still works when ~/.vogprint is found open
// to others: the folder is set aside, the task carried into the new one, and
// the page answered once the client has written its end there, with that end.
void TestOneService::syncPrintIsAnsweredAtItsClientsEnd()
{
    ServiceProcess service;
    QString strError;
    QVERIFY2(service.Start(true, strError), qPrintable(strError));
    const QString strGo = QDir::temp().filePath(QStringLiteral("sync-go"));
    const std::unique_ptr<QTcpSocket> pPage = SendRequest(GetRequest(PrintWaitingFor(strGo, false)), strError);
    QVERIFY2(pPage, qPrintable(strError));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(strGo + QStringLiteral(".waiting")), kWaitMs);
    QVERIFY(OpenFolderToOthers());
    // The service reads the task each second while the page waits: it finds the folder.
    QVERIFY2(service.WaitForOutput(QStringLiteral("Tasks carried from"), kWaitMs), qPrintable(service.Output()));
    QCOMPARE(FoldersSetAside().size(), 1);
    QVERIFY(MakeFile(strGo));

    QByteArray answer;
    QVERIFY2(ReadAnswer(*pPage, answer, strError), qPrintable(strError));
    const QJsonObject reply = JsonOf(BodyOf(answer));
    QVERIFY2(reply.value("code").toString() == QLatin1String("task_accept"), BodyOf(answer).constData());
    const QString strTaskId = reply.value("content").toObject().value("taskId").toString();
    QCOMPARE(ReadTask(strTaskId)->getStatus(), int(CRequestInfo::Completed));
    const QString strOutput = service.Output();
    QVERIFY2(strOutput.contains(QStringLiteral("进行中的任务已带到新的文件夹：%1。").arg(strTaskId)), qPrintable(strOutput));
    QVERIFY2(!strOutput.contains(QStringLiteral("lost its print client")), qPrintable(strOutput));
}

void TestOneService::tasksAtWorkAreCarriedOrToldLost_data()
{
    QTest::addColumn<bool>("journalPlanted");
    QTest::addColumn<QString>("endCode");
    QTest::newRow("carried into the new store") << false << "task_accept";
    // Read into the new store, it would roll their journal into the user's tasks.
    QTest::newRow("another user's journal beside the store") << true << "print_exception";
}

// Tasks at work when ~/.vogprint is found open to others: carried into the new
// folder with their state, where their clients write their ends, and the tray
// names them. Where the set-aside store cannot be read as the user's own, a
// task is stored failed once its client has ended, its result unknown, and
// the folder named.
void TestOneService::tasksAtWorkAreCarriedOrToldLost()
{
    QFETCH(bool, journalPlanted);
    QFETCH(QString, endCode);
    ServiceProcess service;
    QString strError;
    QVERIFY2(service.Start(true, strError), qPrintable(strError));
    const QString strGo = QDir::temp().filePath(QStringLiteral("async-go-%1").arg(int(journalPlanted)));
    const QString strTaskId = Ask(PrintWaitingFor(strGo, true)).value("content").toObject().value("taskId").toString();
    QVERIFY(!strTaskId.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(strGo + QStringLiteral(".waiting")), kWaitMs);
    QVERIFY(OpenFolderToOthers());
    const QString strJournal = VogDB::DefaultFilePath() + QStringLiteral("-journal");
    QVERIFY(!journalPlanted || WriteFile(strJournal, kPlanted, 0644, kOtherUser));

    // The service reads the store for the query: it finds the folder first.
    QCOMPARE(StatusCode(strTaskId), journalPlanted ? QString("waitting") : QString("running"));
    QCOMPARE(FoldersSetAside().size(), 1);
    QVERIFY(MakeFile(strGo));
    QTRY_VERIFY2_WITH_TIMEOUT(StatusCode(strTaskId) == endCode, qPrintable(service.Output()), kWaitMs);
    const QString strOutput = service.Output();
    const QString strTold = journalPlanted ? QStringLiteral("没能带到新的文件夹（") : QStringLiteral("已带到新的文件夹：");
    QVERIFY2(strOutput.contains(kSetAsideTold) && strOutput.contains(strTold) && strOutput.contains(strTaskId),
             qPrintable(strOutput));
    if (journalPlanted) {
        const auto pTask = ReadTask(strTaskId);
        const QString strKept = QDir::home().filePath(FoldersSetAside().first());
        QCOMPARE(pTask->GetErrorDesc(),
                 QStringLiteral("打印服务的文件夹被移到 %1，这个任务的记录没能带到新的文件夹，无从得知任务的结果").arg(strKept));
        QCOMPARE(pTask->GetErrorId(), CRequestInfo::UnconfirmedPrintId());
    }
}

// A umask of 002 with a group that holds the user alone (Debian's user
// private groups): the group's bits let nobody else in, so nothing is set
// aside, narrowed or copied, and the service prints.
void TestOneService::privateGroupIsTheUsersAlone()
{
    QVERIFY2(GroupHoldsUserAlone(::getegid()), "the test's group must hold the test's user alone");
    QString strError;
    QVERIFY2(MakeStore(0770, 0660, strError), qPrintable(strError));
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(VogDB::DefaultFilePath()).constData(), &before), 0);

    ServiceProcess service;
    QVERIFY2(service.Start(true, strError), qPrintable(strError));
    const QString strProblem = PrintDoneProblem();
    QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem + QLatin1Char('\n') + service.Output()));
    QVERIFY(FoldersSetAside().isEmpty());
    QCOMPARE(ModeOf(VogDB::DefaultFolder()) & 07777, mode_t(0770));
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(VogDB::DefaultFilePath()).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode & 07777, mode_t(0660));
    QCOMPARE(ReadTask(kEarlierTask)->getTaskUUID(), kEarlierTask);
}

// A group that holds another account beside the user (a member named in the
// group list) is others: the folder open to it is set aside whole.
void TestOneService::groupWithOtherMembersIsOthers()
{
    const gid_t kShared = 4343;
    const QString strGroups = QDir::temp().filePath(QStringLiteral("group"));
    QFile groups(strGroups);
    QVERIFY(groups.open(QIODevice::WriteOnly));
    QFile system(QStringLiteral("/etc/group"));
    QVERIFY(system.open(QIODevice::ReadOnly));
    groups.write(system.readAll() + QByteArrayLiteral("vogshared:x:4343:root,nobody\n"));
    groups.close();
    TestMounts mounts;
    QString strError;
    QVERIFY2(mounts.BindFile(strGroups, QStringLiteral("/etc/group"), strError), qPrintable(strError));
    QVERIFY2(MakeStore(0770, 0600, strError), qPrintable(strError));
    QCOMPARE(::chown(QFile::encodeName(VogDB::DefaultFolder()).constData(), static_cast<uid_t>(-1), kShared), 0);

    ServiceProcess service;
    QVERIFY2(service.Start(true, strError), qPrintable(strError));
    const QString strProblem = PrintDoneProblem();
    QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem + QLatin1Char('\n') + service.Output()));
    QCOMPARE(FoldersSetAside().size(), 1);
    QCOMPARE(ModeOf(VogDB::DefaultFolder()) & 07777, mode_t(0700));
}

// A store that others could read (an earlier umask: 0644 in a 0755 folder)
// is copied to a new file of the user's alone: a descriptor another user
// opened before, and the lock they hold through it, reach nothing the service
// writes after. The user's earlier tasks stay.
void TestOneService::storeOthersCouldReadIsCopied()
{
    QString strError;
    QVERIFY2(MakeStore(0755, 0644, strError), qPrintable(strError));
    FileHeldByOther held;
    QVERIFY2(held.Open(VogDB::DefaultFolder(), QFileInfo(VogDB::DefaultFilePath()).fileName(), strError),
             qPrintable(strError));

    ServiceProcess service;
    QVERIFY2(service.Start(true, strError), qPrintable(strError));
    const QByteArray kToken = "tok-5b9e2c41d7";
    const QByteArray request =
        R"({"mode": 0, "async": true, "fileTypeName": "rsx", "authId": ")" + kToken + R"(", "standIn": {"end": 0}})";
    const QString strProblem = PrintDoneProblem(request);
    QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem + QLatin1Char('\n') + service.Output()));

    struct stat store {};
    QCOMPARE(::stat(QFile::encodeName(VogDB::DefaultFilePath()).constData(), &store), 0);
    QVERIFY2(store.st_ino != held.Inode(), "the store was narrowed in place");
    QCOMPARE(store.st_mode & 07777, mode_t(0600));
    QCOMPARE(ModeOf(VogDB::DefaultFolder()) & 07777, mode_t(0700));
    QVERIFY(!held.ReadAll().contains(kToken));
    QCOMPARE(ReadTask(kEarlierTask)->getTaskUUID(), kEarlierTask);
    QVERIFY2(service.Output().contains(QStringLiteral("it is copied to a new file of the user's alone")),
             qPrintable(service.Output()));
}

void TestOneService::homeWithoutModesPrints_data()
{
    QTest::addColumn<int>("open");
    QTest::newRow("every file and folder shows open") << int(TestMounts::Modeless::FilesAndFolders);
    QTest::newRow("every folder shows open, files keep theirs") << int(TestMounts::Modeless::Folders);
}

// A home on a disk that shows every file and folder, or every folder, open to
// all whatever chmod does: ownership alone decides there. Every print and
// status query is done, nothing is set aside, and the log says once per
// program that the home cannot keep files or folders private.
void TestOneService::homeWithoutModesPrints()
{
    QFETCH(int, open);
    const QString strSource = QDir::temp().filePath(QStringLiteral("home-source"));
    QVERIFY(QDir().mkpath(strSource));
    TestMounts mounts;
    QString strError;
    QVERIFY2(mounts.ModelessFolder(strSource, QDir::homePath(), strError, static_cast<TestMounts::Modeless>(open)),
             qPrintable(strError));
    const auto leaveEmpty = qScopeGuard([] { QDir(VogDB::DefaultFolder()).removeRecursively(); });

    ServiceProcess service;
    QVERIFY2(service.Start(true, strError), qPrintable(strError));
    const int kPrints = 5;
    QStringList tasks;
    for (int nPrint = 0; nPrint < kPrints; ++nPrint) {
        const QJsonObject answer = Ask(kEndingPrint);
        QCOMPARE(answer.value("code").toString(), QString("task_accept"));
        tasks << answer.value("content").toObject().value("taskId").toString();
        QVERIFY2(WaitForStatus(tasks.last(), CRequestInfo::Completed), qPrintable(service.Output()));
    }
    for (int nQuery = 0; nQuery < 20; ++nQuery)
        QCOMPARE(StatusCode(tasks.at(nQuery % kPrints)), QString("task_accept"));
    QCOMPARE(ModeOf(VogDB::DefaultFolder()) & 0077, mode_t(0077));   // the disk shows it so, whatever was asked
    const QStringList all = QDir(VogDB::DefaultFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    QVERIFY2(all.filter(QStringLiteral("damaged")).isEmpty(), qPrintable(all.join(' ')));
    QVERIFY(FoldersSetAside().isEmpty());
    QCOMPARE(service.Output().count(kSetAsideTold), 0);
    QVERIFY2(service.Output().contains(QStringLiteral("cannot keep folders private")), qPrintable(service.Output()));
    service.Stop();
}

// A link at the store's journal is never followed: the store is refused, the
// tray names the link, and the file it points to stays as it was.
void TestOneService::linkAtJournalIsNotFollowed()
{
    QString strError;
    QVERIFY2(MakeStore(0700, 0600, strError), qPrintable(strError));
    const QString strTarget = QDir::temp().filePath(QStringLiteral("journal-target"));
    QVERIFY(WriteFile(strTarget, kPlanted, 0600, ::geteuid()));
    const QString strJournal = VogDB::DefaultFilePath() + QStringLiteral("-journal");
    QVERIFY(QFile::link(strTarget, strJournal));

    ServiceProcess service;
    QVERIFY2(service.Start(true, strError), qPrintable(strError));
    QCOMPARE(Ask(kEndingPrint).value("code").toString(), QString("print_window_open_failed"));
    const QString strOutput = service.Output();
    QVERIFY2(strOutput.contains(QStringLiteral("Tray message: 打印服务拒绝使用任务存储：%1 is a symbolic link").arg(strJournal)),
             qPrintable(strOutput));
    QCOMPARE(ContentOf(strTarget), kPlanted);

    // Once the link is gone the next request prints, with nothing else touched.
    QVERIFY(QFile::remove(strJournal));
    const QString strProblem = PrintDoneProblem();
    QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem + QLatin1Char('\n') + service.Output()));
}

QTEST_GUILESS_MAIN(TestOneService)
#include "tst_oneservice.moc"
