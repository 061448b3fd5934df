#include "ProcessStat.h"

#include <QFile>
#include <QList>

namespace {

// Fields after the command name, which is in parentheses and may itself hold
// spaces and parentheses: the state is field 3, the user and kernel times
// fields 14 and 15, the start time field 22.
constexpr int kFirstFieldAfterName = 3;
constexpr int kUserTimeField = 14;
constexpr int kKernelTimeField = 15;
constexpr int kStartTimeField = 22;

}  // namespace

bool ProcessStat::Read(qint64 nPid, ProcessStat& stat)
{
    if (nPid <= 0)
        return false;
    QFile file(QStringLiteral("/proc/%1/stat").arg(nPid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = file.readAll();
    const int nNameStart = line.indexOf('(');
    const int nNameEnd = line.lastIndexOf(')');
    if (nNameStart < 0 || nNameEnd < nNameStart)
        return false;
    const QList<QByteArray> fields = line.mid(nNameEnd + 1).simplified().split(' ');
    const int nStartIndex = kStartTimeField - kFirstFieldAfterName;
    if (fields.size() <= nStartIndex || fields[0].size() != 1)
        return false;
    bool bOk = false;
    stat.name = line.mid(nNameStart + 1, nNameEnd - nNameStart - 1);
    stat.cState = fields[0][0];
    stat.nCpuTicks = fields[kUserTimeField - kFirstFieldAfterName].toLongLong()
                     + fields[kKernelTimeField - kFirstFieldAfterName].toLongLong();
    stat.nStartTicks = fields[nStartIndex].toLongLong(&bOk);
    return bOk;
}

qint64 ProcessStat::StartTicksOf(qint64 nPid)
{
    ProcessStat stat;
    return Read(nPid, stat) ? stat.nStartTicks : 0;
}
