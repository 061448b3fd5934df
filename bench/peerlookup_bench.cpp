// How long the print service takes to learn whose program holds the other
// end of an accepted connection (SocketOwner::OfPeer: one question to the
// kernel's socket table), against how many TCP sockets the machine holds;
// beside it, one read of /proc/net/tcp, which lists them all.
//   build/bench/bench_peerlookup           (0, 2,000 and 10,000 idle sockets)
//   build/bench/bench_peerlookup 50000     (that many)
// Needs as many open files as sockets: the soft limit is raised to the hard one.

#include "SocketOwner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

const int kLookups = 2000;
const int kTableReads = 20;

// Loopback connections whose two ends this process holds: two sockets each.
class Connections
{
public:
    ~Connections()
    {
        for (const int fd : m_fds)
            ::close(fd);
    }

    bool Listen()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        m_fds.push_back(m_listener);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t nLength = sizeof address;
        return ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
               && ::listen(m_listener, 64) == 0
               && ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&m_address), &nLength) == 0;
    }

    // One more connection; the accepted end, or -1.
    int Open()
    {
        const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (client < 0)
            return -1;
        m_fds.push_back(client);
        if (::connect(client, reinterpret_cast<sockaddr*>(&m_address), sizeof m_address) != 0)
            return -1;
        const int accepted = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted >= 0)
            m_fds.push_back(accepted);
        return accepted;
    }

private:
    int m_listener = -1;
    sockaddr_in m_address{};
    std::vector<int> m_fds;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Measure(int nIdle)
{
    Connections connections;
    if (!connections.Listen()) {
        std::printf("cannot listen on 127.0.0.1\n");
        return;
    }
    for (int i = 0; i < nIdle / 2; ++i) {
        if (connections.Open() < 0) {
            std::printf("%d idle sockets: only %d could be made\n", nIdle, 2 * i);
            return;
        }
    }
    // The socket object takes a copy of the descriptor: each closes its own.
    const int accepted = connections.Open();
    QTcpSocket connection;
    if (accepted < 0 || !connection.setSocketDescriptor(::dup(accepted))) {
        std::printf("cannot make the measured connection\n");
        return;
    }

    std::vector<double> lookups;
    QElapsedTimer timer;
    for (int i = 0; i < kLookups; ++i) {
        timer.start();
        const SocketOwner::PeerAnswer answer = SocketOwner::OfPeer(SocketOwner::EndsOf(connection));
        lookups.push_back(timer.nsecsElapsed() / 1000.0);
        if (answer.peer != SocketOwner::Peer::Held) {
            std::printf("lookup failed: %s\n", qPrintable(answer.strError));
            return;
        }
    }
    std::vector<double> reads;
    for (int i = 0; i < kTableReads; ++i) {
        QFile table(QStringLiteral("/proc/net/tcp"));
        timer.start();
        if (table.open(QIODevice::ReadOnly))
            table.readAll();
        reads.push_back(timer.nsecsElapsed() / 1000.0);
    }
    std::printf("%8d  %10.1f  %10.1f  %14.1f\n", nIdle, Median(lookups),
                *std::max_element(lookups.begin(), lookups.end()), Median(reads));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    std::vector<int> sizes{0, 2000, 10000};
    if (argc > 1)
        sizes = {QByteArray(argv[1]).toInt()};
    std::printf("%d lookups of one connection's peer; /proc/net/tcp read %d times (microseconds)\n", kLookups,
                kTableReads);
    std::printf("%8s  %10s  %10s  %14s\n", "sockets", "median", "slowest", "/proc/net/tcp");
    for (const int nIdle : sizes)
        Measure(nIdle);
    return 0;
}
