/*
 * Finds, orders and closes the windows of another process on an X display. A window travels
 * between the functions as the decimal text of its X identifier, which xdotool prints and accepts
 * and AskToClose turns back into a number. Searching, titles and key presses run xdotool as a
 * child process; stacking order and close messages use an xcb connection opened and closed within
 * the call. CloseUntilEnded builds on these, repeating a close message or key press until the
 * process has ended.
 */
#include "clientwindows.h"

#include <QProcess>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ClientTest {

namespace {

const int kToolWaitMs = 30000;

// The 0 asks the server to create the name if it does not exist yet. Without a reply the result is
// XCB_ATOM_NONE; the reply is allocated by xcb and freed here.
xcb_atom_t Atom(xcb_connection_t* pConnection, const char* szName)
{
    xcb_intern_atom_reply_t* pReply =
        xcb_intern_atom_reply(pConnection, xcb_intern_atom(pConnection, 0, strlen(szName), szName), nullptr);
    const xcb_atom_t atom = pReply ? pReply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(pReply);
    return atom;
}

// A tool that cannot start gives empty output, which callers see as no windows or an empty title;
// the exit code is not looked at.
QString XdotoolOutput(const QStringList& arguments)
{
    QProcess xdotool;
    xdotool.start("xdotool", arguments);
    xdotool.waitForFinished(kToolWaitMs);
    return QString::fromUtf8(xdotool.readAllStandardOutput());
}

}  // namespace

QStringList VisibleWindows(qint64 nPid, const QString& strTitle)
{
    QStringList windows =
        XdotoolOutput({"search", "--onlyvisible", "--pid", QString::number(nPid)}).split('\n', Qt::SkipEmptyParts);
    // Compared here: xdotool reads a title as a pattern of bytes.
    if (!strTitle.isEmpty()) {
        // WindowTitle starts xdotool once per window found. The match is exact against a trimmed
        // title, so a strTitle with blanks at its ends matches nothing.
        windows.erase(std::remove_if(windows.begin(), windows.end(),
                                     [&strTitle](const QString& strWindow) {
                                         return WindowTitle(strWindow) != strTitle;
                                     }),
                      windows.end());
    }
    return windows;
}

QString WindowTitle(const QString& strWindow)
{
    return XdotoolOutput({"getwindowname", strWindow}).trimmed();
}

// The topmost window comes last. Without a connection or a reply the list is empty.
QStringList StackedWindows()
{
    QStringList windows;
    xcb_connection_t* pConnection = xcb_connect(nullptr, nullptr);
    if (!xcb_connection_has_error(pConnection)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(pConnection)).data->root;
        // The children of the root come in their stacking order, bottom first.
        xcb_query_tree_reply_t* pTree = xcb_query_tree_reply(pConnection, xcb_query_tree(pConnection, root), nullptr);
        // The array lies inside the reply, so the identifiers are copied out before pTree is
        // freed.
        const xcb_window_t* pChildren = pTree ? xcb_query_tree_children(pTree) : nullptr;
        for (int nChild = 0; pTree && nChild < xcb_query_tree_children_length(pTree); ++nChild)
            windows << QString::number(pChildren[nChild]);
        free(pTree);
    }
    xcb_disconnect(pConnection);
    return windows;
}

// Sends the WM_DELETE_WINDOW message a window manager sends for its close button. True means that
// the server accepted it; the client may still stay open, for example to ask a question.
bool AskToClose(const QString& strWindow)
{
    xcb_connection_t* pConnection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(pConnection)) {
        xcb_disconnect(pConnection);
        return false;
    }
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = strWindow.toUInt();
    event.type = Atom(pConnection, "WM_PROTOCOLS");
    event.data.data32[0] = Atom(pConnection, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // Checked, so the request check below waits for the server's answer: a
    // message flushed and disconnected at once can be dropped with the
    // connection before the server has passed it on.
    const xcb_void_cookie_t cookie = xcb_send_event_checked(pConnection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                                                            reinterpret_cast<const char*>(&event));
    // Null means success. A window that is already gone gives an error here, which CloseUntilEnded
    // tells apart from a real failure.
    xcb_generic_error_t* pError = xcb_request_check(pConnection, cookie);
    const bool bSent = pError == nullptr && !xcb_connection_has_error(pConnection);
    free(pError);
    xcb_disconnect(pConnection);
    return bSent;
}

bool PressKey(const QString& strWindow, const QString& strKey)
{
    QProcess xdotool;
    // The key goes to the window that has the focus, so xdotool first sets it and waits for the
    // change before sending.
    xdotool.start("xdotool", {"windowfocus", "--sync", strWindow, "key", strKey});
    return xdotool.waitForFinished(kToolWaitMs) && xdotool.exitCode() == 0;
}

bool CloseUntilEnded(QProcess& client, const QString& strWindow, const QString& strKey, int nWaitMs,
                     QString& strError)
{
    const int kTries = 10;
    // One request may not be enough, so it is repeated up to ten times with a wait of at most a
    // second after each; nWaitMs comes on top of that.
    for (int nTry = 0; nTry < kTries && client.state() != QProcess::NotRunning; ++nTry) {
        const bool bSent = strKey.isEmpty() ? AskToClose(strWindow) : PressKey(strWindow, strKey);
        // A failed request counts as an error just while the window is still shown. If it has
        // gone, the client is probably on its way out and the loop goes on waiting.
        if (!bSent && VisibleWindows(client.processId()).contains(strWindow)) {
            strError = QStringLiteral("the request to close could not reach the window, which is still shown");
            return false;
        }
        // Waiting also lets QProcess notice the end of the process, so the state read by the loop
        // is current without an event loop.
        client.waitForFinished(1000);
    }
    // The state is asked first because waitForFinished returns false for a process that has
    // already ended.
    if (client.state() == QProcess::NotRunning || client.waitForFinished(nWaitMs))
        return true;
    strError = QStringLiteral("the client still runs after its window %1 was asked to close %2 times")
                   .arg(strWindow)
                   .arg(kTries);
    return false;
}

}  // namespace ClientTest
