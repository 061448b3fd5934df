/*
 * Sends report requests to a server, unpacks the answers into result text, and turns downloaded or
 * server-rendered pictures into images that can be looked up by key. A result passes from
 * GetMetaStruct through DownloadMetaStruct to DecodeMetaStruct, which can also be called alone on
 * an answer already at hand. Pictures and HTML cells are first sought in the index; on a miss they
 * go through the same HTTP client and end in AddImage, which decodes and stores them. The result
 * path also sets the server origin, so a result request must come first if picture requests are to
 * carry the authId.
 */
#include "Manager/CMetaStructResMgr.h"

#include "Manager/HtmlImageDocument.h"
#include "Manager/ResultEnvelope.h"
#include "LogExcerpt.h"
#include "SecretMask.h"
#include "VogHttp.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QUrl>
#include <QtDebug>

#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

const QString kHidden = QStringLiteral("***");

const QString kImageAccept = QStringLiteral(
    "text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,image/apng,*/*;q=0.8,"
    "application/signed-exchange;v=b3");
const QString kJsonAccept = QStringLiteral("application/json;charset=UTF-8");
// The limit itself is accepted: 10000 x 10000 pixels pass, 10001 x 10000 are refused.
const qint64 kMaxPicturePixels = 100LL * 1000 * 1000;

const QString kServerInvalid = QStringLiteral("Server Conf Parameters Is Invalid.");
const QString kEmptyAnswer = QStringLiteral("Server Response Data Is Empty.");
const QString kOutOfMemory = QStringLiteral("Out Of Memory While Reading The Result.");
const QString kReadFailed = QStringLiteral("Reading The Result Failed: %1");
const QString kEmptyUrl = QStringLiteral("HTTP Request URL Is Empty!");
const QString kEmptyHtml = QStringLiteral("HTTP Request Html Is Empty!");
const QString kInvalidPicture = QStringLiteral("Invalid Picture File Content!");
const QString kPictureTooLarge = QStringLiteral("Picture Too Large: %1 x %2 Pixels, At Most %3 Are Accepted.");
const QString kHtmlNotJson = QStringLiteral("Html Image Response Is Not JSON: %1");
const QString kHtmlFailed = QStringLiteral("Html Image Request Failed Without A Message.");

// "scheme://host:port" of an address read as the HTTP client reads it; empty when it has no host.
QString OriginOf(const QString& strAddress)
{
    const QUrl url = QUrl::fromUserInput(strAddress);
    const QString strScheme = url.scheme().toLower();
    if (url.host().isEmpty())
        return QString();
    const int nDefaultPort = strScheme == QLatin1String("https") ? 443 : 80;
    return strScheme + QLatin1String("://") + url.host().toLower() + QLatin1Char(':')
           + QString::number(url.port(nDefaultPort));
}

void LogFailure(const QString& strError)
{
    qCritical().noquote() << QStringLiteral("\r\n") + strError + QStringLiteral("\r\n");
}

// Page objects keep the images they are lent, and pages may outlive the
// manager that fetched them, so the images belong to the process: kept here
// until it ends. Managers work on more than one thread.
QImage* KeepForTheProcess(std::unique_ptr<QImage> pImage)
{
    // The lock covers the shared list only. Each image is a separate heap object, so the pointers
    // handed out stay good when the vector grows and moves its elements.
    static QMutex mutex;
    static std::vector<std::unique_ptr<QImage>> images;
    const QMutexLocker lock(&mutex);
    images.push_back(std::move(pImage));
    return images.back().get();
}

}  // namespace

const QString CMetaStructResMgr::kPictureContentType = QStringLiteral("application/json");

CMetaStructResMgr::CMetaStructResMgr() : m_pHttp(new VogHttp) {}

CMetaStructResMgr::~CMetaStructResMgr()
{
    // The records go, their images stay with the process: callers may still hold them.
    qDeleteAll(m_cache);
    m_cache.clear();
}

QString CMetaStructResMgr::GetLastError() const
{
    return m_strLastError;
}

const QString& CMetaStructResMgr::getUrl() const
{
    return m_strUrl;
}

bool CMetaStructResMgr::GetMetaStruct(CRemoteReqConf::CReportRequest& request, const QString& strBody,
                                      QString& strXml)
{
    // Port 0 passes this check; only a negative port or an empty ip stops the request before
    // anything is sent.
    if (request.server.ip.isEmpty() || request.server.port < 0) {
        m_strLastError = kServerInvalid;
        LogFailure(m_strLastError);
        return false;
    }
    // A failed allocation or any other exception still leaves its own reason.
    try {
        return DownloadMetaStruct(request, strBody, strXml);
    } catch (const std::bad_alloc&) {
        m_strLastError = kOutOfMemory;
    } catch (const std::exception& error) {
        m_strLastError = kReadFailed.arg(QString::fromLocal8Bit(error.what()));
    }
    // Reached only after an exception. An ordinary failure returns from inside the try block and
    // has been logged where it arose.
    LogFailure(m_strLastError);
    return false;
}

bool CMetaStructResMgr::DownloadMetaStruct(CRemoteReqConf::CReportRequest& request, const QString& strBody,
                                           QString& strXml)
{
    const QString strHostPath = request.server.GetHostPath();
    // Set before the request is sent, so even a failed download changes which server later picture
    // requests send their authId to.
    m_strServerOrigin = OriginOf(strHostPath);
    // The page sends its values ready for the address (a file name holding "&"
    // or "+" comes encoded), so they go in as given; only the file key is ours
    // to encode.
    const QString strFileItem =
        request.fileKey.isEmpty()
            ? QStringLiteral("fileName=") + request.fileName
            : QStringLiteral("fileKey=") + QString::fromLatin1(QUrl::toPercentEncoding(request.fileKey));
    // Built by one function for two uses, so the address that is sent and the one that is logged
    // differ only in their credentials and the masking.
    const auto address = [&](const QString& strAuthId, const QString& strSessionKey) {
        // One multi-argument arg: a value holding "%1" is never filled in again.
        return strHostPath + QStringLiteral("qjServlet?type=action&opt=reportResult&resultType=xml&compressed=true"
                                            "&authId=%1&targetVolume=%2&cacheId=%3&%4&fileType=&finished=true"
                                            "&vog_session_key=%5")
                                 .arg(strAuthId, request.targetVolume, request.cacheId, strFileItem, strSessionKey);
    };
    const QString strAddress = address(request.authId, request.sessionKey);
    // The credentials are left out before masking: a value holding "&" would
    // otherwise leave part of itself outside the masked value.
    m_strUrl = SecretMask::Address(address(kHidden, kHidden));
    qInfo().noquote() << QStringLiteral("加载中间结果，url：") + m_strUrl;

    m_pHttp->setContentType(QStringLiteral("application/x-www-form-urlencoded"));
    m_pHttp->setCallKind(CallKind::Download);
    QByteArray answer;
    QString strError;
    if (!m_pHttp->Post(strAddress, strBody, answer, strError, QString())) {
        m_strLastError = strError;
        LogFailure(m_strLastError);
        return false;
    }
    // Moving the answer leaves DecodeMetaStruct as its holder, which lets it release the raw bytes
    // before unpacking.
    return DecodeMetaStruct(std::move(answer), strXml);
}

bool CMetaStructResMgr::DecodeMetaStruct(QByteArray answer, QString& strXml)
{
    const QString strAnswer = QString::fromLatin1(answer.constData());   // up to a first NUL
    // The text now holds everything needed. Dropping the bytes here keeps a large answer from
    // staying in memory twice while it is unpacked.
    answer.clear();
    qDebug().noquote() << LogExcerpt::Of(strAnswer);
    if (strAnswer.isEmpty()) {
        m_strLastError = kEmptyAnswer;
        LogFailure(m_strLastError);
        return false;
    }
    CResultEnvelope envelope;
    QString strError;
    // Unpack runs only when Read succeeded, and either one leaves its reason in the same strError.
    if (!envelope.Read(strAnswer, strError) || !envelope.Unpack(m_nMaxResultSize, strXml, strError)) {
        m_strLastError = strError;
        LogFailure(m_strLastError);
        qCritical().noquote() << LogExcerpt::Of(strAnswer);
        return false;
    }
    return true;
}

QImage* CMetaStructResMgr::FindResByURL(const QString& strKey)
{
    // A key that is not in the index yields a null pointer here, so a miss needs no separate test
    // and sets no error.
    const CRequestResInfo* pRecord = m_index.value(strKey);
    return pRecord ? pRecord->image : nullptr;
}

QImage* CMetaStructResMgr::GetResByURL(const QString& strUrl, EmMetaResourceType type,
                                       const QString& strContentType, const QString& strAuthId)
{
    if (strUrl.isEmpty()) {
        m_strLastError = kEmptyUrl;
        return nullptr;
    }
    qInfo().noquote() << SecretMask::Address(strUrl);
    // The address alone is the key: once an image is cached, the type, content type and authId of
    // later calls have no effect.
    if (QImage* pImage = FindResByURL(strUrl))
        return pImage;
    // A broken picture shown by thousands of cells is asked for once a run.
    const auto failed = m_failedUrls.constFind(strUrl);
    if (failed != m_failedUrls.cend()) {
        m_strLastError = failed.value();
        return nullptr;
    }

    m_pHttp->setContentType(strContentType);
    m_pHttp->setAccept(kImageAccept);
    m_pHttp->setCallKind(CallKind::Small);
    QByteArray answer;
    QString strError;
    // The authId is the report server's credential: other hosts never see it.
    const QString strSentAuthId = IsReportServer(strUrl) ? strAuthId : QString();
    if (!m_pHttp->Get(strUrl, answer, strError, strSentAuthId))
        return FailImage(strUrl, strError);
    QImage* pImage = AddImage(strUrl, type, answer);
    // Undecodable data is remembered like a failed download, so the same address is not fetched
    // again for it within the run.
    return pImage ? pImage : FailImage(strUrl, m_strLastError);
}

QImage* CMetaStructResMgr::GetResByURL(const std::string& url, EmMetaResourceType type,
                                       const QString& strContentType, const QString& strAuthId)
{
    return GetResByURL(QString::fromStdString(url), type, strContentType, strAuthId);
}

bool CMetaStructResMgr::ForgetFailures()
{
    // Read before the clear, which would otherwise make the answer false every time. Cached images
    // are not touched.
    const bool bHadFailures = !m_failedUrls.isEmpty();
    m_failedUrls.clear();
    return bHadFailures;
}

QImage* CMetaStructResMgr::GetHTMLRes(const QString& strHostPath, const QString& strHtml, long nWidth,
                                      long nHeight, long nHeightInset1, long nHeightInset2, long nWidthInset1,
                                      long nWidthInset2, const QString& strCellStyle, const QString& strAuthId)
{
    qDebug().noquote() << LogExcerpt::Of(strHtml);
    if (strHtml.isEmpty()) {
        m_strLastError = kEmptyHtml;
        return nullptr;
    }
    // Size, insets and style count only until a fragment is first rendered; later calls with the
    // same HTML get that image. Failures are not remembered here, unlike those of addresses, so a
    // failed fragment is requested again at the next call.
    if (QImage* pImage = FindResByURL(strHtml))
        return pImage;

    // With a height of 100 and insets of 4 and 6, the inner height is 90. The document receives
    // both the full and the inner height, the width and height fields only the inner sizes.
    const long nInnerHeight = nHeight - nHeightInset1 - nHeightInset2;
    const long nInnerWidth = nWidth - nWidthInset1 - nWidthInset2;
    const QMap<QString, QString> fields{
        {QStringLiteral("data"), HtmlImageDocument(nHeight, nInnerWidth, nInnerHeight, strCellStyle, strHtml)},
        {QStringLiteral("width"), QString::number(nInnerWidth)},
        {QStringLiteral("height"), QString::number(nInnerHeight)},
    };
    m_pHttp->setAccept(kJsonAccept);
    m_pHttp->setCallKind(CallKind::Small);
    QByteArray answer;
    QString strError;
    // strHostPath is the report server's own address, so the authId may go there.
    if (!m_pHttp->Post(strHostPath + QStringLiteral("api/html/image"), fields, answer, strError, strAuthId)) {
        m_strLastError = strError;
        return nullptr;
    }
    qInfo().noquote() << LogExcerpt::Of(answer);

    QJsonParseError parseError;
    // Text that does not parse gives an empty object, so taking it before the error check does no
    // harm. Valid JSON that is not an object, such as an array, also ends up empty and fails at
    // the success test below.
    const QJsonObject reply = QJsonDocument::fromJson(answer, &parseError).object();
    if (parseError.error != QJsonParseError::NoError) {
        m_strLastError = kHtmlNotJson.arg(parseError.errorString());
        return nullptr;
    }
    const QJsonValue success = reply.value(QStringLiteral("success"));
    // Only a JSON true counts; the string "true", the number 1 or a missing field is treated as
    // failure.
    if (!success.isBool() || !success.toBool()) {
        const QJsonValue msg = reply.value(QStringLiteral("msg"));
        m_strLastError = msg.isString() && !msg.toString().isEmpty() ? msg.toString() : kHtmlFailed;
        return nullptr;
    }
    const QJsonValue content = reply.value(QStringLiteral("content"));
    // Missing or non-text content becomes an empty string, which decodes to no data and is then
    // rejected by AddImage as an invalid picture.
    const QString strContent = content.isString() ? content.toString() : QString();
    qInfo().noquote() << LogExcerpt::Of(strContent);
    return AddImage(strHtml, EmMetaResourceHtml, QByteArray::fromBase64(strContent.toLatin1()));
}

// Does not look for an existing record, so callers check the cache first. A second call with one
// key would add another record and point the index at the newer image.
QImage* CMetaStructResMgr::AddImage(const QString& strKey, EmMetaResourceType type, const QByteArray& data)
{
    // Declared before the reader, which keeps a pointer to it, so that it is destroyed after the
    // reader.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size comes from the header: a picture claiming a huge size is refused before it is decoded.
    const QSize size = reader.size();
    // Multiplied as 64-bit: 100000 x 100000 is 10,000,000,000, which would overflow an int. A
    // format that reports no size in advance gives an invalid one and goes straight on to
    // decoding.
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPicturePixels) {
        m_strLastError = kPictureTooLarge.arg(size.width()).arg(size.height()).arg(kMaxPicturePixels);
        return nullptr;
    }
    auto pImage = std::make_unique<QImage>();
    if (!reader.read(pImage.get()) || pImage->isNull()) {
        m_strLastError = kInvalidPicture;
        return nullptr;
    }
    // Created only after decoding succeeded, so the cache holds no record without an image. The
    // list owns the record and the index merely points to it.
    auto* pRecord = new CRequestResInfo;
    pRecord->url = strKey;
    pRecord->type = type;
    pRecord->image = KeepForTheProcess(std::move(pImage));
    m_cache.append(pRecord);
    m_index.insert(strKey, pRecord);
    return pRecord->image;
}

QImage* CMetaStructResMgr::FailImage(const QString& strUrl, const QString& strError)
{
    // strError may be m_strLastError itself, as when AddImage failed; assigning it to itself
    // leaves the text intact for the insert below.
    m_strLastError = strError;
    m_failedUrls.insert(strUrl, strError);
    return nullptr;
}

bool CMetaStructResMgr::IsReportServer(const QString& strUrl) const
{
    // An address without a host has an empty origin. Without the first test it would match while
    // no result has been requested yet, and the authId would be sent along. Scheme, host and port
    // must all agree.
    return !m_strServerOrigin.isEmpty() && OriginOf(strUrl) == m_strServerOrigin;
}
