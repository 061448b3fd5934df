// The print service: a tray program that takes print requests from web pages.

#include "ChineseQtTexts.h"
#include "NetMgrWidget.h"
#include "qtsingleapplication/QtSingleApplication.h"

#include <QLoggingCategory>
#include <QTextCodec>

int main(int argc, char* argv[])
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf-8"));
    // The service logs a request's size and mode, never its text.
    QLoggingCategory::setFilterRules(QStringLiteral("vog.request.json=false"));
    QtSingleApplication app(argc, argv);
    // A second start ends quietly; it shows nothing in the running service.
    app.m_bActivationOn = false;
    if (app.IsRunning())
        return app.ExitCode();
    InstallChineseQtTexts(app);

    NetMgrWidget window(nullptr);
    window.hide();
    app.m_pActivationWindow = &window;
    return app.exec();
}
