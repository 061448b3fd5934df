#pragma once
// A child program run to its end and measured by the kernel: how it ended, what
// it wrote, and its peak resident memory as wait4 reports it, which covers the
// whole life of the process however short it was.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace VogTest {

struct MeasuredRun
{
    qint64 nPid = 0;
    int nTimeLimitMs = 0;
    bool bTimedOut = false;   // killed at the time limit
    int nExitCode = -1;       // -1 when it did not exit by itself
    int nSignal = 0;          // the signal that ended it; 0 when none did
    qint64 nPeakKiB = 0;      // ru_maxrss of the ended child
    QByteArray output;        // standard output and error, interleaved

    bool ExitedCleanly() const { return !bTimedOut && nSignal == 0 && nExitCode == 0; }
    // How it ended ("ended with exit code 3", "ended by signal 11", "did not
    // end within 60 s and was killed"), then its output.
    QString Describe() const;
};

// A bound on a wait for something a program does: nPlainMs in a plain build,
// five times that in a sanitizer build, whose programs run several times slower.
int SlowBuildMs(int nPlainMs);

// How long a program a test runs may take before it counts as hung: a minute,
// five in a sanitizer build.
int HungProgramMs();

// Runs the program with the given environment until it ends, or kills it once
// nTimeoutMs have passed. False with why only when it could not be started.
bool RunMeasured(const QString& strProgram, const QStringList& arguments, const QProcessEnvironment& environment,
                 int nTimeoutMs, MeasuredRun& run, QString& strError);

// The environment with the address sanitizer's quarantine of freed memory
// turned off: the sanitizer keeps freed blocks for a while, so a peak measured
// under it would not be the program's. Inert in a build without it.
QProcessEnvironment WithoutFreedMemoryQuarantine(QProcessEnvironment environment);

}  // namespace VogTest
