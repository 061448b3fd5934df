/*
 * Packs the paper and layout XML into one form value and posts it, then sorts the server's answer
 * into an Outcome. ContentValue builds the value that Send expects as strValue; the two share no
 * state.
 */
#include "LayoutUpload.h"

#include "VogHttp.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

namespace LayoutUpload {

namespace {

QString Base64Utf8(const QString& strText)
{
    return QString::fromLatin1(strText.toUtf8().toBase64());
}

QString StringMember(const QJsonObject& answer, const char* pszName)
{
    // A number is not converted: a reply with code 500 instead of "500" shows an empty code in the
    // error text.
    const QJsonValue value = answer.value(QLatin1String(pszName));
    return value.isString() ? value.toString() : QString();
}

}  // namespace

QString ContentValue(const QString& strPaperXml, const QString& strLayoutXml)
{
    // The object's members come out sorted, which is the order the server reads.
    QJsonObject content;
    content.insert(QStringLiteral("paper"), Base64Utf8(strPaperXml));
    content.insert(QStringLiteral("position"), Base64Utf8(strLayoutXml));
    // This second Base64 layer wraps the whole object, matching the nesting that
    // CustomConfLoader::Read unpacks.
    return QString::fromLatin1(QJsonDocument(content).toJson(QJsonDocument::Indented).toBase64());
}

Outcome Send(const QString& strUrl, const QString& strValue, QString& strError)
{
    QString strAddress = strUrl;
    QMap<QString, QString> fields{{QStringLiteral("printCustomContent"), strValue}};
    QByteArray answer;
    if (!VogHttp::Http(strAddress, fields, answer, strError, true))
        return Outcome::Failed;
    // Reached only after a successful request, so strError gets no text here for an answer that is
    // not JSON.
    const QJsonDocument document = QJsonDocument::fromJson(answer);
    if (!document.isObject())
        return Outcome::NotJson;
    const QJsonObject reply = document.object();
    // A "success" that is no JSON boolean falls back to false and counts as refused.
    if (reply.value(QStringLiteral("success")).toBool(false))
        return Outcome::Accepted;
    strError = QStringLiteral("上传配置服务端报错：%1\ncode:%2").arg(StringMember(reply, "msg"), StringMember(reply, "code"));
    return Outcome::Refused;
}

}  // namespace LayoutUpload
