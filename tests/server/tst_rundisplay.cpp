// scripts/run started without a display: the virtual X server it starts for
// the service admits the service's user alone (an authority cookie), so
// another user can neither list, see nor click the service's windows; what
// it keeps in the temporary folder is that user's alone, and goes with it.
// Ctrl+C in its terminal ends the service first, however long it takes, and
// the X server only after it.
//
// Runs as root: scripts/run runs the service as the user who called sudo,
// and the other user's client runs with that user's ids.

#include "ProcessStat.h"
#include "otheruser.h"
#include "servicetestutil.h"
#include "stoppedprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace VogTest;

namespace {

const int kWaitMs = 30000;
// How long a service slow to end is held after Ctrl+C: well past the two
// seconds a watching parent (runuser's) gives its program before it kills it.
const int kHeldEndingMs = 4000;
// How long a service given its stop takes at most to end, once it runs on.
const int kEndingMs = 10000;

// Whether an X client (xdpyinfo), run through the launcher, connects to the
// display with the authority file (none: with no cookie at all); what it said.
bool Connects(const QStringList& launcher, const QString& strDisplay, const QString& strAuthority, QString& strSaid)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("HOME"), QStringLiteral("/nonexistent"));
    environment.insert(QStringLiteral("DISPLAY"), strDisplay);
    if (!strAuthority.isEmpty())
        environment.insert(QStringLiteral("XAUTHORITY"), strAuthority);
    QProcess client;
    client.setProcessEnvironment(environment);
    client.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList command = launcher + QStringList{QStringLiteral("xdpyinfo")};
    client.start(command.first(), command.mid(1));
    const bool bEnded = client.waitForFinished(kWaitMs);
    strSaid = QString::fromLocal8Bit(client.readAll()).left(300);
    return bEnded && client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0;
}

// Owner and mode of each entry of the folder (the folder itself first) that
// is not of the user alone; empty when all are.
QStringList NotTheUsersAlone(const QString& strFolder, uid_t uid)
{
    QStringList wrong;
    QStringList paths{strFolder};
    for (const QString& strName : QDir(strFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
        paths << QDir(strFolder).filePath(strName);
    for (const QString& strPath : paths) {
        struct stat info {};
        if (::lstat(QFile::encodeName(strPath).constData(), &info) != 0 || info.st_uid != uid || (info.st_mode & 077))
            wrong << QStringLiteral("%1 (uid %2, mode %3)").arg(strPath).arg(info.st_uid).arg(info.st_mode & 07777, 0, 8);
    }
    return wrong;
}

// The inode at the path; 0 when there is nothing.
ino_t NodeOf(const QString& strPath)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(strPath).constData(), &info) == 0 ? info.st_ino : 0;
}

// The process of that name among the descendants of the process; 0 when none runs.
qint64 DescendantNamed(qint64 nAncestor, const QByteArray& name)
{
    QList<qint64> generation{nAncestor};
    while (!generation.isEmpty()) {
        QList<qint64> next;
        for (const qint64 nPid : generation) {
            for (const qint64 nChild : ChildrenOf(nPid)) {
                ProcessStat stat;
                if (ProcessStat::Read(nChild, stat) && stat.name == name)
                    return nChild;
                next << nChild;
            }
        }
        generation = next;
    }
    return 0;
}

// scripts/run as a terminal runs it; ended as Ctrl+C ends it, at the latest
// when the object goes.
class RunScript
{
public:
    ~RunScript()
    {
        if (m_process.state() != QProcess::NotRunning && !Interrupt())
            m_process.kill();   // the script only: run-isolated.sh names and ends what it left
    }

    // In a process group of its own, as a terminal runs a command.
    void Start(const QProcessEnvironment& environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("setsid"),
                        {QStringLiteral("bash"), QStringLiteral(VOG_SOURCE_DIR "/scripts/run")});
    }

    qint64 Pid() const { return m_process.processId(); }

    // Waits until the script or the service has said the text; false when it has not in time.
    bool WaitFor(const QByteArray& text)
    {
        QElapsedTimer waited;
        waited.start();
        while (!m_said.contains(text) && m_process.state() != QProcess::NotRunning && waited.elapsed() < kWaitMs) {
            m_process.waitForReadyRead(100);
            m_said += m_process.readAll();
        }
        return m_said.contains(text);
    }

    const QByteArray& Said() const { return m_said; }

    // All it said until now.
    const QByteArray& ReadSaid()
    {
        m_said += m_process.readAll();
        return m_said;
    }

    // Ctrl+C, which the terminal sends to every process of the command's
    // group; with bWait, whether the script ended.
    bool Interrupt(bool bWait = true)
    {
        return ::kill(-static_cast<pid_t>(m_process.processId()), SIGINT) == 0
               && (!bWait || m_process.waitForFinished(kWaitMs));
    }

    // Whether the script ended by then.
    bool WaitForEnd() { return m_process.waitForFinished(kWaitMs); }

private:
    QProcess m_process;
    QByteArray m_said;
};

}  // namespace

class TestRunDisplay : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void displayAdmitsTheUserAlone_data();
    void displayAdmitsTheUserAlone();
};

void TestRunDisplay::initTestCase()
{
    QVERIFY2(::geteuid() == 0, "scripts/run and another user's client need root (run through run-isolated.sh as root)");
}

void TestRunDisplay::displayAdmitsTheUserAlone_data()
{
    QTest::addColumn<QString>("sudoUser");   // empty: run by root itself
    QTest::newRow("run by root") << QString();
    QTest::newRow("run through sudo") << "nobody";
}

void TestRunDisplay::displayAdmitsTheUserAlone()
{
    QFETCH(QString, sudoUser);
    const passwd* pEntry = ::getpwnam(sudoUser.isEmpty() ? "root" : qPrintable(sudoUser));
    QVERIFY2(pEntry, "the user is missing");
    const OtherUser user{pEntry->pw_uid, pEntry->pw_gid};
    // The programs where the user may run them; scripts/run only checks that
    // the three are there and newer than their sources.
    UserServiceFolder folder(user);
    QString strError;
    QVERIFY2(folder.Make(strError), qPrintable(strError));
    QVERIFY2(folder.PlaceServiceWithStandIn(strError), qPrintable(strError));
    const QString strStandIn = folder.Bin() + QStringLiteral("/vogPrinter");
    QVERIFY2(folder.Place(strStandIn, QStringLiteral("vogTaskViewer"), QFile::permissions(strStandIn), strError),
             qPrintable(strError));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* szName : {"DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY", "SUDO_USER"})
        environment.remove(QString::fromLatin1(szName));
    if (!sudoUser.isEmpty())
        environment.insert(QStringLiteral("SUDO_USER"), sudoUser);
    environment.insert(QStringLiteral("BUILD_DIR"), QFileInfo(folder.Bin()).path());
    RunScript run;
    run.Start(environment);
    QVERIFY2(run.WaitFor("Listening on 127.0.0.1:20200."), run.Said().constData());
    const QRegularExpressionMatch started =
        QRegularExpression(QStringLiteral("started Xvfb on (:\\d+)(?:, for the holders of the cookie in (\\S+) alone)?"))
            .match(QString::fromLocal8Bit(run.Said()));
    QVERIFY2(started.hasMatch(), run.Said().constData());
    const QString strDisplay = started.captured(1);
    const QString strAuthority = started.captured(2);

    QString strSaid;
    const QStringList asUser = sudoUser.isEmpty() ? QStringList() : AsUser(user);
    QVERIFY2(Connects(asUser, strDisplay, strAuthority, strSaid), qPrintable("the user's own client: " + strSaid));
    // Knowing where the cookie lies is no help to another user.
    const QStringList asOther = AsUser(OtherUser{kOtherUser, kOtherUser});
    QVERIFY2(!Connects(asOther, strDisplay, strAuthority, strSaid), "another user's client connected");
    QVERIFY2(!Connects(asOther, strDisplay, QString(), strSaid), "another user's client connected without a cookie");
    QVERIFY2(!strAuthority.isEmpty(), run.Said().constData());
    const QString strKept = QFileInfo(strAuthority).path();
    QVERIFY2(strKept.startsWith(QStringLiteral("/tmp/")), qPrintable(strKept));
    const QStringList wrong = NotTheUsersAlone(strKept, user.uid);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));

    // Ended as Ctrl+C ends it, while the service is slow to end (held
    // stopped, as a debugger holds it): the service is neither killed nor
    // left without its X server until it has ended; then the X server goes,
    // and its folder with it. Another X server started meanwhile may take
    // the display's number.
    const QString strSocket = QStringLiteral("/tmp/.X11-unix/X") + strDisplay.mid(1);
    const ino_t socketNode = NodeOf(strSocket);
    QVERIFY2(socketNode != 0, qPrintable(strSocket + " is missing"));
    const qint64 nService = DescendantNamed(run.Pid(), "vogServer");
    const qint64 nXServer = DescendantNamed(run.Pid(), "Xvfb");
    QVERIFY2(nService != 0 && nXServer != 0, "the service or the X server does not run under scripts/run");
    StoppedProcess slowService(static_cast<pid_t>(nService));
    QVERIFY2(run.Interrupt(false), "Ctrl+C could not be sent");
    QElapsedTimer held;
    held.start();
    while (held.elapsed() < kHeldEndingMs) {
        const char serviceState = ProcessState(nService);
        if (serviceState != 'T')
            QFAIL(qPrintable(QStringLiteral("the service ran on or ended while it was held: "
                                            "state '%1' after %2 ms; scripts/run said: %3")
                                 .arg(QLatin1Char(serviceState ? serviceState : '-'))
                                 .arg(held.elapsed())
                                 .arg(QString::fromLocal8Bit(run.ReadSaid()))));
        const char xState = ProcessState(nXServer);
        QVERIFY2(xState != 0 && xState != 'Z' && NodeOf(strSocket) == socketNode,
                 "the X server ended before the service");
        QThread::msleep(50);
    }
    slowService.Continue();
    QVERIFY2(WaitUntilReaped(nService, kEndingMs), "the service did not end when scripts/run stopped it");
    QVERIFY2(run.WaitForEnd(), "scripts/run did not end");
    QVERIFY2(NodeOf(strSocket) != socketNode, "the X server still runs");
    QVERIFY2(!QFileInfo::exists(strKept), qPrintable(strKept + " is left"));
}

QTEST_GUILESS_MAIN(TestRunDisplay)
#include "tst_rundisplay.moc"
