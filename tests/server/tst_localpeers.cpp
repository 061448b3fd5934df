// Another local user on the service's port 127.0.0.1:20200. A program of
// theirs that holds the port before the service gets what pages send: the
// service names its user in the log and the tray, and listens once the port
// is free. A program of theirs that connects to the user's service is refused
// before anything it sends is read, and nothing of it is stored or shown; the
// user's own programs are served as before.
//
// Runs as root: the other user's sockets are made with that user's ids, so
// the kernel's socket table names them as theirs.

#include "VogDB.h"
#include "otheruser.h"
#include "servicetestutil.h"

#include <QDir>
#include <QTcpServer>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

using namespace VogTest;

namespace {

// Long enough for the service's second try at the port (every 5 s).
const int kWaitMs = 30000;

// How many task rows the user's store holds; -1 when it cannot be read.
int StoredTasks()
{
    VogDB db;
    QVector<std::shared_ptr<CRequestInfo>> tasks;
    return db.Open() && db.ReadRequestInfo(tasks, QString(), {}) ? tasks.size() : -1;
}

QString NameOf(uid_t uid)
{
    const passwd* pEntry = ::getpwuid(uid);
    return pEntry ? QString::fromLocal8Bit(pEntry->pw_name) : QString();
}

}  // namespace

class TestLocalPeers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void holderOfPortIsNamed_data();
    void holderOfPortIsNamed();
    void requestsOfOthersAreRefused_data();
    void requestsOfOthersAreRefused();
};

void TestLocalPeers::initTestCase()
{
    QVERIFY2(::geteuid() == 0, "another user's sockets need root (run through run-isolated.sh as root)");
}

// Each case starts from a home without a store.
void TestLocalPeers::cleanup()
{
    QDir(VogDB::DefaultFolder()).removeRecursively();
}

void TestLocalPeers::holderOfPortIsNamed_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<uint>("holder");
    QTest::addColumn<QString>("named");   // empty: the user's own program, named as before
    const QString strNobody = NameOf(65534);
    QTest::newRow("another user on 127.0.0.1") << "127.0.0.1" << uint(kOtherUser) << "uid 4242";
    QTest::newRow("another user on every IPv4 address") << "0.0.0.0" << uint(kOtherUser) << "uid 4242";
    QTest::newRow("a user of the system on every address")
        << "::" << 65534U << (strNobody.isEmpty() ? QStringLiteral("uid 65534") : "uid 65534, " + strNobody);
    QTest::newRow("the user's own program") << "127.0.0.1" << uint(::geteuid()) << QString();
}

// A program holds the port as the service starts: the log names its user at
// each try, the tray once, when it is another user; the service listens and
// prints as soon as the port is free.
void TestLocalPeers::holderOfPortIsNamed()
{
    QFETCH(QString, address);
    QFETCH(uint, holder);
    QFETCH(QString, named);
    QString strError;
    const int fd = ListenAs(holder, address, 20200, strError);
    QVERIFY2(fd >= 0, qPrintable(strError));
    QTcpServer held;
    QVERIFY2(held.setSocketDescriptor(fd), qPrintable(held.errorString()));

    ServiceProcess service;
    QVERIFY2(service.Start(true, strError, QProcessEnvironment::systemEnvironment(), false), qPrintable(strError));
    const QString strLogged = named.isEmpty()
        ? QStringLiteral("Port 20200 is in use; trying again in 5 s.")
        : QStringLiteral("Port 20200 is in use by a program of another user (%1)").arg(named);
    // Two tries: the tray tells once for the holder, however often the log does.
    QTRY_VERIFY2_WITH_TIMEOUT(service.Output().count(strLogged) >= 2, qPrintable(service.Output()), kWaitMs);
    const QString strTold = QStringLiteral("Tray message: 端口 20200 被其他用户（%1）的程序占用").arg(named);
    QCOMPARE(service.Output().count(QStringLiteral("Tray message: 端口 20200")), named.isEmpty() ? 0 : 1);
    QVERIFY2(named.isEmpty() || service.Output().contains(strTold), qPrintable(service.Output()));

    held.close();
    QVERIFY2(service.WaitForOutput(QStringLiteral("Listening on 127.0.0.1:20200."), kWaitMs),
             qPrintable(service.Output()));
    const QString strProblem = PrintDoneProblem();
    QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem + QLatin1Char('\n') + service.Output()));
}

void TestLocalPeers::requestsOfOthersAreRefused_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("domain");   // of the other user's socket, and of the user's own after it
    const QByteArray preview =
        R"({"mode": 1, "fileTypeName": "rsx", "title": "示例订单清单 请致电 400-000-0000", "standIn": {"end": 0}})";
    QTest::newRow("a print") << GetRequest(kEndingPrint) << int(AF_INET);
    QTest::newRow("a print from an IPv6 socket") << GetRequest(kEndingPrint) << int(AF_INET6);
    QTest::newRow("a preview titled as they choose, as a form") << PostRequest(preview) << int(AF_INET);
    QTest::newRow("a new batch id, which tells whether the user prints")
        << GetRequest(R"({"mode": 100})") << int(AF_INET);
    QTest::newRow("a preflight") << QByteArray("OPTIONS / HTTP/1.1\r\nHost: 127.0.0.1:20200\r\n\r\n") << int(AF_INET);
}

// Another user's program asks the user's service: it gets a refusal naming
// why, the log says so, and the store gets nothing; the user's own program
// prints after it, over the same kind of socket.
void TestLocalPeers::requestsOfOthersAreRefused()
{
    QFETCH(QByteArray, request);
    QFETCH(int, domain);
    ServiceProcess service;
    QString strError;
    QVERIFY2(service.Start(true, strError), qPrintable(strError));

    QByteArray answer;
    {
        const RequestsFrom fromOther(kOtherUser, domain);
        QVERIFY2(Exchange(request, answer, strError), qPrintable(strError));
    }
    const QString strRefusal = QStringLiteral("The print service serves only the user it runs for; this request "
                                              "comes from a program of another user (uid 4242)");
    const QJsonObject json = JsonOf(BodyOf(answer));
    QCOMPARE(json.value("code").toString(), QString("param_invalid"));
    QCOMPARE(json.value("msg").toString(), strRefusal);
    QVERIFY2(service.WaitForOutput(QStringLiteral("Request refused: ") + strRefusal, kWaitMs),
             qPrintable(service.Output()));

    const RequestsFrom fromUser(::geteuid(), domain);
    const QString strProblem = PrintDoneProblem();
    QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem + QLatin1Char('\n') + service.Output()));
    QCOMPARE(StoredTasks(), 1);
}

QTEST_GUILESS_MAIN(TestLocalPeers)
#include "tst_localpeers.moc"
