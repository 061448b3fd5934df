// vogPrinter: runs the print task named by its only argument.

#include "ChineseQtTexts.h"
#include "DayLog.h"
#include "FontHelper.h"
#include "GlobalData.h"
#include "VogPrint.h"

#include <QApplication>
#include <QStyleFactory>
#include <QTextCodec>

int main(int argc, char* argv[])
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf-8"));
    // Qt picks up this attribute while the application object is being constructed, so it has to
    // be set before app exists.
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
    globalData.minLogLevel = 0;
    InitLogFile();
    qInstallMessageHandler(LogMessageOutput);
    QApplication app(argc, argv);
    const QString strTaskId = argc > 1 ? QString::fromUtf8(argv[1]) : QString();
    FontHelper::loadFonts();
    InstallChineseQtTexts(app);
    int nExit = 0;
    {
        // The inner block destroys print before app, so its destructor still runs with a live
        // application object.
        VogPrint print;
        print.Init(strTaskId);
        nExit = app.exec();
    }
    return nExit;
}
