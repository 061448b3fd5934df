#include "StoreWatch.h"

#include <QFileInfo>

namespace {

// The journal is made and removed, and the file written, within a few
// milliseconds of one write.
const int kTogetherMs = 5;

}  // namespace

CStoreWatch::CStoreWatch(QObject* pParent) : QObject(pParent)
{
    m_together.setSingleShot(true);
    m_together.setInterval(kTogetherMs);
    connect(&m_together, &QTimer::timeout, this, &CStoreWatch::changed);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_together, qOverload<>(&QTimer::start));
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        WatchFile();
        m_together.start();
    });
}

void CStoreWatch::Start(const QString& strPath)
{
    Stop();
    m_strPath = strPath;
    m_watcher.addPath(QFileInfo(strPath).absolutePath());
    WatchFile();
}

void CStoreWatch::Stop()
{
    m_together.stop();
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    if (!watched.isEmpty())
        m_watcher.removePaths(watched);
    m_strPath.clear();
}

// A file replaced under its name is no longer the one watched: the watch
// moves to the file the name now has.
void CStoreWatch::WatchFile()
{
    if (m_strPath.isEmpty() || !QFileInfo::exists(m_strPath))
        return;
    if (m_watcher.files().contains(m_strPath))
        m_watcher.removePath(m_strPath);
    m_watcher.addPath(m_strPath);
}
