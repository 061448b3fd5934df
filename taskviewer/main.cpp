// vogTaskViewer <serviceUUID>: the tasks of one print service instance.

#include "CTaskViewerWin.h"
#include "ChineseQtTexts.h"
#include "qtsingleapplication/QtSingleApplication.h"

int main(int argc, char* argv[])
{
    QtSingleApplication app(argc, argv);
    // The service identifier, decoded as UTF-8 whatever the locale; further arguments are ignored.
    const QString strServiceUUID = argc > 1 ? QString::fromUtf8(argv[1]) : QString();
    if (app.IsRunning())
        return 0;
    InstallChineseQtTexts(app);
    CTaskViewerWin window;
    window.SetServiceUUID(strServiceUUID);
    window.showNormal();
    window.UpdateDisplay();
    return app.exec();
}
