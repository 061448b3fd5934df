#pragma once
// The record file of one task, as the task viewer saves it: INI form, one
// general section, GB2312 text.

#include "CRequestInfo.h"

#include <QDateTime>
#include <QString>

class TaskRecordFile
{
public:
    // A task's time as the viewer lists it and the record file holds it.
    static QString ShownTime(const QDateTime& time);
    // "<start time as yyyy-MM-dd hhmmsszzz>.log", without a folder.
    static QString ProposedName(const CRequestInfo& info);
    // Where the save dialog opens: the user's documents folder, or the home
    // folder when there is none; never the folder the viewer was started in.
    static QString ProposedFolder();

    // The stored request text as it may be saved: its secrets masked
    // (SecretMask::Request), in compact JSON.
    static QString MaskedRequest(const QString& strReqParams);

    // Writes the record to the path; a file already there is replaced, none
    // of its keys survives. False when the file cannot be written.
    static bool Write(const QString& strPath, const CRequestInfo& info);
};
