// vogTaskViewer <serviceUUID>: the tasks of one print service instance.

#include "CTaskViewerWin.h"
#include "qtsingleapplication/QtSingleApplication.h"

int main(int argc, char* argv[])
{
    QtSingleApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString strServiceUUID = args.size() > 1 ? args.at(1) : QString();
    if (app.IsRunning())
        return 0;
    CTaskViewerWin window;
    window.SetServiceUUID(strServiceUUID);
    window.showNormal();
    window.UpdateDisplay();
    return app.exec();
}
