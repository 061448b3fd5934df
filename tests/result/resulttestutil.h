#pragma once
// Shared steps of the result model tests.

#include "result/CExcelRptMeta.h"

#include <QString>

#include <vector>

namespace ResultTest {

// Host path every reader test gives the root before reading.
inline std::string HostPath()
{
    return "http://h:80/ctx/";
}

// Reads a fixture below tests/fixtures/result into pMeta; false with strError.
bool ReadFixture(const QString& strName, CExcelRptMeta* pMeta, QString& strError);
// Reads a document text into pMeta; false with strError.
bool ReadText(const QString& strText, CExcelRptMeta* pMeta, QString& strError);

CExcelRptSheet* SheetAt(CExcelRptMeta& meta, int nIndex);
// Columns of a row's cells in list order.
std::vector<long long> CellColumns(const CExcelRptRow* pRow);

}  // namespace ResultTest
