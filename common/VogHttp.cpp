/*
 * Runs each blocking HTTP call through one sequence. A public call builds a header list and a
 * lambda that knows how to send its kind of request; Exchange checks both address and headers,
 * sends, waits and fills an Outcome. Its reason text decides the result: empty means success, and
 * anything else becomes part of the error. Get and the two Post calls then end in Finish, while
 * the static Http words its own errors because it also quotes the received body. The inactivity
 * limit is shared by all objects and is atomic; the other settings belong to one object.
 */
#include "VogHttp.h"

#include "ArrivingBytes.h"
#include "BoundedReply.h"
#include "SecretMask.h"

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QHttpPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QUrlQuery>
#include <QtDebug>

#include <atomic>

namespace {

// 0: the setting (NetworkLimits::nSilenceSeconds).
std::atomic<int> g_nInactivityLimit{0};

const QString kGetError = QStringLiteral("发送GET请求出错：错误码（ %1 ）地址（ %2 ）错误信息（ %3 ）");
const QString kTextPostError = QStringLiteral("发送POST请求出错：错误码（ %1 ) 地址（ %2 ）错误信息（ %3 ）");
const QString kFieldsPostError = QStringLiteral("发送POST请求出错：错误码（ %1 ）地址（ %2 ）错误信息（ %3 ）");
// The placeholder order differs from the three templates above: here the status is %3, after
// method and address, and there is a fifth value for the body.
const QString kHttpError =
    QStringLiteral("HTTP请求出错，方式（ %1 ）地址（ %2 ） 错误码（ %3 ）错误信息（ %4 ）接收内容（ %5 ）");
const QString kRedirectReason = QStringLiteral("发生重定向(%1)，不允许此情况");
const QString kEndedEarlyReason = QStringLiteral("下载在完成前被中止");
const QString kLineBreakReason = QStringLiteral("请求头“%1”的值含有回车或换行符，不允许此情况");
const QString kSchemeReason = QStringLiteral("地址的协议“%1”不受支持，只允许 http 和 https");
const QString kFixedAccept = QStringLiteral("application/json;charset=UTF-8");

bool HasLineBreak(const QString& strValue)
{
    return strValue.contains(QLatin1Char('\r')) || strValue.contains(QLatin1Char('\n'));
}

}  // namespace

VogHttp::VogHttp()
    : m_strContentType(QStringLiteral("application/json")), m_strAccept(QStringLiteral("application/json;charset=UTF-8"))
{
}

QString VogHttp::getServerUrl() const { return m_strServerUrl; }
QString VogHttp::getContentType() const { return m_strContentType; }
QString VogHttp::getAccept() const { return m_strAccept; }
// Only stored for callers: no request here reads it, since each call takes its full address as a
// parameter.
void VogHttp::setServerUrl(const QString& strServerUrl) { m_strServerUrl = strServerUrl; }
void VogHttp::setContentType(const QString& strContentType) { m_strContentType = strContentType; }
void VogHttp::setAccept(const QString& strAccept) { m_strAccept = strAccept; }
void VogHttp::setCallKind(CallKind kind) { m_callKind = kind; }

int VogHttp::InactivityLimit()
{
    // Loaded once, so a change by another thread between the test and the return cannot hand out a
    // 0. Zero and negative values both fall back to the setting, which is in seconds: 60 becomes
    // 60000.
    const int nSet = g_nInactivityLimit.load();
    return nSet > 0 ? nSet : NetworkLimits::Current().nSilenceSeconds * 1000;
}
void VogHttp::SetInactivityLimit(int nMilliseconds) { g_nInactivityLimit.store(nMilliseconds); }

bool VogHttp::Get(const QString& strUrl, QByteArray& answer, QString& strError, const QString& strAuthId)
{
    Headers headers{{"accept", m_strAccept}};
    if (!strAuthId.isEmpty())
        headers.append({"authId", strAuthId});
    headers.append({"Content-Type", m_strContentType});
    const auto get = [](QNetworkAccessManager& manager, const QNetworkRequest& request, QString&) {
        return manager.get(request);
    };
    Outcome outcome;
    // User input is held back while the call waits, so a click cannot start another action in the
    // middle of it. Timers and network events still run, so other slots of this thread may be
    // entered.
    const bool bOk = Exchange(strUrl, headers, get, Bounds(), QEventLoop::ExcludeUserInputEvents, outcome);
    return Finish(bOk, outcome, kGetError, strUrl, answer, strError);
}

bool VogHttp::Post(const QString& strUrl, const QString& strBody, QByteArray& answer, QString& strError,
                   const QString& strAuthId)
{
    Headers headers{{"accept", m_strAccept}, {"Content-Type", m_strContentType}};
    if (!strAuthId.isEmpty())
        headers.append({"authId", strAuthId});
    // Capturing by reference is sound because Exchange runs the lambda before it returns, while
    // strBody still exists.
    const auto post = [&strBody](QNetworkAccessManager& manager, const QNetworkRequest& request, QString&) {
        return manager.post(request, strBody.toUtf8());
    };
    Outcome outcome;
    const bool bOk = Exchange(strUrl, headers, post, Bounds(), QEventLoop::ExcludeUserInputEvents, outcome);
    return Finish(bOk, outcome, kTextPostError, strUrl, answer, strError);
}

bool VogHttp::Post(const QString& strUrl, const QMap<QString, QString>& fields, QByteArray& answer,
                   QString& strError, const QString& strAuthId)
{
    Headers headers{{"accept", m_strAccept}};
    if (!strAuthId.isEmpty())
        headers.append({"authId", strAuthId});
    const auto post = [&fields](QNetworkAccessManager& manager, const QNetworkRequest& request,
                                QString& strReason) -> QNetworkReply* {
        // A field name goes into each part's Content-Disposition header, so it is held to the same rule.
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            // All names are checked before the form is allocated, so the early return has nothing
            // to free. The null reply leaves bSent false and the status 0.
            if (HasLineBreak(it.key())) {
                strReason = kLineBreakReason.arg(QStringLiteral("Content-Disposition"));
                return nullptr;
            }
        }
        auto* pForm = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"").arg(it.key()));
            part.setBody(it.value().toUtf8());
            pForm->append(part);
        }
        QNetworkReply* pReply = manager.post(request, pForm);
        // The reply reads its upload from the form while sending, so the form must live as long as
        // the reply. As the reply's child it is deleted with it, and the reply goes with the
        // manager at the end of Exchange.
        pForm->setParent(pReply);
        return pReply;
    };
    Outcome outcome;
    // Unlike the other calls, this one lets user input through while it waits, so handlers may
    // run, and even call the same object again, before it returns.
    const bool bOk = Exchange(strUrl, headers, post, Bounds(), QEventLoop::AllEvents, outcome);
    return Finish(bOk, outcome, kFieldsPostError, strUrl, answer, strError);
}

// Being static, it uses no object's content type, accept value or call kind, and it sends no
// authId. Neither strUrl nor fields is changed, although both are taken by non-const reference.
bool VogHttp::Http(QString& strUrl, QMap<QString, QString>& fields, QByteArray& answer, QString& strError,
                   bool bPost)
{
    const QString strMethod = bPost ? QStringLiteral("POST") : QStringLiteral("GET");
    qDebug().noquote() << "url=" + SecretMask::NamedAddress(strUrl) + "   post=" + (bPost ? "true" : "false");
    answer.clear();

    Headers headers{{"Accept", kFixedAccept}};
    if (bPost)
        headers.append({"Content-Type", QStringLiteral("application/x-www-form-urlencoded")});
    const auto send = [&](QNetworkAccessManager& manager, const QNetworkRequest& request, QString&) {
        QNetworkReply* pReply = bPost ? manager.post(request, FormBody(fields)) : manager.get(request);
        qInfo().noquote() << QStringLiteral("等待接口返回");
        return pReply;
    };
    Outcome outcome;
    const bool bOk = Exchange(strUrl, headers, send, NetworkLimits::Current().For(CallKind::Small),
                              QEventLoop::ExcludeUserInputEvents, outcome);
    const QString strAddress = SecretMask::NamedAddress(strUrl);
    // In practice a refused scheme leads here: the header values are constants without line
    // breaks, and the lambda does not refuse. There is no status or body to report.
    if (!outcome.bSent) {
        strError = kHttpError.arg(strMethod, strAddress, QStringLiteral("0"), outcome.strReason, QString());
        qCritical().noquote() << strError;
        return false;
    }
    // By size only: an answer may carry the user's layout or the server's secrets.
    qInfo().noquote() << QStringLiteral("接口返回数据： %1 字节").arg(outcome.body.size());
    if (bOk) {
        answer = outcome.body;
        return true;
    }
    const QString strStatus = QString::number(outcome.nStatus);
    // The caller shows the server's own words; the log gets their size instead.
    strError = kHttpError.arg(strMethod, strAddress, strStatus, outcome.strReason,
                              QString::fromLatin1(outcome.body.constData()));
    qCritical().noquote() << kHttpError.arg(strMethod, strAddress, strStatus, outcome.strReason,
                                            QStringLiteral("%1 字节").arg(outcome.body.size()));
    return false;
}

// Returns false with bSent still false when the address, a header or the send step is refused;
// nothing has gone out then. Once bSent is true, the outcome holds whatever body and status came,
// on failure too.
bool VogHttp::Exchange(const QString& strUrl, const Headers& headers, const Send& send, const CallBounds& bounds,
                       QEventLoop::ProcessEventsFlags flags, Outcome& outcome)
{
    QNetworkRequest request = MakeRequest(strUrl);
    if (!CheckScheme(request, outcome.strReason))
        return false;
    for (const auto& header : headers) {
        if (!SetHeader(request, header.first, header.second, outcome.strReason))
            return false;
    }
    // Before the request goes: its connection is the one opened after.
    ArrivingBytes arriving(request.url());
    QNetworkAccessManager manager;   // destroys the reply with it when the call returns
    QNetworkReply* pReply = send(manager, request, outcome.strReason);
    if (!pReply)
        return false;
    outcome.bSent = true;
    // Declared after the manager and so destroyed before it: the reply it refers to is still alive
    // when it goes.
    BoundedReply bounded(pReply, bounds, strUrl, InactivityLimit(), arriving);
    bounded.Wait(flags);
    // Taken even when the call failed, because Http quotes it in its error text; Finish drops it.
    outcome.body = bounded.TakeBody();
    outcome.nStatus = StatusCode(pReply);
    outcome.strReason = FailureReason(pReply, bounded);
    return outcome.strReason.isEmpty();
}

bool VogHttp::Finish(bool bOk, const Outcome& outcome, const QString& strErrorTemplate, const QString& strUrl,
                     QByteArray& answer, QString& strError)
{
    if (bOk) {
        answer = outcome.body;
        return true;
    }
    answer.clear();
    // All three values go in with one arg call. Chained calls would search text already inserted,
    // and a "%20" in the address would be taken for a placeholder.
    strError = strErrorTemplate.arg(QString::number(outcome.nStatus), SecretMask::NamedAddress(strUrl),
                                    outcome.strReason);
    qCritical().noquote() << strError;
    return false;
}

bool VogHttp::SetHeader(QNetworkRequest& request, const QByteArray& name, const QString& strValue,
                        QString& strReason)
{
    // A line break would end the header early and let the value add headers of its own.
    if (HasLineBreak(strValue)) {
        // Names the header but not its value, which may be an authId.
        strReason = kLineBreakReason.arg(QString::fromLatin1(name));
        return false;
    }
    // The value must fit Latin-1; other characters do not survive this conversion.
    request.setRawHeader(name, strValue.toLatin1());
    return true;
}

// For example, the items ("a", "1+2") and ("b", "") give the query "a=1%2B2&b=". A key that occurs
// twice is kept twice.
QString VogHttp::AddressWithQuery(const QString& strAddress, const QList<QPair<QString, QString>>& items)
{
    QUrlQuery query;
    for (const auto& item : items) {
        // Empty but not null, so the query keeps "key=" rather than a bare "key".
        const QString strEncoded = QString::fromLatin1(QUrl::toPercentEncoding(item.second));
        query.addQueryItem(item.first, strEncoded.isEmpty() ? QStringLiteral("") : strEncoded);
    }
    QUrl url(strAddress);
    // Replaces a query strAddress already has; it does not add to it.
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

// An address that could not be parsed has an empty scheme and is refused here as well.
bool VogHttp::CheckScheme(const QNetworkRequest& request, QString& strReason)
{
    // Addresses are read leniently, so a local path or a file: or qrc: address would
    // otherwise be opened: only the web is fetched from.
    const QString strScheme = request.url().scheme().toLower();
    if (strScheme == QLatin1String("http") || strScheme == QLatin1String("https"))
        return true;
    strReason = kSchemeReason.arg(strScheme);
    return false;
}

QNetworkRequest VogHttp::MakeRequest(const QString& strUrl)
{
    // Text without a scheme usually becomes an http address, and an absolute local path a file:
    // one. That is why CheckScheme looks at the request's URL and not at the caller's text.
    QNetworkRequest request(QUrl::fromUserInput(strUrl));
    // A redirect could carry the request and its authId to another host: it is refused, never followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

CallBounds VogHttp::Bounds() const
{
    return NetworkLimits::Current().For(m_callKind);
}

// The order of the tests matters. A limit that was passed is named first, as the real cause. The
// unfinished test must come before the error test, since a reply cut short may still report
// NoError, and its partial body would pass as the answer. A status such as 404 is already an error
// to Qt and needs no test of its own.
QString VogHttp::FailureReason(QNetworkReply* pReply, const BoundedReply& bounded)
{
    if (!bounded.LimitReason().isEmpty())
        return bounded.LimitReason();
    // The wait was ended from outside (a cancel quits the thread's loops): what
    // came so far is not the answer.
    if (!pReply->isFinished())
        return kEndedEarlyReason;
    if (pReply->error() != QNetworkReply::NoError) {
        // Qt names the whole address in some of its texts; its query, fragment and
        // user info may carry credentials. It is named as our own texts name it.
        const QUrl url = pReply->request().url();
        return SecretMask::NetworkErrorText(pReply->errorString(), url, SecretMask::NamedAddress(url.toString()));
    }
    // Under the manual policy a redirect finishes without an error and shows only in this
    // attribute. Without the test, the body of a 302 would be returned as a successful answer.
    if (pReply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid())
        return kRedirectReason.arg(StatusCode(pReply));
    return QString();
}

int VogHttp::StatusCode(QNetworkReply* pReply)
{
    return pReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();   // 0 when none came
}

// For example, a = "1+2" and b = "x&y" give "a=1%2B2&b=x%26y", in ascending key order. An empty
// map gives an empty body.
QByteArray VogHttp::FormBody(const QMap<QString, QString>& fields)
{
    // Percent-encoded, so a "+" of Base64 text survives and "&" or "=" cannot split a field.
    QByteArray body;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        // Empty only before the first field, since each field adds at least its "=", even with an
        // empty key and value.
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value());
    }
    return body;
}
