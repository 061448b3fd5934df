#pragma once
// A text of everything the result reader fills in, for comparing two reads of
// one document (tst_resultchunks, the resultxml fuzz target).

#include "result/CExcelRptMeta.h"

#include <QString>

namespace ResultTest {

// Options, sheets, sections, rows and cells, one line per row and cell.
QString DumpModel(CExcelRptMeta& meta);

}  // namespace ResultTest
