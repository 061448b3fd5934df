#pragma once
// The print client's day log: every Qt message of the process, one file per day
// under ~/.vogprint/logs/, so a failed print task can be traced afterwards.

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

// Lines per record, per row and per cell. Off unless ~/.vogprint/VogPrint.ini
// says [Log] detail=true: a report of many records would otherwise fill the disk.
Q_DECLARE_LOGGING_CATEGORY(lcDetail)

class QFile;

// Today's day file, open for appending; null until InitLogFile has opened one.
// Set before the handler is installed and only read afterwards.
extern QFile* gFileLog;

// The path of the day file gFileLog writes (it is opened by descriptor, which
// keeps no name); empty while none is open.
QString DayLogPath();

// Eight-character level heads, indexed by QtMsgType.
extern const char* const msgHead[5];

// Makes the log folder (the user's alone, as PrivateFiles::UseFolder keeps
// it), deletes all but the 7 "*.log" files whose names sort last and opens
// today's file ("yyyy-MM-dd.log") as a regular file of the user's alone; what
// is found at its name instead (a link, another user's file) is set aside.
// When the file cannot be opened the handler writes to the console instead. Also turns lcDetail on when the settings
// ask for it. Call it before installing the handler.
void InitLogFile();

// The message handler for qInstallMessageHandler. Drops messages whose numeric
// type is below globalData.minLogLevel; safe to call from any thread.
void LogMessageOutput(QtMsgType type, const QMessageLogContext& context, const QString& strMessage);

// Whether a detail line would be written anywhere: a line built per record or
// per value is built only then, since formatting it costs even when dropped.
bool DetailLogOn();
