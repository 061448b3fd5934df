// The service's reader of one request (CRequestConnection) against requests
// whose bytes, not their claim, pass the 64 MiB limit, over a real TCP
// connection. Every byte has come before the reader starts, so what it
// decides depends on the bytes alone: never on how fast a machine sends
// 64 MiB within the request's deadline.

#include "RequestBudget.h"
#include "RequestConnection.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

const qint64 kLimit = CRequestConnection::kMaxRequestBytes;
const int kArrivalWaitMs = 60000;

// A head and a body of x up to nBytes in all.
QByteArray RequestOf(const QByteArray& head, qint64 nBytes)
{
    // Written in place: one pass over the 64 MiB, not two.
    QByteArray request(int(nBytes), 'x');
    return request.replace(0, head.size(), head);
}

// Announces a body that makes the request nBytes long with this head.
QByteArray AnnouncingHead(qint64 nBytes)
{
    const QByteArray head = "POST / HTTP/1.1\r\nContent-Length: 0000000000\r\n\r\n";
    return "POST / HTTP/1.1\r\nContent-Length: " + QByteArray::number(nBytes - head.size()).rightJustified(10, '0')
           + "\r\n\r\n";
}

}  // namespace

class TestRequestConnection : public QObject
{
    Q_OBJECT

private slots:
    void limitedByWhatArrives_data();
    void limitedByWhatArrives();
};

void TestRequestConnection::limitedByWhatArrives_data()
{
    // The request is made in the test, the head followed by x up to its
    // bytes: rows of 64 MiB each would all be held at once.
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("failure");   // empty: the request is received

    const QString strTooLarge = QStringLiteral("Request larger than 64 MiB");
    QTest::newRow("head and announced body at the limit") << AnnouncingHead(kLimit) << kLimit << QString();
    // The body announced is within the limit; with the head it is one byte over.
    QTest::newRow("head and announced body one byte over") << AnnouncingHead(kLimit + 1) << kLimit + 1 << strTooLarge;
    QTest::newRow("body of no readable length one byte over")
        << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n") << kLimit + 1 << strTooLarge;
    QTest::newRow("head without end one byte over") << QByteArray("POST / HTTP/1.1\r\nX-Long: ") << kLimit + 1
                                                    << strTooLarge;
}

void TestRequestConnection::limitedByWhatArrives()
{
    QFETCH(QByteArray, head);
    QFETCH(qint64, bytes);
    QFETCH(QString, failure);
    const QByteArray request = RequestOf(head, bytes);
    QTcpServer server;
    QVERIFY2(server.listen(QHostAddress::LocalHost), qPrintable(server.errorString()));
    // A plain blocking socket that a thread of its own fills, while this one
    // reads as soon as bytes come: no event loop turn between the two.
    const int sender = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto closeSender = qScopeGuard([sender] { ::close(sender); });
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(server.serverPort());
    QVERIFY2(::connect(sender, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, std::strerror(errno));
    QVERIFY2(server.waitForNewConnection(kArrivalWaitMs), "the connection did not come");
    QTcpSocket* pReceiving = server.nextPendingConnection();
    std::thread sending([sender, &request] {
        for (qint64 nSent = 0; nSent < request.size();) {
            const ssize_t nNow = ::send(sender, request.constData() + nSent, size_t(request.size() - nSent), MSG_NOSIGNAL);
            if (nNow <= 0)
                return;
            nSent += nNow;
        }
    });
    while (pReceiving->bytesAvailable() < request.size() && pReceiving->waitForReadyRead(kArrivalWaitMs)) {
    }
    sending.join();
    QVERIFY2(pReceiving->bytesAvailable() == request.size(),
             qPrintable(QStringLiteral("%1 of %2 bytes came within a minute")
                            .arg(pReceiving->bytesAvailable())
                            .arg(request.size())));

    QObject owner;
    auto* pConnection = new CRequestConnection(pReceiving, std::make_shared<CRequestBudget>(
                                                               CRequestBudget::kDefaultMiB << 20),
                                               &owner);
    bool bReceived = false;
    QString strFailure;
    connect(pConnection, &CRequestConnection::received, this, [&] { bReceived = true; });
    connect(pConnection, &CRequestConnection::failed, this,
            [&](CRequestConnection*, const QString& strMessage) { strFailure = strMessage; });
    pConnection->Start();
    // Decided on the bytes that are there, before any of the reader's timers could run.
    QCOMPARE(strFailure, failure);
    QCOMPARE(bReceived, failure.isEmpty());
}

QTEST_GUILESS_MAIN(TestRequestConnection)
#include "tst_requestconnection.moc"
