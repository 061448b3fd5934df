#pragma once
// What the print service answers to a request its connection has read: the
// checks on the head (the Host, the page's origin), the preflight, the GET
// and POST forms with their JSONP name, the request JSON, and the dispatch
// by mode. What a mode does with the task store and the print client, and
// asking the user about a page nobody has judged yet, is the service's
// (RequestRouter::Service): the window, or a stand-in without store and
// clients where the routing alone is tested.

#include "OriginGuard.h"
#include "ServerAnswer.h"

#include <QString>

class CRequestConnection;

class RequestRouter
{
public:
    // What the router leaves to the service, and the writers every answer
    // goes through.
    class Service
    {
    public:
        virtual ~Service() = default;

        // A synchronous request runs or the user is being asked: every other
        // request is refused as busy.
        virtual bool IsBusy() const = 0;
        // Whether anybody would see a question about a page's origin.
        virtual bool CanAskUser() const = 0;
        // Asks about the origin; the service hands the answer back through
        // RequestRouter::OriginAnswered.
        virtual void AskAboutOrigin(CRequestConnection* pConnection, const QString& strOrigin,
                                    const QString& strJson) = 0;
        // A print, preview or load-only request answered when its task has ended.
        virtual void BeginSyncRequest(CRequestConnection* pConnection, const QString& strJson,
                                      const QString& strFileTypeName, int nMode, const QString& strBatchId) = 0;
        // A print or preview request answered once its task is stored and its client started.
        virtual void ProcASyncReadReqPara(CRequestConnection* pConnection, const QString& strReqParams,
                                          const QString& strFileTypeName, int nMode,
                                          const QString& strBatchId) = 0;
        virtual void ProcASyncTaskStatusQuery(CRequestConnection* pConnection, const QString& strTaskId,
                                              int nMode) = 0;
        virtual void ProcPrintBatchId(CRequestConnection* pConnection, int nMode) = 0;

        // The body of the mode, or the error body; false when the connection
        // has gone (null) or was answered already.
        static bool WriteHttpResponse(int nMode, CRequestConnection* pConnection, EmResponseCode emCode,
                                      const QString& strTaskId, const QString& strMsg, const QString& strBatchId,
                                      bool bBusy);
        static bool WriteHttpErrorResponse(CRequestConnection* pConnection, EmResponseCode emCode,
                                           const QString& strMsg);
    };

    // The allowed and refused origins are kept in the settings file.
    explicit RequestRouter(Service& service, const QString& strSettingsPath = COriginGuard::DefaultSettingsPath());

    // The three signals of CRequestConnection.
    void HeadReceived(CRequestConnection* pConnection);
    void Received(CRequestConnection* pConnection);
    void Failed(CRequestConnection* pConnection, const QString& strMessage);
    // The user's answer to AskAboutOrigin, remembered for the origin; the
    // request goes on, or is refused, when its page is still there.
    void OriginAnswered(CRequestConnection* pConnection, const QString& strOrigin, const QString& strJson,
                        bool bAllowed);

private:
    bool AcceptsHost(CRequestConnection* pConnection, const QString& strText);
    // The verdict on the page a request speaks for; a local program is allowed.
    COriginGuard::EmVerdict OriginVerdict(const QString& strText, QString& strOrigin) const;
    void RefuseOrigin(CRequestConnection* pConnection, const QString& strOrigin);
    void Dispatch(CRequestConnection* pConnection, const QString& strJson);

    Service& m_service;
    COriginGuard m_originGuard;
};
