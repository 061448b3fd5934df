#pragma once
// The windows a real print client shows on the test's X server, found and
// acted on from outside the client, as a person or a window manager would.

#include <QString>
#include <QStringList>

class QProcess;

namespace ClientTest {

// The visible windows of a process, as xdotool finds them by their _NET_WM_PID;
// with strTitle only those whose title is exactly that text.
QStringList VisibleWindows(qint64 nPid, const QString& strTitle = QString());

// The window's title as the X server holds it.
QString WindowTitle(const QString& strWindow);

// The windows on the screen itself, as xdotool names them, the lowest first:
// without a window manager a window a program raises comes last.
QStringList StackedWindows();

// Asks the window to close, as a window manager does for its close button.
// False when the request could not be sent.
bool AskToClose(const QString& strWindow);

// Gives the window the focus and presses the key (an xdotool key name).
bool PressKey(const QString& strWindow, const QString& strKey);

// Asks the window to close (with strKey: presses that key on it) until the
// client ends. A request that reaches the window before the program has taken
// it over is lost, as a first click can be, and is asked again as a person
// would; a slow client may take its window down and still be ending when the
// next try comes, so a try that finds the window gone is no failure. False
// with why when a request cannot reach the window while it is shown, or the
// client still runs nWaitMs after the last try.
bool CloseUntilEnded(QProcess& client, const QString& strWindow, const QString& strKey, int nWaitMs,
                     QString& strError);

}  // namespace ClientTest
