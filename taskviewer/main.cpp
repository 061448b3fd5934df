// vogTaskViewer <serviceUUID>: the tasks of one print service instance. A
// later start (a click on the tray icon of a service started since) hands its
// service to the viewer that runs, which shows that service's tasks.

#include "CTaskViewerWin.h"
#include "ChineseQtTexts.h"
#include "qtsingleapplication/QtSingleApplication.h"

int main(int argc, char* argv[])
{
    QtSingleApplication app(argc, argv);
    // The service identifier, decoded as UTF-8 whatever the locale; further arguments are ignored.
    const QString strServiceUUID = argc > 1 ? QString::fromUtf8(argv[1]) : QString();
    if (app.IsRunning())
        return app.ExitCode();
    InstallChineseQtTexts(app);
    CTaskViewerWin window;
    window.SetServiceUUID(strServiceUUID);
    app.m_pActivationWindow = &window;
    QObject::connect(&app, &QtSingleApplication::messageReceived, &window, [&window](const QStringList& arguments) {
        // A start that names no service leaves the one shown.
        if (!arguments.value(0).isEmpty())
            window.SetServiceUUID(arguments.value(0));
        window.UpdateDisplay();
    });
    window.showNormal();
    window.UpdateDisplay();
    return app.exec();
}
