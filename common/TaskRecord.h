#pragma once
// One write of the print client to its own task row.

#include "CRequestInfo.h"

#include <QString>
#include <functional>

// Opens the default store, reads the row of the task, lets the caller change
// the record and writes it back. Each write is its own short store session, so
// the print service sees the change at once. A write counts as written only
// when the store changed the task's row: a task the store does not hold (its
// folder set aside since the service stored it, say) is never reported written.
class TaskRecord
{
public:
    enum class Outcome {
        Written,
        AlreadyEnded,   // done, failed or cancelled by another: nothing written
        NoTask,         // the store holds no row of the task: nothing written
        NotWritten,     // the store could not be opened, read or written
    };

    using Change = std::function<void(CRequestInfo&)>;

    // How long the client tries to read its task as it starts, while the
    // store is held or locked; then it gives the task up.
    static const int kStartLimitMs = 20000;
    // How long an end state is tried: a task that printed must not be
    // reported failed because the store was held at the moment it ended.
    static const int kEndLimitMs = 30 * 60 * 1000;

    // The change is made only on a task that has not ended; the write is
    // refused by the store too when the task ends between the read and the
    // write. Every outcome but Written fills strError. One attempt.
    static Outcome Update(const QString& strTaskId, const Change& change, QString& strError);
    // The same, tried again while the store cannot be reached until the write
    // is done or refused, or the limit has passed; the log tells once a minute
    // that the write still waits. A store that takes no writes at all (a
    // read-only folder) is tried only within the store's wait limit, one
    // whose folder is refused (open to others, another user's) once: only the
    // print service mends that.
    static Outcome UpdateWithin(int nLimitMs, const QString& strTaskId, const Change& change, QString& strError);
    // An end state (done, failed, cancelled), tried for as long as kEndLimitMs.
    // A store whose folder others may write in is tried within the store's
    // wait limit too: the print service sets that folder aside and carries
    // the task into the new one, where its end is then written.
    static Outcome WriteEnd(const QString& strTaskId, const Change& change, QString& strError);

private:
    // Why a write was not made: the store held by another program, taking no
    // writes at all (a read-only folder), its folder open to others' writing
    // (which the print service sets aside), or refused for another reason.
    enum class Refusal { None, Writes, FolderOpen, Folder };
    // UpdateWithin; with bEndWaitsForSetAside, a folder open to others is
    // waited for as a store that takes no writes.
    static Outcome TryWithin(int nLimitMs, bool bEndWaitsForSetAside, const QString& strTaskId, const Change& change,
                             QString& strError);
    // Update, with why it was not written.
    static Outcome Attempt(const QString& strTaskId, const Change& change, QString& strError, Refusal& refusal);
};
