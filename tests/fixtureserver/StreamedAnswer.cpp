/*
 * Sends answers piece by piece from the event loop, so the server can go on with other
 * connections. Wanted picks the rules that belong here; Start then hands the socket to Flood,
 * which refills it on each bytesWritten, or to Trickle, which a timer drives.
 */
#include "StreamedAnswer.h"

#include <QTimer>

namespace StreamedAnswer {

namespace {

const int kBlockBytes = 64 * 1024;
const qint64 kQueuedBytes = 4 * kBlockBytes;   // kept waiting in the socket, so memory stays flat

QByteArray Head(const QJsonObject& rule)
{
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json;charset=UTF-8\r\nConnection: close\r\n";
    if (rule.contains("claimedLength"))
        head += "Content-Length: " + QByteArray::number(qint64(rule.value("claimedLength").toDouble())) + "\r\n";
    return head + "\r\n";
}

void Flood(QTcpSocket* pSocket)
{
    static const QByteArray block(kBlockBytes, ' ');
    auto fill = [pSocket] {
        // Stops once 256 KiB are queued; the last block can take the queue to just under 320 KiB.
        // A client that stops reading causes no more bytesWritten, so nothing is added.
        while (pSocket->state() == QAbstractSocket::ConnectedState && pSocket->bytesToWrite() < kQueuedBytes)
            pSocket->write(block);
    };
    QObject::connect(pSocket, &QTcpSocket::bytesWritten, pSocket, fill);
    fill();
}

// One byte every interval: those of unsent (the head, when it trickles too),
// then spaces; nothing more after nLast bytes (0: without end).
void Trickle(QTcpSocket* pSocket, int nIntervalMs, const QByteArray& unsent, int nLast)
{
    auto* pTimer = new QTimer(pSocket);   // goes with the socket
    QObject::connect(pTimer, &QTimer::timeout, pSocket, [pSocket, pTimer, unsent, nLast, nSent = 0]() mutable {
        if (pSocket->state() != QAbstractSocket::ConnectedState)
            return;
        pSocket->write(nSent < unsent.size() ? unsent.mid(nSent, 1) : QByteArray(" "));
        // nSent is at least 1 here, so an nLast of 0 does not match.
        if (++nSent == nLast)
            pTimer->stop();
    });
    pTimer->start(nIntervalMs);
}

}  // namespace

bool Wanted(const QJsonObject& rule)
{
    return rule.value("endless").toBool() || rule.value("trickleMs").toInt() > 0;
}

void Start(QTcpSocket* pSocket, const QJsonObject& rule)
{
    // "endless" wins over the trickle keys. Flood sends only spaces, so its head must go out whole
    // here.
    const bool bHeadTrickles = rule.value("trickleHead").toBool() && !rule.value("endless").toBool();
    if (!bHeadTrickles)
        pSocket->write(Head(rule));
    if (rule.value("endless").toBool())
        Flood(pSocket);
    else
        Trickle(pSocket, rule.value("trickleMs").toInt(), bHeadTrickles ? Head(rule) : QByteArray(),
                rule.value("trickleBytes").toInt());
}

}  // namespace StreamedAnswer
