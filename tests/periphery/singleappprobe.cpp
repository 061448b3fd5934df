// A program built on QtSingleApplication, started by tst_singleapplication.
// Prints "started" once it is the copy that runs, then, with "--stall", works
// before its event loop (as the service's store statements may take) until a
// line comes on its standard input, and then prints "ready". Each later
// start's arguments come out as
// "message: <arguments joined by |>"; with "--activate" it also prints
// "activated" each time a later start brings its window forward. With
// "--look-ms=N" it looks at its lock's name every N ms without a report.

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

void Say(const QString& strLine)
{
    std::printf("%s\n", strLine.toUtf8().constData());
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv)
{
    QtSingleApplication app(argc, argv);
    if (app.IsRunning())
        return app.ExitCode();
    Say(QStringLiteral("started"));
    // "--look-ms=N": the lock's name looked at every N ms without a report.
    for (const QString& strArgument : app.arguments()) {
        if (strArgument.startsWith(QStringLiteral("--look-ms=")))
            app.SetLockLookMs(strArgument.mid(10).toInt());
    }
    if (app.arguments().contains(QStringLiteral("--stall"))) {
        char line[16];
        // The test says when the work is done: for as long as its later starts take.
        if (!std::fgets(line, sizeof line, stdin))
            return 2;
    }

    QWidget window;
    ShowReporter reporter;
    window.installEventFilter(&reporter);
    app.m_pActivationWindow = &window;
    // Without "--activate" as the print service does: the window is known but never brought forward.
    app.m_bActivationOn = app.arguments().contains(QStringLiteral("--activate"));
    QObject::connect(&app, &QtSingleApplication::messageReceived, [](const QStringList& arguments) {
        Say(QStringLiteral("message: ") + arguments.join(QLatin1Char('|')));
    });

    Say(QStringLiteral("ready"));
    return app.exec();
}
