#pragma once
// Reads the settings and cells of one "Row" element of a section's data.

#include "CExcelRptSheet.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <string>

class QXmlStreamReader;

// One per thread that reads rows: it shares the style ids it meets among the
// cells it makes. Barcode cells get no image address here, as that needs the
// styles of the whole result (ReadXml sets it once the row is read).
class ResultRowReader
{
public:
    explicit ResultRowReader(std::string strHostPath) : m_strHostPath(std::move(strHostPath)) {}

    // The content of the current "Row" element into pRow, a row of number
    // nIndex: its settings, its cells, and gap cells before a cell whose
    // columns were left out. A cell beyond the column limit fails the reader.
    void ReadRow(QXmlStreamReader& reader, long long nIndex, CExcelRptRow* pRow);
    void ReadCell(QXmlStreamReader& reader, const QjCellType& eType, CExcelRptCellBase1* pCell);

    // Fails the reader when a column count leaves its limit.
    static bool CheckColumnLimit(QXmlStreamReader& reader, long long nCols);
    static CExcelRptCellBase1* MakeGapCell(long long nCol, long long nRow);

private:
    // A style id equal to one met before by this reader, shared with its cells.
    QByteArray SharedStyleId(const QString& strId);
    void ReadProgressbar(QXmlStreamReader& reader, CExcelRptCell* pCell);
    bool ReadCellKindValue(QXmlStreamReader& reader, const QjCellType& eType, CExcelRptCellBase1* pCell);

    std::string m_strHostPath;
    QHash<QString, QByteArray> m_styleIds;
};
