#pragma once
// Starts a program that outlives the service: the print client of a task, the
// task viewer.

#include <QString>
#include <QStringList>

class CChildReaper;

// Starts strProgram with its arguments in a session of its own, with the
// service's environment and standard channels. Returns only once the program
// runs or its start has failed and the started child is gone, so nothing but
// the service keeps the service's listening socket past a failed start. The
// reaper reaps the child when it ends. pPid, when given, receives its process
// id; false with why when the program cannot be started.
bool StartDetachedProgram(const QString& strProgram, const QStringList& arguments, CChildReaper& reaper,
                          qint64* pPid, QString& strError);
