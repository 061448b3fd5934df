#pragma once
// An X server (Xvfb, on the display number it picks itself) with a system tray
// host (trayer) for a test that needs a real tray. Started before the test's
// QApplication connects to it; both stopped by their process ids.

#include <QProcess>
#include <QString>
#include <QTest>
#include <QtDebug>

namespace VogTest {

class TrayDisplay
{
public:
    TrayDisplay() = default;
    ~TrayDisplay();
    TrayDisplay(const TrayDisplay&) = delete;
    TrayDisplay& operator=(const TrayDisplay&) = delete;

    // Starts both and sets DISPLAY for this process; false with the reason.
    bool Start(QString& strError);
    void Stop();

private:
    QProcess m_xserver;
    QProcess m_trayHost;
};

// A test program's main on a display of its own: the display first, then the
// application that connects to it, and the display stopped after both are gone.
template <typename Application, typename Test>
int ExecOnTrayDisplay(int argc, char* argv[])
{
    TrayDisplay display;
    QString strError;
    if (!display.Start(strError)) {
        qCritical().noquote() << "cannot start the X server with its tray host:" << strError;
        return 1;
    }
    int nResult = 0;
    {
        Application app(argc, argv);
        Test test;
        nResult = QTest::qExec(&test, argc, argv);
    }
    display.Stop();
    return nResult;
}

}  // namespace VogTest
