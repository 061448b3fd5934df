#pragma once
// The bytes that reach this process over the TCP connections it opens from now
// on to the port a call to an address connects to, as the kernel counts them
// (TCP_INFO). Qt's network reply tells of an answer only once its head is
// whole; this sees every byte as it arrives, those of the head too, so a
// call's silence watch is not fooled by a server that sends its head slowly.
// Behind a proxy (http_proxy, which Qt follows for every host but loopback)
// the call connects to the proxy: its port is the one watched.
//
//   ArrivingBytes arriving(request.url());   // before the request goes
//   QNetworkReply* pReply = manager.get(request);
//   ... arriving.Received() changes whenever a byte of the answer arrives

#include <QSet>
#include <QUrl>
#include <QtGlobal>

class ArrivingBytes
{
public:
    // Notes the connections open now: they are not counted.
    explicit ArrivingBytes(const QUrl& url);

    // The bytes received so far on the connections opened since, to the
    // port the call connects to. It changes whenever a byte arrives there, and when such a
    // connection closes; without /proc it stays 0. A connection another thread
    // of this process opens to the same port meanwhile counts too.
    qint64 Received() const;

private:
    quint16 m_nPort;
    QSet<quint64> m_earlier;   // socket inodes of the connections open at the start
};
