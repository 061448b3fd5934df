/*
 * Reads and resets this process's memory figures through /proc, so a caller can reset the peak,
 * run its work and then read it.
 */
#include "processmemory.h"

#include <QByteArray>
#include <QFile>

namespace ProcessMemory {

double StatusMiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The kernel counts in kB: "VmHWM:   2048 kB" gives 2048 / 1024 = 2.0.
        if (line.startsWith(field))
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

void ResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

}  // namespace ProcessMemory
