#pragma once
// The process-wide event object: workers tell the controller on the GUI thread
// how a run goes, through queued connections to these signals.

#include <QObject>
#include <QString>

// Only signals, no state. The controller calls get() on the GUI thread before any
// worker starts, so the object lives there; workers emit on it from their own
// threads and every slot connected with Qt::QueuedConnection runs on the GUI
// thread in emission order. The cache pointer is lent, never owned.
class VxEvents : public QObject
{
    Q_OBJECT

public:
    explicit VxEvents(QObject* pParent = nullptr);

    // The one instance, made on the first call (thread-safe static initialisation).
    static VxEvents* get()
    {
        static VxEvents instance(nullptr);
        return &instance;
    }

signals:
    // The run has ended. code 0 result paged, 1 report laid out, 2 book laid out,
    // 8 failed (info holds why), 9 failed unexpectedly; cache may be null on 8.
    void FirstPageComplete(void* cache, int code, QString info);
    // pages: the number of pages the cache holds now.
    void NewPageComplete(void* cache, int pages);
    // family: 0 report template, 1 book template; paging may start.
    void UpdatePageByVXPaper(void* cache, int family);
    // Download and reading progress; an empty info leaves the label as it is.
    void CompletePace(QString info, int percent, int type);
};
