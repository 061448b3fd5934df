#include "InstanceLock.h"

#include "PrivateFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

InstanceLock::Taken InstanceLock::Take(const QString& strPath, QString& strError)
{
    if (m_fd < 0)
        m_fd = PrivateFiles::OpenPrivateFile(strPath, O_RDWR, QStringLiteral("damaged"), strError);
    if (m_fd < 0)
        return Taken::Failed;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)   // never waits, so no signal interrupts it
        return Taken::Yes;
    if (errno == EWOULDBLOCK)
        return Taken::HeldElsewhere;
    strError = PrivateFiles::SystemErrorText(QStringLiteral("cannot lock %1").arg(strPath));
    return Taken::Failed;
}
