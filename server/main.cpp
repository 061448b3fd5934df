// The print service: a tray program that takes print requests from web pages.

#include "NetMgrWidget.h"
#include "qtsingleapplication/QtSingleApplication.h"

#include <QTextCodec>

int main(int argc, char* argv[])
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf-8"));
    QtSingleApplication app(argc, argv);
    // A second start ends quietly; it shows nothing in the running service.
    app.m_bActivationOn = false;
    if (app.IsRunning())
        return 0;

    NetMgrWidget window(nullptr);
    window.hide();
    app.m_pActivationWindow = &window;
    return app.exec();
}
