/*
 * Downloads a template's customised layout and unpacks it into two XML texts. Fetch makes the
 * request and hands the reply to Read, which opens three layers: the JSON envelope, the Base64
 * JSON object inside it, and the Base64 texts inside that. The methods share no state, and a
 * failure at any layer returns a default Result.
 */
#include "CustomConfLoader.h"

#include "VogHttp.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QMap>
#include <QtDebug>

CustomConfLoader::Result CustomConfLoader::Fetch(const QString& strUrl)
{
    QString strAddress = strUrl;
    QMap<QString, QString> noFields;
    QByteArray reply;
    QString strError;
    if (!VogHttp::Http(strAddress, noFields, reply, strError, false))
        return {};   // the HTTP client logged the failure
    qDebug() << reply;
    return Read(reply);
}

CustomConfLoader::Result CustomConfLoader::Read(const QByteArray& reply)
{
    const QJsonDocument envelope = QJsonDocument::fromJson(reply);
    if (!envelope.isObject())
        return {};
    const QJsonObject root = envelope.object();
    // Only a JSON true passes; a missing member, or the string "true", reads as false and ends
    // here.
    if (!root.value(QStringLiteral("success")).toBool()) {
        qCritical().noquote() << "下载集中存储个性化配置服务端报错：msg：" + root.value(QStringLiteral("msg")).toVariant().toString()
                                     + " code:" + root.value(QStringLiteral("code")).toVariant().toString();
        return {};
    }
    const QString strContent = DecodeText(root.value(QStringLiteral("content")).toString());
    QJsonParseError parseError;
    // The error code is kept for the log line. Valid JSON that is no object, such as an array, is
    // refused as well.
    const QJsonDocument content = QJsonDocument::fromJson(strContent.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !content.isObject()) {
        qCritical().noquote() << QStringLiteral("解析个性化配置json报错, err:%1").arg(int(parseError.error))
                              << "json:" + strContent;
        return {};
    }
    Result result;
    // A missing member gives an empty text, not a failure, so one of the two can be set alone.
    result.strPosition = DecodeText(content.object().value(QStringLiteral("position")).toString());
    result.strPaper = DecodeText(content.object().value(QStringLiteral("paper")).toString());
    qInfo().noquote() << "位置大小：" + result.strPosition << "  页面配置：" + result.strPaper;
    return result;
}

QString CustomConfLoader::DecodeText(const QString& strBase64)
{
    // For example "YWIAYw==" decodes to the bytes a, b, 0, c and comes back as "ab".
    QByteArray bytes = QByteArray::fromBase64(strBase64.toLatin1());
    const int nZero = bytes.indexOf('\0');
    if (nZero >= 0)
        bytes.truncate(nZero);
    return QString::fromUtf8(bytes);
}
