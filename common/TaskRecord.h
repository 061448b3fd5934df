#pragma once
// One write of the print client to its own task row.

#include "CRequestInfo.h"

#include <QString>
#include <functional>

// Opens the default store, reads the row of the task, lets the caller change
// the record and writes it back. Each write is its own short store session, so
// the print service sees the change at once.
class TaskRecord
{
public:
    enum class Outcome {
        Written,        // also for a task without a row: its update matches none
        AlreadyEnded,   // done, failed or cancelled by another: nothing written
        NotWritten,     // the store could not be opened, read or written
    };

    // The change is made only on a task that has not ended; the write is
    // refused by the store too when the task ends between the read and the
    // write. Every outcome but Written fills strError.
    static Outcome Update(const QString& strTaskId, const std::function<void(CRequestInfo&)>& change,
                          QString& strError);
};
