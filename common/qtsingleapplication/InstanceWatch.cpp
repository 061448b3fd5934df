#include "qtsingleapplication/InstanceWatch.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// What moves a name away: a rename, a removal, and a change of links or modes.
const uint32_t kReported = IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF | IN_DONT_FOLLOW;

}  // namespace

InstanceWatch::InstanceWatch(QObject* pParent)
    : QObject(pParent)
{
    m_look.setInterval(kLookMs);
    connect(&m_look, &QTimer::timeout, this, &InstanceWatch::mayHaveMoved);
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &InstanceWatch::mayHaveMoved);
}

InstanceWatch::~InstanceWatch()
{
    Close();
}

void InstanceWatch::Close()
{
    m_pNotifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void InstanceWatch::Watch(const QString& strFile)
{
    Close();
    m_look.start();
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;   // the look every few seconds stays
    // Watched by what the names lead to now: a watch stays with its file or
    // folder wherever that goes, and tells of its going.
    for (const QString& strPath : {strFile, QFileInfo(strFile).absolutePath()})
        ::inotify_add_watch(m_fd, QFile::encodeName(strPath).constData(), kReported);
    m_pNotifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_pNotifier.get(), &QSocketNotifier::activated, this, &InstanceWatch::ReadReports);
}

void InstanceWatch::ReadReports()
{
    alignas(struct inotify_event) char buffer[4096];
    bool bReported = false;
    while (::read(m_fd, buffer, sizeof buffer) > 0)
        bReported = true;
    if (bReported)
        m_settle.start();
}
