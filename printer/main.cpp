// vogPrinter: runs the print task named by its only argument.

#include "DayLog.h"
#include "FontHelper.h"
#include "GlobalData.h"
#include "VogPrint.h"

#include <QApplication>
#include <QStyleFactory>
#include <QTextCodec>
#include <QTranslator>

int main(int argc, char* argv[])
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf-8"));
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
    globalData.minLogLevel = 0;
    InitLogFile();
    qInstallMessageHandler(LogMessageOutput);
    QApplication app(argc, argv);
    const QString strTaskId = argc > 1 ? QString::fromUtf8(argv[1]) : QString();
    FontHelper::loadFonts();
    QTranslator translator;
    if (translator.load(QStringLiteral(":/lang/qt_zh_CN.qm")))
        app.installTranslator(&translator);
    int nExit = 0;
    {
        VogPrint print;
        print.Init(strTaskId);
        nExit = app.exec();
    }
    return nExit;
}
