#include "printtestutil.h"

#include "VogDB.h"

#include <QDir>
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

std::shared_ptr<CRequestInfo> ReadTask(const QString& strTaskId)
{
    auto pInfo = std::make_shared<CRequestInfo>();
    VogDB db;
    if (db.Open())
        db.ReadRequestInfo(pInfo, QStringLiteral("TaskUUID = ?"), {strTaskId});
    db.Close();
    return pInfo;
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

QString PdfTextWith(const QString& strFolder, const QString& strNeedle)
{
    const QStringList files = QDir(strFolder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time);
    for (const QString& strFile : files) {
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"), {QDir(strFolder).filePath(strFile), QStringLiteral("-")});
        if (!pdftotext.waitForFinished(60000) || pdftotext.exitCode() != 0)
            continue;
        const QString strText = QString::fromUtf8(pdftotext.readAllStandardOutput());
        if (strText.contains(strNeedle))
            return strText;
    }
    return QString();
}

QString ResultRequest(int nMode, const QString& strTitle, quint16 nPort, const QString& strFileName)
{
    const QJsonObject server{{"ip", "127.0.0.1"}, {"port", nPort}, {"webContextRoot", "ctx"}};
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
