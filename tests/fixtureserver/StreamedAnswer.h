#pragma once
// Answers of the fixture server that never end: a 200 head, then either blocks
// of bytes as fast as the client takes them ("endless") or one byte every few
// milliseconds ("trickleMs"), until the client goes. They stand for a report
// server that floods its client or holds it with a drip of bytes; with
// "trickleHead" the drip starts with the head, one byte at a time; with
// "trickleBytes" it stops after so many bytes and the connection stays open.

#include <QByteArray>
#include <QJsonObject>
#include <QTcpSocket>

namespace StreamedAnswer {

// Whether the rule asks for a streamed answer.
bool Wanted(const QJsonObject& rule);

// Starts the answer on the socket; it runs until the socket disconnects.
// "claimedLength" in the rule, when present, is sent as the Content-Length.
void Start(QTcpSocket* pSocket, const QJsonObject& rule);

}  // namespace StreamedAnswer
