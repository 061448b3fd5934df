// Starts the way the print client does (level, day file, handler) and logs each
// argument as one info message, so tests can watch the day log of a real process.

#include "DayLog.h"
#include "GlobalData.h"

#include <QCoreApplication>
#include <QtDebug>

int main(int argc, char* argv[])
{
    globalData.minLogLevel = 0;
    InitLogFile();
    qInstallMessageHandler(LogMessageOutput);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    for (const QString& strMessage : args)
        qInfo().noquote() << strMessage;
    return 0;
}
