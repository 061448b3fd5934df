#pragma once
// Bounds on what the report server or the update server may send the print
// client and the service: bytes per answer and total seconds per call, by kind of
// call. Read once from ~/.vogprint/VogPrint.ini, section [Network].

#include <QString>
#include <QtGlobal>

// What a call fetches, which decides its bounds.
enum class CallKind
{
    Download,   // a template, a data set or a finished result
    Small,      // print events, custom configuration, images, an upload's answer
    Update,     // an update package
};

struct CallBounds
{
    qint64 nMaxBytes = 0;
    int nSeconds = 0;   // from the start of the call to its last byte
};

struct NetworkLimits
{
    qint64 nDownloadBytes = 256LL << 20;   // downloadMaxMiB
    qint64 nSmallBytes = 16LL << 20;       // callMaxMiB
    qint64 nUpdateBytes = 1024LL << 20;    // updateMaxMiB
    int nDownloadSeconds = 120;            // downloadSeconds, also for update packages
    int nSmallSeconds = 30;                // callSeconds
    int nSilenceSeconds = 60;              // silenceSeconds: longest wait for the next byte of any call

    CallBounds For(CallKind kind) const;

    // The limits of the file; a missing file or key, or a value that is not a
    // positive whole number, keeps the default.
    static NetworkLimits Read(const QString& strIniFile);
    // The limits of this user's VogPrint.ini, read at the first call.
    static const NetworkLimits& Current();
};
