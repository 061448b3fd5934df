// Loading of templates and data sets: from the report server (inside its reply
// envelope), from local files or from the text itself, with debug copies of the
// last downloads.

#include "jet/VXR/VXRJet.h"

#include "ArrivingBytes.h"
#include "BoundedReply.h"
#include "SecretMask.h"
#include "VogHttp.h"
#include "xmlUtils.h"
#include "db/AsciiText.h"
#include "jet/VXR/script/VXRScriptParser.h"
#include "model/VXReport/VXBok/CVXBok.h"
#include "model/VXReport/VXRReport/CVXRReport.h"
#include "model/VXReport/VXRReport/data/CVXRDatasource.h"

#include <QDir>
#include <QDomDocument>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QXmlStreamReader>
#include <QtDebug>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

const QString kHttpFailed = QStringLiteral("HTTP请求出错，方法（ %1 ）地址（ %2 ）错误码（ %3 ）错误信息（ %4 ）接收内容（ %5 ）");
const QString kSchemeRefused = QStringLiteral("only http and https addresses are fetched");
const QString kEnvelopeFailed = QStringLiteral("获取模板失败：(%1) %2");
const QString kNoData = QStringLiteral("没有取到数据。");
const QString kReadTemplateFailed = QStringLiteral("Read template XML content Failed.");
const QString kOpenTemplateFailed = QStringLiteral("Open template file Failed.");
const QString kTemplateInvalid = QStringLiteral("Template content invalid.");
const QString kXmlError = QStringLiteral("%1 \nError line: %2\nError column: %3");
const int kQuotedReplyChars = 200;   // error texts quote at most this much of a reply

// The reply up to its first NUL byte.
QByteArray ReplyBytes(const QByteArray& reply)
{
    const int nNul = reply.indexOf('\0');
    return nNul < 0 ? reply : reply.left(nNul);
}

// The reply up to its first NUL byte, as UTF-8 text.
QString ReplyText(const QByteArray& reply)
{
    return QString::fromUtf8(ReplyBytes(reply));
}

// Masked whole, then cut: a cut inside a secret would leave its start.
QString QuotedReply(const QByteArray& reply)
{
    return SecretMask::FirstOfText(ReplyText(reply), kQuotedReplyChars);
}

// The copies may hold the user's data: readable by the user alone. A copy that
// cannot be written is skipped; it only helps debugging.
void WriteDebugCopy(const QString& strName, const QByteArray& content)
{
    const QByteArray path = QFile::encodeName(QDir::homePath() + QStringLiteral("/.vogprint/") + strName);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    if (::fchmod(fd, 0600) == 0) {   // an older copy may have been made with a wider mode
        qint64 nDone = 0;
        while (nDone < content.size()) {
            const ssize_t nWritten = ::write(fd, content.constData() + nDone, static_cast<size_t>(content.size() - nDone));
            if (nWritten <= 0)
                break;
            nDone += nWritten;
        }
    }
    ::close(fd);
}

// Qt's DOM parser recurses once per level and would overflow the worker's
// stack on a hostile, deeply nested template: such text is refused first.
template <typename Text>
bool CheckTemplateNesting(const Text& text, QString& strError)
{
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);   // undeclared prefixes are the DOM parser's to report
    return CXmlUtils::CheckNesting(reader, strError);
}

}  // namespace

bool CVXRJet::LoadUrlData(const QString& strUrl, QByteArray& reply, QString& strError, bool bPost)
{
    const QUrl url = QUrl::fromUserInput(strUrl);
    // The address as logs and error texts name it: its query, fragment and user info may carry credentials.
    const QString strNamed = SecretMask::NamedAddress(strUrl);
    const QString strMethod = bPost ? QStringLiteral("POST") : QStringLiteral("GET");
    qDebug().noquote() << "url=" << strNamed << "   post=" << (bPost ? "true" : "false");
    reply.clear();

    // Only the report server is fetched from: a local path or another scheme
    // would let a request read the user's files.
    const QString strScheme = url.scheme().toLower();
    if (!url.isValid() || (strScheme != QLatin1String("http") && strScheme != QLatin1String("https"))) {
        strError = kHttpFailed.arg(strMethod, strNamed, QStringLiteral("0"), kSchemeRefused, QString());
        qCritical().noquote() << strError;
        return false;
    }

    // Before the request goes: its connection is the one opened after.
    ArrivingBytes arriving(url);
    QNetworkAccessManager manager;   // the reply goes with it when the call returns
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json;charset=UTF-8");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* pReply = nullptr;
    if (bPost) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        pReply = manager.post(request, QByteArray());
    } else {
        pReply = manager.get(request);
    }

    // A server that goes silent must not hold the run for ever.
    BoundedReply bounded(pReply, NetworkLimits::Current().For(CallKind::Download), strUrl, VogHttp::InactivityLimit(),
                         arriving);
    bounded.Wait(QEventLoop::ExcludeUserInputEvents, [this] { return IsCancelled(); });
    reply = bounded.TakeBody();
    const int nStatus = pReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool bRedirect = pReply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid();
    if (bounded.LimitReason().isEmpty() && pReply->isFinished() && pReply->error() == QNetworkReply::NoError
        && !bRedirect)
        return true;

    // Qt names the whole address in some of its texts, with its query decoded:
    // it is named with its query's keys, their values masked.
    const QString strReason =
        bounded.LimitReason().isEmpty()
            ? SecretMask::NetworkErrorText(pReply->errorString(), url,
                                           SecretMask::Address(url.toString(QUrl::FullyEncoded)))
            : bounded.LimitReason();
    strError = kHttpFailed.arg(strMethod, strNamed, QString::number(nStatus), strReason, QuotedReply(reply));
    qCritical().noquote() << strError;
    reply.clear();
    return false;
}

bool CVXRJet::ParseJson(const QByteArray& reply, QString& strContent, QString& strError)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(ReplyText(reply).toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        strError = QString::asprintf("解析数据失败！错误提示信息：%s %d (%s)", parseError.errorString().toUtf8().constData(),
                                     parseError.offset, QuotedReply(reply).toUtf8().constData());
        qCritical().noquote() << strError;
        return false;
    }
    const QJsonObject envelope = doc.object();   // an array at the top has no members
    const QJsonValue success = envelope.value(QStringLiteral("success"));
    if (success.isBool() && success.toBool()) {
        if (envelope.contains(QStringLiteral("content"))) {
            const QJsonValue content = envelope.value(QStringLiteral("content"));
            if (content.isString())
                strContent = content.toString();
            else if (content.isObject())
                strContent = QString::fromUtf8(QJsonDocument(content.toObject()).toJson(QJsonDocument::Compact));
            else
                strContent.clear();
        }
        return true;
    }
    const QJsonValue msg = envelope.value(QStringLiteral("msg"));
    const QJsonValue code = envelope.value(QStringLiteral("code"));
    const QString strMsg = msg.isString() ? msg.toString() : QString();
    const QString strCode = code.isDouble() ? QString::number(code.toDouble(), 'f', 0) : QString();
    strError = kEnvelopeFailed.arg(strCode, strMsg);
    qCritical().noquote() << strError;
    return false;
}

bool CVXRJet::ReadTemplateText(EM_FileSourceType eSource, const QString& strTemplateFile, bool bPost, bool bReport,
                               const std::function<bool(QDomDocument&)>& read, QString& strError)
{
    QDomDocument doc;
    if (eSource == FileSourceUrl) {
        QByteArray reply;
        const bool bDownloaded = LoadUrlData(strTemplateFile, reply, strError, bPost);
        WriteDebugCopy(QStringLiteral("template.txt"), reply);
        if (!bDownloaded)
            return false;
        QString strContent;
        if (!ParseJson(reply, strContent, strError))
            return false;
        qDebug().noquote() << "Read template start...";
        if (!CheckTemplateNesting(strContent, strError))
            return false;
        if (!doc.setContent(strContent)) {
            strError = kTemplateInvalid;
            return false;
        }
    } else if (eSource == FileSourceLocal) {
        QFile file(strTemplateFile);
        if (!file.open(QIODevice::ReadOnly)) {
            strError = kOpenTemplateFailed;
            return false;
        }
        const QByteArray text = file.readAll();
        if (!CheckTemplateNesting(text, strError))
            return false;
        QString strMessage;
        int nLine = 0;
        int nColumn = 0;
        // The report reader works with namespace processing, the book reader without.
        if (!doc.setContent(text, bReport, &strMessage, &nLine, &nColumn)) {
            strError = kXmlError.arg(strMessage).arg(nLine).arg(nColumn);
            return false;
        }
    } else if (!CheckTemplateNesting(strTemplateFile, strError)) {
        return false;
    } else if (!doc.setContent(strTemplateFile)) {
        strError = kTemplateInvalid;
        return false;
    }
    if (!read(doc)) {
        strError = kReadTemplateFailed;
        return false;
    }
    return true;
}

bool CVXRJet::LoadVXRXmlDoc(CVXRJetInfo* pJetInfo, EM_FileSourceType eSource, const QString& strTemplateFile,
                            QString& strError)
{
    qDebug().noquote() << "load template start....";
    if (!m_pVXRReport) {
        qCritical().noquote() << "m_pVXRReport is null";
        return false;
    }
    // A fresh model for every load: reading into the old one would add its
    // groups and variables a second time.
    auto pReport = std::make_unique<CVXRReport>();
    const bool bPost = pJetInfo && pJetInfo->m_bTemplatePost;
    CTemplateCode code;
    if (!ReadTemplateText(eSource, strTemplateFile, bPost, true,
                          [&pReport, &code](QDomDocument& doc) {
                              code = CTemplateCode(doc.documentElement());
                              return pReport->readXML(doc);
                          },
                          strError))
        return false;
    delete m_pVXRReport;
    m_pVXRReport = pReport.release();
    if (m_pScriptParser) {
        m_pScriptParser->setTemplateCode(code);
        m_pScriptParser->setVXDb(m_pVXRReport->Db);
        m_pScriptParser->setThisVXObject(nullptr);   // it named an object of the old model
    }
    if (pJetInfo) {
        pJetInfo->m_pReport = m_pVXRReport;
        pJetInfo->m_pDb = m_pVXRReport->Db;
    }
    qDebug().noquote() << "load template finished..";
    return true;
}

bool CVXRJet::LoadBokXmlDoc(CVXRJetInfo* pJetInfo, EM_FileSourceType eSource, const QString& strTemplateFile,
                            QString& strError)
{
    qDebug().noquote() << "Load template start....";
    if (!m_pVXBok) {
        qCritical().noquote() << "m_pVXBok is null";
        return false;
    }
    auto pBook = std::make_unique<CVXBok>();
    const bool bPost = pJetInfo && pJetInfo->m_bTemplatePost;
    if (!ReadTemplateText(eSource, strTemplateFile, bPost, false,
                          [&pBook](QDomDocument& doc) { return pBook->readXML(doc); }, strError))
        return false;
    delete m_pVXBok;
    m_pVXBok = pBook.release();
    if (m_pScriptParser)
        m_pScriptParser->setTemplateCode(CTemplateCode());   // a book's code is not read: every field is set
    qDebug().noquote() << "Load template finished...";
    return true;
}

bool CVXRJet::LoadData(CVXRJetInfo* pJetInfo, EM_FileSourceType eSource, const QString& strData, QString& strError)
{
    qDebug().noquote() << "load data start..";
    if (!m_pDatasource) {
        qCritical().noquote() << "m_pDatasource is null";
        return false;
    }
    QString strText;
    QByteArray asciiText;   // the data file when it is plain ASCII, else empty
    if (eSource == FileSourceLocal) {
        QFile file(strData);
        if (!file.open(QIODevice::ReadOnly)) {
            strError = QStringLiteral("打开文件") + QLatin1Char('"') + strData + QLatin1Char('"')
                       + QStringLiteral("失败！");
            return false;
        }
        // A large data file is mostly ASCII: read as it is, it needs no
        // round trip through UTF-16, which would hold three copies at once.
        asciiText = ReplyBytes(file.readAll());
        if (!AsciiText::IsAscii(asciiText)) {
            strText = QString::fromUtf8(asciiText);
            asciiText.clear();
        }
    } else if (eSource == FileSourceDataSet) {
        strText = m_strDataSet;
    } else if (eSource == FileSourceUrl) {
        QByteArray reply;
        const bool bPost = pJetInfo && pJetInfo->m_bDataPost;
        LoadUrlData(strData, reply, strError, bPost);   // a failure leaves the reply empty, handled below
        if (reply.isEmpty()) {
            if (strError.isEmpty())
                strError = kNoData;
            return false;
        }
        WriteDebugCopy(QStringLiteral("data.txt"), SecretMask::Address(strData).toUtf8() + "\r\n" + reply);
        if (!ParseJson(reply, strText, strError))
            return false;
    } else {
        strText = strData;
    }
    const bool bRead = asciiText.isEmpty() ? m_pDatasource->readJson(strText, strError)
                                           : m_pDatasource->readJsonUtf8(asciiText, strError);
    qDebug().noquote() << "load data finished..";
    return bRead;
}
