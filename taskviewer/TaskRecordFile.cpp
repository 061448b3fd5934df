#include "TaskRecordFile.h"

#include "SecretMask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString kShownTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");

}  // namespace

QString TaskRecordFile::ShownTime(const QDateTime& time)
{
    return time.toString(kShownTimeFormat);
}

QString TaskRecordFile::ProposedName(const CRequestInfo& info)
{
    return QStringLiteral("%1.log").arg(info.GetStartTime().toString(QStringLiteral("yyyy-MM-dd hhmmsszzz")));
}

QString TaskRecordFile::ProposedFolder()
{
    const QString strDocuments = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(strDocuments).isDir() ? strDocuments : QDir::homePath();
}

QString TaskRecordFile::MaskedRequest(const QString& strReqParams)
{
    return SecretMask::Request(strReqParams);
}

bool TaskRecordFile::Write(const QString& strPath, const CRequestInfo& info)
{
    QSettings settings(strPath, QSettings::IniFormat);
    settings.setIniCodec("GB2312");
    // Saving over a file replaces it: keys of an older record must not mix
    // with this task's.
    settings.clear();
    settings.setValue(QStringLiteral("serviceUUID"), info.getServiceUUID());
    settings.setValue(QStringLiteral("taskUUID"), info.getTaskUUID());
    settings.setValue(QStringLiteral("status"), info.GetStatusString());
    settings.setValue(QStringLiteral("startTime"), ShownTime(info.GetStartTime()));
    settings.setValue(QStringLiteral("endTime"), ShownTime(info.getEndTime()));
    settings.setValue(QStringLiteral("taskMode"), info.GetTaskMode());
    settings.setValue(QStringLiteral("errorID"), info.GetErrorId());
    // The request's credentials are not for a file a person passes around.
    settings.setValue(QStringLiteral("reqParams"), MaskedRequest(info.GetReqParams()));
    // The store holds error texts masked where they were written; one that a
    // client from before the masking stored is masked on its way into a file
    // a person passes around, the secrets of the task's own request too.
    if (!info.GetErrorDesc().isEmpty())
        settings.setValue(QStringLiteral("errorDesc"),
                          SecretMask::Text(info.GetErrorDesc(), SecretMask::KnownOfRequest(info.GetReqParams())));
    settings.sync();
    return settings.status() == QSettings::NoError;
}
