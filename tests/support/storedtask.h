// Task rows in the store of the test's own HOME: written for a test, read back.
#pragma once

#include "CRequestInfo.h"

#include <QList>
#include <QString>
#include <memory>

namespace VogTest {

// Writes a task row as the service would store a request; false with the reason.
bool SeedTask(const QString& strTaskId, const QString& strReqParams, const QString& strBatch,
              CRequestInfo::EmPrintStatus eStatus, QString& strError);

// The row of the task, or an empty record when the store has none.
std::shared_ptr<CRequestInfo> ReadTask(const QString& strTaskId);

// Writes the record into its task's row, as a print client does: a task that
// has ended meanwhile is left as it is. Whether the store took the write.
bool WriteTaskRecord(const CRequestInfo& info);

// The task's ErrorDesc column as the file holds it, read past VogDB; a null
// text when the store or the row cannot be read.
QString StoredErrorDesc(const QString& strTaskId);

// How many task rows the store file holds, read past VogDB (so also in the
// store of another user whose HOME the test names); -1 when it cannot be read.
int StoredTasks();

// Ends every print client the store's rows name that still runs (a process of
// the row's pid and start moment, named vogPrinter) by its pid, and waits until
// each has gone: a client a service started for a test runs in a session of
// its own and outlives the service. The pids of those it ended.
QList<qint64> EndRunningClients();

// Writes the task's ErrorDesc column as it is given, past the masking of the
// record, as a client from before that masking may have left it, or a text as
// long as a test needs; false with the reason.
bool StoreRawErrorDesc(const QString& strTaskId, const QString& strText, QString& strError);

// Adds nTasks running tasks whose request texts are nTextLength characters
// long, all in one transaction: a store of many pages, such as a case of a
// damaged file cuts short. False with the reason.
bool FillStore(int nTasks, int nTextLength, QString& strError);

}  // namespace VogTest
