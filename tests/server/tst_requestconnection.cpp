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

#include <memory>

namespace {

const qint64 kLimit = CRequestConnection::kMaxRequestBytes;
const int kArrivalWaitMs = 60000;

// A head and a body of x up to nBytes in all.
QByteArray RequestOf(const QByteArray& head, qint64 nBytes)
{
    return head + QByteArray(int(nBytes - head.size()), 'x');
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
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("failure");   // empty: the request is received

    const QString strTooLarge = QStringLiteral("Request larger than 64 MiB");
    QTest::newRow("head and announced body at the limit") << RequestOf(AnnouncingHead(kLimit), kLimit) << QString();
    // The body announced is within the limit; with the head it is one byte over.
    QTest::newRow("head and announced body one byte over")
        << RequestOf(AnnouncingHead(kLimit + 1), kLimit + 1) << strTooLarge;
    QTest::newRow("body of no readable length one byte over")
        << RequestOf("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", kLimit + 1) << strTooLarge;
    QTest::newRow("head without end one byte over") << RequestOf("POST / HTTP/1.1\r\nX-Long: ", kLimit + 1)
                                                    << strTooLarge;
}

void TestRequestConnection::limitedByWhatArrives()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, failure);
    QTcpServer server;
    QVERIFY2(server.listen(QHostAddress::LocalHost), qPrintable(server.errorString()));
    QTcpSocket sender;
    sender.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY2(server.waitForNewConnection(kArrivalWaitMs), "the connection did not come");
    QTcpSocket* pReceiving = server.nextPendingConnection();
    sender.write(request);
    QVERIFY2(QTest::qWaitFor([&] { return pReceiving->bytesAvailable() == request.size(); }, kArrivalWaitMs),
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
