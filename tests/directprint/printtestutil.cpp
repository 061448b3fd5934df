#include "printtestutil.h"

#include "VogDB.h"

#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

namespace PrintTest {

bool SeedTask(const QString& strTaskId, const QString& strReqParams, const QString& strBatch,
              CRequestInfo::EmPrintStatus eStatus, QString& strError)
{
    VogDB db;
    if (!db.Open() || !db.InitRequestInfoTable() || !db.InitLocalDataTable()) {
        strError = QStringLiteral("store cannot be prepared");
        return false;
    }
    CRequestInfo info;
    info.setTaskUUID(strTaskId);
    info.setServiceUUID(CreateUUID());
    info.SetReqParams(strReqParams);
    info.SetReqDateTime(QDateTime::currentDateTime());
    info.setTaskBatch(strBatch);
    info.setStatus(eStatus);
    const bool bOk = db.WriteRequestInfo(info);
    db.Close();
    if (!bOk)
        strError = QStringLiteral("task row cannot be written");
    return bOk;
}

bool CupsQueue(QString& strQueue, QString& strPdfFolder, QString& strError)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    strQueue = env.value(QStringLiteral("VOG_CUPS_QUEUE"));
    strPdfFolder = env.value(QStringLiteral("VOG_CUPS_PDF_DIR"));
    if (env.value(QStringLiteral("CUPS_SERVER")).isEmpty() || strQueue.isEmpty() || strPdfFolder.isEmpty()) {
        strError = QStringLiteral("no CUPS queue: CUPS_SERVER, VOG_CUPS_QUEUE and VOG_CUPS_PDF_DIR are not set "
                                  "(run through tests/support/run-cups.sh or scripts/test, with the Debian "
                                  "packages cups and printer-driver-cups-pdf)");
        return false;
    }
    return true;
}

QString PdfWithInkAtTop(const QString& strFolder)
{
    const QStringList files = QDir(strFolder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time);
    for (const QString& strFile : files) {
        const QString strPath = QDir(strFolder).filePath(strFile);
        if (DarkPixelsAtTop(strPath, 0.25) > 20)
            return strPath;
    }
    return QString();
}

int DarkPixelsAtTop(const QString& strPdf, double dFraction)
{
    QProcess pdftoppm;
    pdftoppm.start(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-gray"), QStringLiteral("-r"), QStringLiteral("24"), QStringLiteral("-f"),
                    QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), strPdf});
    if (!pdftoppm.waitForFinished(60000) || pdftoppm.exitCode() != 0)
        return -1;
    const QImage page = QImage::fromData(pdftoppm.readAllStandardOutput(), "PGM");
    if (page.isNull())
        return -1;
    int nDark = 0;
    for (int y = 0; y < int(page.height() * dFraction); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            if (qGray(page.pixel(x, y)) < 128)
                ++nDark;
        }
    }
    return nDark;
}

QString ResultRequest(int nMode, const QString& strTitle, quint16 nPort, const QString& strFileName)
{
    const QJsonObject server{{"scheme", "http"}, {"ip", "127.0.0.1"}, {"port", nPort}, {"webContextRoot", "ctx"}};
    const QJsonObject reportRequest{{"server", server},        {"authId", "auth-1"},
                                    {"cacheId", "cache-7"},    {"targetVolume", "vol"},
                                    {"fileName", strFileName}, {"sessionKey", "sk-9"}};
    const QJsonObject request{{"title", strTitle},
                              {"fileTypeName", "rsx"},
                              {"mode", nMode},
                              {"reportRequest", reportRequest}};
    return QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact));
}

QString ResultEnvelope(const QByteArray& xml)
{
    // qCompress puts a 4-byte size in front of the zlib stream.
    const QString strHex = QString::fromLatin1(qCompress(xml).mid(4).toHex().toUpper());
    return QStringLiteral("<R><UZL>%1</UZL><ZL>%2</ZL><D>%3</D></R>")
        .arg(xml.size())
        .arg(strHex.size() / 2)
        .arg(strHex);
}

}  // namespace PrintTest
