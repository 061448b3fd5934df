#pragma once
// How long the print client waits for its task store while another program
// holds it. Read from ~/.vogprint/VogPrint.ini, section [Store]:
//
//   [Store]
//   semaphoreWaitMs=10000   one statement's wait while another of the user's
//                           programs works on the store (VogDB's semaphore)
//   fileLockWaitMs=2000     one of a statement's four attempts while a program
//                           outside ours (a database tool) holds the file locked
//   taskReadLimitMs=20000   how long the client tries to read its task as it
//                           starts; then it gives the task up

#include <QString>

struct StoreWaits
{
    int nSemaphoreMs;
    int nFileLockMs;
    int nTaskReadMs;

    // The waits of the file; a missing file or key, or a value that is not a
    // positive whole number, keeps the default.
    static StoreWaits Read(const QString& strIniFile);
    // Makes the first two the waits of every later statement of this process.
    void Apply() const;
};
