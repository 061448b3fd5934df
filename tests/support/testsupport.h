#pragma once
// Small helpers shared by the test programs.

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtGlobal>

class QRandomGenerator;

namespace VogTest {

// Absolute path of a file below tests/fixtures.
QString FixturePath(const QString& strRelative);

// A copy of original changed by one to four random steps (truncation, random
// bytes, one of tokens inserted, a slice deleted or duplicated, two bytes
// swapped), for feeding readers broken input from a fixed seed.
QByteArray MutateBytes(const QByteArray& original, QRandomGenerator& random, const QList<QByteArray>& tokens);

// Absolute path of a program built beside the running test program.
QString SiblingProgram(const QString& strName);

// The peak resident memory of a running process (VmHWM of /proc/<pid>/status)
// in bytes; -1 when it cannot be read.
qint64 PeakResidentBytes(qint64 nPid);

// Sets keys ("Section/key") in the user's settings file of that name under
// ~/.vogprint, as the user would (the folder made 0700 when missing); the
// programs the test starts afterwards read them. False with why.
bool SetUserSettings(const QString& strFileName, const QVariantMap& values, QString& strError);

// Adds rows of texts that try to break out of a Lua string or chunk (quotes,
// long brackets, NUL bytes, control characters) to a data table whose only
// column is a QString; a test adds its own further rows after them.
void AddHostileTextRows();

// Collects every Qt message while it lives (and passes none on), so a test can
// check what was logged. Not thread-safe against its own destruction: create it
// before and destroy it after the code that logs.
class MessageCapture
{
public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    QStringList Messages() const;
    bool Contains(const QString& strText) const;   // any message containing the text

private:
    QtMessageHandler m_previousHandler;
};

}  // namespace VogTest
