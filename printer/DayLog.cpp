#include "DayLog.h"

#include "GlobalData.h"
#include "PrivateFiles.h"
#include "SecretMask.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QTextStream>

#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

// Debug lines off from the start; InitLogFile turns them on when asked.
Q_LOGGING_CATEGORY(lcDetail, "vog.detail", QtInfoMsg)

QFile* gFileLog = nullptr;

const char* const msgHead[5] = {
    "Debug   ",   // QtDebugMsg
    "Warning ",   // QtWarningMsg
    "Critical",   // QtCriticalMsg
    "Fatal   ",   // QtFatalMsg
    "Info    ",   // QtInfoMsg
};

namespace {

const int kKeptDayFiles = 7;

QString gstrDayLogPath;   // guarded by LogMutex()


// One lock for the file and the console, so lines of different threads never interleave.
QMutex& LogMutex()
{
    static QMutex mutex;
    return mutex;
}

const char* HeadOf(QtMsgType type)
{
    const int nType = static_cast<int>(type);
    return nType >= 0 && nType < 5 ? msgHead[nType] : "        ";
}

const char* ConsoleColour(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "\033[1;36m";
    case QtInfoMsg: return "\033[0;32;32m";
    default: return "\033[0;32;31m";
    }
}

void PruneDayFiles(QDir& folder)
{
    const QStringList files = folder.entryList({QStringLiteral("*.log")}, QDir::Files | QDir::Readable,
                                               QDir::Name);
    for (int i = 0; i < files.size() - kKeptDayFiles; ++i) {
        // An old file that cannot be deleted only costs disk space; the run goes on.
        folder.remove(files.at(i));
    }
}

// Opens the day file for appending: a regular file of the user's alone, never
// through a link, never one another user could have made or opened (what is
// found instead is set aside).
bool OpenDayFile(QFile& file, QString& strError)
{
    const int fd = PrivateFiles::OpenPrivateFile(file.fileName(), O_WRONLY | O_APPEND, QStringLiteral("refused"),
                                                 strError);
    if (fd < 0)
        return false;
    if (file.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text, QFileDevice::AutoCloseHandle))
        return true;
    strError = file.errorString();
    ::close(fd);
    return false;
}

}  // namespace

void InitLogFile()
{
    // The log is often the first to make ~/.vogprint, which also holds the
    // task store with request texts: both folders are the owner's alone, and
    // nothing is read from them before they are.
    const QString strTop = QDir::homePath() + QStringLiteral("/.vogprint");
    const QString strFolder = strTop + QStringLiteral("/logs");
    QString strError;
    const bool bFolders = PrivateFiles::UseFolder(strTop, strError) && PrivateFiles::UseFolder(strFolder, strError);
    if (bFolders) {
        const QSettings settings(strTop + QStringLiteral("/VogPrint.ini"), QSettings::IniFormat);
        if (settings.value(QStringLiteral("Log/detail"), false).toBool())
            QLoggingCategory::setFilterRules(QStringLiteral("vog.detail.debug=true"));
        QDir folder(strFolder);
        PruneDayFiles(folder);
    }

    const QString strPath =
        QStringLiteral("%1/%2.log").arg(strFolder, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    auto pFile = std::make_unique<QFile>(strPath);
    // Opened outside the lock: what the opening logs may go through the handler.
    const bool bOpened = bFolders && OpenDayFile(*pFile, strError);
    if (!bOpened)
        std::fprintf(stderr, "cannot open the day log %s: %s\n", qPrintable(strPath), qPrintable(strError));
    QFile* pOld = nullptr;
    {
        QMutexLocker lock(&LogMutex());
        pOld = gFileLog;
        // Without a file every line would be lost; a null file sends them to the console.
        gFileLog = bOpened ? pFile.release() : nullptr;
        gstrDayLogPath = bOpened ? strPath : QString();
    }
    delete pOld;   // only when called again, as the tests do
}

QString DayLogPath()
{
    QMutexLocker lock(&LogMutex());
    return gstrDayLogPath;
}

void LogMessageOutput(QtMsgType type, const QMessageLogContext& context, const QString& strMessage)
{
    if (static_cast<int>(type) < globalData.minLogLevel)
        return;
    const QString strTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd hh:mm:ss:zzz"));
    const QString strFile = QString::fromUtf8(context.file ? context.file : "");
    const QString strFunction = QString::fromUtf8(context.function ? context.function : "");
    // The last guard: whatever a caller passes, no address query or credential reaches the file.
    const QString strMasked = SecretMask::Text(strMessage);

    QMutexLocker lock(&LogMutex());
    if (gFileLog) {
        const QString strLine = QStringLiteral("%1 | %6 | %2:%3, %4 | %5\n")
                                    .arg(QString::fromLatin1(HeadOf(type)), strFile, QString::number(context.line),
                                         strFunction, strMasked, strTime);
        QTextStream stream(gFileLog);
        stream.setCodec("UTF-8");
        stream << strLine;
        stream.flush();
        gFileLog->flush();   // on disk before the handler returns, in case the process dies
        return;
    }
    std::fprintf(stderr, "%s%s | %s | %s:%u, %s | %s\n", ConsoleColour(type), HeadOf(type), qPrintable(strTime),
                 qPrintable(strFile), static_cast<unsigned>(context.line), qPrintable(strFunction),
                 qPrintable(strMasked));
    std::fflush(stderr);
}

bool DetailLogOn()
{
    return globalData.minLogLevel <= QtDebugMsg && lcDetail().isDebugEnabled();
}
