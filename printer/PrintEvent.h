#pragma once
// Calls to the report server just before and just after a finished result is
// printed, so the server can run the report's print events.

#include "Service/remotereqconf.h"

#include <QString>

// Event type 1 (global events: no cell name in the request) sends a GET to a
// before- or after-printing address; type 2 (cell events) POSTs a JSON body to
// one cell event address. The addresses and bodies are made once when a task
// starts; every request value is percent-encoded in a query and escaped in JSON.
// Printing never waits on the outcome: callers may ignore the result.
class PrintEvent
{
public:
    static const QString kBeforePrinting;   // trigger time type "1002"
    static const QString kAfterPrinting;    // trigger time type "1001"

    // True when the server answered a JSON object whose "success" is the JSON value
    // true. Otherwise false: strMessage gets the client's error text, or the
    // answer's "msg" string (empty when it has none); an answer that is no JSON
    // at all leaves strMessage as it was.
    static bool prePrintEvent(QString strUrl, QString strBody, QString& strMessage);
    static bool postPrintEvent(QString strUrl, QString strBody, QString& strMessage);

    // The global event address for a trigger time type.
    static QString GlobalEventUrl(const CRemoteReqConf::CReportRequest& request, const QString& strTriggerTimeType);
    // The cell event address, the same before and after printing.
    static QString CellEventUrl(const CRemoteReqConf::CReportRequest& request);
    // The cell event body for a trigger time type.
    static QString CellEventBody(const CRemoteReqConf::CReportRequest& request, const QString& strTriggerTimeType);

private:
    static bool Call(const QString& strUrl, const QString& strBody, QString& strMessage);
    static QString HostPath(const CRemoteReqConf::CReportRequest& request);
};
