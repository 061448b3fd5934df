#pragma once
// Finds and ends the running print clients of this installation, for the
// install step of the update client. A print client is recognised by the
// service's own liveness test, so both agree on what counts as a running
// client; only clients started from the service's own folder count, since an
// update replaces those and no other installation's.

#include <QString>
#include <QVector>

class PrintClientProcesses
{
public:
    // The ids of the running print clients whose program lies in
    // strProgramFolder, in ascending order.
    static QVector<qint64> Running(const QString& strProgramFolder);
    // Ends each of them at once (they get no chance to object); false with the
    // reason when one could not be signalled.
    static bool EndAll(const QVector<qint64>& pids, QString& strError);
};
