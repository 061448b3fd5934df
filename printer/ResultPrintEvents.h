#pragma once
// The report server's print events around printing a finished result.

#include "Service/remotereqconf.h"

class TimeOfExecution;

namespace ResultPrintEvents {

// The event addresses and bodies of a result request: cell events (type 2)
// when the request names a cell, else global events (type 1).
TimeOfExecution Make(const CRemoteReqConf& conf);

// Blocking calls whose outcome is only logged: a failing event never stops
// the printing.
void Before(const TimeOfExecution& record);
void After(const TimeOfExecution& record);

}  // namespace ResultPrintEvents
