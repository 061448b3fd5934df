// resultfetch: downloads a finished result from a report server through the
// resource manager, as the print client does, and reports what it got.
//
//   resultfetch <port> [fileName]      server on 127.0.0.1:<port>
//
// Prints "xml-chars=<n>" or "error=<last error>"; its runner measures its peak
// memory. Exits 0 when the download worked.

#include "Manager/CMetaStructResMgr.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool bPort = false;
    const int nPort = args.value(1).toInt(&bPort);
    if (!bPort) {
        std::fprintf(stderr, "usage: resultfetch <port> [fileName]\n");
        return 2;
    }
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    CRemoteReqConf::CReportRequest request;
    request.server.ip = QStringLiteral("127.0.0.1");
    request.server.port = nPort;
    request.fileName = args.value(2, QStringLiteral("result.xml"));
    CMetaStructResMgr manager;
    QString strXml;
    const bool bOk = manager.GetMetaStruct(request, QString(), strXml);
    if (bOk)
        std::printf("xml-chars=%d\n", strXml.size());
    else
        std::printf("error=%s\n", manager.GetLastError().toUtf8().constData());
    return bOk ? 0 : 1;
}
