/*
 * Turns three settings of an ini file into wait limits in milliseconds, and hands the semaphore
 * and file lock limits to VogDB; the task read limit stays in the struct for the caller.
 */
#include "StoreWaits.h"

#include "PositiveSetting.h"
#include "TaskRecord.h"
#include "VogDB.h"

namespace {

// A day at most: the waits are milliseconds in an int.
constexpr qint64 kLongestWaitMs = 24LL * 3600 * 1000;

int WaitSetting(const QSettings& settings, const QString& strKey, int nDefault)
{
    // The cap is applied before the narrowing to int: 90000000 in the file becomes 86400000, one
    // day.
    return static_cast<int>(qMin(PositiveSetting(settings, strKey, nDefault), kLongestWaitMs));
}

}  // namespace

StoreWaits StoreWaits::Read(const QString& strIniFile)
{
    const QSettings settings(strIniFile, QSettings::IniFormat);
    return {WaitSetting(settings, QStringLiteral("Store/semaphoreWaitMs"), VogDB::kDefaultSemaphoreWaitMs),
            WaitSetting(settings, QStringLiteral("Store/fileLockWaitMs"), VogDB::kDefaultBusyTimeoutMs),
            WaitSetting(settings, QStringLiteral("Store/taskReadLimitMs"), TaskRecord::kStartLimitMs)};
}

void StoreWaits::Apply() const
{
    VogDB::SetSemaphoreWaitLimit(nSemaphoreMs);
    VogDB::SetBusyTimeout(nFileLockMs);
}
