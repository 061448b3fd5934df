// One print service per user, and one that uses nothing another user could
// have left or opened in its folder: a second start beside a first that is
// stopped, a ~/.vogprint found open to others (set aside whole, with what
// they left in it), a store others could read while another user holds it
// open and locked (copied to a file of the user's alone), and a home on a
// disk that keeps no modes. The real service with the stand-in client prints
// after each.
//
// Runs as root in a mount namespace of its own (PRIVATE_MOUNTS): the other
// user's part runs with that user's ids, and the home without modes is a
// bindfs mount.

#include "StoreSemaphore.h"
#include "VogDB.h"
#include "otheruser.h"
#include "servicetestutil.h"
#include "storedtask.h"
#include "testmounts.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace VogTest;

namespace {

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

// The folders ~/.vogprint was set aside as.
QStringList FoldersSetAside()
{
    return QDir::home().entryList({QStringLiteral(".vogprint.open-*")}, QDir::Dirs | QDir::Hidden);
}


}  // namespace

class TestOneService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void secondStartBesideStoppedServiceEnds();
    void openFolderIsSetAsideWhole_data();
    void openFolderIsSetAsideWhole();
    void storeOthersCouldReadIsCopied();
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

// A first service stopped (a debugger, Ctrl+Z) holds its place: a second
// start ends, and the first prints once it goes on.
void TestOneService::secondStartBesideStoppedServiceEnds()
{
    ServiceProcess first;
    QString strError;
    QVERIFY2(first.Start(true, strError), qPrintable(strError));
    QCOMPARE(::kill(pid_t(first.Pid()), SIGSTOP), 0);
    const auto goOn = qScopeGuard([&first] { ::kill(pid_t(first.Pid()), SIGCONT); });

    ServiceProcess second;
    QVERIFY2(second.Start(true, strError, QProcessEnvironment::systemEnvironment(), false), qPrintable(strError));
    const bool bEnded = second.WaitForOutput(QStringLiteral("already running"), 30000);
    QVERIFY2(bEnded, qPrintable(second.Output()));
    QTRY_VERIFY_WITH_TIMEOUT(!second.IsRunning(), 30000);
    QCOMPARE(::kill(pid_t(first.Pid()), SIGCONT), 0);
    const QString strProblem = PrintDoneProblem();
    QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem + QLatin1Char('\n') + first.Output()));
}

void TestOneService::openFolderIsSetAsideWhole_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<QString>("left");   // what another user left in the folder
    QTest::newRow("another user's write-ahead log") << 0777 << "vogPrinter.db-wal";
    QTest::newRow("another user's settings, linked from elsewhere") << 0777 << "VogServer.ini";
    QTest::newRow("the user's own folder open to the group only") << 0770 << "";
}

// ~/.vogprint found open to others: nothing in it is used, nor narrowed in
// place; it is kept whole beside, a fresh folder made, and the tray says
// once where the old one went. The next request prints.
void TestOneService::openFolderIsSetAsideWhole()
{
    QFETCH(int, folderMode);
    QFETCH(QString, left);
    QString strError;
    QVERIFY2(MakeStore(static_cast<mode_t>(folderMode), 0600, strError), qPrintable(strError));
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
    QVERIFY2(strOutput.count(kSetAsideTold) == 1 && strOutput.contains(strKept), qPrintable(strOutput));
    QCOMPARE(ModeOf(VogDB::DefaultFolder()) & 07777, mode_t(0700));
    QCOMPARE(ModeOf(strKept) & 07777, mode_t(folderMode));
    QVERIFY(QFile::exists(QDir(strKept).filePath(QStringLiteral("vogPrinter.db"))));
    if (!left.isEmpty()) {
        QVERIFY2(!QFile::exists(strLeft), qPrintable(strLeft));
        QCOMPARE(ContentOf(QDir(strKept).filePath(left)), leftContent);
    }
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

// A home on a disk that shows every file and folder open to all whatever
// chmod does: ownership alone decides there. Every print is done, nothing is
// set aside, and the log says once per program that the home cannot keep
// files private.
void TestOneService::homeWithoutModesPrints()
{
    const QString strSource = QDir::temp().filePath(QStringLiteral("home-source"));
    QVERIFY(QDir().mkpath(strSource));
    TestMounts mounts;
    QString strError;
    QVERIFY2(mounts.ModelessFolder(strSource, QDir::homePath(), strError), qPrintable(strError));
    const auto leaveEmpty = qScopeGuard([] { QDir(VogDB::DefaultFolder()).removeRecursively(); });

    ServiceProcess service;
    QVERIFY2(service.Start(true, strError), qPrintable(strError));
    const int kPrints = 5;
    for (int nPrint = 0; nPrint < kPrints; ++nPrint) {
        const QString strProblem = PrintDoneProblem();
        QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem + QLatin1Char('\n') + service.Output()));
    }
    QCOMPARE(ModeOf(VogDB::DefaultFolder()) & 0077, mode_t(0077));   // the disk shows it so, whatever was asked
    const QStringList all = QDir(VogDB::DefaultFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    QVERIFY2(all.filter(QStringLiteral("damaged")).isEmpty(), qPrintable(all.join(' ')));
    QVERIFY(FoldersSetAside().isEmpty());
    QVERIFY2(service.Output().contains(QStringLiteral("cannot keep files private")), qPrintable(service.Output()));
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
