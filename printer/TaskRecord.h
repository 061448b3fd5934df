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
    // False with the reason when the store cannot be opened or the write fails.
    // A task without a row changes nothing and counts as written: the record
    // read for it is new, and its update matches no row.
    static bool Update(const QString& strTaskId, const std::function<void(CRequestInfo&)>& change,
                       QString& strError);
};
