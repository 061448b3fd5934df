// CRemoteReqConf::ReadReqContentJSON: the request JSON of a browser page into
// the request description. Missing or mistyped members take the readers'
// defaults; only an empty or unparsable text, an unknown file type and an
// unusable template URL fail the request.

#include "Service/remotereqconf.h"
#include "LogExcerpt.h"
#include "SecretMask.h"
#include "jsonUtils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QtDebug>

// The request as read, secrets masked. The print service switches it off: it
// logs a request's size and mode only.
Q_LOGGING_CATEGORY(lcRequestJson, "vog.request.json")

namespace {

const int kModeStatusQuery = 99;
const int kModeNewBatchId = 100;
const int kModeConnectionTest = 9999;

using NameValueList = CRemoteReqConf::NameValueList;

// A parameter value as text. Numbers are written with 100 fixed decimals, the
// form the report scripts have always received.
QString ValueText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (value.isDouble())
        return QString::number(value.toDouble(), 'f', 100);
    return QString();
}

// Appends the objects of the array root[strKey] with a non-empty "name" as
// (name, value) pairs; a missing or non-array member leaves the list as it is.
void ReadNameValueList(const QJsonObject& root, const QString& strKey, NameValueList& list)
{
    const QJsonValue value = root.value(strKey);
    if (!value.isArray())
        return;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject obj = element.toObject();
        const QString strName = ReadJsonQString(obj, "name", QString());
        if (strName.isEmpty())
            continue;
        list.append(qMakePair(strName, ValueText(obj.value(QStringLiteral("value")))));
    }
}

void ReadRequestHeaders(const QJsonObject& obj, NameValueList& headers)
{
    headers.clear();
    const QJsonValue value = obj.value(QStringLiteral("requestHeaders"));
    if (!value.isArray())
        return;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject header = element.toObject();
        const QString strName = ReadJsonQString(header, "name", QString());
        if (!strName.isEmpty())
            headers.append(qMakePair(strName, ReadJsonQString(header, "value", QString())));
    }
}

bool ReadReqUrl(const QJsonObject& root, const QString& strKey, CRemoteReqConf::CReqUrl& reqUrl,
                QString& strError)
{
    const QJsonValue value = root.value(strKey);
    if (!value.isObject()) {
        strError = QStringLiteral("Invalid ") + strKey;
        return false;
    }
    const QJsonObject obj = value.toObject();
    const QString strMethod = ReadJsonQString(obj, "requestMethod", QString()).toLower();
    reqUrl.requestMethod = strMethod == QLatin1String("post") ? 1 : 0;
    reqUrl.url = ReadJsonQString(obj, "url", QString());
    if (reqUrl.url.isEmpty()) {
        strError = QStringLiteral("Empty ") + strKey + QStringLiteral(" url");
        return false;
    }
    reqUrl.urlType = ReadJsonqint32(obj, "urlType", 0);
    reqUrl.key = ReadJsonQString(obj, "key", QString());
    ReadRequestHeaders(obj, reqUrl.requestHeaders);
    return true;
}

void ReadServer(const QJsonObject& obj, CRemoteReqConf::CReportRequest::CRptServer& server)
{
    server.scheme = ReadJsonQString(obj, "scheme", QString());
    server.ip = ReadJsonQString(obj, "ip", QString());
    server.port = ReadJsonqint32(obj, "port", 80);
    // The host path adds its own separators; a root given as "/app/" must not double them.
    QString strRoot = ReadJsonQString(obj, "webContextRoot", QString()).trimmed();
    strRoot.remove(QLatin1Char('/'));
    strRoot.remove(QLatin1Char('\\'));
    server.webContextRoot = strRoot;
}

void ReadReportRequest(const QJsonObject& root, CRemoteReqConf::CReportRequest& request)
{
    const QJsonValue value = root.value(QStringLiteral("reportRequest"));
    if (!value.isObject())
        return;
    const QJsonObject obj = value.toObject();
    const QJsonValue server = obj.value(QStringLiteral("server"));
    if (server.isObject())
        ReadServer(server.toObject(), request.server);
    request.authId = ReadJsonQString(obj, "authId", QString());
    request.cacheId = ReadJsonQString(obj, "cacheId", QString());
    request.targetVolume = ReadJsonQString(obj, "targetVolume", QString());
    request.fileName = ReadJsonQString(obj, "fileName", QString());
    request.curPageNo = ReadJsonquint32(obj, "curPageNo", 1);
    request.curSheet = ReadJsonQString(obj, "curSheet", QString()).simplified();
    request.cellName = ReadJsonQString(obj, "cellName", QString());
    request.language = ReadJsonQString(obj, "language", QString());
    request.contentType = ReadJsonQString(obj, "contentType", QString());
    request.sessionKey = ReadJsonQString(obj, "sessionKey", QString());
    request.fileKey = ReadJsonQString(obj, "fileKey", QString());
}

void ReadProc(const QJsonObject& obj, const QString& strKey, CCustomConfProc* pProc)
{
    const QJsonValue value = obj.value(strKey);
    if (!value.isObject() || !pProc)
        return;
    const QJsonObject procObj = value.toObject();
    pProc->SetRequestMethod(ReadJsonQString(procObj, "requestMethod", QString()));
    pProc->SetUrl(ReadJsonQString(procObj, "url", QString()));
    pProc->SetContentType(ReadJsonQString(procObj, "contentType", QString()));
}

void ReadCustomConfiguration(const QJsonObject& root, CCustomConfiguration* pConf)
{
    const QJsonValue value = root.value(QStringLiteral("customConfiguration"));
    if (!value.isObject() || !pConf)
        return;
    const QJsonObject obj = value.toObject();
    ReadProc(obj, QStringLiteral("get"), pConf->GetCustConfGetProc());
    ReadProc(obj, QStringLiteral("update"), pConf->GetCustConfUpdateProc());
}

}  // namespace

bool CRemoteReqConf::ReadReqContentJSON(const QString& strText, QString& strError)
{
    strError.clear();
    if (strText.isEmpty()) {
        strError = QStringLiteral("Empty Json Content");
        return false;
    }

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(strText.toUtf8(), &parseError);
    qCInfo(lcRequestJson).noquote() << QStringLiteral("JSON Content: \r\n") + LogExcerpt::Of(SecretMask::Request(strText))
                             + QStringLiteral("\r\n");
    if (parseError.error != QJsonParseError::NoError) {
        // Parser message and offset only: the request text holds credentials,
        // and this message is logged and sent back to the calling page.
        strError = QStringLiteral("解析数据失败！错误提示信息：%1 %2")
                       .arg(parseError.errorString())
                       .arg(parseError.offset);
        qCritical().noquote() << strError;
        return false;
    }

    const QJsonObject root = doc.object();   // an array root reads as an empty object
    title = ReadJsonQString(root, "title", QString());
    fileTypeName = ReadJsonQString(root, "fileTypeName", gVXRFileType).toLower();
    m_nMode = ReadJsonqint32(root, "mode", 0);
    batchId = ReadJsonQString(root, "batchId", QString());
    async = ReadJsonbool(root, "async", false);

    // A connection test asks nothing of the file type.
    if (m_nMode == kModeConnectionTest)
        return true;
    // Status queries and batch requests are answered at once.
    if (m_nMode == kModeStatusQuery || m_nMode == kModeNewBatchId)
        async = true;

    taskId = ReadJsonQString(root, "taskId", QString());
    resultAllowEdit = ReadJsonbool(root, "resultAllowEdit", false);

    if (fileTypeName == gVXRFileType) {
        fileType = PrintDataSourceReport;
    } else if (fileTypeName == gBOKFileType) {
        fileType = PrintDataSourceBook;
    } else if (fileTypeName == gRSXFileType) {
        fileType = PrintDataSourceResult;
    } else {
        strError = QStringLiteral("Unknown fileTypeName ") + fileTypeName;
        return false;
    }

    if (fileType == PrintDataSourceResult) {
        ReadReportRequest(root, reportRequest);
        return true;
    }

    if (m_nMode == kModeStatusQuery || m_nMode == kModeNewBatchId)
        return true;
    params.clear();
    ReadNameValueList(root, QStringLiteral("params"), params);
    if (!ReadReqUrl(root, QStringLiteral("templateUrl"), templateUrl, strError))
        return false;
    // Result ignored: the data may come inline, so a missing data URL does not
    // fail the request; its message stays in strError for the caller to log.
    ReadReqUrl(root, QStringLiteral("dataUrl"), dataUrl, strError);
    const QJsonValue datasetValue = root.value(QStringLiteral("dataset"));
    if (datasetValue.isObject())
        dataset = QString::fromUtf8(QJsonDocument(datasetValue.toObject()).toJson(QJsonDocument::Compact));
    if (fileType == PrintDataSourceBook)
        ReadNameValueList(root, QStringLiteral("printObjects"), printObjects);
    ReadCustomConfiguration(root, customConfiguration.get());
    return true;
}
