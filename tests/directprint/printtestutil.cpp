#include "printtestutil.h"

#include "rendertestutil.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTest>

namespace {

bool ShowsRows(const QString& strText, const QStringList& rows)
{
    QStringList lines;
    for (const QString& strLine : strText.split(QLatin1Char('\n')))
        lines << strLine.simplified();
    int nFrom = 0;
    for (const QString& strRow : rows) {
        nFrom = lines.indexOf(strRow, nFrom);
        if (nFrom < 0)
            return false;
        ++nFrom;
    }
    return true;
}

QString PdfWithRows(const QString& strFolder, const QStringList& rows, QString& strRead)
{
    strRead.clear();
    const QStringList files = QDir(strFolder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time);
    for (const QString& strFile : files) {
        const QString strPath = QDir(strFolder).filePath(strFile);
        const QString strText = RenderTest::PdfText(strPath, 1);
        strRead += strFile + QStringLiteral(":\n") + strText;
        if (ShowsRows(strText, rows))
            return strPath;
    }
    return QString();
}

}  // namespace

namespace PrintTest {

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

QString AwaitPdfWithRows(const QString& strFolder, const QStringList& rows, int nWaitMs, QString& strRead)
{
    const QDeadlineTimer deadline(nWaitMs);
    for (;;) {
        const QString strPath = PdfWithRows(strFolder, rows, strRead);
        if (!strPath.isEmpty() || deadline.hasExpired())
            return strPath;
        QTest::qWait(200);
    }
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
