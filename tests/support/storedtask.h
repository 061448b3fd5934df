// Task rows in the store of the test's own HOME: written for a test, read back.
#pragma once

#include "CRequestInfo.h"

#include <QString>
#include <memory>

namespace VogTest {

// Writes a task row as the service would store a request; false with the reason.
bool SeedTask(const QString& strTaskId, const QString& strReqParams, const QString& strBatch,
              CRequestInfo::EmPrintStatus eStatus, QString& strError);

// The row of the task, or an empty record when the store has none.
std::shared_ptr<CRequestInfo> ReadTask(const QString& strTaskId);

}  // namespace VogTest
