#pragma once
// What a print run shows the user and asks of them. The renderer knows only
// this; the print client's progress window implements it.

#include <QString>

// A print runs on the GUI thread: the renderer sets the progress line before
// each page and asks for a cancel then, so the implementation may let the
// window repaint and take the user's Cancel there.
class PrintProgress
{
public:
    virtual ~PrintProgress() = default;

    // The page progress line, "正在打印第%1页，总共%2页。" filled in.
    virtual void SetPrintInfo(const QString& strText) = 0;
    // A run begins. A cancel asked for before belongs to no run of this one
    // unless the window was shown for it (and the user cancelled since).
    virtual void BeginRun() = 0;
    // True once the user asked to stop the run in progress.
    virtual bool getCancel() const = 0;
    // The run has ended, or was refused.
    virtual void CloseProgress() = 0;
};
