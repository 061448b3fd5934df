// How long the user waits for the print service's answers while a program of
// another local user attacks it: connections reset at once (200 a second,
// with 10,000 sockets in the machine's table), idle connections (100 a
// second), and two heads of 54 MiB that never end followed by the user's
// request of 4 MiB. The service runs as a user of its own, with a soft limit
// of 1,024 descriptors as a desktop session has; the user's connection tests
// go out once a second through each attack.
//   sudo build/bench/bench_localattacks                          (the service built here)
//   sudo build/bench/bench_localattacks /work/other/bin/vogServer  (another build of it)
// Needs root: runs in a network namespace of its own, and makes the other
// user's sockets with their ids.

#include "ProcessStat.h"
#include "otheruser.h"
#include "servicetestutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <netinet/in.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace VogTest;

namespace {

const int kAttackSeconds = 10;
const int kUserTestWaitMs = 5000;

// A connection of the uid's to 127.0.0.1 at the port, blocking; -1 when none.
int ConnectOf(uid_t uid, quint16 nPort)
{
    const int fd = SocketOf(uid, AF_INET, SOCK_STREAM);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(nPort);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

void RaiseFileLimit()
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
}

// The other user's attacks, each run in a child process until it is killed.
[[noreturn]] void ResetConnections()
{
    for (;;) {
        const int fd = ConnectOf(kOtherUser, 20200);
        const linger reset{1, 0};
        if (fd >= 0) {
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            ::close(fd);
        }
        ::usleep(5000);   // 200 a second
    }
}

[[noreturn]] void IdleConnections()
{
    for (;;) {
        ConnectOf(kOtherUser, 20200);   // kept open, never written to
        ::usleep(10000);   // 100 a second
    }
}

[[noreturn]] void EndlessHeads()
{
    const QByteArray head = "POST / HTTP/1.1\r\nHost: 127.0.0.1:20200\r\nX-Long: " + QByteArray(54 << 20, 'x');
    std::vector<int> senders;
    for (int i = 0; i < 2; ++i) {
        const int fd = ConnectOf(kOtherUser, 20200);
        if (fd >= 0)
            ::send(fd, head.constData(), size_t(head.size()), MSG_NOSIGNAL);
        senders.push_back(fd);
    }
    for (;;)
        ::pause();
}

// Loopback connections whose two ends this process holds, so the machine's
// socket table lists twice as many sockets.
std::vector<int> FillSocketTable(int nConnections)
{
    std::vector<int> fds;
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(20300);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 128) != 0)
        return fds;
    fds.push_back(listener);
    for (int i = 0; i < nConnections; ++i) {
        const int client = ConnectOf(::geteuid(), 20300);
        const int accepted = client >= 0 ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
        if (accepted < 0)
            break;
        fds.push_back(client);
        fds.push_back(accepted);
    }
    return fds;
}

// User plus system CPU time of a process, in clock ticks.
qint64 CpuTicks(qint64 nPid)
{
    ProcessStat stat;
    return ProcessStat::Read(nPid, stat) ? stat.nCpuTicks : -1;
}

struct Figures
{
    int nAnswered = 0;
    int nAsked = 0;
    std::vector<double> times;   // ms, of the answered
    double dCpuPercent = 0;
    QString strLast;   // the last answer that was not the test's, or "no answer"
};

// The user's connection tests, one a second through the attack. What the
// service logs meanwhile is read, so its log never waits for the bench.
Figures MeasureUser(uid_t user, ServiceProcess& service)
{
    Figures figures;
    const qint64 nCpuBefore = CpuTicks(service.Pid());
    QElapsedTimer attack;
    attack.start();
    for (int i = 0; i < kAttackSeconds; ++i) {
        for (int nStep = 0; nStep < 10; ++nStep) {
            QThread::msleep(100);
            service.Output();
        }
        const RequestsFrom fromUser(user);
        QElapsedTimer timer;
        timer.start();
        const QJsonObject answer = Ask(R"({"mode": 9999})", kUserTestWaitMs);
        const QString strCode = answer.value("code").toString();
        ++figures.nAsked;
        if (strCode != QLatin1String("task_accept"))
            figures.strLast = strCode.isEmpty() ? QStringLiteral("no answer") : answer.value("msg").toString();
        if (strCode == QLatin1String("task_accept")) {
            ++figures.nAnswered;
            figures.times.push_back(timer.nsecsElapsed() / 1e6);
        }
    }
    const qint64 nCpu = CpuTicks(service.Pid()) - nCpuBefore;
    figures.dCpuPercent = 100.0 * double(nCpu) / double(::sysconf(_SC_CLK_TCK)) / (attack.elapsed() / 1000.0);
    return figures;
}

void Print(const char* pAttack, const Figures& figures, const QString& strExtra = QString())
{
    std::vector<double> times = figures.times;
    std::sort(times.begin(), times.end());
    const double dMedian = times.empty() ? 0 : times[times.size() / 2];
    const double dSlowest = times.empty() ? 0 : times.back();
    std::printf("%-34s %3d of %-3d %10.1f %10.1f %8.1f %%  %s\n", pAttack, figures.nAnswered, figures.nAsked, dMedian,
                dSlowest, figures.dCpuPercent, qPrintable(strExtra));
    if (!figures.strLast.isEmpty())
        std::printf("%34s last failure: %s\n", "", qPrintable(figures.strLast));
}

pid_t StartAttack(void (*attack)())
{
    const pid_t child = ::fork();
    if (child == 0) {
        RaiseFileLimit();
        attack();
    }
    return child;
}

void StopAttack(pid_t child)
{
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv)
{
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNET) != 0
        || QProcess::execute(QStringLiteral("ip"), {"link", "set", "lo", "up"}) != 0) {
        std::fprintf(stderr, "bench_localattacks needs root: it runs in a network namespace of its own\n");
        return 1;
    }
    QCoreApplication app(argc, argv);
    RaiseFileLimit();
    const QString strService = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VOG_SERVER_PROGRAM);
    const OtherUser user = UserOfThisRun();
    UserServiceFolder folder(user);
    QString strError;
    const QFile::Permissions runnable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                        | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    ServiceProcess service;
    if (!folder.Make(strError) || !folder.Place(strService, QStringLiteral("vogServer"), runnable, strError)
        || !service.StartProgram(folder.Bin() + QStringLiteral("/vogServer"),
                                 QStringList{"prlimit", "--nofile=1024", "--"} + AsUser(user), folder.Environment(),
                                 strError)) {
        std::fprintf(stderr, "%s\n", qPrintable(strError));
        return 1;
    }
    std::printf("service: %s\nthe user's connection tests during %d s of each attack by another user's program\n",
                qPrintable(strService), kAttackSeconds);
    std::printf("%-34s %-10s %10s %10s %10s\n", "attack", "answered", "median ms", "slowest ms", "service CPU");

    Print("none", MeasureUser(user.uid, service));

    const std::vector<int> table = FillSocketTable(5000);
    pid_t attacker = StartAttack(ResetConnections);
    Print("resets, 200/s, 10,000 sockets", MeasureUser(user.uid, service),
          QStringLiteral("%1 sockets added").arg(table.size()));
    StopAttack(attacker);
    for (const int fd : table)
        ::close(fd);

    attacker = StartAttack(IdleConnections);
    const Figures idle = MeasureUser(user.uid, service);
    const int nFiles = QDir(QStringLiteral("/proc/%1/fd").arg(service.Pid())).entryList(QDir::NoDotAndDotDot | QDir::System).size();
    Print("idle connections, 100/s", idle, QStringLiteral("%1 descriptors open at the end").arg(nFiles));
    StopAttack(attacker);

    attacker = StartAttack(EndlessHeads);
    const Figures heads = MeasureUser(user.uid, service);
    QByteArray answer;
    {
        const RequestsFrom fromUser(user.uid);
        Exchange(ConnectionTestOfSize(4 << 20), answer, strError, kUserTestWaitMs);
    }
    const QString strLarge = JsonOf(BodyOf(answer)).value("code").toString();
    Print("2 endless heads of 54 MiB", heads,
          QStringLiteral("then the user's 4 MiB: %1").arg(strLarge.isEmpty() ? strError : strLarge));
    StopAttack(attacker);
    service.Stop();
    return 0;
}
