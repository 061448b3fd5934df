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
// the tray says so once. Another user's connections cost the service next to
// nothing: reset ones are refused as gone, idle ones and endless heads wait
// for their refusal only up to a bound and never in the request budget. An
// address missing at the start ([::1] with IPv6 off) is tried again as a
// taken one is, and a connection its program closed that keeps the port is
// named with who holds its other end, from netlink and from /proc/net alike.
//
// Runs as root: the other user's sockets are made with that user's ids, and
// the service that checks senders runs as a user of the test's own (not root,
// so that a rule letting root's programs in would show).

#include "otheruser.h"
#include "servicetestutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

using namespace VogTest;

namespace {

const int kWaitMs = 30000;
// The service's tries at a port taken, as the tests set them.
const QByteArray kQuickRetry = "[Limits]\nlistenRetryMs=100\n";
const QString kRetryText = QStringLiteral("trying again in 0.1 s.");
// How many refusals may wait for their head at once (CPendingRefusals).
const int kPendingRefusals = 32;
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

// The lines of the service's log that hold the text.
QStringList LinesWith(const QString& strOutput, const QString& strText)
{
    QStringList lines;
    for (const QString& strLine : strOutput.split(QLatin1Char('\n'))) {
        if (strLine.contains(strText))
            lines << strLine.trimmed();
    }
    return lines;
}

// How many of the sockets the service has answered or closed by now.
int CountAnswered(const std::vector<std::unique_ptr<QTcpSocket>>& sockets)
{
    int nAnswered = 0;
    for (const auto& pSocket : sockets) {
        pollfd readable{static_cast<int>(pSocket->socketDescriptor()), POLLIN, 0};
        nAnswered += ::poll(&readable, 1, 0) == 1 ? 1 : 0;
    }
    return nAnswered;
}

// A network namespace of the test's own with its loopback up, while it lives:
// what a case leaves there (its closed connections waiting out their end on
// port 20200, IPv6 turned off) stays there. The service started meanwhile
// runs in it.
class OwnNetwork
{
public:
    OwnNetwork()
        : m_previous(::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC))
    {
        m_bEntered = m_previous >= 0 && ::unshare(CLONE_NEWNET) == 0
                     && QProcess::execute(QStringLiteral("ip"), {"link", "set", "lo", "up"}) == 0;
    }
    ~OwnNetwork()
    {
        if (m_previous >= 0) {
            ::setns(m_previous, CLONE_NEWNET);
            ::close(m_previous);
        }
    }
    OwnNetwork(const OwnNetwork&) = delete;
    OwnNetwork& operator=(const OwnNetwork&) = delete;
    bool Entered() const { return m_bEntered; }

private:
    int m_previous;
    bool m_bEntered = false;
};

// IPv6 on the loopback turned off while it lives; On() turns it back on.
class IPv6LoopbackOff
{
public:
    IPv6LoopbackOff() { m_bOff = Write("1"); }
    ~IPv6LoopbackOff() { On(); }
    IPv6LoopbackOff(const IPv6LoopbackOff&) = delete;
    IPv6LoopbackOff& operator=(const IPv6LoopbackOff&) = delete;
    bool IsOff() const { return m_bOff; }
    bool On() { return Write("0"); }

private:
    static bool Write(const QByteArray& value)
    {
        QFile setting(QStringLiteral("/proc/sys/net/ipv6/conf/lo/disable_ipv6"));
        return setting.open(QIODevice::WriteOnly) && setting.write(value) == value.size() && setting.flush();
    }
    bool m_bOff = false;
};

// One row of /proc/net/tcp or tcp6 as the kernel writes it.
QByteArray TableRow(const QByteArray& local, const QByteArray& remote, int nState, uint uid, quint64 nInode)
{
    return "   0: " + local + ' ' + remote + ' ' + QByteArray::number(nState, 16).rightJustified(2, '0').toUpper()
           + " 00000000:00000000 00:00000000 00000000 " + QByteArray::number(uid).rightJustified(5, ' ')
           + "        0 " + QByteArray::number(nInode) + " 1 0000000000000000 100 0 0 10 0\n";
}

// Starts the user's service with at most nDescriptors open descriptors and a
// request deadline beyond the test: whatever waits for its head waits
// throughout.
bool StartWithFewDescriptors(ServiceAsUser& user, int nDescriptors, QString& strError)
{
    return user.WriteSettings("[Limits]\nrequestDeadlineMs=600000\n", strError)
           && user.Start(strError, {QStringLiteral("prlimit"), QStringLiteral("--nofile=%1").arg(nDescriptors),
                                    QStringLiteral("--")});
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
    void senderThatClosedFirstIsRefused_data();
    void senderThatClosedFirstIsRefused();
    void sendersAreKnownInASandbox_data();
    void sendersAreKnownInASandbox();
    void resetsOfOthersAreRefusedAsGone();
    void idleConnectionsOfOthersAreBounded();
    void acceptingWaitsWhileTheDescriptorsAreUsed();
    void unfinishedHeadsOfOthersTakeNoBudget();
    void missingAddressIsTriedAgain();
    void closedConnectionOnThePortIsNamed();
    void holderFromListedTables_data();
    void holderFromListedTables();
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
    // A socket that only binds cannot bind beside closed connections
    // (TIME_WAIT) on the port: each case has a network of its own.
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
    // Each case on a port no other left its closed connections on.
    const OwnNetwork network;
    QVERIFY2(network.Entered(), "cannot make a network namespace of the test's own");
    QString strError;
    int fd = ListenAs(holder, address, 20200, strError, static_cast<Hold>(hold));
    QVERIFY2(fd >= 0, qPrintable(strError));
    const auto release = qScopeGuard([&fd] {
        if (fd >= 0)
            ::close(fd);
    });

    WriteServiceSettings(kQuickRetry);
    ServiceProcess service;
    QVERIFY2(service.Start(true, strError, QProcessEnvironment::systemEnvironment(), false), qPrintable(strError));
    const bool bNamed = !named.isEmpty() && (hold != int(Hold::Bind) || KernelListsBoundSockets());
    for (const QString& strTaken : qAsConst(taken)) {
        QString strLogged = QStringLiteral("Port 20200 is in use at %1; %2").arg(strTaken, kRetryText);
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

void TestLocalPeers::senderThatClosedFirstIsRefused_data()
{
    QTest::addColumn<QStringList>("sandbox");
    QTest::newRow("netlink tells") << QStringList();
    QTest::newRow("netlink refused: /proc/net/tcp tells")
        << QStringList{QStringLiteral(VOG_SANDBOXED_PROGRAM), "--no-netlink", "--"};
}

// The user's own program sends a print and closes its end before the service
// looks its owner up (the service stopped meanwhile): an end no program holds
// names nobody (the kernel lists it as root's), so the request is refused as
// one whose sender closed, and nothing is stored.
void TestLocalPeers::senderThatClosedFirstIsRefused()
{
    QFETCH(QStringList, sandbox);
    ServiceAsUser user;
    QString strError;
    QVERIFY2(user.Start(strError, sandbox), qPrintable(strError));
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
    QVERIFY2(service.WaitForOutput(QStringLiteral("Request refused: "), kWaitMs), qPrintable(service.Output()));
    const QString strRefused = LinesWith(service.Output(), QStringLiteral("Request refused: ")).first();
    QVERIFY2(strRefused.contains(kUnknownSender) && strRefused.endsWith(QStringLiteral("has closed its end")),
             qPrintable(strRefused));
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
    // An IPv6 socket speaking IPv4 is listed in tcp6, with the address mapped.
    const QStringList addresses{QStringLiteral("127.0.0.1"), QStringLiteral("::1"), QStringLiteral("::ffff:127.0.0.1")};
    for (const QString& strAddress : addresses) {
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
    QCOMPARE(user.StoredTasks(), known ? int(addresses.size()) : 0);
    const QString strOutput = service.Output();
    QCOMPARE(strOutput.count(QStringLiteral("Tray message: 打印服务无法查明请求来自哪个用户的程序")), known ? 0 : 1);
}

// Another user's program connects and resets at once, again and again (a
// reset leaves no socket for the kernel to list): each connection costs the
// service one question, is refused as gone, or as theirs where the service
// asked before the reset came, and the user's connection tests between them
// are answered.
void TestLocalPeers::resetsOfOthersAreRefusedAsGone()
{
    ServiceAsUser user;
    QString strError;
    QVERIFY2(user.Start(strError), qPrintable(strError));
    ServiceProcess& service = user.Process();
    const int nResets = 200;
    const int nUserTests = 5;
    int nAnswered = 0;
    for (int i = 0; i < nResets; ++i) {
        {
            const RequestsFrom fromOther(kOtherUser);
            const std::unique_ptr<QTcpSocket> pSocket = SendRequest(QByteArray(), strError);
            QVERIFY2(pSocket, qPrintable(strError));
            const linger reset{1, 0};
            QCOMPARE(::setsockopt(int(pSocket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
            pSocket->abort();
        }
        if (i % (nResets / nUserTests) == 0) {
            const RequestsFrom fromUser(user.Uid());
            nAnswered += Ask(R"({"mode": 9999})").value("code").toString() == QLatin1String("task_accept") ? 1 : 0;
        }
    }
    QCOMPARE(nAnswered, nUserTests);
    QVERIFY2(service.WaitForOutput(QStringLiteral("Request refused: "), kWaitMs, nResets), qPrintable(service.Output()));
    const QStringList refusals = LinesWith(service.Output(), QStringLiteral("Request refused: "));
    QCOMPARE(refusals.size(), nResets);
    for (const QString& strRefusal : refusals) {
        QVERIFY2(strRefusal.endsWith(RefusalOf(kOtherUser)) || strRefusal.contains(QStringLiteral(" has gone")),
                 qPrintable(strRefusal));
    }
}

// Another user's program opens a hundred connections and sends nothing, to a
// service whose descriptors are few: the service keeps a bounded number of
// them waiting for their head and refuses the rest at once; the user's
// connection tests are all answered, and the tray tells nothing untrue.
void TestLocalPeers::idleConnectionsOfOthersAreBounded()
{
    ServiceAsUser user;
    QString strError;
    QVERIFY2(StartWithFewDescriptors(user, 96, strError), qPrintable(strError));
    ServiceProcess& service = user.Process();
    const int nIdle = 100;
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    {
        const RequestsFrom fromOther(kOtherUser);
        for (int i = 0; i < nIdle; ++i) {
            idle.push_back(SendRequest(QByteArray(), strError));
            QVERIFY2(idle.back(), qPrintable(strError));
        }
    }
    const int nAtOnce = nIdle - kPendingRefusals;
    QVERIFY2(service.WaitForOutput(QStringLiteral("Request refused: ") + RefusalOf(kOtherUser), kWaitMs, nIdle),
             qPrintable(service.Output()));
    QVERIFY2(QTest::qWaitFor([&idle, nAtOnce] { return CountAnswered(idle) >= nAtOnce; }, kWaitMs),
             qPrintable(QStringLiteral("%1 of the %2 connections past the bound were refused")
                            .arg(CountAnswered(idle))
                            .arg(nAtOnce)));
    QCOMPARE(CountAnswered(idle), nAtOnce);
    QTcpSocket* pWaiting = nullptr;
    for (const auto& pSocket : idle) {
        pollfd readable{static_cast<int>(pSocket->socketDescriptor()), POLLIN, 0};
        if (::poll(&readable, 1, 0) != 1) {
            pWaiting = pSocket.get();
            continue;
        }
        QByteArray answer;
        QVERIFY2(ReadAnswer(*pSocket, answer, strError), qPrintable(strError));
        QCOMPARE(JsonOf(BodyOf(answer)).value("msg").toString(), RefusalOf(kOtherUser));
    }

    const int nUserTests = 10;
    int nAnswered = 0;
    {
        const RequestsFrom fromUser(user.Uid());
        for (int i = 0; i < nUserTests; ++i)
            nAnswered += Ask(R"({"mode": 9999})").value("code").toString() == QLatin1String("task_accept") ? 1 : 0;
    }
    QCOMPARE(nAnswered, nUserTests);
    // One that waits still reads its refusal once it sends its head.
    pWaiting->write(GetRequest(kEndingPrint));
    QByteArray answer;
    QVERIFY2(ReadAnswer(*pWaiting, answer, strError), qPrintable(strError));
    QCOMPARE(JsonOf(BodyOf(answer)).value("msg").toString(), RefusalOf(kOtherUser));
    QVERIFY2(!service.Output().contains(QStringLiteral("Tray message: 打印服务无法查明")), qPrintable(service.Output()));
    QCOMPARE(user.StoredTasks(), 0);
}

// The user's own program holds more connections open than the service has
// descriptors for: the service keeps as many as its descriptors allow and
// leaves the rest waiting, instead of running out of descriptors and refusing
// the user's requests as ones whose program it cannot tell; once they close,
// the next request is answered, and a waiting one closed meanwhile is refused
// as closed or gone.
void TestLocalPeers::acceptingWaitsWhileTheDescriptorsAreUsed()
{
    ServiceAsUser user;
    QString strError;
    QVERIFY2(StartWithFewDescriptors(user, 64, strError), qPrintable(strError));
    ServiceProcess& service = user.Process();
    const RequestsFrom fromUser(user.Uid());
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 60; ++i) {
        held.push_back(SendRequest(QByteArray(), strError));
        QVERIFY2(held.back(), qPrintable(strError));
    }
    QVERIFY2(service.WaitForOutput(QStringLiteral("as many as the service's descriptors allow"), kWaitMs),
             qPrintable(service.Output()));
    held.clear();
    QCOMPARE(Ask(R"({"mode": 9999})").value("code").toString(), QStringLiteral("task_accept"));
    // Only those the test closed while they waited may be refused, as gone.
    for (const QString& strRefusal : LinesWith(service.Output(), QStringLiteral("Request refused: ")))
        QVERIFY2(strRefusal.contains(QStringLiteral(" has gone")) || strRefusal.contains(QStringLiteral(" has closed its end")),
                 qPrintable(strRefusal));
}

// Another user's programs send heads that never end, megabytes each: their
// bytes are dropped as they come, and nothing of them is held against the
// request budget, so the user's request of half the budget is served.
void TestLocalPeers::unfinishedHeadsOfOthersTakeNoBudget()
{
    ServiceAsUser user;
    QString strError;
    QVERIFY2(user.WriteSettings("[Limits]\nrequestBufferMiB=8\nrequestDeadlineMs=600000\n", strError),
             qPrintable(strError));
    QVERIFY2(user.Start(strError), qPrintable(strError));
    ServiceProcess& service = user.Process();
    const QByteArray endless = "POST / HTTP/1.1\r\nHost: 127.0.0.1:20200\r\nX-Long: " + QByteArray(3 << 20, 'x');
    std::vector<std::unique_ptr<QTcpSocket>> heads;
    {
        const RequestsFrom fromOther(kOtherUser);
        for (int i = 0; i < 2; ++i) {
            heads.push_back(SendRequest(endless, strError));
            QVERIFY2(heads.back(), qPrintable(strError));
        }
    }
    // Until the service has closed each, or read all of it.
    const auto settled = [&heads] {
        for (const auto& pHead : heads) {
            if (pHead->state() == QAbstractSocket::ConnectedState && pHead->bytesToWrite() > 0)
                return false;
        }
        return UnreadByService() == 0;
    };
    QVERIFY2(QTest::qWaitFor(settled, kWaitMs), "the service neither read nor refused the heads");
    QVERIFY2(service.WaitForOutput(QStringLiteral("Request refused: ") + RefusalOf(kOtherUser), kWaitMs, 2),
             qPrintable(service.Output()));

    QByteArray answer;
    {
        const RequestsFrom fromUser(user.Uid());
        QVERIFY2(Exchange(ConnectionTestOfSize(4 << 20), answer, strError), qPrintable(strError));
    }
    QCOMPARE(JsonOf(BodyOf(answer)).value("code").toString(), QString("task_accept"));
}

// IPv6 is off as the service starts, so [::1] is missing; once it is on, a
// program of another user takes [::1]:20200 before the service's next try:
// it is named as a taken address's holder is, and the service listens there
// once it is free.
void TestLocalPeers::missingAddressIsTriedAgain()
{
    const OwnNetwork network;
    QVERIFY2(network.Entered(), "cannot make a network namespace of the test's own");
    IPv6LoopbackOff ipv6;
    QVERIFY2(ipv6.IsOff(), "cannot turn IPv6 off on the test's loopback");
    ServiceAsUser user;
    QString strError;
    QVERIFY2(user.WriteSettings(kQuickRetry, strError), qPrintable(strError));
    QVERIFY2(user.Start(strError), qPrintable(strError));
    ServiceProcess& service = user.Process();
    QVERIFY2(service.Output().contains(QStringLiteral("This machine has no IPv6 loopback")), qPrintable(service.Output()));

    // Stopped meanwhile, so the other user surely comes first.
    QCOMPARE(::kill(pid_t(service.Pid()), SIGSTOP), 0);
    int fd = -1;
    {
        const auto goOn = qScopeGuard([&service] { ::kill(pid_t(service.Pid()), SIGCONT); });
        QVERIFY2(ipv6.On(), "cannot turn IPv6 on again");
        // The address comes back with the loopback's IPv6.
        QVERIFY2(QTest::qWaitFor([&] { return (fd = ListenAs(kOtherUser, "::1", 20200, strError)) >= 0; }, kWaitMs),
                 qPrintable(strError));
    }
    const auto release = qScopeGuard([&fd] {
        if (fd >= 0)
            ::close(fd);
    });
    const QString strTry = QStringLiteral("Port 20200 is in use at [::1]");
    const QString strTold =
        QStringLiteral("Tray message: 端口 20200 在 [::1] 被其他用户（uid %1）的程序占用").arg(kOtherUser);
    // Two tries: the tray tells once for the holder, however often the log does.
    QVERIFY2(service.WaitForOutput(strTry, kWaitMs, 2), qPrintable(service.Output()));
    for (const QString& strLine : LinesWith(service.Output(), strTry)) {
        QVERIFY2(strLine.startsWith(strTry + QStringLiteral(" by a program of another user (uid %1)").arg(kOtherUser)),
                 qPrintable(strLine));
    }
    QVERIFY2(service.WaitForOutput(strTold, kWaitMs), qPrintable(service.Output()));
    QCOMPARE(service.Output().count(strTold), 1);

    ::close(fd);
    fd = -1;
    QVERIFY2(service.WaitForOutput(QStringLiteral("Listening on [::1]:20200."), kWaitMs), qPrintable(service.Output()));
    const RequestsFrom fromUser(user.Uid(), QStringLiteral("::1"));
    const QString strProblem = PrintDoneProblem(kEndingPrint, DoneSeen::ByStatusQuery);
    QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem + QLatin1Char('\n') + service.Output()));
}

// Another user's program connected from [::1] port 20200 to a server of
// theirs and closed its end; the server's end stays open, so the half-closed
// connection keeps the port from every listener until it ends. The log names
// the connection and who holds its other end, and again once it waits out
// its end (TIME_WAIT).
void TestLocalPeers::closedConnectionOnThePortIsNamed()
{
    // The connection waits out its end there for a minute, which would keep
    // the other cases' sockets off the port.
    const OwnNetwork network;
    QVERIFY2(network.Entered(), "cannot make a network namespace of the test's own");
    QString strError;
    const quint16 nServerPort = 20201;
    const int server = ListenAs(kOtherUser, QStringLiteral("::1"), nServerPort, strError);
    QVERIFY2(server >= 0, qPrintable(strError));
    const auto closeServer = qScopeGuard([server] { ::close(server); });
    const int client = ConnectAs(kOtherUser, QStringLiteral("::1"), 20200, nServerPort, strError);
    QVERIFY2(client >= 0, qPrintable(strError));
    int accepted = AcceptAs(kOtherUser, server);
    QVERIFY2(accepted >= 0, "the other user's server took no connection");
    const auto closeAccepted = qScopeGuard([&accepted] {
        if (accepted >= 0)
            ::close(accepted);
    });
    ::close(client);

    WriteServiceSettings(kQuickRetry);
    ServiceProcess service;
    QVERIFY2(service.Start(true, strError, QProcessEnvironment::systemEnvironment(), false), qPrintable(strError));
    const QString strTry = QStringLiteral("Port 20200 is in use at [::1]");
    const QString strConnection =
        strTry + QStringLiteral(" by a connection from ::1 port 20200 to ::1 port %1 that its program has closed (%2)")
                     .arg(nServerPort);
    QVERIFY2(service.WaitForOutput(strTry, kWaitMs), qPrintable(service.Output()));
    const QString strHalfClosed = strConnection.arg(QStringLiteral("FIN_WAIT2"))
                                  + QStringLiteral(", whose other end a program of uid %1 holds").arg(kOtherUser);
    QVERIFY2(LinesWith(service.Output(), strTry).first().startsWith(strHalfClosed), qPrintable(service.Output()));
    ::close(accepted);
    accepted = -1;
    const QString strWaiting = strConnection.arg(QStringLiteral("TIME_WAIT"));
    QVERIFY2(QTest::qWaitFor([&] { return !LinesWith(service.Output(), strTry).last().startsWith(strHalfClosed); },
                             kWaitMs),
             qPrintable(service.Output()));
    QVERIFY2(LinesWith(service.Output(), strTry).last().startsWith(strWaiting), qPrintable(service.Output()));
    QCOMPARE(service.Output().count(QStringLiteral("Tray message: 端口 20200 在 [::1]")), 0);
}

void TestLocalPeers::holderFromListedTables_data()
{
    QTest::addColumn<QByteArray>("tcp");    // the rows of /proc/net/tcp
    QTest::addColumn<QByteArray>("tcp6");   // of tcp6
    QTest::addColumn<QString>("logged");    // what the log says of 127.0.0.1
    const QByteArray port = "0100007F:4EE8";
    const QByteArray mapped = "0000000000000000FFFF00000100007F:4EE8";
    const QByteArray nowhere = "00000000:0000";
    const QByteArray nowhere6 = "00000000000000000000000000000000:0000";
    const QByteArray peer = "0100007F:15B3";   // 127.0.0.1 port 5555
    const int kEstablished = 1;
    const int kFinWait2 = 5;
    const int kTimeWait = 6;
    const int kListen = 10;
    const uint other = kOtherUser;
    const QString strNamed = QStringLiteral("by a program of another user (uid %1)").arg(kOtherUser);
    const QString strClosed =
        QStringLiteral("by a connection from 127.0.0.1 port 20200 to 127.0.0.1 port 5555 that its program has closed (%1)");
    QTest::newRow("a listener of another user") << TableRow(port, nowhere, kListen, other, 4711) << QByteArray()
                                                << strNamed;
    QTest::newRow("another user's IPv6 listener speaking IPv4")
        << QByteArray() << TableRow(mapped, nowhere6, kListen, other, 4711) << strNamed;
    QTest::newRow("a connection waiting out its end names nobody")
        << TableRow(port, peer, kTimeWait, other, 0) << QByteArray() << strClosed.arg("TIME_WAIT");
    QTest::newRow("a connection its program closed names nobody")
        << TableRow(port, peer, kFinWait2, other, 0) << QByteArray() << strClosed.arg("FIN_WAIT2");
    QTest::newRow("a held connection beside a closed one")
        << TableRow(port, peer, kTimeWait, 0, 0) + TableRow(port, peer, kEstablished, other, 4711) << QByteArray()
        << strNamed;
}

// Where netlink is refused, who keeps 127.0.0.1:20200 is read from /proc/net
// (here rows planted in its place): a program that holds a socket there is
// named, a connection no program holds any more is told as such, whatever
// uid its row shows.
void TestLocalPeers::holderFromListedTables()
{
    QFETCH(QByteArray, tcp);
    QFETCH(QByteArray, tcp6);
    QFETCH(QString, logged);
    QTemporaryDir tables;
    const QByteArray heading = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
                               "timeout inode\n";
    for (const auto& table : {qMakePair(QStringLiteral("tcp"), tcp), qMakePair(QStringLiteral("tcp6"), tcp6)}) {
        QFile file(tables.filePath(table.first));
        QVERIFY2(file.open(QIODevice::WriteOnly) && file.write(heading + table.second) > 0,
                 qPrintable(file.errorString()));
    }
    // The port is really taken, by a socket the planted tables do not list.
    QString strError;
    const int fd = ListenAs(::geteuid(), QStringLiteral("127.0.0.1"), 20200, strError);
    QVERIFY2(fd >= 0, qPrintable(strError));
    const auto release = qScopeGuard([fd] { ::close(fd); });

    WriteServiceSettings(kQuickRetry);
    ServiceProcess service;
    const QStringList sandbox{QStringLiteral(VOG_SANDBOXED_PROGRAM), "--no-netlink", "--net-tables", tables.path(), "--"};
    QVERIFY2(service.Start(true, strError, QProcessEnvironment::systemEnvironment(), false, sandbox),
             qPrintable(strError));
    const QString strTry = QStringLiteral("Port 20200 is in use at 127.0.0.1");
    QVERIFY2(service.WaitForOutput(strTry, kWaitMs, 2), qPrintable(service.Output()));
    for (const QString& strLine : LinesWith(service.Output(), strTry))
        QVERIFY2(strLine.startsWith(strTry + QLatin1Char(' ') + logged), qPrintable(strLine));
}

QTEST_GUILESS_MAIN(TestLocalPeers)
#include "tst_localpeers.moc"
