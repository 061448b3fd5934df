#pragma once
// Shared steps of the result model tests.

#include "result/CExcelRptMeta.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <vector>

namespace ResultTest {

// Host path every reader test gives the root before reading.
inline std::string HostPath()
{
    return "http://h:80/ctx/";
}

// Reads a fixture below tests/fixtures/result into pMeta; false with strError.
bool ReadFixture(const QString& strName, CExcelRptMeta* pMeta, QString& strError);
// Writes bytes as the file strName in dir; its path, or empty when it cannot
// be written.
QString WriteFile(const QTemporaryDir& dir, const QString& strName, const QByteArray& bytes);
// Reads a document text into pMeta; false with strError.
bool ReadText(const QString& strText, CExcelRptMeta* pMeta, QString& strError);

CExcelRptSheet* SheetAt(CExcelRptMeta& meta, int nIndex);
// Columns of a row's cells in list order.
std::vector<long long> CellColumns(const CExcelRptRow* pRow);

}  // namespace ResultTest
