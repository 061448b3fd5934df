#pragma once
// What the kernel says of one process in /proc/PID/stat: its state and the
// moment it started. A process id alone names a process only while it lives:
// once it has ended, the kernel gives the id to the next new process. The id
// together with the start moment names one process for as long as the machine
// runs.

#include <QtGlobal>
#include <QByteArray>

struct ProcessStat
{
    QByteArray name;           // the program name the kernel keeps (comm)
    char cState = 0;           // R, S, D, Z (ended, not reaped), X, ...
    qint64 nStartTicks = 0;    // clock ticks after boot at which it started
    qint64 nCpuTicks = 0;      // clock ticks it has run, as the user and in the kernel

    // False when no such process can be seen now.
    static bool Read(qint64 nPid, ProcessStat& stat);
    // The start moment of the process, or 0 when it cannot be seen.
    static qint64 StartTicksOf(qint64 nPid);

    bool HasEnded() const { return cState == 'Z' || cState == 'X'; }
    // Stopped by a signal (Ctrl+Z) or held by a debugger: it does nothing until it goes on.
    bool IsStopped() const { return cState == 'T' || cState == 't'; }
};
