// A program built on QtSingleApplication, started by tst_singleapplication.
// Prints "ready" once it is the copy that runs; with "--activate" it also
// prints "activated" each time a later start brings its window forward.

#include "qtsingleapplication/QtSingleApplication.h"

#include <QEvent>
#include <QWidget>

#include <cstdio>

namespace {
// Reports the window's show events; the window itself stays as it is.
class ShowReporter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Show) {
            std::printf("activated\n");
            std::fflush(stdout);
        }
        return QObject::eventFilter(pWatched, pEvent);
    }
};
}  // namespace

int main(int argc, char** argv)
{
    QtSingleApplication app(argc, argv);
    if (app.IsRunning())
        return 0;

    QWidget window;
    ShowReporter reporter;
    window.installEventFilter(&reporter);
    if (app.arguments().contains("--activate")) {
        app.m_pActivationWindow = &window;
        app.m_bActivationOn = true;
    } else {
        // As the print service does: the window is known but never brought forward.
        app.m_pActivationWindow = &window;
        app.m_bActivationOn = false;
    }

    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
