#pragma once
// The [Limits] section of the service's settings file (~/.vogprint/VogServer.ini):
//
//   [Limits]
//   requestBufferMiB=128   the bytes of requests the service buffers (CRequestBudget)
//   bodyPauseMs=20         the pause that ends a body of no readable length (CRequestConnection)
//   requestDeadlineMs=10000  the time a request may take to arrive (CRequestConnection)
//   listenRetryMs=5000     how often a loopback address not listened on is tried again (CLoopbackListener)
//   registerLimitMs=60000  how long a waiting task may go without a recorded client (CTaskLiveness)

#include <QString>
#include <QtGlobal>

// The whole number the settings file names for the key under [Limits], at
// most nMost; nDefault when it names none, or no positive number.
qint64 ConfiguredLimit(const QString& strSettingsPath, const QString& strKey, qint64 nDefault, qint64 nMost);
