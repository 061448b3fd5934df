/*
 * Takes a request from its connection's signals to one answer, or to the service that will give
 * it. A request with a body still to come is checked on its head first; once complete, it passes
 * host, busy and origin checks in that order, and its JSON is then dispatched by mode. A request
 * from an unknown origin may leave this path for a question to the user and comes back through
 * OriginAnswered(). Each check that fails writes its own refusal, so the caller only has to
 * return.
 */
#include "RequestRouter.h"

#include "RequestConnection.h"
#include "RequestText.h"
#include "Service/remotereqconf.h"

#include <QDebug>

RequestRouter::RequestRouter(Service& service, const QString& strSettingsPath)
    : m_service(service), m_originGuard(strSettingsPath)
{
}

void RequestRouter::Failed(CRequestConnection* pConnection, const QString& strMessage)
{
    qInfo().noquote() << "\r\nRequest refused: " + strMessage;
    Service::WriteHttpErrorResponse(pConnection, RespParamInvalid, strMessage);
}

// An answer written here makes the connection stop reading; returning without one lets the body
// come in. Nothing is remembered from this step, so Received() runs the checks again on the whole
// request, which also covers requests that arrived in one piece and never raised this signal.
void RequestRouter::HeadReceived(CRequestConnection* pConnection)
{
    // What the head alone decides is decided before the body is buffered.
    const QString strHead = CRequestText::TextOf(pConnection->Data());
    // A preflight is left for Received() to answer.
    if (!AcceptsHost(pConnection, strHead) || CRequestText::IsPreflight(strHead))
        return;
    QString strOrigin;
    const COriginGuard::EmVerdict verdict = OriginVerdict(strHead, strOrigin);
    // The user is asked about an unknown origin once the whole request is here.
    if (verdict == COriginGuard::Refused || (verdict == COriginGuard::Unknown && !m_service.CanAskUser()))
        RefuseOrigin(pConnection, strOrigin);
}

void RequestRouter::Received(CRequestConnection* pConnection)
{
    const QString strText = CRequestText::TextOf(pConnection->Data());
    // Size and kind only: the request text carries credentials.
    qInfo().noquote() << "\r\nRequest Data: " + CRequestText::Summary(strText) << pConnection->Data().size()
                      << "bytes";
    // A preflight asks for the headers only; the request that follows is checked.
    if (CRequestText::IsPreflight(strText)) {
        // AcceptsHost() has already answered when it returns false, so one answer leaves either
        // way.
        if (AcceptsHost(pConnection, strText))
            pConnection->WriteHttpResponse(QByteArray());
        return;
    }

    QString strCallback;
    const QString strJson = CRequestText::IsGetForm(strText)
        ? CRequestText::GetReqParamsFromGETReqData(pConnection->Data(), strCallback)
        : CRequestText::GetReqParamsFromPOSTReqData(pConnection->Data(), strCallback);
    // Set before the checks below, because the connection wraps whatever it writes with this name:
    // a refusal written earlier would reach a JSONP page without its callback.
    pConnection->SetCallback(strCallback);
    if (!AcceptsHost(pConnection, strText))
        return;

    // Tested before the origin, so that no second question is raised while the user is still
    // deciding on the first.
    if (m_service.IsBusy()) {
        Service::WriteHttpErrorResponse(pConnection, RespBusyNow, QStringLiteral("Processing, please try again later"));
        return;
    }

    QString strOrigin;
    // Only Allowed reaches Dispatch(). An unknown origin with nobody to ask is refused like a
    // refused one, but nothing is remembered for it, so a later request can still lead to the
    // question.
    const COriginGuard::EmVerdict verdict = OriginVerdict(strText, strOrigin);
    // The JSON travels with the question because the connection frees its buffer as soon as
    // Received() returns, and OriginAnswered() could not read it there again.
    if (verdict == COriginGuard::Unknown && m_service.CanAskUser())
        m_service.AskAboutOrigin(pConnection, strOrigin, strJson);
    else if (verdict != COriginGuard::Allowed)
        RefuseOrigin(pConnection, strOrigin);
    else
        Dispatch(pConnection, strJson);
}

void RequestRouter::OriginAnswered(CRequestConnection* pConnection, const QString& strOrigin,
                                   const QString& strJson, bool bAllowed)
{
    // Remembered before the connection is looked at, so the decision counts for the page's next
    // request even when this one has gone. The caller has to pass null for a deleted connection; a
    // stale pointer is not noticed here.
    m_originGuard.Remember(strOrigin, bAllowed);
    qInfo().noquote() << "\r\nOrigin " + strOrigin + (bAllowed ? " allowed" : " refused");
    if (!pConnection)
        return;   // the page went away while the user decided
    if (bAllowed)
        Dispatch(pConnection, strJson);
    else
        RefuseOrigin(pConnection, strOrigin);
}

COriginGuard::EmVerdict RequestRouter::OriginVerdict(const QString& strText, QString& strOrigin) const
{
    bool bLocal = false;
    strOrigin = COriginGuard::OriginOf(strText, bLocal);
    // Tested first, so a local program passes whatever strOrigin holds. For the others an empty
    // origin is refused outright and never becomes a question to the user.
    if (bLocal)
        return COriginGuard::Allowed;
    return strOrigin.isEmpty() ? COriginGuard::Refused : m_originGuard.Check(strOrigin);
}

bool RequestRouter::AcceptsHost(CRequestConnection* pConnection, const QString& strText)
{
    // A page reaching the service through a host name of its own, pointed at
    // this machine, is refused whatever origin it names.
    QString strHost;
    if (COriginGuard::NamesThisService(strText, strHost))
        return true;
    // The host text comes from the sender and goes into both the log and the answer, so it is cut
    // to 200 characters.
    const QString strMessage = QStringLiteral("The host %1 is not the print service").arg(strHost.left(200));
    qInfo().noquote() << "\r\n" + strMessage;
    Service::WriteHttpErrorResponse(pConnection, RespParamInvalid, strMessage);
    return false;
}

void RequestRouter::RefuseOrigin(CRequestConnection* pConnection, const QString& strOrigin)
{
    const QString strMessage = strOrigin.isEmpty()
        ? QStringLiteral("A web page that names no origin may not use the print service")
        : QStringLiteral("The web page origin %1 may not use the print service").arg(strOrigin);
    qInfo().noquote() << "\r\n" + strMessage;
    Service::WriteHttpErrorResponse(pConnection, RespParamInvalid, strMessage);
}

// Every path either answers at once or hands the connection to the service, which then owes the
// answer.
void RequestRouter::Dispatch(CRequestConnection* pConnection, const QString& strJson)
{
    CRemoteReqConf conf;
    QString strError;
    // The answers of this step report the service as busy, as pages have
    // always received them.
    if (!conf.ReadReqContentJSON(strJson, strError)) {
        Service::WriteHttpResponse(conf.m_nMode, pConnection, RespParamInvalid, QString(), strError, QString(), true);
        return;
    }
    const int nMode = conf.m_nMode;
    qInfo().noquote() << "\r\nRequest mode:" << nMode;
    const QString strInvalidMode = QStringLiteral("Invalid Request Mode ") + QString::number(nMode);
    // Answered ahead of the split on async, so the test works with either setting.
    if (nMode == ModeConnectionTest) {
        Service::WriteHttpResponse(nMode, pConnection, RespConnectionTest, QString(), QString(), QString(), true);
        return;
    }
    // The two branches take different modes. A status query without async is answered as an
    // invalid mode here, while ModeLoadOnly is accepted here but ends in the default case below
    // when async is set.
    if (!conf.async) {
        if (nMode != ModePrint && nMode != ModePreview && nMode != ModeLoadOnly) {
            Service::WriteHttpResponse(nMode, pConnection, RespParamInvalid, QString(), strInvalidMode, QString(),
                                       true);
            return;
        }
        m_service.BeginSyncRequest(pConnection, strJson, conf.fileTypeName, nMode, conf.batchId);
        return;
    }
    switch (nMode) {
    case ModePrint:
    case ModePreview:
        m_service.ProcASyncReadReqPara(pConnection, strJson, conf.fileTypeName, nMode, conf.batchId);
        break;
    case ModeStatusQuery:
        if (conf.taskId.isEmpty())
            Service::WriteHttpResponse(nMode, pConnection, RespParamInvalid, QString(),
                                       QStringLiteral("Empty Query TaskId"), QString(), true);
        else
            m_service.ProcASyncTaskStatusQuery(pConnection, conf.taskId, nMode);
        break;
    case ModeNewBatchId:
        m_service.ProcPrintBatchId(pConnection, nMode);
        break;
    default:
        Service::WriteHttpResponse(nMode, pConnection, RespParamInvalid, QString(), strInvalidMode, QString(), true);
        break;
    }
}

bool RequestRouter::Service::WriteHttpResponse(int nMode, CRequestConnection* pConnection, EmResponseCode emCode,
                                               const QString& strTaskId, const QString& strMsg,
                                               const QString& strBatchId, bool bBusy)
{
    if (!pConnection)
        return false;
    return pConnection->WriteHttpResponse(
        CServerAnswer::GetRespJSONByMode(nMode, emCode, strTaskId, strMsg, strBatchId, bBusy));
}

// No mode is passed on, since these refusals are written before the request JSON has been read.
bool RequestRouter::Service::WriteHttpErrorResponse(CRequestConnection* pConnection, EmResponseCode emCode,
                                                    const QString& strMsg)
{
    if (!pConnection)
        return false;
    QByteArray body;
    CServerAnswer::GetErrorRespJSON(emCode, strMsg, body);
    return pConnection->WriteHttpResponse(body);
}
