#pragma once
// Shared by the resource manager tests: result requests aimed at a fixture
// server and result envelopes built the way the report server builds them.

#include "Service/remotereqconf.h"

#include <QByteArray>
#include <QString>

namespace ResMgrTest {

// A result request for the fixture server on nPort, with credentials set.
CRemoteReqConf::CReportRequest RequestFor(quint16 nPort);

// The envelope of strXml: zlib data as upper-case hex, UZL and ZL its true sizes.
QString Envelope(const QByteArray& xml);
// An envelope with the given texts put in as they are.
QString Envelope(const QString& strUzl, const QString& strZl, const QString& strData);
// Upper-case hex of the zlib stream of data.
QString PackedHex(const QByteArray& data);

}  // namespace ResMgrTest
