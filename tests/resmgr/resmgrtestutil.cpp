/*
 * Builds both ends of a result download for the tests: a request aimed at the local host, and the
 * XML envelope a server answers with, its data packed by zlib and written as hex.
 */
#include "resmgrtestutil.h"

namespace ResMgrTest {

CRemoteReqConf::CReportRequest RequestFor(quint16 nPort)
{
    CRemoteReqConf::CReportRequest request;
    request.server.ip = QStringLiteral("127.0.0.1");
    request.server.port = nPort;
    request.authId = QStringLiteral("auth-SECRET-1");
    request.sessionKey = QStringLiteral("session-SECRET-2");
    request.cacheId = QStringLiteral("c1");
    request.targetVolume = QStringLiteral("vol");
    request.fileName = QStringLiteral("r.xml");
    return request;
}

QString PackedHex(const QByteArray& data)
{
    // qCompress puts a 4-byte size in front of the zlib stream.
    return QString::fromLatin1(qCompress(data).mid(4).toHex().toUpper());
}

QString Envelope(const QString& strUzl, const QString& strZl, const QString& strData)
{
    return QStringLiteral("<R><UZL>%1</UZL><ZL>%2</ZL><D>%3</D></R>").arg(strUzl, strZl, strData);
}

QString Envelope(const QByteArray& xml)
{
    // Two hex digits stand for one byte, so half the text length is ZL; UZL counts the bytes
    // before packing.
    const QString strHex = PackedHex(xml);
    return Envelope(QString::number(xml.size()), QString::number(strHex.size() / 2), strHex);
}

}  // namespace ResMgrTest
