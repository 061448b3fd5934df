/*
 * Turns a JSON answer into setter calls on a record the caller supplies, first for the outer
 * members, then for those of the content object. Members that are absent or of another type leave
 * the record's former values; the remarks are the exception, being rebuilt whenever there is a
 * content object.
 */
#include "VogJson.h"

#include "LastestFileInfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

// Numbers are cut toward zero; a negative one cannot be a size or a time.
quint64 ToUnsigned(double dValue)
{
    return dValue > 0 ? static_cast<quint64>(dValue) : 0;
}

void ReadContent(const QJsonObject& content, LastestFileInfo& info)
{
    // The setter comes in as a member pointer, so one lambda serves all text members; a JSON null
    // or number skips the call.
    auto text = [&](const char* pszName, void (LastestFileInfo::*setter)(const QString&)) {
        const QJsonValue value = content.value(QLatin1String(pszName));
        if (value.isString())
            (info.*setter)(value.toString());
    };
    auto number = [&](const char* pszName, void (LastestFileInfo::*setter)(quint64)) {
        const QJsonValue value = content.value(QLatin1String(pszName));
        if (value.isDouble())
            (info.*setter)(ToUnsigned(value.toDouble()));
    };
    text("applicationName", &LastestFileInfo::setApplicationName);
    text("extension", &LastestFileInfo::setExtension);
    text("fileMd5", &LastestFileInfo::setFileMd5);
    text("fileName", &LastestFileInfo::setFileName);
    number("lastModified", &LastestFileInfo::setLastModified);
    QString strRemarks;
    const QJsonValue remarks = content.value(QLatin1String("remarks"));
    if (remarks.isArray()) {
        // Each line is closed by a newline, so ["a","b"] becomes "a\nb\n"; an element that is no
        // string adds an empty line.
        for (const QJsonValue& line : remarks.toArray())
            strRemarks += line.toString() + QLatin1Char('\n');
    }
    // Runs without a remarks array too, passing an empty string.
    info.setRemarks(strRemarks);
    number("size", &LastestFileInfo::setSize);
    text("version", &LastestFileInfo::setVersion);
}

}  // namespace

bool VogJson::ParseLastestFileInfo(const QString& strText, std::shared_ptr<LastestFileInfo> pInfo)
{
    if (!pInfo)
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(strText.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return false;
    // Valid JSON with an array on top gives an empty object here: nothing is set and the result is
    // still true.
    const QJsonObject root = document.object();
    if (root.value(QLatin1String("code")).isString())
        pInfo->setCode(root.value(QLatin1String("code")).toString());
    if (root.value(QLatin1String("msg")).isString())
        pInfo->setMsg(root.value(QLatin1String("msg")).toString());
    if (root.value(QLatin1String("success")).isBool())
        pInfo->setSuccess(root.value(QLatin1String("success")).toBool());
    const QJsonValue content = root.value(QLatin1String("content"));
    if (content.isObject())
        ReadContent(content.toObject(), *pInfo);
    return true;
}
