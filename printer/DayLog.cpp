#include "DayLog.h"

#include "GlobalData.h"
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

#include <fcntl.h>
#include <sys/stat.h>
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

// The log is often the first to make ~/.vogprint, which also holds the task
// store with request texts: both folders are made for the owner only.
void MakePrivateFolders()
{
    const QString strTop = QDir::homePath() + QStringLiteral("/.vogprint");
    if (!QDir(strTop).exists())
        QDir().mkpath(QDir::homePath());   // the home folder itself is not ours to narrow
    for (const QString& strFolder : {strTop, strTop + QStringLiteral("/logs")}) {
        // A failure shows below, when the day file will not open.
        if (!QDir(strFolder).exists())
            ::mkdir(QFile::encodeName(strFolder).constData(), 0700);
    }
}

// Opens the day file for appending. The file is made for the owner only
// before Qt opens it, and an older one made with a wider mode is narrowed.
bool OpenDayFile(QFile& file)
{
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,
                          0600);
    if (fd >= 0) {
        // Failing to narrow an old file's mode does not stop the log.
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    return file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

}  // namespace

void InitLogFile()
{
    MakePrivateFolders();
    const QSettings settings(QDir::homePath() + QStringLiteral("/.vogprint/VogPrint.ini"), QSettings::IniFormat);
    if (settings.value(QStringLiteral("Log/detail"), false).toBool())
        QLoggingCategory::setFilterRules(QStringLiteral("vog.detail.debug=true"));
    const QString strFolder = QDir::homePath() + QStringLiteral("/.vogprint/logs");
    QDir folder(strFolder);
    PruneDayFiles(folder);

    const QString strPath =
        QStringLiteral("%1/%2.log").arg(strFolder, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    auto* pFile = new QFile(strPath);
    QFile* pOld = nullptr;
    bool bOpened = false;
    {
        QMutexLocker lock(&LogMutex());
        pOld = gFileLog;
        bOpened = OpenDayFile(*pFile);
        // Without a file every line would be lost; a null file sends them to the console.
        gFileLog = bOpened ? pFile : nullptr;
    }
    if (!bOpened) {
        std::fprintf(stderr, "cannot open the day log %s: %s\n", qPrintable(strPath), qPrintable(pFile->errorString()));
        delete pFile;
    }
    delete pOld;   // only when called again, as the tests do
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
