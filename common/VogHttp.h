#pragma once
// The one HTTP client of the system: a single blocking GET or POST to the report
// server per call, so callers read as straight-line code.

#include "NetworkLimits.h"

#include <QByteArray>
#include <QEventLoop>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <functional>

class BoundedReply;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// Every call makes its own network manager on the calling thread and waits in a
// local event loop until the whole answer is in. Only http and https addresses
// are fetched. Redirects are refused. A call
// that hears nothing from the server for InactivityLimit() milliseconds fails, so
// a silent server can never freeze its caller; every byte that arrives counts,
// those of the answer's head too. Each call is also bounded in bytes
// and total seconds by its kind (NetworkLimits); past either it fails. On failure the answer is empty and
// the error text names the status, the address without its query and the reason.
// One object is used by one thread at a time; its settings stay between calls.
class VogHttp
{
public:
    VogHttp();

    QString getServerUrl() const;
    QString getContentType() const;
    QString getAccept() const;
    void setServerUrl(const QString& strServerUrl);
    void setContentType(const QString& strContentType);
    void setAccept(const QString& strAccept);
    // The kind of the following calls; a small call unless set.
    void setCallKind(CallKind kind);

    bool Get(const QString& strUrl, QByteArray& answer, QString& strError, const QString& strAuthId);
    // Sends strBody in UTF-8 with the object's content type.
    bool Post(const QString& strUrl, const QString& strBody, QByteArray& answer, QString& strError,
              const QString& strAuthId);
    // Sends a multipart form-data body, one part per field in ascending key order.
    bool Post(const QString& strUrl, const QMap<QString, QString>& fields, QByteArray& answer, QString& strError,
              const QString& strAuthId);

    // A small call: GET of strUrl (fields unused) or POST of the fields as a form body, with a
    // fixed accept value. Keys and values are percent-encoded, "+" included.
    static bool Http(QString& strUrl, QMap<QString, QString>& fields, QByteArray& answer, QString& strError,
                     bool bPost);

    // strAddress followed by a query of the items in their order. Every value is
    // percent-encoded in full, "+" too, so a value with "&", "=" or "#" reaches the
    // server as one value and a form decoder does not read "+" as a space.
    static QString AddressWithQuery(const QString& strAddress, const QList<QPair<QString, QString>>& items);

    // Inactivity limit of every request, in milliseconds: [Network] silenceSeconds
    // of VogPrint.ini (60 s), unless set here (0 goes back to the setting).
    static int InactivityLimit();
    static void SetInactivityLimit(int nMilliseconds);

private:
    // Request headers in the order they are sent.
    using Headers = QList<QPair<QByteArray, QString>>;
    // Sends the request on the call's manager; null, with the reason, when it refuses to.
    using Send = std::function<QNetworkReply*(QNetworkAccessManager&, const QNetworkRequest&, QString&)>;
    struct Outcome
    {
        bool bSent = false;
        QByteArray body;
        QString strReason;   // empty when the call succeeded
        int nStatus = 0;     // the HTTP status, 0 when none came
    };
    // The one request flow of every call: the address and headers checked, the
    // request sent on a manager of its own, the whole answer waited for
    // within the bounds. True when the call succeeded.
    static bool Exchange(const QString& strUrl, const Headers& headers, const Send& send, const CallBounds& bounds,
                         QEventLoop::ProcessEventsFlags flags, Outcome& outcome);
    // What a member call returns: the body, or an empty answer and the error
    // text made of the template (status, address, reason), logged.
    static bool Finish(bool bOk, const Outcome& outcome, const QString& strErrorTemplate, const QString& strUrl,
                       QByteArray& answer, QString& strError);
    // False, with the reason, for any address that is not http or https.
    static bool CheckScheme(const QNetworkRequest& request, QString& strReason);
    // Sets the raw header after checking the value; false when it holds CR or LF.
    static bool SetHeader(QNetworkRequest& request, const QByteArray& name, const QString& strValue,
                          QString& strReason);
    static QNetworkRequest MakeRequest(const QString& strUrl);
    CallBounds Bounds() const;
    // The reason a finished reply failed, or an empty text when it succeeded.
    static QString FailureReason(QNetworkReply* pReply, const BoundedReply& bounded);
    static int StatusCode(QNetworkReply* pReply);
    static QByteArray FormBody(const QMap<QString, QString>& fields);

    QString m_strServerUrl;
    QString m_strContentType;
    QString m_strAccept;
    CallKind m_callKind = CallKind::Small;
};
