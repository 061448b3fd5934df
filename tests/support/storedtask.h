// Reading a task row back from the store of the test's own HOME.
#pragma once

#include "CRequestInfo.h"

#include <QString>
#include <memory>

namespace VogTest {

// The row of the task, or an empty record when the store has none.
std::shared_ptr<CRequestInfo> ReadTask(const QString& strTaskId);

}  // namespace VogTest
