#include "VogHttp.h"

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

std::atomic<int> g_nInactivityLimit{60 * 1000};

const QString kGetError = QStringLiteral("发送GET请求出错：错误码（ %1 ）地址（ %2 ）错误信息（ %3 ）");
const QString kTextPostError = QStringLiteral("发送POST请求出错：错误码（ %1 ) 地址（ %2 ）错误信息（ %3 ）");
const QString kFieldsPostError = QStringLiteral("发送POST请求出错：错误码（ %1 ）地址（ %2 ）错误信息（ %3 ）");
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
void VogHttp::setServerUrl(const QString& strServerUrl) { m_strServerUrl = strServerUrl; }
void VogHttp::setContentType(const QString& strContentType) { m_strContentType = strContentType; }
void VogHttp::setAccept(const QString& strAccept) { m_strAccept = strAccept; }
void VogHttp::setCallKind(CallKind kind) { m_callKind = kind; }

int VogHttp::InactivityLimit() { return g_nInactivityLimit.load(); }
void VogHttp::SetInactivityLimit(int nMilliseconds) { g_nInactivityLimit.store(nMilliseconds); }

bool VogHttp::Get(const QString& strUrl, QByteArray& answer, QString& strError, const QString& strAuthId)
{
    answer.clear();
    QNetworkRequest request = MakeRequest(strUrl);
    QString strReason;
    const bool bReady = CheckScheme(request, strReason) && SetHeader(request, "accept", m_strAccept, strReason)
                        && (strAuthId.isEmpty() || SetHeader(request, "authId", strAuthId, strReason))
                        && SetHeader(request, "Content-Type", m_strContentType, strReason);
    if (bReady) {
        QNetworkAccessManager manager;   // destroys the reply with it when the call returns
        QNetworkReply* pReply = manager.get(request);
        BoundedReply bounded(pReply, Bounds(), strUrl);
        bounded.Wait(QEventLoop::ExcludeUserInputEvents);
        answer = bounded.TakeBody();
        strReason = FailureReason(pReply, bounded);
        if (strReason.isEmpty())
            return true;
        strError = kGetError.arg(QString::number(StatusCode(pReply)), SecretMask::NamedAddress(strUrl), strReason);
    } else {
        strError = kGetError.arg(QStringLiteral("0"), SecretMask::NamedAddress(strUrl), strReason);
    }
    answer.clear();
    qCritical().noquote() << strError;
    return false;
}

bool VogHttp::Post(const QString& strUrl, const QString& strBody, QByteArray& answer, QString& strError,
                   const QString& strAuthId)
{
    answer.clear();
    QNetworkRequest request = MakeRequest(strUrl);
    QString strReason;
    const bool bReady = CheckScheme(request, strReason) && SetHeader(request, "accept", m_strAccept, strReason)
                        && SetHeader(request, "Content-Type", m_strContentType, strReason)
                        && (strAuthId.isEmpty() || SetHeader(request, "authId", strAuthId, strReason));
    if (bReady) {
        QNetworkAccessManager manager;
        QNetworkReply* pReply = manager.post(request, strBody.toUtf8());
        BoundedReply bounded(pReply, Bounds(), strUrl);
        bounded.Wait(QEventLoop::ExcludeUserInputEvents);
        answer = bounded.TakeBody();
        strReason = FailureReason(pReply, bounded);
        if (strReason.isEmpty())
            return true;
        strError = kTextPostError.arg(QString::number(StatusCode(pReply)), SecretMask::NamedAddress(strUrl), strReason);
    } else {
        strError = kTextPostError.arg(QStringLiteral("0"), SecretMask::NamedAddress(strUrl), strReason);
    }
    answer.clear();
    qCritical().noquote() << strError;
    return false;
}

bool VogHttp::Post(const QString& strUrl, const QMap<QString, QString>& fields, QByteArray& answer,
                   QString& strError, const QString& strAuthId)
{
    answer.clear();
    QNetworkRequest request = MakeRequest(strUrl);
    QString strReason;
    bool bReady = CheckScheme(request, strReason) && SetHeader(request, "accept", m_strAccept, strReason)
                  && (strAuthId.isEmpty() || SetHeader(request, "authId", strAuthId, strReason));
    // A field name goes into each part's Content-Disposition header, so it is held to the same rule.
    for (auto it = fields.cbegin(); bReady && it != fields.cend(); ++it) {
        if (HasLineBreak(it.key())) {
            strReason = kLineBreakReason.arg(QStringLiteral("Content-Disposition"));
            bReady = false;
        }
    }
    if (bReady) {
        QNetworkAccessManager manager;
        auto* pForm = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"").arg(it.key()));
            part.setBody(it.value().toUtf8());
            pForm->append(part);
        }
        QNetworkReply* pReply = manager.post(request, pForm);
        pForm->setParent(pReply);
        BoundedReply bounded(pReply, Bounds(), strUrl);
        bounded.Wait(QEventLoop::AllEvents);
        answer = bounded.TakeBody();
        strReason = FailureReason(pReply, bounded);
        if (strReason.isEmpty())
            return true;
        strError = kFieldsPostError.arg(QString::number(StatusCode(pReply)), SecretMask::NamedAddress(strUrl), strReason);
    } else {
        strError = kFieldsPostError.arg(QStringLiteral("0"), SecretMask::NamedAddress(strUrl), strReason);
    }
    answer.clear();
    qCritical().noquote() << strError;
    return false;
}

bool VogHttp::Http(QString& strUrl, QMap<QString, QString>& fields, QByteArray& answer, QString& strError,
                   bool bPost)
{
    const QString strMethod = bPost ? QStringLiteral("POST") : QStringLiteral("GET");
    qDebug().noquote() << "url=" + SecretMask::NamedAddress(strUrl) + "   post=" + (bPost ? "true" : "false");
    answer.clear();

    QNetworkRequest request = MakeRequest(strUrl);
    QString strReason;
    if (!CheckScheme(request, strReason)) {
        strError = kHttpError.arg(strMethod, SecretMask::NamedAddress(strUrl), QStringLiteral("0"), strReason, QString());
        qCritical().noquote() << strError;
        return false;
    }
    // The fixed values hold no line break, so these cannot fail.
    SetHeader(request, "Accept", kFixedAccept, strReason);
    if (bPost)
        SetHeader(request, "Content-Type", QStringLiteral("application/x-www-form-urlencoded"), strReason);

    QNetworkAccessManager manager;
    QNetworkReply* pReply = bPost ? manager.post(request, FormBody(fields)) : manager.get(request);
    qInfo().noquote() << QStringLiteral("等待接口返回");
    BoundedReply bounded(pReply, NetworkLimits::Current().For(CallKind::Small), strUrl);
    bounded.Wait(QEventLoop::ExcludeUserInputEvents);
    QByteArray received = bounded.TakeBody();
    // By size only: an answer may carry the user's layout or the server's secrets.
    qInfo().noquote() << QStringLiteral("接口返回数据： %1 字节").arg(received.size());

    strReason = FailureReason(pReply, bounded);
    if (strReason.isEmpty()) {
        answer = received;
        return true;
    }
    const QString strStatus = QString::number(StatusCode(pReply));
    const QString strAddress = SecretMask::NamedAddress(strUrl);
    // The caller shows the server's own words; the log gets their size instead.
    strError = kHttpError.arg(strMethod, strAddress, strStatus, strReason, QString::fromLatin1(received.constData()));
    qCritical().noquote() << kHttpError.arg(strMethod, strAddress, strStatus, strReason,
                                            QStringLiteral("%1 字节").arg(received.size()));
    return false;
}

bool VogHttp::SetHeader(QNetworkRequest& request, const QByteArray& name, const QString& strValue,
                        QString& strReason)
{
    // A line break would end the header early and let the value add headers of its own.
    if (HasLineBreak(strValue)) {
        strReason = kLineBreakReason.arg(QString::fromLatin1(name));
        return false;
    }
    request.setRawHeader(name, strValue.toLatin1());
    return true;
}

QString VogHttp::AddressWithQuery(const QString& strAddress, const QList<QPair<QString, QString>>& items)
{
    QUrlQuery query;
    for (const auto& item : items) {
        // Empty but not null, so the query keeps "key=" rather than a bare "key".
        const QString strEncoded = QString::fromLatin1(QUrl::toPercentEncoding(item.second));
        query.addQueryItem(item.first, strEncoded.isEmpty() ? QStringLiteral("") : strEncoded);
    }
    QUrl url(strAddress);
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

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
    QNetworkRequest request(QUrl::fromUserInput(strUrl));
    // A redirect could carry the request and its authId to another host: it is refused, never followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(InactivityLimit());
    return request;
}

CallBounds VogHttp::Bounds() const
{
    return NetworkLimits::Current().For(m_callKind);
}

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
        QString strReason = pReply->errorString();
        const QUrl url = pReply->request().url();
        if (!url.isEmpty()) {   // an empty text would be "found" between every two characters
            const QString strNamed = SecretMask::NamedAddress(url.toString());
            for (const QString& strFull : {url.toString(), url.toDisplayString(), url.toString(QUrl::FullyEncoded)})
                strReason.replace(strFull, strNamed);
        }
        return strReason;
    }
    if (pReply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid())
        return kRedirectReason.arg(StatusCode(pReply));
    return QString();
}

int VogHttp::StatusCode(QNetworkReply* pReply)
{
    return pReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();   // 0 when none came
}

QByteArray VogHttp::FormBody(const QMap<QString, QString>& fields)
{
    // Percent-encoded, so a "+" of Base64 text survives and "&" or "=" cannot split a field.
    QByteArray body;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value());
    }
    return body;
}
