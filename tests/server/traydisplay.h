#pragma once
// An X server (Xvfb, on the display number it picks itself) with a system tray
// host (trayer) for a test that needs a real tray. Started before the test's
// QApplication connects to it; both stopped by their process ids.

#include <QProcess>
#include <QString>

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

}  // namespace VogTest
