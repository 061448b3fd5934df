/*
 * Helpers that fill a report model from a fixture file or from text and pick parts out of it for
 * comparison.
 */
#include "resulttestutil.h"

#include "result/ReadXml.h"

#include "testsupport.h"

#include <QFile>

namespace ResultTest {

bool ReadFixture(const QString& strName, CExcelRptMeta* pMeta, QString& strError)
{
    ReadXml reader;
    // Must precede the read, since relative picture paths are completed with the host path while
    // reading.
    pMeta->SetHostPath(HostPath());
    const bool bOk = reader.ReadXmlFromLocal(pMeta, VogTest::FixturePath(QStringLiteral("result/") + strName));
    strError = bOk ? QString() : QStringLiteral("%1: %2").arg(strName, reader.GetLastError());
    return bOk;
}

// Sets no host path, and strError receives the reader's last error even on success.
bool ReadText(const QString& strText, CExcelRptMeta* pMeta, QString& strError)
{
    ReadXml reader;
    reader.setRptMeta(pMeta);
    const bool bOk = reader.ReadXmlContent(strText);
    strError = reader.GetLastError();
    return bOk;
}

CExcelRptSheet* SheetAt(CExcelRptMeta& meta, int nIndex)
{
    // value() yields null for an index outside the list, where at() would assert.
    return meta.GetCurReportResult()->GetSheets()->value(nIndex);
}

std::vector<long long> CellColumns(const CExcelRptRow* pRow)
{
    std::vector<long long> columns;
    for (const CExcelRptCellBase1* pCell : *pRow->GetCells())
        columns.push_back(pCell->GetCol());
    return columns;
}

QString WriteFile(const QTemporaryDir& dir, const QString& strName, const QByteArray& bytes)
{
    const QString strPath = dir.filePath(strName);
    QFile file(strPath);
    // A short write counts as failure as well, so no truncated file is passed on.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return strPath;
}

}  // namespace ResultTest
