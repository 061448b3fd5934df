#include "StoreWatch.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// The journal is made and removed, and the file written, within a few
// milliseconds of one write.
const int kTogetherMs = 5;

// A write of the file or journal, a file made, removed or renamed under either
// name, and the folder's own move (its removal ends the watch by itself).
const uint32_t kReported = IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF;

}  // namespace

CStoreWatch::CStoreWatch(QObject* pParent)
    : QObject(pParent)
{
    m_together.setSingleShot(true);
    m_together.setInterval(kTogetherMs);
    connect(&m_together, &QTimer::timeout, this, &CStoreWatch::changed);
}

CStoreWatch::~CStoreWatch()
{
    Stop();
}

bool CStoreWatch::Start(const QString& strPath, QString& strError)
{
    Stop();
    const QFileInfo file(strPath);
    m_fileName = QFile::encodeName(file.fileName());
    m_journalName = m_fileName + "-journal";
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    const QByteArray folder = QFile::encodeName(file.absolutePath());
    if (m_fd < 0 || ::inotify_add_watch(m_fd, folder.constData(), kReported | IN_ONLYDIR | IN_DONT_FOLLOW) < 0) {
        strError = QStringLiteral("Cannot watch the task store's folder %1: %2")
                       .arg(file.absolutePath(), QString::fromLocal8Bit(std::strerror(errno)));
        Stop();
        return false;
    }
    m_pNotifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_pNotifier.get(), &QSocketNotifier::activated, this, &CStoreWatch::ReadReports);
    return true;
}

void CStoreWatch::Stop()
{
    m_together.stop();
    m_pNotifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool CStoreWatch::HoldsUntoldWrite()
{
    ReadReports();
    return m_together.isActive();
}

void CStoreWatch::ReadReports()
{
    if (m_fd < 0)
        return;
    alignas(struct inotify_event) char buffer[4096];
    bool bWritten = false;
    for (;;) {
        const ssize_t nRead = ::read(m_fd, buffer, sizeof buffer);
        if (nRead <= 0)
            break;   // EAGAIN: all is taken
        for (ssize_t nAt = 0; nAt < nRead;) {
            const auto* pReport = reinterpret_cast<const struct inotify_event*>(buffer + nAt);
            nAt += static_cast<ssize_t>(sizeof(struct inotify_event) + pReport->len);
            const QByteArray name(pReport->len > 0 ? pReport->name : "");
            // A lost report may have been a write.
            bWritten = bWritten || name == m_fileName || name == m_journalName || (pReport->mask & IN_Q_OVERFLOW);
            if (pReport->mask & (IN_IGNORED | IN_MOVE_SELF)) {
                qWarning().noquote() << "The task store's folder was removed or moved; a waiting request is "
                                        "answered at the poll.";
                bWritten = true;
            }
        }
    }
    if (bWritten)
        m_together.start();
}
