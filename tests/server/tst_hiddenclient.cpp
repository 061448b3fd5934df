// A print client that the kernel does not show to its own user: /proc is
// mounted with hidepid=2 and the client is installed execute-only (mode 0711),
// so it runs non-dumpable and its /proc entry is hidden from the user who
// runs service and client. The service keeps such a client's task while the
// client lives, and settles it once the client is gone.
//
// Runs as root in a mount and pid namespace of its own (PRIVATE_MOUNTS,
// PRIVATE_PID): it mounts a /proc of its own with hidepid=2, and runs copies of
// the built service and client as nobody in a folder of its own under /tmp,
// which nobody can reach wherever the build lies. It is the subreaper of the
// clients the service starts, so it can reap a killed one.

#include "CRequestInfo.h"
#include "FixtureServer.h"
#include "ProcessStat.h"
#include "enginetestutil.h"
#include "measuredrun.h"
#include "servicetestutil.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace VogTest;

namespace {

// A client prints in seconds, also on a machine busy with other tests.
const int kClientWaitMs = VogTest::SlowBuildMs(30000);
// Each status query judges the client anew: every one of these in a row must
// find the hidden client alive.
const int kWatchQueries = 16;

// The task's state and client as the store file holds them, read past the
// service's semaphore (the store is the user's, the test is root). Returns
// why the row could not be read; empty once it was.
QString ReadRow(const QString& strStore, const QString& strTaskId, int& nStatus, qint64& nPid, QString& strErrorDesc)
{
    nStatus = -1;
    nPid = 0;
    QString strWhyNot;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(strStore);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        QSqlQuery query(db);
        if (!db.open()) {
            strWhyNot = QStringLiteral("cannot open %1: %2").arg(strStore, db.lastError().text());
        } else if (!query.prepare(QStringLiteral("SELECT Status, pid, ErrorDesc FROM vog_printtask WHERE TaskUUID = ?"))) {
            strWhyNot = query.lastError().text();
        } else {
            query.addBindValue(strTaskId);
            if (!query.exec()) {
                strWhyNot = query.lastError().text();
            } else if (!query.next()) {
                strWhyNot = QStringLiteral("no row for the task");
            } else {
                nStatus = query.value(0).toInt();
                nPid = query.value(1).toLongLong();
                strErrorDesc = query.value(2).toString();
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    return strWhyNot;
}

// Whether the user can read the process's /proc entry.
bool UserSeesProcess(const OtherUser& user, qint64 nPid)
{
    QProcess cat;
    const QStringList launcher = AsUser(user);
    cat.start(launcher.first(), launcher.mid(1) << QStringLiteral("cat") << QStringLiteral("/proc/%1/stat").arg(nPid));
    return cat.waitForFinished() && cat.exitStatus() == QProcess::NormalExit && cat.exitCode() == 0;
}

}  // namespace

class TestHiddenClient : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void hiddenClientLivesUntilItIsGone();

private:
    QString Store() const { return m_pFolder->Home() + QStringLiteral("/.vogprint/vogPrinter.db"); }

    FixtureServer m_reports;
    ServiceProcess m_service;
    OtherUser m_user;
    std::unique_ptr<UserServiceFolder> m_pFolder;
};

void TestHiddenClient::initTestCase()
{
    QVERIFY(::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0);
    const passwd* pNobody = ::getpwnam("nobody");
    QVERIFY2(pNobody, "the user nobody is missing");
    m_user = {pNobody->pw_uid, pNobody->pw_gid};
    if (::mount("proc", "/proc", "proc", 0, "hidepid=2") != 0)
        QFAIL(qPrintable(QStringLiteral("cannot mount /proc with hidepid=2 (run as root, through run-isolated.sh): %1")
                             .arg(QString::fromLocal8Bit(std::strerror(errno)))));
    m_pFolder = std::make_unique<UserServiceFolder>(m_user);
    QString strError;
    QVERIFY2(m_pFolder->Make(strError), qPrintable(strError));

    QVERIFY2(m_reports.Start(strError), qPrintable(strError));
    QVERIFY2(m_reports.SetAnswer("/plain.vxr", FixtureAnswer::Json(EngineTest::Envelope(EngineTest::FixtureText("plain.vxr"))),
                                 strError),
             qPrintable(strError));
    QVERIFY2(m_reports.SetAnswer("/data.json", FixtureAnswer::Json(EngineTest::Envelope(EngineTest::FixtureText("data.json"))),
                                 strError),
             qPrintable(strError));

    // The programs are root's and the user's only to run; the client may not even be read.
    const QFile::Permissions runnable = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    QVERIFY2(m_pFolder->Place(QStringLiteral(VOG_SERVER_PROGRAM), QStringLiteral("vogServer"),
                              runnable | QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther,
                              strError),
             qPrintable(strError));
    QVERIFY2(m_pFolder->Place(QStringLiteral(VOG_PRINTER_PROGRAM), QStringLiteral("vogPrinter"),
                              runnable | QFile::ReadOwner | QFile::WriteOwner, strError),
             qPrintable(strError));
    QVERIFY2(m_service.StartProgram(m_pFolder->Bin() + QStringLiteral("/vogServer"), AsUser(m_user),
                                    m_pFolder->Environment(), strError),
             qPrintable(strError));
}

void TestHiddenClient::hiddenClientLivesUntilItIsGone()
{
    const RequestsFrom fromUser(m_user.uid);
    const QJsonObject request{{"mode", 1},
                              {"async", true},
                              {"fileTypeName", "vxr"},
                              {"templateUrl", QJsonObject{{"url", m_reports.Url("plain.vxr")}}},
                              {"dataUrl", QJsonObject{{"url", m_reports.Url("data.json")}}}};
    const QString strTaskId =
        Ask(QJsonDocument(request).toJson(QJsonDocument::Compact)).value("content").toObject().value("taskId").toString();
    QVERIFY2(!strTaskId.isEmpty(), qPrintable(m_service.Output()));

    // Painted and left open: the preview waits for its user.
    int nStatus = -1;
    qint64 nPid = 0;
    QString strErrorDesc;
    QString strWhyNot;
    const QDeadlineTimer deadline(kClientWaitMs);
    do {
        QThread::msleep(50);
        strWhyNot = ReadRow(Store(), strTaskId, nStatus, nPid, strErrorDesc);
    } while (nStatus != CRequestInfo::Printed && nStatus != CRequestInfo::Failed && !deadline.hasExpired());
    QVERIFY2(nStatus == CRequestInfo::Printed,
             qPrintable(QStringLiteral("the preview never painted: state %1, %2%3\nthe service wrote:\n%4")
                            .arg(nStatus)
                            .arg(strErrorDesc, strWhyNot.isEmpty() ? QString() : "; the row was not read: " + strWhyNot,
                                 m_service.Output())));
    QVERIFY2(!UserSeesProcess(m_user, nPid), "the client is not hidden from its user: the case is not made");

    for (int nQuery = 0; nQuery < kWatchQueries; ++nQuery)
        QCOMPARE(StatusCode(strTaskId), QString("waitting"));
    ReadRow(Store(), strTaskId, nStatus, nPid, strErrorDesc);
    QCOMPARE(nStatus, int(CRequestInfo::Printed));

    QVERIFY(KillClient(nPid));
    QVERIFY2(WaitUntilReaped(nPid, kClientWaitMs), "the killed client was not reaped");
    QCOMPARE(StatusCode(strTaskId), QString("print_exception"));
    ReadRow(Store(), strTaskId, nStatus, nPid, strErrorDesc);
    QCOMPARE(nStatus, int(CRequestInfo::Failed));
    QCOMPARE(strErrorDesc, QString("打印程序意外退出，任务未完成"));
}

QTEST_GUILESS_MAIN(TestHiddenClient)
#include "tst_hiddenclient.moc"
