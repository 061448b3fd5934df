/*
 * Prepares the addresses and bodies of the print events from a report request, and sends them. The
 * public before and after calls share one path and differ only in the address and body the caller
 * passes. The answer is read as JSON, and its verdict is returned together with a message for
 * failures.
 */
#include "PrintEvent.h"

#include "VogHttp.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

const QString PrintEvent::kBeforePrinting = QStringLiteral("1002");
const QString PrintEvent::kAfterPrinting = QStringLiteral("1001");

bool PrintEvent::prePrintEvent(QString strUrl, QString strBody, QString& strMessage)
{
    return Call(strUrl, strBody, strMessage);
}

bool PrintEvent::postPrintEvent(QString strUrl, QString strBody, QString& strMessage)
{
    return Call(strUrl, strBody, strMessage);
}

bool PrintEvent::Call(const QString& strUrl, const QString& strBody, QString& strMessage)
{
    VogHttp http;
    QByteArray answer;
    QString strError;
    // The body alone selects the method: global events have none and go out as GET, cell events
    // carry JSON and go out as POST.
    const bool bSent = strBody.isEmpty() ? http.Get(strUrl, answer, strError, QString())
                                         : http.Post(strUrl, strBody, answer, strError, QString());
    if (!bSent) {
        strMessage = strError;   // the client has logged it already
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(answer, &parseError);
    // An empty answer is no valid JSON either and ends here.
    if (parseError.error != QJsonParseError::NoError)
        return false;
    const QJsonObject object = document.object();   // an array reads as an empty object
    const QJsonValue success = object.value(QStringLiteral("success"));
    // The type is tested first, so the string "true" or the number 1 counts as failure. On success
    // strMessage keeps whatever the caller had in it.
    const bool bSuccess = success.isBool() && success.toBool();
    if (!bSuccess) {
        const QJsonValue msg = object.value(QStringLiteral("msg"));
        strMessage = msg.isString() ? msg.toString() : QString();
    }
    return bSuccess;
}

QString PrintEvent::HostPath(const CRemoteReqConf::CReportRequest& request)
{
    // The request is const, so the caching happens in a local copy and is dropped with it; each
    // call works the path out again.
    CRemoteReqConf::CReportRequest::CRptServer server = request.server;   // GetHostPath caches into its object
    return server.GetHostPath();
}

QString PrintEvent::GlobalEventUrl(const CRemoteReqConf::CReportRequest& request, const QString& strTriggerTimeType)
{
    // The API path starts without a slash, so the host path has to end with one.
    return VogHttp::AddressWithQuery(HostPath(request) + QStringLiteral("api/vogReport/globalevent/execute"),
                                     {
                                         {QStringLiteral("cacheId"), request.cacheId},
                                         {QStringLiteral("triggerTimeType"), strTriggerTimeType},
                                         {QStringLiteral("authId"), request.authId},
                                         {QStringLiteral("volumeName"), request.targetVolume},
                                         {QStringLiteral("cellName"), QString()},
                                         {QStringLiteral("param"), QString()},
                                         {QStringLiteral("vog_session_key"), request.sessionKey},
                                     });
}

QString PrintEvent::CellEventUrl(const CRemoteReqConf::CReportRequest& request)
{
    return HostPath(request) + QStringLiteral("api/vogReport/cellEvent/execute");
}

// The result is never empty, which is what makes Call use POST for it. Some key names differ from
// the global event's query: targetVolume and params here, volumeName and param there.
QString PrintEvent::CellEventBody(const CRemoteReqConf::CReportRequest& request, const QString& strTriggerTimeType)
{
    const QJsonObject header{
        {QStringLiteral("authId"), request.authId},
        {QStringLiteral("contentType"), QStringLiteral("json")},
        {QStringLiteral("targetVolume"), request.targetVolume},
    };
    const QJsonObject requestBody{
        {QStringLiteral("cacheId"), request.cacheId},
        {QStringLiteral("cellName"), request.cellName},
        {QStringLiteral("params"), QString()},
        {QStringLiteral("triggerTimeType"), strTriggerTimeType},
    };
    // The identity and the volume travel in "header", while the cell and the moment of the event
    // travel in "requestBody".
    const QJsonObject body{{QStringLiteral("header"), header}, {QStringLiteral("requestBody"), requestBody}};
    return QLatin1Char('\n') + QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Indented));
}
