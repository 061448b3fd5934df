// Another local user on the service's port 20200, at either loopback
// address: a web page's "localhost" may go to 127.0.0.1 or to [::1]. A
// program of theirs that holds the port at either, listening or only bound,
// would get what pages send: the service names its user in the log and the
// tray, and listens there once the port is free. A program of theirs (root's
// among them) that connects to the user's service is refused, with the
// reason, once its request's head has come; nothing of it is stored; the
// user's own programs are served, whichever address they call. Whose program
// sent a request is also known where a sandbox refuses netlink (read from
// /proc/net/tcp), and where nothing tells it every request is refused and
// the tray says so once.
//
// Runs as root: the other user's sockets are made with that user's ids, and
// the service that checks senders runs as a user of the test's own (not root,
// so that a rule letting root's programs in would show).

#include "otheruser.h"
#include "servicetestutil.h"

#include <QDir>
#include <QTcpServer>
#include <QtTest>

#include <csignal>
#include <poll.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

using namespace VogTest;

namespace {

// Long enough for the service's second try at the port (every 5 s).
const int kWaitMs = 30000;
// How long the other user waits, after the service logged their refusal,
// for an answer they have not asked for yet.
const int kUnaskedAnswerMs = 500;

QString NameOf(uid_t uid)
{
    const passwd* pEntry = ::getpwuid(uid);
    return pEntry ? QString::fromLocal8Bit(pEntry->pw_name) : QString();
}

// Whether the kernel lists sockets that are bound and do not listen (Linux 6.8 on).
bool KernelListsBoundSockets()
{
    utsname name{};
    if (::uname(&name) != 0)
        return false;
    const QList<QByteArray> version = QByteArray(name.release).split('.');
    const int nMajor = version.value(0).toInt();
    return nMajor > 6 || (nMajor == 6 && version.value(1).toInt() >= 8);
}

// The refusal of a request sent by a program of the uid.
QString RefusalOf(uid_t uid)
{
    return QStringLiteral("The print service serves only the user it runs for; this request comes from a program "
                          "of another user (uid %1)")
        .arg(uid);
}

const QString kUnknownSender =
    QStringLiteral("The print service serves only the user it runs for, and cannot tell whose program sent this "
                   "request: ");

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
    void refusalWaitsForTheHead();
    void senderThatClosedFirstIsRefused();
    void sendersAreKnownInASandbox_data();
    void sendersAreKnownInASandbox();
};

void TestLocalPeers::initTestCase()
{
    QVERIFY2(::geteuid() == 0, "another user's sockets need root (run through run-isolated.sh as root)");
    QTcpServer probe;
    QVERIFY2(probe.listen(QHostAddress::LocalHostIPv6), "the test's network has no IPv6 loopback ([::1])");
}

// Each case starts from a home without a store.
void TestLocalPeers::cleanup()
{
    QDir(QDir::home().filePath(QStringLiteral(".vogprint"))).removeRecursively();
}

void TestLocalPeers::holderOfPortIsNamed_data()
{
    QTest::addColumn<QString>("address");    // where the holder holds the port
    QTest::addColumn<int>("hold");
    QTest::addColumn<uint>("holder");
    QTest::addColumn<QStringList>("taken");  // the service's addresses it keeps the service off
    QTest::addColumn<QString>("named");      // empty: the user's own program, named as before
    const QString strNobody = NameOf(65534);
    const QString strOther = QStringLiteral("uid 4242");
    const int nListen = int(Hold::Listen);
    const int nBind = int(Hold::Bind);
    const QStringList kFour{QStringLiteral("127.0.0.1")};
    const QStringList kSix{QStringLiteral("[::1]")};
    // First: a socket that only binds cannot bind beside the closed
    // connections (TIME_WAIT) the later cases leave on the port; the first
    // of all prints nothing, as a print leaves them on its address.
    QTest::newRow("another user's connection from 127.0.0.1 port 20200")
        << "127.0.0.1" << int(Hold::Connect) << uint(kOtherUser) << kFour << strOther;
    QTest::newRow("another user's socket bound to [::1], not listening")
        << "::1" << nBind << uint(kOtherUser) << kSix << strOther;
    QTest::newRow("another user's socket bound to 127.0.0.1, not listening")
        << "127.0.0.1" << nBind << uint(kOtherUser) << kFour << strOther;
    QTest::newRow("another user on 127.0.0.1") << "127.0.0.1" << nListen << uint(kOtherUser) << kFour << strOther;
    QTest::newRow("another user on every IPv4 address") << "0.0.0.0" << nListen << uint(kOtherUser) << kFour << strOther;
    QTest::newRow("a user of the system on every address")
        << "::" << nListen << 65534U << (kFour + kSix)
        << (strNobody.isEmpty() ? QStringLiteral("uid 65534") : "uid 65534, " + strNobody);
    QTest::newRow("another user on [::1]") << "::1" << nListen << uint(kOtherUser) << kSix << strOther;
    QTest::newRow("another user on every IPv6 address alone")
        << "::" << int(Hold::ListenIPv6Only) << uint(kOtherUser) << kSix << strOther;
    QTest::newRow("the user's own program on [::1]") << "::1" << nListen << uint(::geteuid()) << kSix << QString();
}

// A program holds the port at an address as the service starts: the log
// names its user at each try, the tray once, when it is another user; the
// service listens there, and prints to it, as soon as the port is free.
void TestLocalPeers::holderOfPortIsNamed()
{
    QFETCH(QString, address);
    QFETCH(int, hold);
    QFETCH(uint, holder);
    QFETCH(QStringList, taken);
    QFETCH(QString, named);
    QString strError;
    int fd = ListenAs(holder, address, 20200, strError, static_cast<Hold>(hold));
    QVERIFY2(fd >= 0, qPrintable(strError));
    const auto release = qScopeGuard([&fd] {
        if (fd >= 0)
            ::close(fd);
    });

    ServiceProcess service;
    QVERIFY2(service.Start(true, strError, QProcessEnvironment::systemEnvironment(), false), qPrintable(strError));
    const bool bNamed = !named.isEmpty() && (hold != int(Hold::Bind) || KernelListsBoundSockets());
    for (const QString& strTaken : qAsConst(taken)) {
        QString strLogged = QStringLiteral("Port 20200 is in use at %1; trying again in 5 s.").arg(strTaken);
        if (bNamed)
            strLogged = QStringLiteral("Port 20200 is in use at %1 by a program of another user (%2)").arg(strTaken, named);
        else if (!named.isEmpty())
            strLogged = QStringLiteral("Port 20200 is in use at %1 (whose program holds it is unknown").arg(strTaken);
        // Two tries: the tray tells once for the holder, however often the log does.
        QTRY_VERIFY2_WITH_TIMEOUT(service.Output().count(strLogged) >= 2, qPrintable(service.Output()), kWaitMs);
        const QString strTold = QStringLiteral("Tray message: 端口 20200 在 %1 被其他用户（%2）的程序占用").arg(strTaken, named);
        QCOMPARE(service.Output().count(strTold), bNamed ? 1 : 0);
    }
    QCOMPARE(service.Output().count(QStringLiteral("Tray message: 端口 20200")), bNamed ? taken.size() : 0);

    ::close(fd);
    fd = -1;
    for (const QString& strTaken : qAsConst(taken)) {
        QVERIFY2(service.WaitForOutput(QStringLiteral("Listening on %1:20200.").arg(strTaken), kWaitMs),
                 qPrintable(service.Output()));
        if (hold == int(Hold::Connect))
            continue;
        const RequestsFrom fromUser(::geteuid(), strTaken == QLatin1String("[::1]") ? QStringLiteral("::1") : strTaken);
        const QString strProblem = PrintDoneProblem();
        QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem + QLatin1Char('\n') + service.Output()));
    }
}

void TestLocalPeers::requestsOfOthersAreRefused_data()
{
    QTest::addColumn<uint>("sender");
    QTest::addColumn<QString>("address");   // where the sender calls, and the user after them
    QTest::addColumn<QByteArray>("request");
    const QByteArray preview =
        R"({"mode": 1, "fileTypeName": "rsx", "title": "示例订单清单 请致电 400-000-0000", "standIn": {"end": 0}})";
    const uint root = 0;
    QTest::newRow("another user's print") << uint(kOtherUser) << "127.0.0.1" << GetRequest(kEndingPrint);
    QTest::newRow("root's print") << root << "127.0.0.1" << GetRequest(kEndingPrint);
    QTest::newRow("root's print from an IPv6 socket") << root << "::ffff:127.0.0.1" << GetRequest(kEndingPrint);
    QTest::newRow("another user's print to [::1]") << uint(kOtherUser) << "::1" << GetRequest(kEndingPrint);
    QTest::newRow("root's preview titled as they choose, as a form, to [::1]") << root << "::1" << PostRequest(preview);
    QTest::newRow("another user's form of 4 MiB")
        << uint(kOtherUser) << "127.0.0.1"
        << PostRequest(R"({"mode": 0, "fileTypeName": "rsx", "title": ")" + QByteArray(4 << 20, 'x') + "\"}");
    QTest::newRow("a new batch id, which tells whether the user prints")
        << uint(kOtherUser) << "127.0.0.1" << GetRequest(R"({"mode": 100})");
    QTest::newRow("root's preflight") << root << "::1"
                                      << QByteArray("OPTIONS / HTTP/1.1\r\nHost: 127.0.0.1:20200\r\n\r\n");
}

// Another user's program asks the user's service: it gets a refusal naming
// why, the log says so, and the store gets nothing; the user's own program
// prints after it, at the same address.
void TestLocalPeers::requestsOfOthersAreRefused()
{
    QFETCH(uint, sender);
    QFETCH(QString, address);
    QFETCH(QByteArray, request);
    ServiceAsUser user;
    QString strError;
    QVERIFY2(user.Start(strError), qPrintable(strError));

    QByteArray answer;
    {
        const RequestsFrom fromOther(sender, address);
        QVERIFY2(Exchange(request, answer, strError), qPrintable(strError));
    }
    const QJsonObject json = JsonOf(BodyOf(answer));
    QCOMPARE(json.value("code").toString(), QString("param_invalid"));
    QCOMPARE(json.value("msg").toString(), RefusalOf(sender));
    ServiceProcess& service = user.Process();
    QVERIFY2(service.WaitForOutput(QStringLiteral("Request refused: ") + RefusalOf(sender), kWaitMs),
             qPrintable(service.Output()));

    const RequestsFrom fromUser(user.Uid(), address);
    const QString strProblem = PrintDoneProblem(kEndingPrint, DoneSeen::ByStatusQuery);
    QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem + QLatin1Char('\n') + service.Output()));
    QCOMPARE(user.StoredTasks(), 1);
}

// A refusal is written once the request's head has come, not as the
// connection is taken: a sender still writing its request would otherwise
// meet a closed connection (a reset) instead of the reason.
void TestLocalPeers::refusalWaitsForTheHead()
{
    ServiceAsUser user;
    QString strError;
    QVERIFY2(user.Start(strError), qPrintable(strError));
    ServiceProcess& service = user.Process();
    const RequestsFrom fromOther(kOtherUser);
    const std::unique_ptr<QTcpSocket> pSocket = SendRequest(QByteArray(), strError);
    QVERIFY2(pSocket, qPrintable(strError));
    QVERIFY2(service.WaitForOutput(QStringLiteral("Request refused: ") + RefusalOf(kOtherUser), kWaitMs),
             qPrintable(service.Output()));
    pollfd unasked{static_cast<int>(pSocket->socketDescriptor()), POLLIN, 0};
    QVERIFY2(::poll(&unasked, 1, kUnaskedAnswerMs) == 0, "the refusal came before the request");

    pSocket->write(PostRequest(kEndingPrint));
    QByteArray answer;
    QVERIFY2(ReadAnswer(*pSocket, answer, strError), qPrintable(strError));
    QCOMPARE(JsonOf(BodyOf(answer)).value("msg").toString(), RefusalOf(kOtherUser));
}

// The user's own program sends a print and closes its end before the service
// looks its owner up (the service stopped meanwhile): an end no program holds
// names nobody, so the request is refused and nothing is stored.
void TestLocalPeers::senderThatClosedFirstIsRefused()
{
    ServiceAsUser user;
    QString strError;
    QVERIFY2(user.Start(strError), qPrintable(strError));
    ServiceProcess& service = user.Process();
    QCOMPARE(::kill(pid_t(service.Pid()), SIGSTOP), 0);
    const auto goOn = qScopeGuard([&service] { ::kill(pid_t(service.Pid()), SIGCONT); });
    {
        const RequestsFrom fromUser(user.Uid());
        const std::unique_ptr<QTcpSocket> pSocket = SendRequest(GetRequest(kEndingPrint), strError);
        QVERIFY2(pSocket, qPrintable(strError));
        pSocket->close();
    }
    QCOMPARE(::kill(pid_t(service.Pid()), SIGCONT), 0);
    QVERIFY2(service.WaitForOutput(QStringLiteral("Request refused: ") + kUnknownSender, kWaitMs)
                 && service.Output().contains(QStringLiteral("has closed its end")),
             qPrintable(service.Output()));
    QCOMPARE(user.StoredTasks(), 0);

    const RequestsFrom fromUser(user.Uid());
    const QString strProblem = PrintDoneProblem(kEndingPrint, DoneSeen::ByStatusQuery);
    QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem + QLatin1Char('\n') + service.Output()));
}

void TestLocalPeers::sendersAreKnownInASandbox_data()
{
    QTest::addColumn<QStringList>("denied");   // the sandbox's options
    QTest::addColumn<bool>("known");
    QTest::newRow("netlink refused: /proc/net/tcp tells") << QStringList{"--no-netlink"} << true;
    QTest::newRow("nothing tells") << QStringList{"--no-netlink", "--no-net-tables"} << false;
}

// A sandbox refuses the service netlink: whose program sent a request is read
// from /proc/net/tcp and tcp6, so the user prints and another user is
// refused. Where neither can be read, every request is refused with the
// reason, and the tray says so once.
void TestLocalPeers::sendersAreKnownInASandbox()
{
    QFETCH(QStringList, denied);
    QFETCH(bool, known);
    ServiceAsUser user;
    QString strError;
    QVERIFY2(user.Start(strError, QStringList{QStringLiteral(VOG_SANDBOXED_PROGRAM)} + denied + QStringList{"--"}),
             qPrintable(strError));
    ServiceProcess& service = user.Process();
    for (const QString& strAddress : {QStringLiteral("127.0.0.1"), QStringLiteral("::1")}) {
        QByteArray answer;
        {
            const RequestsFrom fromOther(kOtherUser, strAddress);
            QVERIFY2(Exchange(GetRequest(kEndingPrint), answer, strError), qPrintable(strError));
        }
        const QString strMessage = JsonOf(BodyOf(answer)).value("msg").toString();
        QVERIFY2(known ? strMessage == RefusalOf(kOtherUser) : strMessage.startsWith(kUnknownSender),
                 qPrintable(strMessage));

        const RequestsFrom fromUser(user.Uid(), strAddress);
        if (known) {
            const QString strProblem = PrintDoneProblem(kEndingPrint, DoneSeen::ByStatusQuery);
            QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem + QLatin1Char('\n') + service.Output()));
        } else {
            QVERIFY2(Ask(kEndingPrint).value("msg").toString().startsWith(kUnknownSender), qPrintable(service.Output()));
        }
    }
    QCOMPARE(user.StoredTasks(), known ? 2 : 0);
    const QString strOutput = service.Output();
    QCOMPARE(strOutput.count(QStringLiteral("Tray message: 打印服务无法查明请求来自哪个用户的程序")), known ? 0 : 1);
}

QTEST_GUILESS_MAIN(TestLocalPeers)
#include "tst_localpeers.moc"
